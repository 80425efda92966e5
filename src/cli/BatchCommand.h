#pragma once

// What `sweep` and `montecarlo` share: the grid of keys, the runs per point and their seeds,
// the measures, shards, threads, the rows on stdout (CSV or --json), the summary, the
// progress bar and Ctrl-C.

#include <CLI/CLI.hpp>

#include <iosfwd>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "cli/JsonOutput.h"
#include "cli/RunNoiseSources.h"
#include "core/batch/SweepSummary.h"

namespace pw::cli {

struct BatchArgs {
    std::vector<std::string> axes;  // KEY=FROM:TO:COUNT[:log]
    std::string measures = "lock-time,slips,freq-error,phase-rms,locked";
    std::string runs = "1";
    std::string seed = "1";
    std::string shard;
    std::string jobs = "0";
    std::string time;
    std::string summary;  // file of the per-point summary (CSV)
    std::string csv;      // file of the rows, "-" stdout; empty: stdout
    std::string lockBand;
    std::string lockTol;
    // Whether the options were given at all (an empty value given is refused, not the default).
    const CLI::Option* measureOption = nullptr;
    const CLI::Option* lockBandOption = nullptr;
    const CLI::Option* lockTolOption = nullptr;
    bool fStep = false;
    bool phiStep = false;
    bool noise = false;
    bool noFilter = false;
    bool json = false;
    // The runs' phase noise: the white noise at the detector input (dBc/Hz) and the budget's
    // sources (cli/RunNoiseSources.h).
    std::optional<double> detectorNoise;
    RunNoiseOptions sources;
};

// Adds the options both commands take (not the axes, nor --runs / --noise).
void AddBatchOptions(CLI::App& sub, BatchArgs& a);

// Runs the batch; `montecarlo` sets noise and takes no axes.
int RunBatchCommand(Context& ctx, const BatchArgs& a, const char* command);

// The memory the runs of a batch may hold at once, all threads together: the threads are
// lowered to fit it, and a --jobs that does not fit is refused.
inline constexpr double kBatchMemoryBudget = 2.0 * 1024.0 * 1024.0 * 1024.0;

// A point's summary as --json gives it: the keys' values as numbers, the runs, the failed, and
// per measure (by its column's name) the count, mean, sd and percentiles, null with a
// "_reason" where there are too few values.
Json PointSummaryJson(const SweepLayout& layout, const SweepPointSummary& p);

// One JSON object written member by member as its values come, laid out exactly as WriteJson
// lays out the whole: a batch's rows go out as they end instead of being held.
class JsonObjectStream {
  public:
    explicit JsonObjectStream(std::ostream& out) : out_(out) {}
    void Member(const char* key, const Json& value);
    void BeginArray(const char* key);
    void Item(const Json& item);
    // An item already laid out as ItemText lays it out.
    void ItemLaidOut(const std::string& text);
    // Items were written to the stream directly, each laid out by ItemText and led by its
    // separator ("\n" for the first, ",\n" after).
    void ItemsWritten();
    void EndArray();
    void End();
    // item as an element of a member's array is laid out (indented two levels).
    static std::string ItemText(const Json& item);

  private:
    void Key(const char* key);
    std::ostream& out_;
    bool firstMember_ = true;
    bool firstItem_ = true;
};

}  // namespace pw::cli
