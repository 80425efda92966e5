// design: the LPLL/DPLL panel of the filter design dialog on the stored configuration. Without
// options it runs "Calc frequency params"; --calc-filter runs "Calc filter params" and --save
// then stores the entries as "Done" would.

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/BuiltLoopOutput.h"
#include "cli/ChargePumpOutput.h"
#include "cli/Cli.h"
#include "cli/DesignEntryCheck.h"
#include "cli/JsonOutput.h"
#include "core/design/Acquisition.h"
#include "core/design/DesignChecks.h"
#include "core/design/DesignSummary.h"
#include "core/design/FilterConstants.h"
#include "core/design/FilterDesign.h"
#include "core/design/LoopConfig.h"
#include "core/design/LoopModel.h"
#include "core/params/Convert.h"
#include "core/params/NumberFormat.h"
#include "core/schematic/AsBuilt.h"
#include "core/schematic/Components.h"
#include "core/schematic/FilterNetlist.h"
#include "core/sim/SimulSetup.h"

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
    bool json = false;
};

// The acquisition estimates, after the loop figures.
void PrintAcquisition(Context& ctx, const AcquisitionEstimate& e) {
    *ctx.out << TerminalText(AcquisitionSummaryText(e));
}

// An estimate that is not applicable, or unbounded, is null with the reason beside it; a
// value's approximation stands under the figure's name with _basis for the unit.
void PutFigure(Json& j, const std::string& name, const std::string& unit,
               const AcquisitionFigure& f) {
    const std::string key = name + "_" + unit;
    if (f.applies && f.bounded) {
        SetFigure(j, key, f.value, "not a finite number");
        if (!f.basis.empty()) {
            j[name + "_basis"] = f.basis;
        }
    } else {
        SetNotApplicable(j, key, (f.applies ? "unbounded: " : "not applicable: ") + f.reason);
    }
}

Json AcquisitionJson(const AcquisitionEstimate& e) {
    Json j;
    j["estimated"] = e.ok;
    if (!e.ok) {
        j["estimated_reason"] = e.error;
        return j;
    }
    j["second_order_approximation"] = e.secondOrderApproximation;
    j["wn_rad_s"] = FiniteOrNull(e.wn);
    j["zeta"] = FiniteOrNull(e.zeta);
    j["hold_range_up_hz"] = FiniteOrNull(e.holdUp);
    j["hold_range_down_hz"] = FiniteOrNull(e.holdDown);
    j["hold_range_set_by"] = e.holdLimit;
    if (!e.holdBasis.empty()) {
        j["hold_range_basis"] = e.holdBasis;
    }
    PutFigure(j, "lock_in_range", "hz", e.lockIn);
    PutFigure(j, "lock_in_time", "s", e.lockInTime);
    PutFigure(j, "pull_in_range", "hz", e.pullIn);
    PutFigure(j, "pull_in_time", "s", e.pullInTime);
    j["offset_hz"] = FiniteOrNull(e.offset);
    j["offset_region"] = e.offsetRegion;
    return j;
}

Json FiguresJson(const LoopConfig& c, const LoopFigures& f) {
    Json j;
    j["phase_margin_deg"] = FiniteOrNull(f.phaseMargin);
    j["crossover_hz"] = FiniteOrNull(f.crossoverFreq);
    if (c.order != 1) {
        j["zeta"] = FiniteOrNull(f.zetaLoop);
    } else {
        SetNotApplicable(j, "zeta", "a first-order loop has no damping");
    }
    j["wn_rad_s"] = FiniteOrNull(f.wn);
    return j;
}

// --json: the figures and the acquisition estimates as one object instead of the lines.
void AddJsonFlag(CLI::App& sub, bool& json) {
    sub.add_flag("--json", json,
                 "Print the loop figures and the acquisition estimates as one JSON object "
                 "(with --tf: the transfer functions; not with --save)");
}

