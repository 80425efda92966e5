#pragma once

// The entries of the filter design dialog as data: the order in which they are read and the
// range rules they must pass, with the message and the entry each failure focuses. The dialog
// and phasewright-cli share these lists.

#include <cstdint>
#include <optional>
#include <span>

#include "core/params/PLLParams.h"
#include "core/params/ParamTable.h"

namespace pw {

inline constexpr const char* kIllegalEntryCaption = "Illegal entry";

// Which panel's entries: the ADPLL panel or the LPLL/DPLL panel.
enum class DesignPanel { LDPLL, ADPLL };

// One entry of a window: its edit's object name and its text slot. The member it fills and the
// routine its text goes through (GetEditFloat for a float, GetEditUnsigned for an unsigned
// member) are the slot's row of the parameter table, so the lists of the windows name neither.
// Every slot of a list has a Float or Unsigned entry conversion.
struct DesignEntry {
    const char* editName;  // "EditFiltDesignTau1"
    ParamSlot slot;
};

// The entry's row of the parameter table: its member and its conversion.
inline const ParamSlotRow& EntryRow(const DesignEntry& e) {
    return ParamSlotRowOf(e.slot);
}

// The entries in reading order: fH, M, K, N for the ADPLL; f3db, Ka, Tau1..Tau5, fs, zeta
// otherwise. Hidden entries are read too.
std::span<const DesignEntry> DesignEntries(DesignPanel panel);

// Reads `text` into the entry's value and slot as GetEditFloat / GetEditUnsigned do. Returns
// true on failure (value and slot unchanged); the message is InvalidEntryMessage of the row's
// conversion.
bool StoreDesignEntry(PLLParams& p, const DesignEntry& e, const char* text);

// Reads every entry of the list from the text its slot holds, as a dialog reads the entries it
// was filled with, stopping at the first that does not convert. Returns that entry or nullptr.
const DesignEntry* StoreEntriesFromSlots(PLLParams& p, std::span<const DesignEntry> entries);

// The range of the loop's gains and time constants (Ka, Kd, K0, Tau1..Tau5) in which their
// squares and the loop's products of two of them stay finite floats: 1e-15..1e15.
inline constexpr float kLoopConstantMin = 1.0e-15f;
inline constexpr float kLoopConstantMax = 1.0e15f;
inline bool InLoopConstantRange(float v) {
    return v >= kLoopConstantMin && v <= kLoopConstantMax;
}

// One range rule.
struct DesignCheckRule {
    std::uint32_t code;  // DesignError
    DesignPanel panel;
    const char* message;  // shown with the caption "Illegal entry"
    const char* focus;    // object name of the entry that gets the focus
    bool (*fails)(const PLLParams&);
};

// The rules in test order: 1, 2, 3, 14, 4 for the ADPLL; 5 to 13 for the LPLL/DPLL, each time
// constant and Ka followed by its range rule (15 for Ka, 16 to 20 for Tau1 to Tau5).
std::span<const DesignCheckRule> DesignCheckRules();

// The first rule of the panel that the values in p break, or nothing. M, K and N are taken as
// signed 32-bit numbers here, so a negative text fails.
std::optional<DesignCheckRule> CheckDesignEntries(const PLLParams& p, DesignPanel panel);

// The rule with that code, or nothing.
std::optional<DesignCheckRule> DesignCheckRuleByCode(std::uint32_t code);

// K is a power of two from 2^3 to 2^17.
bool IsValidADPLLK(std::uint32_t k);

}  // namespace pw
