#pragma once

// The phase noise of a simulated run beside the budget's (`simulate` with noise sources or
// --spectrum): the output phase of the locked part of the run by Welch's method, the budget of
// the same sources through the loop model at the same offsets, and the integrated figures of
// both over one band.

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "cli/JsonOutput.h"
#include "core/design/LoopConfig.h"
#include "core/noise/PhaseNoise.h"
#include "core/params/PLLParams.h"
#include "core/sim/PhaseSpectrum.h"
#include "core/sim/SimulRun.h"

namespace pw::cli {

struct RunSpectrumReport {
    PhaseSpectrum simulated;         // L(f) of the output (the VCO's phase, before a prescaler)
    std::vector<NoiseCurve> budget;  // each source's output level at the spectrum's offsets
    NoiseCurve budgetTotal;          // their sum
    double fromSeconds = 0.0;        // where the analysed part of the run starts (its lock)
    NoiseBand band;                  // of the integrated figures
    double outputHz = 0.0;           // N f_ref, for the jitter
    double simulatedRmsDeg = 0.0;
    double budgetRmsDeg = 0.0;
};

// The report of a completed run that kept its phase; nothing with the reason on `err` when the
// run did not lock or is too short for a spectrum. `sources` are the budget's contributors of
// the run's noise (the white detector noise joins them as "pd" when given).
std::optional<RunSpectrumReport> MakeRunSpectrum(const PLLParams& p, const LoopConfig& c,
                                                 const SimulEngine& engine,
                                                 std::vector<NoiseContributor> sources,
                                                 std::ostream& err);

// The "phase_noise" object of simulate --json.
Json RunSpectrumJson(const RunSpectrumReport& r);

// The rows of --spectrum: offset_hz, simulated_dbc_hz, budget_total_dbc_hz, then
// budget_<source>_dbc_hz per source.
void WriteRunSpectrumCsv(std::ostream& out, const RunSpectrumReport& r);

}  // namespace pw::cli
