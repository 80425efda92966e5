#pragma once

// The rows of a batch read back from the CSV its shards printed (`sweep ... --shard K/N`), in
// any order and from any number of texts, and summarised as `--summary` of the whole batch
// summarises them. The texts must be rows of one batch: the same header, each index once, none
// missing, and each row's index, point and run those of one number of runs per point.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/batch/Grid.h"
#include "core/batch/SweepSummary.h"

namespace pw {

class ShardRows {
  public:
    // Reads one text (a file's content), named `source` in messages. A line equal to the
    // header is skipped, so shards printed one after another into one file read as well.
    // False, and Error() says where and what, on the first fault.
    bool Read(const std::string& source, std::string_view text);

    // Checks that the rows read make up one batch (of `total` runs when given, else up to the
    // highest index found) and hands each point's summary to sink in point order.
    bool Summarise(std::optional<std::size_t> total, const SweepTally::PointSink& sink);

    const SweepLayout& Layout() const { return layout_; }
    const std::string& Error() const { return error_; }
    std::size_t RowCount() const { return rows_.size(); }

  private:
    struct Row {
        std::size_t index = 0, point = 0, run = 0;
        std::array<double, kGridMaxAxes> keys{};
        bool failed = false;
        std::size_t source = 0, line = 0;
        std::size_t figures = 0;  // where its figures start in figures_
    };
    bool ReadHeader(const std::string& source, std::string_view line);
    bool ReadRow(std::string_view line, std::size_t lineNumber);
    bool Fail(std::string text);
    std::string Where(const Row& r) const;

    std::string header_;
    SweepLayout layout_;
    std::vector<std::string> sources_;
    std::vector<Row> rows_;
    std::vector<double> figures_;
    std::string error_;
};

}  // namespace pw
