// design: the LPLL/DPLL panel of the filter design dialog on the stored configuration. Without
// options it runs "Calc frequency params"; --calc-filter runs "Calc filter params" and --save
// then stores the entries as "Done" would.

#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "cli/BuiltLoopOutput.h"
#include "cli/Cli.h"
#include "cli/DesignEntryCheck.h"
#include "core/design/DesignChecks.h"
#include "core/design/FilterDesign.h"
#include "core/design/LoopConfig.h"
#include "core/design/LoopModel.h"
#include "core/params/Convert.h"
#include "core/params/NumberFormat.h"
#include "core/schematic/AsBuilt.h"
#include "core/schematic/Components.h"
#include "core/schematic/FilterNetlist.h"

namespace pw::cli {
namespace {

// Message boxes end lines with CR LF; a terminal wants LF.
std::string TerminalText(std::string s) {
    std::string out;
    for (char c : s) {
        if (c != '\r')
            out += c;
    }
    return out;
}

void PrintFigures(Context& ctx, const LoopConfig& c, const LoopFigures& f) {
    *ctx.out << "phase margin (deg): " << f.phaseMarginText << "\n";
    // The dialog hides the damping texts of a first-order loop.
    if (c.order != 1) {
        *ctx.out << "damp fact (zeta): " << f.zetaLoopText << "\n";
    }
    *ctx.out << "natural frequency (rad/s): " << FormatGeneral(f.wn, 6) << "\n";
}

// The transfer functions of the loop, for other tools.
struct TransferFunctionOptions {
    bool tf = false;
    bool json = false;
    bool asBuilt = false;
};

void AddTransferFunctionOptions(CLI::App& sub, TransferFunctionOptions& o) {
    sub.add_flag("--tf", o.tf,
                 "Print F(s), G(s) and H(s) as coefficients of s (highest power first), poles, "
                 "zeros and gain, as lines for Python and Octave");
    sub.add_flag("--json", o.json, "With --tf: the transfer functions as JSON");
    sub.add_flag("--as-built", o.asBuilt,
                 "With --tf: also the loop as built from the schematic's E24 parts and the "
                 "stored C1 (and C4)");
}

// The loop as built from the stored C1 and C4, as the schematic window calculates it.
std::optional<PLLParams> BuiltLoopRecord(Context& ctx, const PLLParams& p, const LoopConfig& c,
                                         PoleChoice poles, PoleChoice& builtPoles) {
    if (c.order == 1) {
        *ctx.err << "A first-order loop has no filter to build\n";
        return std::nullopt;
    }
    if (auto rule = CheckSchemaEntries(p, c, p.C1Unit, p.C4Unit)) {
        *ctx.err << kIllegalEntryCaption << ": " << rule->message << "\n";
        return std::nullopt;
    }
    const SchematicLayout layout = SchematicFor(c);
    const float c1 = *CapacitorFarads(p.C1Val, p.C1Unit);
    const float c4 = layout.section2 ? *CapacitorFarads(p.C4Val, p.C4Unit) : 0.0f;
    const ComponentsResult r = CalculateComponents(p, c, poles, c1, c4);
    if (auto unbuildable = UnbuildableComponentsMessage(r)) {
        *ctx.err << *unbuildable << "\n";
        return std::nullopt;
    }
    const auto parts = BuiltPartsOf(r, c1, c4);
    const auto filter = parts ? AnalyseBuiltFilter(c, poles, *parts, p) : std::nullopt;
    if (!filter) {
        *ctx.err << "The loop as built could not be analysed\n";
        return std::nullopt;
    }
    builtPoles = filter->poles;
    return BuiltRecord(p, *filter);
}

int PrintTransferFunctionsOf(Context& ctx, const TransferFunctionOptions& o, const PLLParams& p,
                             const LoopConfig& c, PoleChoice poles) {
    const LoopTransferFunctions designed = LoopTransferFunctionsOf(LoadLoopModel(p, c), c, poles);
    std::optional<LoopTransferFunctions> built;
    if (o.asBuilt) {
        PoleChoice builtPoles = poles;
        const auto record = BuiltLoopRecord(ctx, p, c, poles, builtPoles);
        if (!record)
            return kExitUsage;
        built = LoopTransferFunctionsOf(LoadLoopModel(*record, c), c, builtPoles);
    }
    if (o.json) {
        Json j{{"designed", TransferFunctionsJson(designed)}};
        if (built)
            j["as_built"] = TransferFunctionsJson(*built);
        WriteJson(*ctx.out, j);
        return kExitOk;
    }
    *ctx.out << "# F(s) filter, G(s) open loop, H(s) = G/(1+G) closed loop: coefficients of s, "
                "highest power first\n";
    *ctx.out << "# designed loop\n";
    PrintTransferFunctions(*ctx.out, designed, "");
    if (built) {
        *ctx.out << "# loop as built\n";
        PrintTransferFunctions(*ctx.out, *built, "_built");
    }
    return kExitOk;
}

struct Options {
    bool calcFilter = false;
    bool save = false;
    TransferFunctionOptions tf;
};

int Run(Context& ctx, const Options& o) {
    PLLParams p;
    if (!ctx.Load(p)) {
        return kExitUsage;
    }
    const LoopConfig c = LoopConfigFromFlags(p);
    const PoleChoice poles = PoleChoiceFromFlags(p);
    if (c.category == LoopCategory::ADPLL) {
        *ctx.err << "The configured loop is an ADPLL; its design is the adpll command\n";
        return kExitUsage;
    }
    if (o.save && !o.calcFilter) {
        *ctx.err << "--save stores a filter design: use it with --calc-filter\n";
        return kExitUsage;
    }
    if ((o.tf.json || o.tf.asBuilt) && !o.tf.tf) {
        *ctx.err << "--json and --as-built go with --tf\n";
        return kExitUsage;
    }
    if (o.tf.tf && (o.calcFilter || o.save)) {
        *ctx.err << "--tf prints the stored design: use it without --calc-filter and --save\n";
        return kExitUsage;
    }
    if (o.calcFilter && c.order == 1) {
        *ctx.err << "A first-order loop has no loop filter to design\n";
        return kExitUsage;
    }
    if (!CheckStoredRules(ctx, p, c, RecordRules::Configuration)) {
        return kExitUsage;
    }
    if (!ReadAndCheckDesignEntries(ctx, p, DesignPanel::LDPLL)) {
        return kExitUsage;
    }
    // The dialog loads its model when it opens, from the values just read.
    LoopModel m = LoadLoopModel(p, c);
    if (o.tf.tf) {
        return PrintTransferFunctionsOf(ctx, o.tf, p, c, poles);
    }

    if (!o.calcFilter) {
        const FrequencyParamsResult r = CalcFrequencyParams(m, p, c, poles);
        if (!r.ok) {
            *ctx.err << r.error << "\n";
            return kExitUsage;
        }
        *ctx.out << "f3db: " << r.f3dbText << " Hz\n";
        PrintFigures(ctx, c, r.figures);
        return kExitOk;
    }

    const FilterParamsResult r = CalcFilterParams(m, p, c, poles);
    if (r.outcome == FilterDesignOutcome::MaxF3dbWarning) {
        *ctx.err << kWarningCaption << ": " << TerminalText(r.warningText) << "\n";
        return kExitUsage;
    }
    if (r.outcome == FilterDesignOutcome::SearchFailed) {
        *ctx.err << r.error << "\n";
        return kExitUsage;
    }
    *ctx.out << "Ka: " << r.texts.Ka << "\n"
             << "Tau1: " << r.texts.Tau1 << "\n"
             << "Tau2: " << r.texts.Tau2 << "\n"
             << "Tau3: " << r.texts.Tau3 << "\n"
             << "Tau4: " << r.texts.Tau4 << "\n"
             << "Tau5: " << r.texts.Tau5 << "\n"
             << "fs: " << r.texts.fs << "\n"
             << "zeta: " << r.texts.zeta << "\n"
             << "f3db: " << FormatGeneral(r.achievedF3db, 6) << " Hz (wanted "
             << FormatGeneral(r.target, 6) << " Hz, " << r.designs << " designs)\n";
    PrintFigures(ctx, c, r.figures);
    if (!o.save) {
        return kExitOk;
    }
    // "Done": the entries as they now stand are read and checked, then kept.
    StorePoleChoiceFlags(p, poles);
    if (StoreFilterEntryTexts(p, r.texts)) {
        *ctx.err << "Nothing was saved\n";
        return kExitUsage;
    }
    return SaveDesignEntries(ctx, p, DesignPanel::LDPLL);
}

const CommandRegistrar kDesign({
    "design",
    "Filter design of an LPLL/DPLL: f3db, phase margin and damping of the stored filter; "
    "--calc-filter designs the filter for the stored f3db, --save keeps that design",
    [](CLI::App& sub) {
        auto o = std::make_shared<Options>();
        sub.add_flag("--calc-filter", o->calcFilter,
                     "Design Ka, Tau1..Tau5, fs and zeta for the wanted f3db (Calc filter params)");
        sub.add_flag("--save", o->save,
                     "With --calc-filter: store the designed entries in the parameter file");
        AddTransferFunctionOptions(sub, o->tf);
        return [o](Context& ctx) { return Run(ctx, *o); };
    },
});

}  // namespace
}  // namespace pw::cli
