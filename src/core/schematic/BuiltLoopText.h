#pragma once

// The loop as built and its tolerance spread as text: the table `components` prints and the
// design report shows, from the window and from the command line alike, so that the two read
// the same and a column is as wide as its widest value.

#include <string>

#include "core/schematic/AsBuilt.h"
#include "core/schematic/Tolerance.h"

namespace pw {

// "As built (E24 parts, C1 and C4 as chosen):", the header and one line per figure (designed,
// built, deviation; a "*" where it is beyond its threshold), then the thresholds. Every line
// ends in "\n"; the text starts with an empty line.
std::string AsBuiltTableText(const AsBuiltReport& r);

// The settings, the corners and draws, and per figure the corner extremes, the draws' extremes,
// 5th and 95th percentiles and median. Every line ends in "\n"; the text starts with an empty
// line.
std::string ToleranceSpreadText(const ToleranceSettings& s, const ToleranceResult& t);

}  // namespace pw
