// components: the schematic window's "Calculate" on the stored design. C1 (and C4 for the
// second section) come from the stored entries or from --c1/--c4 with their units; the
// caption and every visible value row are printed as the window shows them.

#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "cli/Cli.h"
#include "cli/DesignEntryCheck.h"
#include "core/design/LoopConfig.h"
#include "core/schematic/Components.h"

namespace pw::cli {
namespace {

struct Options {
    std::optional<std::string> c1;
    std::optional<std::string> c1Unit;
    std::optional<std::string> c4;
    std::optional<std::string> c4Unit;
};

int Run(Context& ctx, const Options& o) {
    PLLParams p;
    if (!ctx.Load(p)) {
        return kExitUsage;
    }
    const LoopConfig c = LoopConfigFromFlags(p);
    const PoleChoice poles = PoleChoiceFromFlags(p);
    if (c.category == LoopCategory::ADPLL) {
        *ctx.err << "An ADPLL has no loop filter schematic (its filter is the K counter)\n";
        return kExitUsage;
    }
    if (!CheckStoredRules(ctx, p, c, RecordRules::ConfigurationAndDesign)) {
        return kExitUsage;
    }
    // The unit lists select the stored indices unless a unit is given.
    const int c1Unit = o.c1Unit ? *CapacitorUnitIndex(o.c1Unit->c_str()) : p.C1Unit;
    const int c4Unit = o.c4Unit ? *CapacitorUnitIndex(o.c4Unit->c_str()) : p.C4Unit;

    const SchematicLayout layout = SchematicFor(c);
    *ctx.out << layout.caption << "\n";
    if (!layout.section1) {
        return kExitOk;  // no filter, nothing to calculate
    }

    const auto entries = SchemaEntries(c);
    const std::optional<std::string>* typed[] = {&o.c1, &o.c4};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const DesignEntry& e = entries[i];
        const std::string text = *typed[i] ? **typed[i] : std::string(p.ParamTexts[e.slot]);
        if (StoreDesignEntry(p, e, text.c_str())) {
            ReportDesignFormatError(ctx, e, text);
            return kExitUsage;
        }
    }
    if (auto rule = CheckSchemaEntries(p, c, c1Unit, c4Unit)) {
        *ctx.err << kIllegalEntryCaption << ": " << rule->message << "\n";
        return kExitUsage;
    }
    const float c1 = *CapacitorFarads(p.C1Val, c1Unit);
    const float c4 = layout.section2 ? *CapacitorFarads(p.C4Val, c4Unit) : 0.0f;
    const ComponentsResult r = CalculateComponents(p, c, poles, c1, c4);
    auto text = [&](ComponentField f) {
        for (const ComponentValue& v : r.values) {
            if (v.field == f)
                return v.text;
        }
        return std::string();
    };

    // Rows in the window's order, only those it shows.
    std::ostream& os = *ctx.out;
    os << "C1: " << p.ParamTexts[SlotC1Val] << " " << kCapacitorUnits[c1Unit] << "\n";
    if (layout.c2Row)
        os << "C2: " << text(ComponentField::C2) << "\n";
    if (layout.c3Row)
        os << "C3: " << text(ComponentField::C3) << "\n";
    os << "R1: " << text(ComponentField::R1) << "\n";
    os << "R2: " << text(ComponentField::R2) << "\n";
    if (layout.section2) {
        os << "C4: " << p.ParamTexts[SlotC4Val] << " " << kCapacitorUnits[c4Unit] << "\n";
        os << "C5: " << text(ComponentField::C5) << "\n";
        os << "R4: " << text(ComponentField::R4) << "\n";
        os << "R5: " << text(ComponentField::R5) << "\n";
    }
    if (auto unbuildable = UnbuildableComponentsMessage(r)) {
        *ctx.err << *unbuildable << "\n";
        return kExitUsage;
    }
    return kExitOk;
}

const CommandRegistrar kComponents({
    "components",
    "Component values of the loop filter, rounded to E24, for the chosen C1 (and C4)",
    [](CLI::App& sub) {
        auto o = std::make_shared<Options>();
        const auto units = CLI::IsMember({"F", "mF", "uF", "nF", "pF"});
        sub.add_option("--c1", o->c1, "Capacitor C1 (C1 entry)");
        sub.add_option("--c1-unit", o->c1Unit, "Unit of C1: F, mF, uF, nF or pF")->check(units);
        sub.add_option("--c4", o->c4, "Capacitor C4 of the second section (orders 4 and 5)");
        sub.add_option("--c4-unit", o->c4Unit, "Unit of C4")->check(units);
        return [o](Context& ctx) { return Run(ctx, *o); };
    },
});

}  // namespace
}  // namespace pw::cli
