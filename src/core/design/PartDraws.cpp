#include "core/design/PartDraws.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace pw {

std::optional<std::string> CheckPartTolerances(double resistorPercent, double capacitorPercent,
                                               std::uint32_t draws) {
    for (double t : {resistorPercent, capacitorPercent}) {
        if (!std::isfinite(t) || t < 0.0 || t >= 100.0)
            return std::string("A tolerance must be a number from 0 to below 100 %");
    }
    if (draws == 0)
        return std::string("The number of draws must be at least 1");
    if (draws > kMaxPartDraws)
        return "The number of draws must not exceed " + std::to_string(kMaxPartDraws);
    return std::nullopt;
}

double NearestRankPercentile(const std::vector<double>& sorted, double k) {
    if (sorted.empty())
        return std::nan("");
    const double n = static_cast<double>(sorted.size());
    auto rank = static_cast<std::size_t>(std::ceil(k / 100.0 * n));
    rank = std::clamp<std::size_t>(rank, 1, sorted.size());
    return sorted[rank - 1];
}

double UnitInterval(std::uint64_t bits) {
    return static_cast<double>(bits >> 11) * 0x1.0p-53;
}

}  // namespace pw
