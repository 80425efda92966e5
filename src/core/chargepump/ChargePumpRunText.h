#pragma once

// A charge-pump run in words and as a CSV, one home for what `simulate`, the simulation panel's
// display and protocol, and the design report's simulation page say of it: the run's lines (the
// loop, the stimulus, the pump's non-idealities, the length), its measures, the reference spurs
// beside their estimate, and the trace as one header row with the units and a row per record.

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "core/chargepump/ChargePumpRunPrep.h"
#include "core/chargepump/ChargePumpSim.h"
#include "core/chargepump/ChargePumpSpur.h"

namespace pw {

// "loop: charge-pump PLL, passive filter of order 3", the stimulus, the pump, T and periods.
std::vector<std::string> ChargePumpRunLines(const PreparedChargePumpRun& prepared);

// The lock time to the frequency tolerance and to the phase band, Vtune's settling, the
// overshoot, the slips, the time at a rail, the final frequency and phase error; "not locked
// within the run" where a time is missing.
std::vector<std::string> ChargePumpMeasureLines(const ChargePumpMeasures& m,
                                                const ChargePumpSimOptions& o);

// One line per harmonic: "spur k=1 at +-1 MHz: -62.3 / -62.3 dBc simulated, -62.3 dBc
// estimated; ripple 1.2 uV (estimate 1.2 uV)", or one line why there are none.
std::vector<std::string> ChargePumpSpurLines(const ChargePumpSpurResult& spurs,
                                             const ChargePumpSimOptions& o);

// The same figures in a few short lines, for a plot area beside the panel's entries: the loop
// and stimulus, the pump, the lock times, overshoot and slips, a line per spur.
std::vector<std::string> ChargePumpBriefLines(const PreparedChargePumpRun& prepared,
                                              const ChargePumpRunResult& r,
                                              const ChargePumpSpurResult& spurs, bool spursAsked);

// The linear theory at each record of the trace (thinned or not): before the stimulus the loop
// at rest, after it the overlay's value of the record's period. Empty vectors when the overlay
// failed.
struct ChargePumpLinearColumns {
    std::vector<double> frequencyHz;
    std::vector<double> phaseErrorRad;
};
ChargePumpLinearColumns LinearColumnsOf(const ChargePumpRun& run, const ChargePumpRunResult& r,
                                        const ChargePumpLinearOverlay& overlay);

// "t_s,Vtune_V,phase_error_rad,f_out_Hz,Icp_mean_A" and, with the linear theory,
// ",f_out_linear_Hz,phase_error_linear_rad".
std::string ChargePumpTraceCsvHeader(bool linear);
void WriteChargePumpTraceCsv(std::ostream& out, const ChargePumpRunResult& r,
                             const ChargePumpLinearColumns* linear = nullptr);

}  // namespace pw
