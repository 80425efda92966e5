// show: every persisted item as "name = value", then the configuration in words; --json the
// same as one object.

#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>

#include "cli/ChargePumpOutput.h"
#include "cli/Cli.h"
#include "cli/JsonOutput.h"
#include "core/design/LoopFlags.h"
#include "core/design/RecordKeys.h"

namespace pw::cli {
namespace {

// An item's value as JSON: a number when the whole text is one, else the text (a unit, a font
// name, a value stored otherwise than typed).
Json ItemValue(const std::string& text) {
    char* end = nullptr;
    const long long whole = std::strtoll(text.c_str(), &end, 10);
    if (!text.empty() && end == text.c_str() + text.size()) {
        return whole;
    }
    const double v = std::strtod(text.c_str(), &end);
    if (!text.empty() && end == text.c_str() + text.size() &&
        text.find_first_of("xXnN") == std::string::npos) {
        return FiniteOrNull(v);
    }
    return text;
}

// The items are named by their keys, which are the names `set` takes (Kd, ItemColor[1]): they
// stand as values of "name" in a list, so that every key of the object keeps the convention.
Json ShowJson(const PLLParams& p) {
    Json items = Json::array();
    for (const PersistedItem& item : PersistedItems()) {
        items.push_back(Json{{"name", item.name}, {"value", ItemValue(item.get(p))}});
    }
    return Json{{"items", std::move(items)}, {"configuration", DescribeConfiguration(p)}};
}

const CommandRegistrar kShow({
    "show",
    "List every persisted item of the parameter file, then the loop configuration in words, "
    "then the charge-pump loop's settings when its file beside the parameter file exists",
    [](CLI::App& sub) {
        auto json = std::make_shared<bool>(false);
        sub.add_flag("--json", *json,
                     "Print the items (name and value: a number, or a text) and the "
                     "configuration as one JSON object");
        return [json](Context& ctx) {
            PLLParams p;
            if (!ctx.Load(p)) {
                return kExitUsage;
            }
            if (ChooseChargePump(ctx).failed) {
                return kExitUsage;
            }
            if (*json) {
                WriteJson(*ctx.out, ShowJson(p));
                return kExitOk;
            }
            for (const PersistedItem& item : PersistedItems()) {
                *ctx.out << item.name << " = " << item.get(p) << "\n";
            }
            *ctx.out << "configuration = " << DescribeConfiguration(p) << "\n";
            ShowChargePumpItems(ctx);
            return kExitOk;
        };
    },
});

}  // namespace
}  // namespace pw::cli
