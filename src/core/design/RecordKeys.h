#pragma once

// The persisted items of the record by name, as `show` lists them, `set` takes them and a
// sweep varies them: one table for the command line, the batch runs and the Sweep window.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

}  // namespace pw
