#pragma once

// The Bode points as comma-separated values: one header row with the units, then one row per
// point with the frequency, the open loop's magnitude and phase and the closed loop's, as the
// window plots them (no comment lines: the axis limits are the command line's --json). The
// same text the command line's `bode --csv` writes.

#include <iosfwd>

#include "core/bode/BodeData.h"

namespace pw {

inline constexpr const char* kBodeCsvHeader =
    "f_Hz,open_loop_dB,open_loop_deg,closed_loop_dB,closed_loop_deg";

void WriteBodeCsv(std::ostream& out, const BodeData& data);

}  // namespace pw
