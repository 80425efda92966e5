// set: changes items of the record and saves it; on any failure nothing is saved.

#include <ostream>
#include <utility>
#include <vector>

#include "cli/ChargePumpOutput.h"
#include "cli/Cli.h"
#include "core/design/ConfigChecks.h"
#include "core/design/LoopConfig.h"
#include "core/design/LoopFlags.h"
#include "core/design/RecordKeys.h"
#include "core/params/Convert.h"
#include "core/params/ParamsLock.h"

namespace pw::cli {
namespace {

// Why the assignments are not kept, as the command says it.
void ReportRefusal(Context& ctx, const PLLParams& p, const std::vector<std::string>& assignments,
                   const ItemAssignment& r) {
    if (r.malformed) {
        *ctx.err << "expected KEY=VALUE, found \"" << ShownText(assignments[*r.malformed])
                 << "\"\n";
    } else if (!r.refusal.empty()) {
        *ctx.err << ShownText(r.refusedKey) << ": " << r.refusal << "\n";
    } else if (r.broken) {
        // The values must pass the rules the dialogs apply before they are kept.
        *ctx.err << kIllegalEntryCaption << ": " << RuleBreakText(p, *r.broken);
        if (r.brokenBefore) {
            *ctx.err << ", already so in " << ShownPath(ctx.paramsFile);
        }
        *ctx.err << "; nothing was saved\n";
    }
}

int RunSet(Context& ctx, const std::vector<std::string>& all) {
    // The charge-pump loop's keys go to its own file beside the parameter file; they are
    // checked before anything is saved, and saved after the parameter file.
    // From reading to saving: another program's change in between would be lost.
    std::optional<ParamsFileLock> lock;
    if (!ctx.LockForChange(lock))
        return kExitUsage;
    std::vector<std::string> assignments;
    std::vector<std::string> chargePump;
    for (const std::string& a : all)
        (IsChargePumpKey(a) ? chargePump : assignments).push_back(a);
    if (!chargePump.empty() && !AssignChargePumpItems(ctx, chargePump, false))
        return kExitUsage;
    if (assignments.empty())
        return AssignChargePumpItems(ctx, chargePump, true) ? kExitOk : kExitUsage;
    PLLParams p;
    if (!ctx.Load(p)) {
        return kExitUsage;
    }
    const ItemAssignment r = AssignItems(p, assignments);
    if (!r.Ok()) {
        ReportRefusal(ctx, p, assignments, r);
        return kExitUsage;
    }
    if (!ctx.Save(p)) {
        return kExitUsage;
    }
    if (!chargePump.empty() && !AssignChargePumpItems(ctx, chargePump, true))
        return kExitUsage;
    // What was kept otherwise than typed is said once it is kept.
    if (r.filterSwitched) {
        *ctx.err << "order " << LoopConfigFromFlags(p).order
                 << " has no passive lead-lag filter: the filter is now active-lead-lag\n";
    }
    for (const auto& [key, note] : r.notes) {
        *ctx.err << key << ": " << note << "\n";
    }
    return kExitOk;
}

const CommandRegistrar kSet({
    "set",
    "Change items (KEY=VALUE ...) and save the parameter file. Numeric keys are member names "
    "(Kd, Tau1, Simulf0, N, C1Unit, ...); configuration keys: category=LPLL|DPLL|ADPLL, "
    "order=1..5, detector=" +
        FlagGroupChoices("detector") + ", adpll-detector=" + FlagGroupChoices("adpll-detector") +
        ", filter=passive-lead-lag|active-lead-lag|active-pi, oscillator=VCO|VCO+scaler, "
        "poles=real|complex, stimulus=f-step|phi-step; the charge-pump loop's keys (kept beside "
        "the parameter file, "
        "see show): kind=chargepump|voltage, CPIcp, CPKvco, CPN, CPfPFD, CPVmin, CPVmax, "
        "CPOrder, CPfc, CPPhaseMargin, CPGamma, CPT31, CPT43, CPLockJump, CPLockTol, "
        "CPLockTolUnit=Hz|ppm, CPResetDelay, CPMismatch, CPLeakage, CPResistors=E12|E24|E96, "
        "CPCapacitors",
    [](CLI::App& sub) {
        auto assignments = std::make_shared<std::vector<std::string>>();
        sub.add_option("assignments", *assignments, "KEY=VALUE pairs")->required();
        return [assignments](Context& ctx) { return RunSet(ctx, *assignments); };
    },
});

}  // namespace
}  // namespace pw::cli
