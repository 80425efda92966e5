#include "core/batch/Summary.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pw {

double Percentile(const std::vector<double>& sorted, double p) {
    const double pos = p * static_cast<double>(sorted.size() - 1);
    const std::size_t lo = static_cast<std::size_t>(std::floor(pos));
    const std::size_t hi = std::min(lo + 1, sorted.size() - 1);
    const double f = pos - static_cast<double>(lo);
    return sorted[lo] + (sorted[hi] - sorted[lo]) * f;
}

MeasureSummary Summarize(const std::vector<double>& values) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    MeasureSummary s;
    std::vector<double> v;
    v.reserve(values.size());
    for (const double x : values) {
        if (std::isfinite(x)) {
            v.push_back(x);
        } else {
            ++s.missing;
        }
    }
    s.count = v.size();
    if (v.empty()) {
        s.mean = s.sd = s.p5 = s.p50 = s.p95 = kNaN;
        return s;
    }
    // Summed in sorted order, so the figures do not depend on the order the runs came in.
    std::sort(v.begin(), v.end());
    double sum = 0.0;
    for (const double x : v) {
        sum += x;
    }
    s.mean = sum / static_cast<double>(v.size());
    if (v.size() >= 2) {
        double sq = 0.0;
        for (const double x : v) {
            sq += (x - s.mean) * (x - s.mean);
        }
        s.sd = std::sqrt(sq / static_cast<double>(v.size() - 1));
    } else {
        s.sd = kNaN;
    }
    s.p5 = Percentile(v, 0.05);
    s.p50 = Percentile(v, 0.50);
    s.p95 = Percentile(v, 0.95);
    return s;
}

}  // namespace pw
