#pragma once

// The spread of the built loop over the parts' tolerances: each resistor and each capacitor
// independently uniform within +-tol of its value. The worst-case corners are every combination
// of the parts at their extremes (2^n with n at most 9 parts in any drawing, so all of them); the
// Monte Carlo's draws and percentiles are those of core/design/PartDraws.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/design/LoopConfig.h"
#include "core/design/PartDraws.h"
#include "core/params/PLLParams.h"
#include "core/schematic/AsBuilt.h"
#include "core/schematic/FilterNetlist.h"

namespace pw {

struct ToleranceSettings {
    double resistorPercent = 1.0;
    double capacitorPercent = 5.0;
    std::uint32_t draws = 1000;
    std::uint64_t seed = 1;
    // Read between draws when given: once it is set the analysis stops (Ctrl-C of a long run).
    const std::atomic<bool>* stop = nullptr;
};

// The largest number of draws accepted.
inline constexpr std::uint32_t kMaxToleranceDraws = kMaxPartDraws;

// Nothing when the settings are usable, else the sentence that says why not: a tolerance that is
// negative, not finite or not below 100 %, no draws or more than kMaxToleranceDraws.
std::optional<std::string> CheckToleranceSettings(const ToleranceSettings& s);

struct FigureSpread {
    double cornerMin = 0;  // over the corners
    double cornerMax = 0;
    double min = 0;  // over the draws
    double p5 = 0;
    double median = 0;
    double p95 = 0;
    double max = 0;
};

struct ToleranceResult {
    bool ok = false;
    bool stopped = false;  // the stop flag ended it; nothing else is filled in
    std::string error;
    int parts = 0;    // parts varied
    int corners = 0;  // corners evaluated
    std::uint32_t draws = 0;
    std::uint32_t failedDraws = 0;  // draws whose loop figures could not be found
    FigureSpread f3db;
    FigureSpread phaseMargin;
    FigureSpread zeta;
    std::vector<double> phaseMargins;  // of every draw that succeeded, in draw order
};

ToleranceResult AnalyseTolerances(const PLLParams& p, const LoopConfig& c, PoleChoice poles,
                                  const BuiltParts& parts, const ToleranceSettings& s);

// Counts of `values` in `bins` equal bins from lo to hi (values outside go to the end bins).
std::vector<int> Histogram(const std::vector<double>& values, double lo, double hi, int bins);

}  // namespace pw
