#pragma once

// The two number formats every window uses to show numbers.

#include <string>

namespace pw {

// General format with `digits` significant digits: fixed notation unless the decimal exponent
// is below -4 or at least `digits`, exponent notation ("1.5E-5", "2.5E+12") otherwise;
// trailing zeros are dropped.
std::string FormatGeneral(double value, int digits);

// Exponent form with `digits` significant digits whatever the exponent, trailing zeros dropped:
// 5.1e-4 with 3 digits gives "5.1E-4", 1.5e13 "1.5E13".
std::string FormatExponent(double value, int digits);

// Fixed format: the value rounded once, from its exact binary value, at whichever comes first:
// its `digits`-th significant digit or its last of `decimals` decimals (halves away from zero),
// padded with zeros to `decimals` decimals (0.000515 with (3, 9) gives "0.000515000"). A value
// whose integer part needs more than `digits` digits is shown in exponent notation.
std::string FormatFixed(double value, int digits, int decimals);

}  // namespace pw
