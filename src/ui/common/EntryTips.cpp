#include "ui/common/EntryTips.h"

#include <QLineEdit>
#include <QWidget>

#include <cstring>

#include "core/params/ParamTable.h"

namespace pw {

QString EntryTip(const DesignEntry& entry, std::span<const DesignCheckRule> rules) {
    QString tip = QString::fromLatin1(EntryRow(entry).key);
    for (const DesignCheckRule& rule : rules) {
        if (rule.focus && std::strcmp(rule.focus, entry.editName) == 0)
            tip += QLatin1Char('\n') + QString::fromLatin1(rule.message);
    }
    return tip;
}

void SetEntryTips(QWidget* window, std::span<const DesignEntry> entries,
                  std::span<const DesignCheckRule> rules) {
    for (const DesignEntry& entry : entries) {
        if (auto* edit = window->findChild<QLineEdit*>(QString::fromLatin1(entry.editName)))
            edit->setToolTip(EntryTip(entry, rules));
    }
}

}  // namespace pw