// The loop is an LPLL or a DPLL, and the options go together and with it.
bool CheckDesignOptions(Context& ctx, const Options& o, const StoredRecord& r) {
    const char* refusal = nullptr;
    if (r.IsADPLL()) {
        refusal = "The configured loop is an ADPLL; its design is the adpll command";
    } else if (o.json && o.save) {
        refusal = "--json prints a design; it does not go with --save";
    } else if (o.save && !o.calcFilter) {
        refusal = "--save stores a filter design: use it with --calc-filter";
    } else if (o.tf.asBuilt && !o.tf.tf) {
        refusal = "--as-built goes with --tf";
    } else if (o.tf.tf && (o.calcFilter || o.save)) {
        refusal = "--tf prints the stored design: use it without --calc-filter and --save";
    } else if (o.calcFilter && r.config.order == 1) {
        refusal = "A first-order loop has no loop filter to design";
    }
    if (refusal != nullptr) {
        *ctx.err << refusal << "\n";
        return false;
    }
    return true;
}

// "Calc frequency params": f3db and the loop figures of the stored filter.
int RunFrequencyParams(Context& ctx, const Options& o, StoredRecord& stored, LoopModel& m) {
    PLLParams& p = stored.params;
    const LoopConfig& c = stored.config;
    const FrequencyParamsResult r = CalcFrequencyParams(m, p, c, stored.poles);
    if (!r.ok) {
        *ctx.err << r.error << "\n";
        return kExitUsage;
    }
    const AcquisitionEstimate acq = EstimateAcquisition(p, c, m, StoredFrequencyStep(p, false));
    if (o.json) {
        Json j;
        j["figures"] = FiguresJson(c, r.figures);
        j["figures"]["f3db_hz"] = FiniteOrNull(r.f3db);
        j["acquisition"] = AcquisitionJson(acq);
        WriteJson(*ctx.out, j);
        return kExitOk;
    }
    *ctx.out << "f3db: " << r.f3dbText << " Hz\n";
    PrintFigures(ctx, c, r.figures);
    PrintAcquisition(ctx, acq);
    return kExitOk;
}

// One constant of the filter design as the command prints it: its label and key, the dialog's
// entry text and its value in the record.
struct DesignedConstant {
    const char* label;  // the line's label
    const char* key;    // the --json key, with the unit
    const std::string* text;
    float value;
};

// The constants the configured loop uses, in the dialog's order.
std::vector<DesignedConstant> UsedConstants(const LoopConfig& c, PoleChoice poles,
                                            const PLLParams& p, const FilterEntryTexts& t) {
    const FilterConstants values = FilterConstantsOf(p);
    std::vector<DesignedConstant> v;
    for (const UsedFilterConstant& k : UsedFilterConstants(c, poles))
        v.push_back({k.label, k.key, &(t.*(k.text)), values.*(k.value)});
    return v;
}

// The entry's fixed text keeps nine decimals: a time constant below a nanosecond (a wanted
// f3db the loop cannot follow) would show as 0.000000000. Such a value is printed in exponent
// form instead.
bool TextLosesValue(const DesignedConstant& k) {
    const double shown = std::strtod(k.text->c_str(), nullptr);
    const double v = k.value;
    return std::isfinite(v) && v != 0.0 && std::fabs(shown - v) > 0.01 * std::fabs(v);
}

std::string ConstantText(const DesignedConstant& k) {
    return TextLosesValue(k) ? FormatGeneral(k.value, 6) : *k.text;
}

Json FilterDesignJson(const LoopConfig& c, PoleChoice poles, const PLLParams& p,
                      const FilterParamsResult& r, const AcquisitionEstimate& acq) {
    Json j;
    j["figures"] = FiguresJson(c, r.figures);
    j["figures"]["f3db_hz"] = FiniteOrNull(r.achievedF3db);
    j["figures"]["wanted_f3db_hz"] = FiniteOrNull(r.target);
    j["figures"]["designs"] = r.designs;
    Json constants = Json::object();
    for (const DesignedConstant& k : UsedConstants(c, poles, p, r.texts))
        constants[k.key] = FiniteOrNull(k.value);
    j["filter"] = std::move(constants);
    j["acquisition"] = AcquisitionJson(acq);
    return j;
}

