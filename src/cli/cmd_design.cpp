// design: the LPLL/DPLL panel of the filter design dialog on the stored configuration. Without
// options it runs "Calc frequency params"; --calc-filter runs "Calc filter params" and --save
// then stores the entries as "Done" would.

#include <memory>
#include <ostream>
#include <string>

#include "cli/Cli.h"
#include "cli/DesignEntryCheck.h"
#include "core/design/DesignChecks.h"
#include "core/design/FilterDesign.h"
#include "core/design/LoopConfig.h"
#include "core/design/LoopModel.h"
#include "core/params/Convert.h"
#include "core/params/NumberFormat.h"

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

struct Options {
    bool calcFilter = false;
    bool save = false;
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
        return [o](Context& ctx) { return Run(ctx, *o); };
    },
});

}  // namespace
}  // namespace pw::cli
