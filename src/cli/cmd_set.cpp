// set: changes items of the record and saves it; on any failure nothing is saved.

#include <ostream>
#include <utility>
#include <vector>

#include "cli/Cli.h"
#include "cli/DesignEntryCheck.h"
#include "core/design/ConfigChecks.h"
#include "core/design/LoopConfig.h"
#include "core/design/LoopFlags.h"
#include "core/design/RecordKeys.h"
#include "core/params/Convert.h"

namespace pw::cli {
namespace {

// What the assignments changed otherwise than typed, said once the record is kept.
struct SetNotes {
    bool filterGiven = false;
    std::vector<std::pair<std::string, std::string>> notes;  // key, note
};

// Each KEY=VALUE onto the record in turn; the first that fails is said and ends the command.
bool ApplyAssignments(Context& ctx, PLLParams& p, const std::vector<std::string>& assignments,
                      SetNotes& said) {
    for (const std::string& a : assignments) {
        const auto eq = a.find('=');
        if (eq == std::string::npos || eq == 0) {
            *ctx.err << "expected KEY=VALUE, found \"" << ShownText(a) << "\"\n";
            return false;
        }
        const std::string key = a.substr(0, eq);
        said.filterGiven = said.filterGiven || key == "filter";
        std::string note;
        if (auto e = SetItem(p, key, std::string_view(a).substr(eq + 1), &note)) {
            *ctx.err << ShownText(key) << ": " << *e << "\n";
            return false;
        }
        if (!note.empty()) {
            said.notes.emplace_back(key, note);
        }
    }
    return true;
}

int RunSet(Context& ctx, const std::vector<std::string>& assignments) {
    PLLParams p;
    if (!ctx.Load(p)) {
        return kExitUsage;
    }
    const std::optional<RecordRuleBreak> before =
        CheckRecordRules(p, LoopConfigFromFlags(p), RecordRules::ConfigurationAndDesign);
    SetNotes said;
    if (!ApplyAssignments(ctx, p, assignments, said)) {
        return kExitUsage;
    }
    // The dialog's way with orders 4 and 5, unless the filter was asked for by name.
    const bool filterSwitched = !said.filterGiven && TakeActiveFilterAtHighOrder(p);
    // The values must pass the rules the dialogs apply before they are kept.
    if (auto broken =
            CheckRecordRules(p, LoopConfigFromFlags(p), RecordRules::ConfigurationAndDesign)) {
        *ctx.err << kIllegalEntryCaption << ": " << RuleBreakText(p, *broken);
        if (before && before->message == broken->message && before->slot == broken->slot) {
            *ctx.err << ", already so in " << ctx.paramsFile.string();
        }
        *ctx.err << "; nothing was saved\n";
        return kExitUsage;
    }
    if (!ctx.Save(p)) {
        return kExitUsage;
    }
    if (filterSwitched) {
        *ctx.err << "order " << LoopConfigFromFlags(p).order
                 << " has no passive lead-lag filter: the filter is now active-lead-lag\n";
    }
    for (const auto& [key, note] : said.notes) {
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
        "poles=real|complex, stimulus=f-step|phi-step",
    [](CLI::App& sub) {
        auto assignments = std::make_shared<std::vector<std::string>>();
        sub.add_option("assignments", *assignments, "KEY=VALUE pairs")->required();
        return [assignments](Context& ctx) { return RunSet(ctx, *assignments); };
    },
});

}  // namespace
}  // namespace pw::cli
