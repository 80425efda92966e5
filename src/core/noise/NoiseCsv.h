#pragma once

// The budget's curves as comma-separated values: a header naming the offset column, each
// contributor in the budget's order and the total, then one row per offset of the curves in
// dBc/Hz. The same text the command line's `noise --csv` prints and the phase-noise window
// exports.

#include <iosfwd>

#include "core/noise/PhaseNoise.h"

namespace pw {

void WriteNoiseCsv(std::ostream& out, const NoiseAnalysis& a);

}  // namespace pw
