// init: writes the default parameter file.

#include <filesystem>
#include <ostream>

#include "cli/Cli.h"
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
            return kExitOk;
        };
    },
});

}  // namespace
}  // namespace pw::cli
