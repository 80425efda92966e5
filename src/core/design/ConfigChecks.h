#pragma once

// The entries of the configuration dialog as data, in the shapes of the filter design dialog's
// lists: the order in which they are read and the rules they must pass, with the message and
// the entry each broken rule focuses. The ADPLL page has its centre frequency only; the
// LPLL/DPLL page has the rest.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/design/DesignChecks.h"
#include "core/design/LoopConfig.h"

namespace pw {

// A rule of the configuration dialog; its code is the dialog's ConfigError and its panel the
// page it belongs to.
using ConfigCheckRule = DesignCheckRule;

// The entries in reading order: f0 for the ADPLL; f0, Kd, the detector's limits, the filter's
// limits, K0, N, the oscillator's limits and the supply otherwise. Hidden entries are read too.
std::span<const DesignEntry> ConfigEntries(DesignPanel panel);

// The rules in checking order: 16 for the ADPLL; 15 (the supply), 1, 3, 17, 4 to 13, 18, 14 for
// the LPLL/DPLL (17 and 18 keep Kd and K0 where the loop's float arithmetic stays finite).
std::span<const ConfigCheckRule> ConfigCheckRules();

// The first rule of the page that the values in p break, or nothing. Every condition is written
// as what must hold, so that a NaN breaks the rule. N is taken as a signed 32-bit number here,
// so a negative text fails.
std::optional<ConfigCheckRule> CheckConfigEntries(const PLLParams& p, DesignPanel panel);

// The rule with that code, or nothing.
std::optional<ConfigCheckRule> ConfigCheckRuleByCode(std::uint32_t code);

// A configuration no dialog lets one make, which a hand-edited file can hold: orders 4 and 5
// with the passive lead-lag filter (the dialog offers only the active filters there).
std::optional<std::string> ConfigCombinationProblem(const LoopConfig& c);

// The first rule that a stored record breaks for configuration c: the combination, then the
// configuration page's rules, then (when asked) the design panel's rules. `slot` is the slot of
// the entry the rule concerns, -1 for the combination.
struct RecordRuleBreak {
    std::string message;
    int slot = -1;
};
enum class RecordRules { Configuration, ConfigurationAndDesign };
std::optional<RecordRuleBreak> CheckRecordRules(const PLLParams& p, const LoopConfig& c,
                                                RecordRules which);

// "Kd must be positive (Kd = -1)": the broken rule with the entry's key and stored text.
std::string RuleBreakText(const PLLParams& p, const RecordRuleBreak& broken);

}  // namespace pw
