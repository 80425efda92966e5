#pragma once

// The radio-button flag groups of PLLParams, named for the command line and the summaries.

#include <optional>
#include <string>
#include <string_view>

#include "core/params/PLLParams.h"

namespace pw {

// Sets one group from its name and value ("category", "LPLL"), leaving exactly one flag of the
// group set. Returns an error message when the key or the value is unknown.
std::optional<std::string> SetFlagGroup(PLLParams& p, std::string_view key, std::string_view value);

// Orders 4 and 5 are built with an active filter only; the configuration dialog then hides the
// passive lead-lag choice and checks the active lead-lag filter in its place. Does the same to
// the flags and returns true when it changed them.
bool TakeActiveFilterAtHighOrder(PLLParams& p);

// True when key names a flag group.
bool IsFlagGroupKey(std::string_view key);

// The values a group takes, joined by "|" ("EXOR|JK|PFD"); empty for a key that is no group.
std::string FlagGroupChoices(std::string_view key);

// The configuration in words, for example "LPLL, order 2, passive lead-lag filter, VCO".
std::string DescribeConfiguration(const PLLParams& p);

}  // namespace pw
