#include "ui/common/EntryTips.h"

#include <QLineEdit>
#include <QWidget>

#include <cstring>

#include "core/params/ParamTable.h"
#include "core/sim/SimulSetup.h"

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

QString SimulEntryTip(const DesignEntry& entry) {
    QString tip = QString::fromLatin1(EntryRow(entry).key);
    for (const SimulRule& rule : kSimulRules) {
        if (rule.focusEdit && std::strcmp(rule.focusEdit, entry.editName) == 0)
            tip += QLatin1Char('\n') + QString::fromLatin1(rule.message);
    }
    // The SNR is checked outside the numbered rules (only with noise on); its refusal text is
    // the same function's.
    if (entry.slot == SlotSimulSNR)
        tip += QLatin1Char('\n') + QString::fromStdString(SimulSNRRangeMessage());
    return tip;
}

void SetSimulEntryTips(QWidget* panel) {
    for (const SimulEntry& entry : kSimulEntries) {
        if (auto* edit = panel->findChild<QLineEdit*>(QString::fromLatin1(entry.editName)))
            edit->setToolTip(SimulEntryTip(entry));
    }
}

}  // namespace pw
