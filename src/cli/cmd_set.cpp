// set: changes items of the record and saves it; on any failure nothing is saved.

#include <ostream>
#include <utility>
#include <vector>

#include "cli/Cli.h"
#include "cli/ParamKeys.h"
#include "core/design/LoopFlags.h"
#include "core/params/Convert.h"

namespace pw::cli {
namespace {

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
        return [assignments](Context& ctx) {
            PLLParams p;
            if (!ctx.Load(p)) {
                return kExitUsage;
            }
            std::vector<std::pair<std::string, std::string>> notes;  // key, note
            for (const std::string& a : *assignments) {
                const auto eq = a.find('=');
                if (eq == std::string::npos || eq == 0) {
                    *ctx.err << "expected KEY=VALUE, found \"" << ShownText(a) << "\"\n";
                    return kExitUsage;
                }
                const std::string key = a.substr(0, eq);
                std::string note;
                if (auto e = SetItem(p, key, std::string_view(a).substr(eq + 1), &note)) {
                    *ctx.err << ShownText(key) << ": " << *e << "\n";
                    return kExitUsage;
                }
                if (!note.empty()) {
                    notes.emplace_back(key, note);
                }
            }
            if (!ctx.Save(p)) {
                return kExitUsage;
            }
            for (const auto& [key, note] : notes) {
                *ctx.err << key << ": " << note << "\n";
            }
            return kExitOk;
        };
    },
});

}  // namespace
}  // namespace pw::cli
