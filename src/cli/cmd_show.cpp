// show: every persisted item as "name = value", then the configuration in words.

#include <ostream>

#include "cli/ChargePumpOutput.h"
#include "cli/Cli.h"
#include "core/design/LoopFlags.h"
#include "core/design/RecordKeys.h"

namespace pw::cli {
namespace {

const CommandRegistrar kShow({
    "show",
    "List every persisted item of the parameter file, then the loop configuration in words, "
    "then the charge-pump loop's settings when its file beside the parameter file exists",
    [](CLI::App&) {
        return [](Context& ctx) {
            PLLParams p;
            if (!ctx.Load(p)) {
                return kExitUsage;
            }
            for (const PersistedItem& item : PersistedItems()) {
                *ctx.out << item.name << " = " << item.get(p) << "\n";
            }
            *ctx.out << "configuration = " << DescribeConfiguration(p) << "\n";
            if (ChooseChargePump(ctx).failed)
                return kExitUsage;
            ShowChargePumpItems(ctx);
            return kExitOk;
        };
    },
});

}  // namespace
}  // namespace pw::cli
