#pragma once

// The units of the stored C1Unit and C4Unit: the record keeps the index in the schematic's unit
// list, and a user types (and is shown) the unit's name.

#include <array>

namespace pw {

// The items of both unit lists, in index order; index i scales by 10^(-3*i).
inline constexpr std::array<const char*, 5> kCapacitorUnits = {"F", "mF", "uF", "nF", "pF"};

}  // namespace pw
