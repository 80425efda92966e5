#include "core/sim/RunFigures.h"

#include <algorithm>
#include <cmath>

namespace pw {

TailMeans MeanOverLastPeriods(const FloatVectorType& trace, double recordSpacing, float f1,
                              std::int32_t periods) {
    TailMeans m;
    const std::size_t perPeriod =
        static_cast<std::size_t>(std::max(1.0, std::round((1.0 / f1) / recordSpacing)));
    const std::size_t whole = static_cast<std::size_t>(std::max(periods, 0));
    m.periods = std::min<std::size_t>(whole, std::max<std::size_t>(10, whole / 10));
    if (m.periods == 0) {
        return m;
    }
    const std::size_t n = std::min(trace.size() - 1, m.periods * perPeriod);
    double s1 = 0.0, s2 = 0.0;
    for (std::size_t i = trace.size() - n; i < trace.size(); ++i) {
        s1 += trace[i].first;
        s2 += trace[i].second;
    }
    m.signal1 = s1 / static_cast<double>(n);
    m.signal2 = s2 / static_cast<double>(n);
    return m;
}

}  // namespace pw
