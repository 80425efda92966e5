#pragma once

// The persisted items of the record by name, as `show` lists them, `set` takes them and a
// sweep varies them: one table for the command line, the batch runs and the Sweep window.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/design/ConfigChecks.h"
#include "core/params/PLLParams.h"

namespace pw {

struct PersistedItem {
    std::string name;
    std::function<std::string(const PLLParams&)> get;
};

// Every persisted item in file order: flags, texts (by the name of their value; slots 9, 20 and
// 32 as "slot9", "slot20", "slot32"), display preferences.
const std::vector<PersistedItem>& PersistedItems();

// Whether `key` names one of PersistedItems.
bool IsPersistedItem(std::string_view key);

// Sets one item from `key=value` text. Numeric entries go through the entry conversion and
// store value and text together; a number longer than the 11 characters a slot holds is stored
// as the shortest text of the very same value, and `note` (when given) then says so. Font names
// take no control characters. Configuration keys set one flag group. Returns the message on
// failure (the record is then unchanged).
std::optional<std::string> SetItem(PLLParams& p, std::string_view key, std::string_view value,
                                   std::string* note = nullptr);

// What `set KEY=VALUE ...` did to a record: each assignment in turn, the first that is no
// KEY=VALUE or that SetItem refuses ending it; then, unless the filter was asked for by name,
// the configuration dialog's way with orders 4 and 5 (TakeActiveFilterAtHighOrder); then the
// dialogs' rules. The record is to be kept only when Ok().
struct ItemAssignment {
    std::optional<std::size_t> malformed;  // the index of a text that is no KEY=VALUE
    std::string refusedKey;                // the key SetItem refused, and its message
    std::string refusal;
    std::vector<std::pair<std::string, std::string>> notes;  // key, what was stored instead
    bool filterSwitched = false;            // the active lead-lag filter taken for the passive one
    std::optional<RecordRuleBreak> broken;  // the first rule the record now breaks
    bool brokenBefore = false;              // that rule was broken before the assignments too

    bool Ok() const { return !malformed && refusal.empty() && !broken; }
};
ItemAssignment AssignItems(PLLParams& p, const std::vector<std::string>& assignments);

}  // namespace pw
