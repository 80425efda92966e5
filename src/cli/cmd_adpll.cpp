// adpll: the ADPLL panel of the filter design dialog. Without options "Calc frequency params"
// (fH and f3db from M, K, N); --calc-params runs "Calc ADPLL params" (M, K, N from the stored
// fH) and --save then stores the entries as "Done" would.

#include <memory>
#include <ostream>
#include <variant>

#include "cli/Cli.h"
#include "cli/DesignEntryCheck.h"
#include "cli/JsonOutput.h"
#include "core/design/ADPLLDesign.h"
#include "core/design/DesignChecks.h"
#include "core/design/LoopConfig.h"
#include "core/design/LoopModel.h"
#include "core/params/Convert.h"

namespace pw::cli {
namespace {

// Plain switches filled by the command-line parser. The struct doesn't say which ones go together:
// Run refuses --save with --json, and --save without --calc-params.
struct Options {
    bool calcParams = false;
    bool save = false;
    bool json = false;
};

int Run(Context& ctx, const Options& o) {
    // --save: from reading to saving.
    std::optional<ParamsFileLock> lock;
    // The lock object lives at function scope, so once taken it is held until Run returns, after
    // SaveDesignEntries. Moving it into an inner block would release it between the read and the
    // write.
    if (o.save && !ctx.LockForChange(lock))
        return kExitUsage;
    // The callback's checks run in order and stop at the first refusal, so one message is printed
    // per run. An ADPLL is required before the options are looked at.
    std::optional<StoredRecord> stored =
        LoadCheckedRecord(ctx, RecordRules::Configuration, [&](const StoredRecord& r) {
            if (!r.IsADPLL()) {
                *ctx.err
                    << "The configured loop is not an ADPLL; its design is the design command\n";
                return false;
            }
            if (o.json && o.save) {
                *ctx.err << "--json prints a design; it does not go with --save\n";
                return false;
            }
            if (o.save && !o.calcParams) {
                *ctx.err << "--save stores an ADPLL design: use it with --calc-params\n";
                return false;
            }
            return true;
        });
    if (!stored) {
        return kExitUsage;
    }
    PLLParams& p = stored->params;
    const LoopConfig& c = stored->config;
    // This has to come before LoadLoopModel, because the model is built from the same p that the
    // entry check works on.
    if (!ReadAndCheckDesignEntries(ctx, p, DesignPanel::ADPLL)) {
        return kExitUsage;
    }
    LoopModel m = LoadLoopModel(p, c);

    // --save cannot be set in this branch, since the loader's callback refused it without
    // --calc-params.
    if (!o.calcParams) {
        const ADPLLFrequencyResult r = CalcADPLLFrequencyParams(m, p, c);
        // Failure is signalled here by a non-empty error text, whereas CalcADPLLParams below has
        // an ok flag.
        if (!r.error.empty()) {
            *ctx.err << r.error << "\n";
            return kExitUsage;
        }
        if (o.json) {
            // JSON has no NaN or infinity, so the raw numbers pass through FiniteOrNull. The plain
            // lines use the ready-made texts instead.
            WriteJson(*ctx.out,
                      Json{{"fh_hz", FiniteOrNull(r.fH)}, {"f3db_hz", FiniteOrNull(r.f3db)}});
            return kExitOk;
        }
        *ctx.out << "fH: " << r.fHText << " Hz\n"
                 << "f3db: " << r.f3dbText << " Hz\n";
        return kExitOk;
    }

    const ADPLLParamsResult r = CalcADPLLParams(m, p, c);
    if (!r.ok) {
        *ctx.err << r.error << "\n";
        return kExitUsage;
    }
    // Returning before the save step loses nothing, because --json together with --save was
    // refused earlier.
    if (o.json) {
        WriteJson(*ctx.out, Json{{"m", r.M},
                                 {"k", r.K},
                                 {"n", r.N},
                                 {"fh_hz", FiniteOrNull(r.fH)},
                                 {"f3db_hz", FiniteOrNull(r.f3db)}});
        return kExitOk;
    }
    *ctx.out << "M: " << r.MText << "\n"
             << "K: " << r.KText << "\n"
             << "N: " << r.NText << "\n"
             << "fH: " << r.fHText << " Hz\n"
             << "f3db: " << r.f3dbText << " Hz\n";
    if (!o.save) {
        return kExitOk;
    }
    // "Done" reads the four entries as they now show.
    StoreADPLLEntryTexts(p, r);
    // The save's result becomes the exit code. The new values are already on the output by then,
    // so a script must look at the code, not the printed lines, to know whether they were stored.
    return SaveDesignEntries(ctx, p, DesignPanel::ADPLL);
}

const CommandRegistrar kAdpll({
    "adpll",
    "ADPLL design: fH and f3db from the stored M, K and N; --calc-params computes M, K and N "
    "for the stored fH, --save keeps them",
    [](CLI::App& sub) {
        // The parser writes into these fields after this function has returned, so they live in a
        // shared_ptr. The returned lambda holds a copy of the pointer, which keeps them alive
        // until the command runs.
        auto o = std::make_shared<Options>();
        sub.add_flag("--calc-params", o->calcParams,
                     "Compute M, K and N for the wanted fH (Calc ADPLL params)");
        sub.add_flag("--save", o->save,
                     "With --calc-params: store the new entries in the parameter file");
        sub.add_flag("--json", o->json,
                     "Print fH and f3db (with --calc-params also M, K and N) as one JSON object "
                     "(not with --save)");
        return [o](Context& ctx) { return Run(ctx, *o); };
    },
});

}  // namespace
}  // namespace pw::cli
