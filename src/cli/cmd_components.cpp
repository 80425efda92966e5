// components: the schematic window's "Calculate" on the stored design. C1 (and C4 for the
// second section) come from the stored entries or from --c1/--c4 with their units; the
// caption and every visible value row are printed as the window shows them.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>

#include "cli/BuiltLoopOutput.h"
#include "cli/ChargePumpOutput.h"
#include "cli/Cli.h"
#include "cli/DesignEntryCheck.h"
#include "cli/FilterCapacitors.h"
#include "cli/OutputTarget.h"
#include "cli/StopSignals.h"
#include "core/design/LoopConfig.h"
#include "core/params/FileReplace.h"
#include "core/schematic/AsBuilt.h"
#include "core/schematic/Components.h"
#include "core/schematic/FilterNetlist.h"
#include "core/schematic/SpiceNetlist.h"
#include "core/schematic/Tolerance.h"

namespace pw::cli {
namespace {

struct Options {
    CapacitorOptions capacitors;
    // The loop as built.
    bool json = false;
    std::optional<std::string> tolerance;
    std::optional<std::string> draws;
    std::optional<std::string> seed;
    std::optional<std::string> spice;
};

// The tolerance options read into settings; false (with the message on err) for a bad one.
bool ReadToleranceOptions(Context& ctx, const Options& o, ToleranceSettings& s) {
    std::string why;
    if (!o.tolerance && (o.draws || o.seed)) {
        *ctx.err << "--draws and --seed go with --tolerance R,C\n";
        return false;
    }
    if (o.tolerance) {
        const auto pair = ParseTolerancePair(*o.tolerance, why);
        if (!pair) {
            *ctx.err << why << "\n";
            return false;
        }
        s.resistorPercent = pair->first;
        s.capacitorPercent = pair->second;
    }
    if (o.draws) {
        const auto n = ParseCount(*o.draws, "--draws", 1, kMaxToleranceDraws, why);
        if (!n) {
            *ctx.err << why << "\n";
            return false;
        }
        s.draws = static_cast<std::uint32_t>(*n);
    }
    if (o.seed) {
        const auto n = ParseCount(*o.seed, "--seed", 0, UINT64_MAX, why);
        if (!n) {
            *ctx.err << why << "\n";
            return false;
        }
        s.seed = *n;
    }
    return true;
}

// Writes the netlist exactly where the user said, through ReplaceFile; a folder, and the
// parameter file the command reads, are refused.
bool WriteSpiceFile(Context& ctx, const std::string& path, const std::string& text) {
    if (path.empty()) {
        *ctx.err << "--spice needs a file name\n";
        return false;
    }
    if (!CheckOutputTarget(ctx, "--spice", path)) {
        return false;
    }
    const ReplaceResult r = ReplaceFile(path, [&](std::ostream& out) {
        out << text;
        return static_cast<bool>(out);
    });
    if (r.outcome != ReplaceOutcome::Replaced) {
        *ctx.err << "The netlist could not be written to " << path << ": " << r.error << "\n";
        return false;
    }
    return true;
}

// What follows the window's values: the table of the loop as built, the spread over the
// tolerances and the netlist. With --json everything is written as one value instead.
int PrintBuiltLoop(Context& ctx, const Options& o, const PLLParams& p, const LoopConfig& c,
                   PoleChoice poles, const ComponentsResult& r, float c1, float c4,
                   const ToleranceSettings& tol, Json* json) {
    const std::optional<BuiltParts> parts = BuiltPartsOf(r, c1, c4);
    if (!parts) {
        return kExitUsage;  // UnbuildableComponentsMessage has said why
    }
    const AsBuiltReport report = CompareAsBuilt(p, c, poles, *parts);
    if (!report.ok) {
        *ctx.err << "The loop as built: " << report.error << "\n";
        return kExitUsage;
    }
    if (json) {
        (*json)["as_built"] = AsBuiltJson(report);
    } else {
        PrintAsBuiltTable(*ctx.out, report);
    }
    if (o.tolerance) {
        ToleranceResult t;
        {
            const StopOnSignals stopOnSignals;
            ToleranceSettings stoppable = tol;
            stoppable.stop = &StopFlag();
            t = AnalyseTolerances(p, c, poles, *parts, stoppable);
        }
        if (t.stopped) {
            *ctx.err << "components: cancelled\n";
            return kExitCancelled;
        }
        if (!t.ok) {
            *ctx.err << t.error << "\n";
            return kExitUsage;
        }
        if (json) {
            (*json)["tolerance"] = ToleranceJson(tol, t);
        } else {
            PrintToleranceSpread(*ctx.out, tol, t);
        }
    }
    if (o.spice) {
        const auto net = BuildFilterNetlist(c, *parts);
        const SpiceBench bench = SpiceBenchFor(p);
        if (!net || !WriteSpiceFile(ctx, *o.spice,
                                    SpiceNetlistText(*net, SchematicFor(c).caption, bench))) {
            return kExitUsage;
        }
        if (!json)
            *ctx.out << "\nSPICE netlist written to " << *o.spice << "\n";
    }
    return kExitOk;
}

// The window's value rows, in its order and only those it shows.
void PrintValueRows(std::ostream& os, const PLLParams& p, const SchematicLayout& layout,
                    const ChosenCapacitors& chosen, const ComponentsResult& r) {
    auto text = [&](ComponentField f) {
        for (const ComponentValue& v : r.values) {
            if (v.field == f)
                return v.text;
        }
        return std::string();
    };
    os << "C1: " << p.ParamTexts[SlotC1Val] << " " << kCapacitorUnits[chosen.c1Unit] << "\n";
    if (layout.c2Row)
        os << "C2: " << text(ComponentField::C2) << "\n";
    if (layout.c3Row)
        os << "C3: " << text(ComponentField::C3) << "\n";
    os << "R1: " << text(ComponentField::R1) << "\n";
    os << "R2: " << text(ComponentField::R2) << "\n";
    if (layout.section2) {
        os << "C4: " << p.ParamTexts[SlotC4Val] << " " << kCapacitorUnits[chosen.c4Unit] << "\n";
        os << "C5: " << text(ComponentField::C5) << "\n";
        os << "R4: " << text(ComponentField::R4) << "\n";
        os << "R5: " << text(ComponentField::R5) << "\n";
    }
}

Json ValuesJson(const SchematicLayout& layout, const ChosenCapacitors& chosen,
                const ComponentsResult& r) {
    Json j{{"caption", layout.caption}};
    Json values = Json::object();
    for (const ComponentValue& v : r.values) {
        // "R1" -> r1_ohm, "C2" -> c2_f: the part, and the unit of its computed value.
        const std::string part = std::string(ComponentFieldName(v.field)).substr(8, 2);
        const std::string key = std::string(1, static_cast<char>(part[0] + ('a' - 'A'))) +
                                part.substr(1) + (part[0] == 'R' ? "_ohm" : "_f");
        values[key] = Json{{"computed", FiniteOrNull(v.value)}, {"shown", v.text}};
    }
    j["values"] = values;
    j["c1_farads"] = FiniteOrNull(chosen.c1);
    if (layout.section2)
        j["c4_farads"] = FiniteOrNull(chosen.c4);
    return j;
}

bool RefuseADPLL(Context& ctx, const StoredRecord& r) {
    if (r.IsADPLL()) {
        *ctx.err << "An ADPLL has no loop filter schematic (its filter is the K counter)\n";
        return false;
    }
    return true;
}

// The charge-pump loop's components: its parts designed and built, the spread and the netlist.
int RunChargePump(Context& ctx, const Options& o, const ChargePumpRecord& record) {
    if (!RefuseVoltageOption(ctx, o.capacitors.AnyGiven(), "--c1, --c4 and their units"))
        return kExitUsage;
    ToleranceSettings tol;
    if (!ReadToleranceOptions(ctx, o, tol))
        return kExitUsage;
    ChargePumpComponentsRequest q;
    q.json = o.json;
    if (o.tolerance)
        q.tolerance = ChargePumpToleranceSettings{tol.resistorPercent, tol.capacitorPercent,
                                                  tol.draws, tol.seed};
    if (o.spice)
        q.writeSpice = [&](const std::string& text) {
            if (!WriteSpiceFile(ctx, *o.spice, text))
                return false;
            if (!o.json)
                *ctx.out << "SPICE netlist written to " << *o.spice << "\n";
            return true;
        };
    return RunChargePumpComponents(ctx, record, q);
}

int Run(Context& ctx, const Options& o) {
    if (const ChargePumpChoice cp = ChooseChargePump(ctx); cp.failed || cp.selected)
        return cp.failed ? kExitUsage : RunChargePump(ctx, o, cp.record);
    std::optional<StoredRecord> stored =
        LoadCheckedRecord(ctx, RecordRules::ConfigurationAndDesign,
                          [&](const StoredRecord& r) { return RefuseADPLL(ctx, r); });
    ToleranceSettings tol;
    if (!stored || !ReadToleranceOptions(ctx, o, tol)) {
        return kExitUsage;
    }
    PLLParams& p = stored->params;
    const LoopConfig& c = stored->config;
    const SchematicLayout layout = SchematicFor(c);
    if (!o.json) {
        *ctx.out << layout.caption << "\n";
    }
    if (!layout.section1) {
        if (o.json)
            WriteJson(*ctx.out, Json{{"caption", layout.caption}});
        return kExitOk;  // no filter, nothing to calculate
    }
    const std::optional<ChosenCapacitors> chosen = ReadCapacitors(ctx, p, c, o.capacitors);
    if (!chosen) {
        return kExitUsage;
    }
    const ComponentsResult r = CalculateComponents(p, c, stored->poles, chosen->c1, chosen->c4);
    if (!o.json) {
        PrintValueRows(*ctx.out, p, layout, *chosen, r);
    }
    if (auto unbuildable = UnbuildableComponentsMessage(r)) {
        *ctx.err << *unbuildable << "\n";
        return kExitUsage;
    }
    if (!o.json) {
        return PrintBuiltLoop(ctx, o, p, c, stored->poles, r, chosen->c1, chosen->c4, tol, nullptr);
    }
    Json j = ValuesJson(layout, *chosen, r);
    const int code =
        PrintBuiltLoop(ctx, o, p, c, stored->poles, r, chosen->c1, chosen->c4, tol, &j);
    if (code == kExitOk)
        WriteJson(*ctx.out, j);
    return code;
}

const CommandRegistrar kComponents({
    "components",
    "Component values of the loop filter, rounded to E24, for the chosen C1 (and C4)",
    [](CLI::App& sub) {
        auto o = std::make_shared<Options>();
        AddCapacitorOptions(sub, o->capacitors);
        sub.add_flag("--json", o->json,
                     "Print the values, the loop as built and the tolerance spread as JSON");
        sub.add_option("--tolerance", o->tolerance,
                       "Spread over part tolerances R%,C% (for example 1,5): worst-case corners "
                       "and a Monte Carlo, each part uniform within its tolerance");
        sub.add_option("--draws", o->draws, "Monte Carlo draws with --tolerance (default 1000)");
        sub.add_option("--seed", o->seed, "Seed of the Monte Carlo draws (default 1)");
        sub.add_option("--spice", o->spice,
                       "Write an ngspice netlist of the built filter with an AC test bench");
        return [o](Context& ctx) { return Run(ctx, *o); };
    },
});

}  // namespace
}  // namespace pw::cli
