#include "cli/FilterCapacitors.h"

#include <iterator>

#include "cli/DesignEntryCheck.h"
#include "core/design/DesignChecks.h"
#include "core/schematic/Components.h"

namespace pw::cli {

void AddCapacitorOptions(CLI::App& sub, CapacitorOptions& o) {
    const auto units = CLI::IsMember({"F", "mF", "uF", "nF", "pF"});
    sub.add_option("--c1", o.c1, "Capacitor C1 (C1 entry)");
    sub.add_option("--c1-unit", o.c1Unit, "Unit of C1: F, mF, uF, nF or pF")->check(units);
    sub.add_option("--c4", o.c4, "Capacitor C4 of the second section (orders 4 and 5)");
    sub.add_option("--c4-unit", o.c4Unit, "Unit of C4")->check(units);
}

std::optional<ChosenCapacitors> ReadCapacitors(Context& ctx, PLLParams& p, const LoopConfig& c,
                                               const CapacitorOptions& o) {
    ChosenCapacitors chosen;
    // The unit lists select the stored indices unless a unit is given.
    chosen.c1Unit = o.c1Unit ? *CapacitorUnitIndex(o.c1Unit->c_str()) : p.C1Unit;
    chosen.c4Unit = o.c4Unit ? *CapacitorUnitIndex(o.c4Unit->c_str()) : p.C4Unit;
    const auto entries = SchemaEntries(c);
    const auto all = AllSchemaEntries();
    const std::optional<std::string>* typed[] = {&o.c1, &o.c4};
    const char* const names[] = {"--c1", "--c4"};
    // C1 and, with a second section, C4: never more entries than the options typed. A C4 the
    // loop does not use is still read, on a copy, so that a mistyped one is not passed over.
    for (std::size_t i = 0; i < all.size() && i < std::size(typed); ++i) {
        const DesignEntry& e = all[i];
        if (i >= entries.size() && !*typed[i])
            continue;
        const std::optional<std::string> text =
            *typed[i] ? FitOptionText(ctx, names[i], e, **typed[i])
                      : std::optional<std::string>(p.ParamTexts[e.slot]);
        if (!text) {
            return std::nullopt;
        }
        PLLParams unused = p;
        if (StoreDesignEntry(i < entries.size() ? p : unused, e, text->c_str())) {
            ReportDesignFormatError(ctx, e, *text);
            return std::nullopt;
        }
    }
    if (auto rule = CheckSchemaEntries(p, c, chosen.c1Unit, chosen.c4Unit)) {
        *ctx.err << kIllegalEntryCaption << ": " << rule->message << "\n";
        return std::nullopt;
    }
    chosen.c1 = *CapacitorFarads(p.C1Val, chosen.c1Unit);
    chosen.c4 = SchematicFor(c).section2 ? *CapacitorFarads(p.C4Val, chosen.c4Unit) : 0.0f;
    return chosen;
}

}  // namespace pw::cli