void PrintFilterDesign(Context& ctx, const LoopConfig& c, PoleChoice poles, const PLLParams& p,
                       const FilterParamsResult& r, const AcquisitionEstimate& acq) {
    bool lost = false;
    for (const DesignedConstant& k : UsedConstants(c, poles, p, r.texts)) {
        *ctx.out << k.label << ": " << ConstantText(k) << "\n";
        lost = lost || TextLosesValue(k);
    }
    *ctx.out << "f3db: " << FormatGeneral(r.achievedF3db, 6) << " Hz (wanted "
             << FormatGeneral(r.target, 6) << " Hz, " << r.designs << " designs)\n";
    PrintFigures(ctx, c, r.figures);
    PrintAcquisition(ctx, acq);
    if (lost) {
        *ctx.err << "warning: the wanted f3db of " << FormatGeneral(r.target, 6)
                 << " Hz needs time constants shorter than the dialog's entries show (nine "
                    "decimals); they are printed in exponent form. A loop with f0 = "
                 << FormatGeneral(p.LDPLLf0, 6) << " Hz cannot follow so wide a bandwidth.\n";
    }
}

// "Calc filter params" for the wanted f3db, and with --save what "Done" then keeps.
int RunFilterParams(Context& ctx, const Options& o, StoredRecord& stored, LoopModel& m) {
    PLLParams& p = stored.params;
    const LoopConfig& c = stored.config;
    const FilterParamsResult r = CalcFilterParams(m, p, c, stored.poles);
    if (r.outcome == FilterDesignOutcome::MaxF3dbWarning) {
        *ctx.err << kWarningCaption << ": " << TerminalText(r.warningText) << "\n";
        return kExitUsage;
    }
    if (r.outcome == FilterDesignOutcome::SearchFailed) {
        *ctx.err << r.error << "\n";
        return kExitUsage;
    }
    const AcquisitionEstimate acq = EstimateAcquisition(p, c, m, StoredFrequencyStep(p, false));
    if (o.json) {
        WriteJson(*ctx.out, FilterDesignJson(c, stored.poles, p, r, acq));
        return kExitOk;
    }
    PrintFilterDesign(ctx, c, stored.poles, p, r, acq);
    if (!o.save) {
        return kExitOk;
    }
    // "Done": the entries as they now stand are read and checked, then kept.
    StorePoleChoiceFlags(p, stored.poles);
    if (StoreFilterEntryTexts(p, r.texts)) {
        *ctx.err << "Nothing was saved\n";
        return kExitUsage;
    }
    return SaveDesignEntries(ctx, p, DesignPanel::LDPLL);
}

int Run(Context& ctx, const Options& o) {
    if (const ChargePumpChoice cp = ChooseChargePump(ctx); cp.failed || cp.selected) {
        if (cp.failed || !RefuseVoltageOption(ctx, o.calcFilter, "--calc-filter") ||
            !RefuseVoltageOption(ctx, o.save, "--save") ||
            !RefuseVoltageOption(ctx, o.tf.tf, "--tf"))
            return kExitUsage;
        return RunChargePumpDesign(ctx, cp.record, o.json);
    }
    // --save: from reading to saving.
    std::optional<ParamsFileLock> lock;
    if (o.save && !ctx.LockForChange(lock))
        return kExitUsage;
    std::optional<StoredRecord> stored =
        LoadCheckedRecord(ctx, RecordRules::Configuration,
                          [&](const StoredRecord& r) { return CheckDesignOptions(ctx, o, r); });
    if (!stored || !ReadAndCheckDesignEntries(ctx, stored->params, DesignPanel::LDPLL)) {
        return kExitUsage;
    }
    // The dialog loads its model when it opens, from the values just read.
    LoopModel m = LoadLoopModel(stored->params, stored->config);
    if (o.tf.tf) {
        // One --json for the command: with --tf it writes the transfer functions.
        TransferFunctionOptions tf = o.tf;
        tf.json = o.json;
        return PrintTransferFunctionsOf(ctx, tf, stored->params, stored->config, stored->poles);
    }
    return o.calcFilter ? RunFilterParams(ctx, o, *stored, m)
                        : RunFrequencyParams(ctx, o, *stored, m);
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
        AddJsonFlag(sub, o->json);
        return [o](Context& ctx) { return Run(ctx, *o); };
    },
});

}  // namespace
}  // namespace pw::cli
