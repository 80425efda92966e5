#pragma once

// The entry rules of the charge-pump loop as one table: the key of the entry a rule concerns,
// the sentence shown when it is broken, and the condition. The future dialog, `set` and the
// file reader go through this one list, in its order, so they refuse the same values with the
// same words. Every condition is written as what must hold, so that a NaN breaks it.

#include <optional>
#include <span>

#include "core/chargepump/ChargePumpSettings.h"

namespace pw {

struct ChargePumpRule {
    const char* key;      // "CPIcp"
    const char* message;  // "Icp must be positive and at most 100 mA"
    bool (*holds)(const ChargePumpSettings&);
};

// The rules in checking order: the plant, the order, the design targets, the lock estimate.
// The pole ratios' rules hold trivially for the orders that do not use them.
std::span<const ChargePumpRule> ChargePumpRules();

// The first rule the settings break, or nothing.
std::optional<ChargePumpRule> CheckChargePumpSettings(const ChargePumpSettings& s);

}  // namespace pw
