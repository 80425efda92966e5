// sweep: runs of `simulate`'s kind over a grid of one or two keys, one CSV row per run.

#include <memory>

#include "cli/BatchCommand.h"
#include "cli/Cli.h"

namespace pw::cli {
namespace {

const CommandRegistrar kSweep({
    "sweep",
    "Run the stored configuration over a grid of one or two keys (KEY=FROM:TO:COUNT[:log]; "
    "record keys as `set` takes them, and f0, df, dphi, T, SNR, NoiseBW, nSamp); print one "
    "CSV row per run with the measures as it ends (a header row, then numbers, the status "
    "last), and with --summary or --json the summary per point. While kind=chargepump "
    "selects the charge-pump loop, the keys are its settings' numbers (CPIcp, CPKvco, CPN, "
    "CPfPFD, CPfc, CPLockJump, CPLeakage, ... as `show` lists them) and each run is that "
    "loop's",
    [](CLI::App& sub) {
        auto a = std::make_shared<BatchArgs>();
        sub.add_option("axes", a->axes, "KEY=FROM:TO:COUNT[:log], one or two")->required();
        sub.add_option("--runs", a->runs, "Runs per point, each with its own seed (default 1)");
        sub.add_flag("--noise", a->noise, "Add band-limited noise of the stored SNR and bandwidth");
        AddBatchOptions(sub, *a);
        return [a](Context& ctx) { return RunBatchCommand(ctx, *a, "sweep"); };
    },
});

}  // namespace
}  // namespace pw::cli
