#pragma once

// What the two tolerance analyses (the voltage loops' drawn filters and the charge-pump filter)
// share: the check of the settings a user gives, the uniform deviate of one raw draw and the
// nearest-rank percentile of the sorted figures. The draws come from std::mt19937_64, whose
// sequence the C++ standard fixes, mapped to [0, 1) here rather than by a standard distribution
// (whose algorithm differs between libraries), so a seed gives the same draws on every platform.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pw {

// The largest number of draws accepted.
inline constexpr std::uint32_t kMaxPartDraws = 1000000;

// Nothing when the tolerances (in %) and the number of draws are usable, else the sentence that
// says why not: a tolerance that is negative, not finite or not below 100 %, no draws or more
// than kMaxPartDraws.
std::optional<std::string> CheckPartTolerances(double resistorPercent, double capacitorPercent,
                                               std::uint32_t draws);

// The k-th percentile of sorted values by the nearest-rank rule: the smallest value with at least
// k % of the values at or below it (rank ceil(k/100 * n), at least 1); NaN when there are none.
double NearestRankPercentile(const std::vector<double>& sorted, double k);

// The uniform deviate in [0, 1) of one raw 64-bit draw: its top 53 bits over 2^53.
double UnitInterval(std::uint64_t bits);

}  // namespace pw
