// check: loads the parameter file as the program does at start-up and reports what it finds.

#include <filesystem>
#include <ostream>

#include "cli/Cli.h"
#include "cli/DesignEntryCheck.h"
#include "core/design/ConfigChecks.h"
#include "core/design/LoopConfig.h"
#include "core/params/Convert.h"
#include "core/params/ParamFile.h"

namespace pw::cli {
namespace {

const CommandRegistrar kCheck({
    "check",
    "Load the parameter file as the program does at start-up; report the first problem or ok",
    [](CLI::App&) {
        return [](Context& ctx) {
            PLLParams p = ZeroParams();
            const LoadResult r = LoadParams(p, true, ctx.paramsFile);
            const std::string file = ShownPath(ctx.paramsFile);
            if (r.error) {
                *ctx.out << file;
                if (r.error->line > 0) {
                    *ctx.out << ":" << r.error->line;
                }
                *ctx.out << ": " << r.error->message;
                if (!r.error->found.empty()) {
                    *ctx.out << " (found \"" << r.error->found << "\")";
                }
                *ctx.out << "\n";
                return kExitCheckFailed;
            }
            for (const ParamProblem& w : r.warnings) {
                *ctx.out << file << ":" << w.line << ": warning: " << w.message << "\n";
            }
            if (r.trailingLine > 0) {
                // Not read, and kept on every save: a later version's items, or a mistake.
                *ctx.out << file << ":" << r.trailingLine
                         << ": content after the last item is not read (it is kept when the "
                            "file is saved)\n";
                return kExitCheckFailed;
            }
            // A file that loads may still hold values no dialog accepts (edited by hand).
            if (auto broken = CheckRecordRules(p, LoopConfigFromFlags(p),
                                               RecordRules::ConfigurationAndDesign)) {
                *ctx.out << file << ": " << RuleBreakText(p, *broken) << "\n";
                return kExitCheckFailed;
            }
            if (!r.readFile) {
                *ctx.out << "ok (" << file << " does not exist; the defaults are used)\n";
            } else {
                *ctx.out << "ok\n";
            }
            return kExitOk;
        };
    },
});

}  // namespace
}  // namespace pw::cli
