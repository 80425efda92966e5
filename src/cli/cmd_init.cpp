// init: writes the default parameter file.

#include <filesystem>
#include <ostream>

#include "cli/Cli.h"
#include "core/chargepump/ChargePumpFile.h"
#include "core/params/Convert.h"
#include "core/params/ParamFile.h"

namespace pw::cli {
namespace {

const CommandRegistrar kInit({
    "init",
    "Write the default parameter file (refuses to overwrite an existing one without --force)",
    [](CLI::App& sub) {
        auto force = std::make_shared<bool>(false);
        sub.add_flag("--force", *force, "Overwrite an existing file");
        return [force](Context& ctx) {
            std::error_code ec;
            if (std::filesystem::exists(ctx.paramsFile, ec) && !*force) {
                *ctx.err << ShownPath(ctx.paramsFile)
                         << " already exists; use --force to overwrite it\n";
                return kExitUsage;
            }
            PLLParams p = ZeroParams();
            ApplyDefaults(p);
            // A fresh file: nothing of the one it replaces stays, not even what followed its
            // items.
            if (auto e = SaveParams(p, ctx.paramsFile, TrailingContent::Drop)) {
                *ctx.err << *e << "\n";
                return kExitUsage;
            }
            *ctx.out << "wrote " << ShownPath(ctx.paramsFile) << "\n";
            // The charge-pump loop's settings beside it belong to the file replaced: without
            // them the fresh file's voltage loop is the one worked on, with the defaults.
            const std::filesystem::path side = ChargePumpFileOf(ctx.paramsFile);
            if (std::filesystem::exists(side, ec)) {
                if (!std::filesystem::remove(side, ec)) {
                    *ctx.err << ShownPath(side) << " could not be removed: " << ec.message()
                             << "\n";
                    return kExitUsage;
                }
                *ctx.out << "removed " << ShownPath(side) << "\n";
            }
            return kExitOk;
        };
    },
});

}  // namespace
}  // namespace pw::cli
