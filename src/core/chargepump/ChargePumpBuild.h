#pragma once

// The charge-pump filter as built: its parts rounded to a preferred-number series (IEC 60063:
// E12, E24, E96; resistors and capacitors each from their own), the loop those parts give, and
// the spread of its figures over the parts' tolerances: every worst-case corner (each part at
// either end of its band, 2^7 corners for order 4, so all of them) and a seeded Monte Carlo.
// The draws and percentiles are those of core/design/PartDraws, as for the voltage loops' filters.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/chargepump/ChargePumpFigures.h"
#include "core/chargepump/ChargePumpNetwork.h"
#include "core/chargepump/ChargePumpSettings.h"
#include "core/design/PartDraws.h"

namespace pw {

enum class ESeries { E12, E24, E96 };

// The series' values in the decade [1, 10), ascending.
std::span<const double> ESeriesValues(ESeries series);

// The nearest step of the series to a positive finite value, nearness taken in log space (a
// value on the geometric midpoint goes up); nothing for zero, negative and non-finite values.
std::optional<double> RoundToSeries(double value, ESeries series);

// Every part of the order rounded: resistors to `resistors`, capacitors to `capacitors`
// (capacitors commonly come from E12 or E24). Nothing when a part cannot be rounded.
std::optional<ChargePumpParts> RoundParts(const ChargePumpParts& p, ESeries resistors,
                                          ESeries capacitors);

struct ChargePumpToleranceSettings {
    double resistorPercent = 1.0;
    double capacitorPercent = 5.0;
    std::uint32_t draws = 1000;
    std::uint64_t seed = 1;
};

inline constexpr std::uint32_t kChargePumpMaxDraws = kMaxPartDraws;

// Nothing when the settings are usable, else the sentence that says why not.
std::optional<std::string> CheckChargePumpTolerances(const ChargePumpToleranceSettings& t);

struct ChargePumpSpread {
    double cornerMin = 0, cornerMax = 0;                   // over the corners
    double min = 0, p5 = 0, median = 0, p95 = 0, max = 0;  // over the draws
};

struct ChargePumpToleranceResult {
    bool ok = false;
    std::string error;
    int parts = 0;
    int corners = 0;  // corners whose figures were found
    std::uint32_t draws = 0;
    std::uint32_t failedDraws = 0;  // draws whose loop gave no figures (or no lock time)
    ChargePumpSpread fcHz;
    ChargePumpSpread phaseMarginDeg;
    ChargePumpSpread peakingDb;
    ChargePumpSpread lockTimeS;
};

// The spread of the parts' loop (the settings' plant, jump and tolerance) over the tolerances.
ChargePumpToleranceResult AnalyseChargePumpTolerances(const ChargePumpParts& p,
                                                      const ChargePumpSettings& s,
                                                      const ChargePumpToleranceSettings& t);

}  // namespace pw
