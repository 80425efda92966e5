#pragma once

// The eight constants of the LPLL/DPLL loop filter: the gain of the active lead-lag filter, the
// five time constants and the complex pole pair of the second section. The record keeps them,
// the loop model evaluates them and the filter design computes them and shows them as entry
// texts; the routines here are the one place each of those copies is written.

#include <span>
#include <string>
#include <vector>

#include "core/design/LoopConfig.h"
#include "core/params/PLLParams.h"

namespace pw {

struct FilterConstants {
    // In the loop model this is the effective gain, KaEff: Ka for the active lead-lag filter at
    // orders 2 to 5, otherwise 1.0.
    float Ka = 1.0f;
    float Tau1 = 0.0f;
    float Tau2 = 0.0f;
    float Tau3 = 0.0f;
    float Tau4 = 0.0f;
    float Tau5 = 0.0f;
    float fs = 0.0f;    // natural frequency of the second section's complex pole pair, Hz
    float zeta = 0.0f;  // damping of that pair
};

// The values of the record's Ka, Tau1..Tau5, fs and zeta.
FilterConstants FilterConstantsOf(const PLLParams& p);

// Stores the eight values into the record; the text slots are not touched.
void StoreFilterConstants(PLLParams& p, const FilterConstants& f);

// The eight entry texts "Calc filter params" fills, in the order it writes them.
struct FilterEntryTexts {
    std::string Ka;    // EditFiltDesignKa: fixed, 4 digits, 2 decimals
    std::string Tau1;  // EditFiltDesignTau1..Tau5: fixed, 3 digits, 9 decimals
    std::string Tau2;
    std::string Tau3;
    std::string Tau4;
    std::string Tau5;
    std::string fs;    // EditFiltDesignfs: fixed, 6 digits, 2 decimals
    std::string zeta;  // EditFiltDesignzeta: fixed, 4 digits, 3 decimals
};

// One constant: its text slot (whose row of the parameter table names the record's member and
// how an entry text is read back), where its value and entry text stand here, the design
// dialog's edit that shows it and how the edit shows it (fixed, significant digits and
// decimals).
struct FilterConstantRow {
    ParamSlot slot;
    float FilterConstants::*value;
    std::string FilterEntryTexts::*text;
    const char* editName;  // "EditFiltDesignKa", the dialog's entry of the slot
    int digits;
    int decimals;
};

// The eight constants in the order "Calc filter params" writes their entries.
std::span<const FilterConstantRow> FilterConstantRows();

// The values as the design dialog's entries show them.
FilterEntryTexts FilterConstantTexts(const FilterConstants& f);

// What "Done" does with entries that show `texts`: reads each back into its value and slot, as
// the entry routines would, all eight in order even after a failure. Returns false when all
// eight convert (they always should).
bool StoreFilterEntryTexts(PLLParams& p, const FilterEntryTexts& texts);

// One constant a configured loop uses, as the design's outputs name it.
struct UsedFilterConstant {
    const char* label;  // the text output's label: "Tau1", "fs (second section)"
    const char* key;    // the JSON key, with the unit: "tau1_s", "second_section_fs_hz"
    float FilterConstants::*value;
    std::string FilterEntryTexts::*text;
};

// The constants the configured loop uses (the design dialog shows only those), in the dialog's
// order: Ka of the active lead-lag filter at orders 2 to 5, Tau1 and Tau2, Tau3 at orders 3 and
// 5, and at orders 4 and 5 the second section: Tau4 and Tau5 for real poles, fs and zeta for
// complex ones.
std::vector<UsedFilterConstant> UsedFilterConstants(const LoopConfig& c, PoleChoice poles);

}  // namespace pw
