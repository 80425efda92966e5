#pragma once

// What `sweep` and `montecarlo` share: the grid of keys, the runs per point and their seeds,
// the measures, shards, threads, the rows on stdout (CSV or --json), the summary, the
// progress bar and Ctrl-C.

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

#include "cli/Cli.h"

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
    bool fStep = false;
    bool phiStep = false;
    bool noise = false;
    bool noFilter = false;
    bool json = false;
};

// Adds the options both commands take (not the axes, nor --runs / --noise).
void AddBatchOptions(CLI::App& sub, BatchArgs& a);

// Runs the batch; `montecarlo` sets noise and takes no axes.
int RunBatchCommand(Context& ctx, const BatchArgs& a, const char* command);

}  // namespace pw::cli
