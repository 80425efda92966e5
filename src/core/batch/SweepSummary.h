#pragma once

// The summary of a sweep or a Monte Carlo batch per grid point: the runs delivered, how many
// failed, and each measure's statistics over them. The command prints it as JSON and writes
// it as CSV (--summary); the CSV is one text, written through ReplaceFile so that a failed
// write leaves the file that was there.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "core/batch/BatchRunner.h"
#include "core/batch/Summary.h"
#include "core/batch/SweepPlan.h"
#include "core/params/FileReplace.h"

namespace pw {

struct SweepPointSummary {
    std::size_t point = 0;
    std::vector<double> values;  // the keys' values at the point
    std::size_t runs = 0;        // runs delivered
    std::size_t failed = 0;
    std::vector<MeasureSummary> measures;  // in the plan's order of measures
};

// Takes the results as the batch delivers them (any order, each once).
class SweepTally {
  public:
    explicit SweepTally(const SweepPlan& plan);
    void Add(const BatchResult& r);
    // The points that had runs delivered, in point order (every point when there is no measure).
    std::vector<SweepPointSummary> Points() const;

  private:
    const SweepPlan& plan_;
    // Per point, the values of every measure over its runs.
    std::vector<std::vector<std::vector<double>>> values_;
    std::vector<std::size_t> failed_;
};

// The summary as CSV: point, the keys, runs, failed, then per measure its count, mean, sd and
// the percentiles 5, 50 and 95.
std::string SweepSummaryCsv(const SweepPlan& plan, const std::vector<SweepPointSummary>& points);

ReplaceResult WriteSweepSummary(const std::filesystem::path& file, const SweepPlan& plan,
                                const std::vector<SweepPointSummary>& points);

}  // namespace pw
