#pragma once

// Tooltips of a window's entries built from the same tables the window reads and checks its
// entries with: the entry's key and every rule that names the entry as the one to correct, so
// that a tooltip cannot say another range than the rules enforce.

#include <QString>

#include <span>

#include "core/bode/BodeData.h"
#include "core/design/DesignChecks.h"
#include "core/schematic/Components.h"

class QWidget;

namespace pw {

// "Kd (V/rad)\nKd must be positive": the entry's key with its unit (SlotUnit), then the messages of
// the rules whose focus is the entry's edit, one a line, in checking order.
QString EntryTip(const DesignEntry& entry, std::span<const DesignCheckRule> rules);

// Sets EntryTip on every entry's edit found in `window`.
void SetEntryTips(QWidget* window, std::span<const DesignEntry> entries,
                  std::span<const DesignCheckRule> rules);

// The same for the Bode window's range entries and the schematic window's capacitor entries,
// from their own rule lists.
QString EntryTip(const DesignEntry& entry, std::span<const BodeEntryRule> rules);
QString EntryTip(const DesignEntry& entry, std::span<const SchemaEntryRule> rules);
void SetEntryTips(QWidget* window, std::span<const DesignEntry> entries,
                  std::span<const BodeEntryRule> rules);
void SetEntryTips(QWidget* window, std::span<const DesignEntry> entries,
                  std::span<const SchemaEntryRule> rules);

// The simulation panel's entries: the key, then the panel's rules that focus the entry (in
// checking order), and for the SNR entry its range; set on every entry found in `panel`.
QString SimulEntryTip(const DesignEntry& entry);
void SetSimulEntryTips(QWidget* panel);

}  // namespace pw
