#pragma once

// The summary of a sweep or a Monte Carlo batch per grid point: the runs delivered, how many
// failed, and each measure's statistics over them. The command prints it as JSON and writes
// it as CSV (--summary); `summary` builds the same from the rows of a batch's shards.
//
// The figures are summarised as the rows print them (%.9g), so that the summary of the rows
// read back from their CSV is the summary of the batch, byte for byte. Rows come in index
// order, hence point by point: a point is summarised as soon as a row of a later one comes,
// and only its own values are held, never the whole batch's.

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/batch/BatchRunner.h"
#include "core/batch/Measures.h"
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

// What a summary's columns are made of: the grid's keys and the measures, in order.
struct SweepLayout {
    std::vector<std::string> keyNames;
    std::vector<BatchMeasure> measures;
};
SweepLayout LayoutOf(const SweepPlan& plan);

// A figure as it reads back from its row's text: NaN for an empty field.
double RowFigure(double v);

// Takes the rows in index order and hands on each point's summary once its rows are all in.
class SweepTally {
  public:
    using PointSink = std::function<void(const SweepPointSummary&)>;
    SweepTally(std::size_t measureCount, PointSink sink);

    // One row: its point, the keys' values there, its figures (one per measure, as RowFigure
    // gives them) and whether the run failed. A point lower than the last one's is a fault of
    // the caller and is not taken.
    void Add(std::size_t point, const std::vector<double>& keyValues,
             const std::vector<double>& figures, bool failed);
    // A result of the batch `plan` runs.
    void Add(const SweepPlan& plan, const BatchResult& r);
    // Hands on the last point.
    void Finish();

  private:
    std::size_t measureCount_;
    PointSink sink_;
    bool open_ = false;
    SweepPointSummary current_;
    std::vector<std::vector<double>> figures_;  // per measure, the current point's values
};

// The summary as CSV: point, the keys, runs, failed, then per measure its count, mean, sd and
// the percentiles 5, 50 and 95, each column named after the measure's (lock_time_s_mean).
std::string SweepSummaryCsvHeader(const SweepLayout& layout);
std::string SweepSummaryCsvLine(const SweepPointSummary& point);
std::string SweepSummaryCsv(const SweepPlan& plan, const std::vector<SweepPointSummary>& points);

// Text put aside while a batch runs and read back whole at its end (the summary's lines, which
// follow the rows): in an unnamed temporary file, so that a summary of 10^6 points costs disk,
// not memory; in memory when no temporary file can be made.
class TextSpool {
  public:
    TextSpool();
    ~TextSpool();
    TextSpool(const TextSpool&) = delete;
    TextSpool& operator=(const TextSpool&) = delete;

    void Append(const std::string& text);
    bool empty() const { return size_ == 0; }
    // Writes everything appended so far to out, in order; false when it cannot be read back.
    bool CopyTo(std::ostream& out);

  private:
    std::FILE* file_ = nullptr;
    std::string memory_;
    std::size_t size_ = 0;
    bool failed_ = false;
};

// Writes `header` and then the spooled lines to file through ReplaceFile.
ReplaceResult WriteSweepSummary(const std::filesystem::path& file, const std::string& header,
                                TextSpool& lines);
ReplaceResult WriteSweepSummary(const std::filesystem::path& file, const SweepPlan& plan,
                                const std::vector<SweepPointSummary>& points);

}  // namespace pw
