// montecarlo: noisy runs of the stored configuration, each from its own seed, one CSV row
// per run and a summary.

#include <memory>

#include "cli/BatchCommand.h"
#include "cli/Cli.h"

namespace pw::cli {
namespace {

const CommandRegistrar kMonteCarlo({
    "montecarlo",
    "Run the stored configuration N times with noise, each run from its own seed; print one "
    "CSV row per run, and with --summary or --json the mean, sd, percentiles and the "
    "fraction locked",
    [](CLI::App& sub) {
        auto a = std::make_shared<BatchArgs>();
        a->noise = true;
        sub.add_option("--runs", a->runs, "Number of runs")->required();
        AddBatchOptions(sub, *a);
        return [a](Context& ctx) { return RunBatchCommand(ctx, *a, "montecarlo"); };
    },
});

}  // namespace
}  // namespace pw::cli
