#include "ui/common/EntryTips.h"

#include <QLineEdit>
#include <QWidget>

#include <cstring>

#include "core/params/ParamTable.h"
#include "core/params/SlotUnits.h"
#include "core/sim/SimulSetup.h"

namespace pw {

namespace {

// "Kd (V/rad)": the entry's key with its unit, or the key alone for a value without one.
QString KeyLine(const DesignEntry& entry) {
    QString line = QString::fromLatin1(EntryRow(entry).key);
    const char* unit = SlotUnit(entry.slot);
    if (*unit)
        line += QStringLiteral(" (") + QString::fromLatin1(unit) + QLatin1Char(')');
    return line;
}

// Every rule list names its message and the entry it focuses the same way.
template <typename Rule>
QString TipFromRules(const DesignEntry& entry, std::span<const Rule> rules) {
    QString tip = KeyLine(entry);
    for (const Rule& rule : rules) {
        if (rule.focus && std::strcmp(rule.focus, entry.editName) == 0)
            tip += QLatin1Char('\n') + QString::fromLatin1(rule.message);
    }
    return tip;
}

template <typename Rule>
void SetTipsFromRules(QWidget* window, std::span<const DesignEntry> entries,
                      std::span<const Rule> rules) {
    for (const DesignEntry& entry : entries) {
        if (auto* edit = window->findChild<QLineEdit*>(QString::fromLatin1(entry.editName)))
            edit->setToolTip(TipFromRules(entry, rules));
    }
}

}  // namespace

QString EntryTip(const DesignEntry& entry, std::span<const DesignCheckRule> rules) {
    return TipFromRules(entry, rules);
}

QString EntryTip(const DesignEntry& entry, std::span<const BodeEntryRule> rules) {
    return TipFromRules(entry, rules);
}

QString EntryTip(const DesignEntry& entry, std::span<const SchemaEntryRule> rules) {
    return TipFromRules(entry, rules);
}

void SetEntryTips(QWidget* window, std::span<const DesignEntry> entries,
                  std::span<const DesignCheckRule> rules) {
    SetTipsFromRules(window, entries, rules);
}

void SetEntryTips(QWidget* window, std::span<const DesignEntry> entries,
                  std::span<const BodeEntryRule> rules) {
    SetTipsFromRules(window, entries, rules);
}

void SetEntryTips(QWidget* window, std::span<const DesignEntry> entries,
                  std::span<const SchemaEntryRule> rules) {
    SetTipsFromRules(window, entries, rules);
}

QString SimulEntryTip(const DesignEntry& entry) {
    QString tip = KeyLine(entry);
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
