#pragma once

// The statistics of one measure over the runs of a grid point (or of a whole Monte Carlo
// batch). Values that are not finite (a run that did not lock has no lock time) are left out
// and counted apart. The standard deviation is the sample's (n - 1); percentile p is read
// between the sorted values at position p (n - 1), linearly (the usual "type 7" rule), so the
// 50th of an even count is the mean of the middle two.

#include <cstddef>
#include <vector>

namespace pw {

struct MeasureSummary {
    std::size_t count = 0;    // finite values taken
    std::size_t missing = 0;  // values left out
    double mean = 0.0;        // NaN when count == 0
    double sd = 0.0;          // NaN when count < 2
    double p5 = 0.0, p50 = 0.0, p95 = 0.0;
};

// The value between the sorted values at position p (n - 1), 0 <= p <= 1; sorted not empty.
double Percentile(const std::vector<double>& sorted, double p);

MeasureSummary Summarize(const std::vector<double>& values);

}  // namespace pw
