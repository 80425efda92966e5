// The phasewright Python module: the core's record, design, Bode, transfer functions,
// simulation and batch runs, with NumPy arrays in and out. Every figure comes from the same
// core calls the command line makes, so a script and `phasewright-cli` agree on a record.
// Nothing prints: a refusal becomes phasewright.Error carrying the program's message.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <complex>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/batch/BatchRunner.h"
#include "core/batch/Grid.h"
#include "core/batch/Measures.h"
#include "core/batch/Seeds.h"
#include "core/batch/SweepPlan.h"
#include "core/batch/SweepSummary.h"
#include "core/bode/BodeData.h"
#include "core/design/ADPLLDesign.h"
#include "core/design/Acquisition.h"
#include "core/design/ConfigChecks.h"
#include "core/design/DesignChecks.h"
#include "core/design/FilterConstants.h"
#include "core/design/FilterDesign.h"
#include "core/design/LoopConfig.h"
#include "core/design/LoopModel.h"
#include "core/design/RecordKeys.h"
#include "core/design/TransferFunction.h"
#include "core/noise/FilterNoise.h"
#include "core/noise/NoiseBudget.h"
#include "core/noise/NoiseProfile.h"
#include "core/params/Convert.h"
#include "core/params/ParamFile.h"
#include "core/params/ParamTable.h"
#include "core/schematic/Components.h"
#include "core/sim/LinearOverlay.h"
#include "core/sim/LockMeter.h"
#include "core/sim/Protocol.h"
#include "core/sim/RunPreparation.h"
#include "core/sim/SimulRun.h"
#include "core/sim/SimulSetup.h"

namespace py = pybind11;

namespace pw::python {
namespace {

// The exception every refusal raises; set when the module is made.
py::object& ErrorType() {
    static py::object type;
    return type;
}

[[noreturn]] void Fail(const std::string& message) {
    PyErr_SetString(ErrorType().ptr(), message.c_str());
    throw py::error_already_set();
}

// A figure as the command line's JSON writes it: null when it is not a finite number.
py::object Figure(double v) {
    return std::isfinite(v) ? py::object(py::float_(v)) : py::object(py::none());
}

template <typename T>
py::array_t<T> Array(const std::vector<T>& v) {
    py::array_t<T> a(static_cast<py::ssize_t>(v.size()));
    std::copy(v.begin(), v.end(), a.mutable_data());
    return a;
}

py::array_t<double> Array(const std::vector<double>& v) {
    py::array_t<double> a(static_cast<py::ssize_t>(v.size()));
    std::copy(v.begin(), v.end(), a.mutable_data());
    return a;
}

py::array_t<std::complex<double>> Array(const std::vector<std::complex<double>>& v) {
    py::array_t<std::complex<double>> a(static_cast<py::ssize_t>(v.size()));
    std::copy(v.begin(), v.end(), a.mutable_data());
    return a;
}

// ---------------------------------------------------------------------------------------
// The record.

struct Record {
    PLLParams params = ZeroParams();
};

Record Defaults() {
    Record r;
    LoadParams(r.params, false, {});
    return r;
}

// As the program loads a file at start-up; a damaged file is an error here (the program
// would fall back to the defaults, which a script would not notice).
Record Load(const std::filesystem::path& file) {
    Record r;
    const LoadResult result = LoadParams(r.params, true, file);
    if (!result.readFile && !result.error) {
        Fail(file.string() + ": no such parameter file");
    }
    if (result.error) {
        std::string where = file.string();
        if (result.error->line > 0) {
            where += ":" + std::to_string(result.error->line);
        }
        Fail(where + ": " + result.error->message);
    }
    return r;
}

void Save(const Record& r, const std::filesystem::path& file) {
    if (auto error = SaveParams(r.params, file)) {
        Fail(*error);
    }
}

std::string GetItem(const Record& r, const std::string& key) {
    for (const PersistedItem& item : PersistedItems()) {
        if (item.name == key) {
            return item.get(r.params);
        }
    }
    PyErr_SetString(PyExc_KeyError, key.c_str());
    throw py::error_already_set();
}

std::vector<std::string> Keys() {
    std::vector<std::string> keys;
    for (const PersistedItem& item : PersistedItems()) {
        keys.push_back(item.name);
    }
    return keys;
}

// As `set KEY=VALUE ...` does it: all assignments or none, then the dialogs' rules. Returns
// what was stored instead of what was given, by key.
py::dict SetItems(Record& r, const py::dict& items) {
    std::vector<std::string> assignments;
    for (const auto& [key, value] : items) {
        std::string text = py::isinstance<py::str>(value) ? value.cast<std::string>()
                                                          : py::str(value).cast<std::string>();
        assignments.push_back(key.cast<std::string>() + "=" + text);
    }
    PLLParams changed = r.params;
    const ItemAssignment a = AssignItems(changed, assignments);
    if (a.malformed) {
        Fail("\"" + assignments[*a.malformed] + "\" is no KEY=VALUE");
    }
    if (!a.refusal.empty()) {
        Fail(a.refusedKey + ": " + a.refusal);
    }
    if (a.broken) {
        Fail(std::string(kIllegalEntryCaption) + ": " + RuleBreakText(changed, *a.broken));
    }
    r.params = changed;
    py::dict notes;
    for (const auto& [key, stored] : a.notes) {
        notes[py::str(key)] = stored;
    }
    return notes;
}

// ---------------------------------------------------------------------------------------
// How the computing functions open, as the commands do: the configuration and pole choice
// from the flags, the dialogs' rules, then the design panel's entries read and checked.

struct Loop {
    PLLParams params;
    LoopConfig config;
    PoleChoice poles = PoleChoice::Real;
    bool IsADPLL() const { return config.category == LoopCategory::ADPLL; }
};

Loop CheckedLoop(const Record& r, RecordRules which) {
    Loop l{r.params, LoopConfigFromFlags(r.params), PoleChoiceFromFlags(r.params)};
    if (auto broken = CheckRecordRules(l.params, l.config, which)) {
        Fail(std::string(kIllegalEntryCaption) + ": " + RuleBreakText(l.params, *broken));
    }
    return l;
}

void ReadDesignEntries(Loop& l) {
    const DesignPanel panel = l.IsADPLL() ? DesignPanel::ADPLL : DesignPanel::LDPLL;
    if (const DesignEntry* bad = StoreEntriesFromSlots(l.params, DesignEntries(panel))) {
        Fail(std::string(kFormatErrorCaption) + ": " + InvalidEntryMessage(EntryRow(*bad).entry) +
             " (" + bad->editName + ": \"" + std::string(l.params.ParamTexts[bad->slot]) + "\")");
    }
    if (auto rule = CheckDesignEntries(l.params, panel)) {
        Fail(std::string(kIllegalEntryCaption) + ": " + rule->message);
    }
}

// ---------------------------------------------------------------------------------------
// Design: the figures and acquisition estimates under the command line's JSON keys.

// A figure that is not applicable, or unbounded, is None with the reason beside it under
// KEY_reason, as the command line's JSON has it.
void SetNotApplicable(py::dict& d, const std::string& key, const std::string& reason) {
    d[py::str(key)] = py::none();
    d[py::str(key + "_reason")] = reason;
}

void SetFigure(py::dict& d, const std::string& key, double v, const std::string& reason) {
    if (std::isfinite(v)) {
        d[py::str(key)] = v;
    } else {
        SetNotApplicable(d, key, reason);
    }
}

// The value with every None member that has no reason yet followed by the general one, as the
// command line writes its JSON. Arrays and other values pass through.
py::object WithNullReasons(const py::object& v) {
    if (py::isinstance<py::list>(v)) {
        py::list out;
        for (const auto& item : v.cast<py::list>()) {
            out.append(WithNullReasons(py::reinterpret_borrow<py::object>(item)));
        }
        return out;
    }
    if (!py::isinstance<py::dict>(v)) {
        return v;
    }
    const py::dict d = v.cast<py::dict>();
    py::dict out;
    for (const auto& [key, value] : d) {
        out[key] = WithNullReasons(py::reinterpret_borrow<py::object>(value));
        const py::str reason(key.cast<std::string>() + "_reason");
        if (value.is_none() && !d.contains(reason)) {
            out[reason] = "not a finite number (unbounded or not computed)";
        }
    }
    return out;
}

py::dict Reasoned(const py::dict& d) {
    return WithNullReasons(d).cast<py::dict>();
}

void PutAcquisitionFigure(py::dict& d, const std::string& name, const std::string& unit,
                          const AcquisitionFigure& f) {
    const std::string key = name + "_" + unit;
    if (f.applies && f.bounded) {
        SetFigure(d, key, f.value, "not a finite number");
        if (!f.basis.empty()) {
            d[py::str(name + "_basis")] = f.basis;
        }
    } else {
        SetNotApplicable(d, key, (f.applies ? "unbounded: " : "not applicable: ") + f.reason);
    }
}

py::dict AcquisitionDict(const AcquisitionEstimate& e) {
    py::dict d;
    d["estimated"] = e.ok;
    if (!e.ok) {
        d["estimated_reason"] = e.error;
        return d;
    }
    d["second_order_approximation"] = e.secondOrderApproximation;
    d["wn_rad_s"] = Figure(e.wn);
    d["zeta"] = Figure(e.zeta);
    d["hold_range_up_hz"] = Figure(e.holdUp);
    d["hold_range_down_hz"] = Figure(e.holdDown);
    d["hold_range_set_by"] = e.holdLimit;
    if (!e.holdBasis.empty()) {
        d["hold_range_basis"] = e.holdBasis;
    }
    PutAcquisitionFigure(d, "lock_in_range", "hz", e.lockIn);
    PutAcquisitionFigure(d, "lock_in_time", "s", e.lockInTime);
    PutAcquisitionFigure(d, "pull_in_range", "hz", e.pullIn);
    PutAcquisitionFigure(d, "pull_in_time", "s", e.pullInTime);
    d["offset_hz"] = Figure(e.offset);
    d["offset_region"] = e.offsetRegion;
    return d;
}

py::dict FiguresDict(const LoopConfig& c, const LoopFigures& f) {
    py::dict d;
    d["phase_margin_deg"] = Figure(f.phaseMargin);
    d["crossover_hz"] = Figure(f.crossoverFreq);
    if (c.order != 1) {
        d["zeta"] = Figure(f.zetaLoop);
    } else {
        SetNotApplicable(d, "zeta", "a first-order loop has no damping");
    }
    d["wn_rad_s"] = Figure(f.wn);
    return d;
}

// The constants the configured loop uses, in the design dialog's order and under the keys of
// `design --calc-filter --json`.
py::dict UsedFilterConstantsDict(const LoopConfig& c, PoleChoice poles, const PLLParams& p) {
    const FilterConstants values = FilterConstantsOf(p);
    py::dict d;
    for (const UsedFilterConstant& k : UsedFilterConstants(c, poles)) {
        d[k.key] = Figure(values.*(k.value));
    }
    return d;
}

Loop DesignLoop(const Record& r) {
    Loop l = CheckedLoop(r, RecordRules::Configuration);
    if (l.IsADPLL()) {
        Fail("The configured loop is an ADPLL; its design is the adpll command");
    }
    ReadDesignEntries(l);
    return l;
}

py::dict Design(Record& r, bool calcFilter, bool store) {
    Loop l = DesignLoop(r);
    if (store && !calcFilter) {
        Fail("store keeps a filter design: use it with calc_filter");
    }
    if (calcFilter && l.config.order == 1) {
        Fail("A first-order loop has no loop filter to design");
    }
    LoopModel m = LoadLoopModel(l.params, l.config);
    py::dict out;
    if (!calcFilter) {
        const FrequencyParamsResult f = CalcFrequencyParams(m, l.params, l.config, l.poles);
        if (!f.ok) {
            Fail(f.error);
        }
        const AcquisitionEstimate acq =
            EstimateAcquisition(l.params, l.config, m, StoredFrequencyStep(l.params, false));
        py::dict figures = FiguresDict(l.config, f.figures);
        figures["f3db_hz"] = Figure(f.f3db);
        out["figures"] = figures;
        out["acquisition"] = AcquisitionDict(acq);
        return Reasoned(out);
    }
    const FilterParamsResult f = CalcFilterParams(m, l.params, l.config, l.poles);
    if (f.outcome == FilterDesignOutcome::MaxF3dbWarning) {
        std::string text;
        for (char c : f.warningText) {
            if (c != '\r') {
                text += c;
            }
        }
        Fail(std::string(kWarningCaption) + ": " + text);
    }
    if (f.outcome == FilterDesignOutcome::SearchFailed) {
        Fail(f.error);
    }
    const AcquisitionEstimate acq =
        EstimateAcquisition(l.params, l.config, m, StoredFrequencyStep(l.params, false));
    py::dict figures = FiguresDict(l.config, f.figures);
    figures["f3db_hz"] = Figure(f.achievedF3db);
    figures["wanted_f3db_hz"] = Figure(f.target);
    figures["designs"] = f.designs;
    out["figures"] = figures;
    out["filter"] = UsedFilterConstantsDict(l.config, l.poles, l.params);
    out["acquisition"] = AcquisitionDict(acq);
    if (store) {
        // "Done": the entries as they now stand are read and checked, then kept.
        StorePoleChoiceFlags(l.params, l.poles);
        if (StoreFilterEntryTexts(l.params, f.texts)) {
            Fail("The designed entries could not be stored; the record is unchanged");
        }
        ReadDesignEntries(l);
        r.params = l.params;
    }
    return Reasoned(out);
}

// ---------------------------------------------------------------------------------------
// Transfer functions: coefficients of s, highest power first (numpy.polyval's order), and
// zeros, poles and gain (scipy.signal.tf2zpk's form).

py::dict RationalDict(const RationalFunction& f) {
    const ZerosPolesGain zpk = ZerosPolesGainOf(f);
    py::dict d;
    d["num"] = Array(f.num);
    d["den"] = Array(f.den);
    d["zeros"] = Array(zpk.zeros);
    d["poles"] = Array(zpk.poles);
    d["gain"] = zpk.gain;
    return d;
}

py::dict TransferFunctions(const Record& r) {
    Loop l = DesignLoop(r);
    const LoopTransferFunctions t =
        LoopTransferFunctionsOf(LoadLoopModel(l.params, l.config), l.config, l.poles);
    py::dict d;
    if (t.F) {
        d["filter_f"] = RationalDict(*t.F);
    }
    d["open_loop_g"] = RationalDict(t.G);
    d["closed_loop_h"] = RationalDict(t.H);
    return d;
}

// ---------------------------------------------------------------------------------------
// Bode: "Plot Bode" on the stored (or given) range.

py::dict Bode(const Record& r, std::optional<std::string> fMin, std::optional<std::string> fMax,
              std::optional<std::string> points) {
    Loop l = CheckedLoop(r, RecordRules::Configuration);
    ReadDesignEntries(l);
    PLLParams& p = l.params;
    LoopModel m = LoadLoopModel(p, l.config);
    if (l.IsADPLL()) {
        const ADPLLFrequencyResult f = CalcADPLLFrequencyParams(m, p, l.config);
        if (!f.error.empty()) {
            Fail(f.error);
        }
    } else {
        const FrequencyParamsResult f = CalcFrequencyParams(m, p, l.config, l.poles);
        if (!f.ok) {
            Fail(f.error);
        }
    }
    const auto entries = BodeEntries();
    const std::optional<std::string>* typed[] = {&fMin, &fMax, &points};
    for (std::size_t i = 0; i < entries.size() && i < std::size(typed); ++i) {
        const DesignEntry& e = entries[i];
        const std::string text = *typed[i] ? **typed[i] : std::string(p.ParamTexts[e.slot]);
        if (StoreDesignEntry(p, e, text.c_str())) {
            Fail(std::string(kFormatErrorCaption) + ": " + InvalidEntryMessage(EntryRow(e).entry) +
                 " (" + e.editName + ": \"" + text + "\")");
        }
    }
    BodeCalculator calc;
    const BodeCalculator::Outcome o = calc.Calculate(true, p, m, l.config, l.poles);
    if (o.entryError) {
        Fail(std::string(kIllegalEntryCaption) + ": " + o.entryError->message);
    }
    if (!o.computed) {
        Fail(o.error);
    }
    const BodeData& d = *calc.Data();
    // The frequencies accumulated exactly as the computation stepped them.
    std::vector<float> f(d.NumPoints);
    float fk = d.DecadeStart;
    for (std::uint32_t k = 0; k < d.NumPoints; ++k) {
        f[k] = fk;
        fk = fk * d.FreqFactor;
    }
    py::dict out;
    out["f_hz"] = Array(f);
    out["open_loop_db"] = Array(d.BodeOpenDb);
    out["open_loop_deg"] = Array(d.BodeOpenPhase);
    out["closed_loop_db"] = Array(d.BodeClosedDb);
    out["closed_loop_deg"] = Array(d.BodeClosedPhase);
    // The limits under the keys of `bode --json`.
    out["f_start_hz"] = Figure(d.DecadeStart);
    out["f_end_hz"] = Figure(d.DecadeEnd);
    out["decades"] = d.NumDecades;
    out["points_total"] = d.NumPoints;
    out["magnitude_top_db"] = Figure(d.DbTop);
    out["magnitude_bottom_db"] = Figure(d.DbBottom);
    out["phase_top_deg"] = Figure(d.PhaseTop);
    out["phase_bottom_deg"] = Figure(d.PhaseBottom);
    return Reasoned(out);
}

// ---------------------------------------------------------------------------------------
// The ADPLL's design: fH and f3db of the stored M, K and N; calc_params computes M, K and N
// for the stored fH. The texts are the dialog's, as `adpll` prints them.

py::dict Adpll(Record& r, bool calcParams, bool store) {
    Loop l = CheckedLoop(r, RecordRules::Configuration);
    if (!l.IsADPLL()) {
        Fail("The configured loop is not an ADPLL; its design is the design command");
    }
    if (store && !calcParams) {
        Fail("store keeps an ADPLL design: use it with calc_params");
    }
    ReadDesignEntries(l);
    LoopModel m = LoadLoopModel(l.params, l.config);
    py::dict d;
    if (!calcParams) {
        const ADPLLFrequencyResult f = CalcADPLLFrequencyParams(m, l.params, l.config);
        if (!f.error.empty()) {
            Fail(f.error);
        }
        d["fH"] = f.fHText;
        d["f3db"] = f.f3dbText;
        d["fh_hz"] = f.fH;
        d["f3db_hz"] = f.f3db;
        return d;
    }
    const ADPLLParamsResult f = CalcADPLLParams(m, l.params, l.config);
    if (!f.ok) {
        Fail(f.error);
    }
    if (store) {
        // "Done" reads the four entries as they now show.
        StoreADPLLEntryTexts(l.params, f);
        ReadDesignEntries(l);
        r.params = l.params;
    }
    d["M"] = f.MText;
    d["K"] = f.KText;
    d["N"] = f.NText;
    d["fH"] = f.fHText;
    d["f3db"] = f.f3dbText;
    d["fh_hz"] = f.fH;
    d["f3db_hz"] = f.f3db;
    return d;
}

// The stored C1 (and C4) in farads, read and checked as the schematic window reads them;
// nothing, and `why` the message, when they give no filter.
std::optional<std::pair<float, float>> StoredCapacitors(PLLParams& p, const LoopConfig& c,
                                                        std::string& why) {
    for (const DesignEntry& e : SchemaEntries(c)) {
        const std::string text(p.ParamTexts[e.slot]);
        if (StoreDesignEntry(p, e, text.c_str())) {
            why = std::string(kFormatErrorCaption) + ": " + InvalidEntryMessage(EntryRow(e).entry) +
                  " (" + e.editName + ": \"" + text + "\")";
            return std::nullopt;
        }
    }
    if (auto rule = CheckSchemaEntries(p, c, p.C1Unit, p.C4Unit)) {
        why = std::string(kIllegalEntryCaption) + ": " + rule->message;
        return std::nullopt;
    }
    const float c1 = *CapacitorFarads(p.C1Val, p.C1Unit);
    const float c4 = SchematicFor(c).section2 ? *CapacitorFarads(p.C4Val, p.C4Unit) : 0.0f;
    return std::make_pair(c1, c4);
}

// ---------------------------------------------------------------------------------------
// Components: the filter's parts for the stored C1 (and C4), as the schematic window shows
// them, under the keys of `components --json`.

py::dict Components(const Record& r) {
    Loop l = CheckedLoop(r, RecordRules::ConfigurationAndDesign);
    if (l.IsADPLL()) {
        Fail("An ADPLL has no loop filter schematic (its filter is the K counter)");
    }
    PLLParams& p = l.params;
    const SchematicLayout layout = SchematicFor(l.config);
    py::dict d;
    d["caption"] = layout.caption;
    if (!layout.section1) {
        return d;
    }
    std::string why;
    const auto caps = StoredCapacitors(p, l.config, why);
    if (!caps) {
        Fail(why);
    }
    const float c1 = caps->first;
    const float c4 = caps->second;
    const ComponentsResult c = CalculateComponents(p, l.config, l.poles, c1, c4);
    if (auto unbuildable = UnbuildableComponentsMessage(c)) {
        Fail(*unbuildable);
    }
    py::dict values;
    for (const ComponentValue& v : c.values) {
        py::dict one;
        one["computed"] = Figure(v.value);
        one["shown"] = v.text;
        // "EditSchemaR1" -> r1_ohm, "EditSchemaC2" -> c2_f: the part, and the unit of its
        // computed value.
        const std::string part = std::string(ComponentFieldName(v.field)).substr(8, 2);
        const std::string key = std::string(1, static_cast<char>(part[0] + ('a' - 'A'))) +
                                part.substr(1) + (part[0] == 'R' ? "_ohm" : "_f");
        values[py::str(key)] = one;
    }
    d["values"] = values;
    d["c1_farads"] = Figure(c1);
    if (layout.section2) {
        d["c4_farads"] = Figure(c4);
    }
    return Reasoned(d);
}

// ---------------------------------------------------------------------------------------
// The phase-noise budget: each source at the output, the total, and the integrated figures,
// under the keys of `noise --json`, with the curves as arrays. Python's keyword arguments
// stand for the command's options, and the messages name them.

struct NoiseArgs {
    std::optional<double> ref, vcoLevel, vcoOffset, vcoCorner, vcoFloor, pdFloor, pdFom;
    std::optional<std::string> profile;  // a profile file's path
    std::optional<double> fRef, from, to, points;
    std::optional<std::pair<double, double>> band;
    std::optional<double> temperature, opAmpNoise, opAmpCorner;
};

NoiseValue Given(const std::optional<double>& v) {
    return v ? NoiseValue::Of(*v) : NoiseValue{};
}

const char* NoiseArgName(NoiseField f) {
    switch (f) {
        case NoiseField::FRef:
            return "fref";
        case NoiseField::From:
            return "from_hz";
        case NoiseField::To:
            return "to_hz";
        case NoiseField::Points:
            return "points";
        case NoiseField::BandFrom:
        case NoiseField::BandTo:
            return "band";
        case NoiseField::Temperature:
            return "temperature";
        case NoiseField::OpAmpNoise:
            return "opamp_noise";
        case NoiseField::OpAmpCorner:
            return "opamp_corner";
        case NoiseField::Profile:
            return "profile";
        case NoiseField::Ref:
            return "ref";
        case NoiseField::VcoLevel:
            return "vco_level";
        case NoiseField::VcoOffset:
            return "vco_offset";
        case NoiseField::VcoCorner:
            return "vco_corner";
        case NoiseField::VcoFloor:
            return "vco_floor";
        case NoiseField::PdFloor:
            return "pd_floor";
        case NoiseField::PdFom:
            return "pd_fom";
        case NoiseField::Sources:
            break;
    }
    return "";
}

std::string NoiseRefusalText(const NoiseRefusal& r, const std::string& profileError) {
    const std::string arg = NoiseArgName(r.field);
    switch (r.problem) {
        case NoiseProblem::Unreadable:
            return r.field == NoiseField::Profile ? profileError : arg + ": not a number";
        default:
            break;
    }
    if (auto sentence =
            NoiseRefusalSentence(r, [](NoiseField f) { return std::string(NoiseArgName(f)); }))
        return *sentence;
    switch (r.field) {
        case NoiseField::From:
        case NoiseField::To:
            return "from_hz/to_hz/points: " + r.why;
        case NoiseField::Temperature:
        case NoiseField::OpAmpNoise:
        case NoiseField::OpAmpCorner:
            return "temperature/opamp_noise/opamp_corner: " + r.why;
        case NoiseField::VcoLevel:
        case NoiseField::VcoOffset:
        case NoiseField::VcoCorner:
        case NoiseField::VcoFloor:
            return r.why;
        default:
            return arg + ": " + r.why;
    }
}

py::dict FiguresOf(const NoiseFigures& f) {
    py::dict d;
    d["phase_rms_deg"] = Figure(f.phaseRmsDeg);
    d["jitter_rms_s"] = Figure(f.jitterRmsS);
    d["residual_fm_hz"] = Figure(f.residualFmHz);
    return d;
}

py::dict Noise(const Record& r, const NoiseArgs& a) {
    Loop l = CheckedLoop(r, RecordRules::Configuration);
    if (l.IsADPLL()) {
        Fail(
            "noise: the phase-noise budget needs an LPLL or a DPLL; the configured loop is an "
            "ADPLL, whose counters have no continuous loop model");
    }
    ReadDesignEntries(l);
    PLLParams& p = l.params;
    LoopModel m = LoadLoopModel(p, l.config);
    const FrequencyParamsResult fr = CalcFrequencyParams(m, p, l.config, l.poles);
    if (!fr.ok) {
        Fail(fr.error);
    }
    NoiseBudgetRequest q;
    q.order = NoiseCheckOrder::GridFirst;
    q.fRefHz = Given(a.fRef);
    q.centreHz = static_cast<double>(p.LDPLLf0);
    q.fromHz = Given(a.from);
    q.toHz = Given(a.to);
    q.points = Given(a.points);
    if (a.band) {
        q.bandFromHz = NoiseValue::Of(a.band->first);
        q.bandToHz = NoiseValue::Of(a.band->second);
    }
    q.temperatureK = Given(a.temperature);
    q.opAmpNv = Given(a.opAmpNoise);
    q.opAmpCornerHz = Given(a.opAmpCorner);
    std::string profileError;
    if (a.profile) {
        q.profileGiven = true;
        std::ifstream in(*a.profile, std::ios::binary);
        if (in) {
            // A little more than the limit, so that the parser can say the file is too large.
            std::string text(kNoiseMaxProfileBytes + 1, '\0');
            in.read(text.data(), static_cast<std::streamsize>(text.size()));
            text.resize(static_cast<std::size_t>(in.gcount()));
            if (!in.bad()) {
                q.profileText = text;
            }
        }
        profileError = "profile: cannot read " + *a.profile;
    }
    q.refDbc = Given(a.ref);
    q.vcoLevelDbc = Given(a.vcoLevel);
    q.vcoOffsetHz = Given(a.vcoOffset);
    q.vcoCornerHz = Given(a.vcoCorner);
    q.vcoFloorDbc = Given(a.vcoFloor);
    q.pdFloorDbc = Given(a.pdFloor);
    q.pdFomDbc = Given(a.pdFom);
    const NoiseSourcesResult made = MakeNoiseSources(q);
    if (!made.sources) {
        std::string text = NoiseRefusalText(made.refusal, profileError);
        if (made.refusal.field == NoiseField::Profile &&
            made.refusal.problem == NoiseProblem::Rule) {
            text = "profile " + *a.profile + ": " + made.refusal.why;
        }
        Fail(text);
    }
    // The filter's own noise from the stored C1 (and C4), left out (and said why) when they
    // give no built filter.
    std::optional<FilterNetlist> netlist;
    std::string note;
    // The capacitors the filter was built from, when it was (kept apart from an optional,
    // which GCC's flow analysis cannot follow through the branches below).
    bool built = false;
    float c1 = 0.0f;
    float c4 = 0.0f;
    const SchematicLayout layout = SchematicFor(l.config);
    if (!layout.section1) {
        note = "none (order 1 has no loop filter)";
    } else {
        std::string why;
        const auto caps = StoredCapacitors(p, l.config, why);
        if (!caps) {
            note = "left out: the stored C1/C4 entries give no filter: " + why;
        } else {
            std::string reason;
            netlist = FilterNoiseNetlistFromCapacitors(p, l.config, l.poles, caps->first,
                                                       caps->second, reason);
            if (!netlist) {
                note = "left out: " + reason;
            } else {
                built = true;
                c1 = caps->first;
                c4 = caps->second;
            }
        }
    }
    const NoiseSources& src = *made.sources;
    const NoiseBudget budget =
        AnalyseNoiseBudget(m, l.config, l.poles, src, netlist ? &*netlist : nullptr);
    const NoiseAnalysis& an = budget.analysis;
    if (!an.ok) {
        Fail("noise: " + an.error);
    }
    py::dict d;
    d["f_ref_hz"] = Figure(src.fRefHz);
    d["n"] = m.NEff;
    d["f_out_hz"] = Figure(an.fOutHz);
    py::dict band;
    band["from_hz"] = Figure(src.band.fromHz);
    band["to_hz"] = Figure(src.band.toHz);
    d["band"] = band;
    d["total"] = FiguresOf(an.figures);
    py::dict lf;
    const bool opAmp = budget.filterHasOpAmp;
    lf["included"] = budget.filterIncluded;
    // The note says why a filter is left out; a filter that is in needs none.
    if (note.empty()) {
        SetNotApplicable(lf, "note", "nothing to note: the filter's noise is in the budget");
    } else {
        lf["note"] = note;
    }
    lf["temperature_k"] = Figure(src.filter.temperatureK);
    if (opAmp) {
        lf["opamp_noise_nv_rthz"] = Figure(src.filter.opAmpNv);
        lf["opamp_corner_hz"] = Figure(src.filter.opAmpCornerHz);
    } else {
        SetNotApplicable(lf, "opamp_noise_nv_rthz", "the loop filter has no op-amp");
        SetNotApplicable(lf, "opamp_corner_hz", "the loop filter has no op-amp");
    }
    if (built) {
        lf["c1_farads"] = Figure(c1);
        if (layout.section2) {
            lf["c4_farads"] = Figure(c4);
        }
    }
    d["loop_filter"] = lf;
    py::list contributors;
    for (std::size_t i = 0; i < an.contributors.size(); ++i) {
        py::dict one;
        one["name"] = an.contributors[i].name;
        for (const auto& [k, v] : FiguresOf(an.contributorFigures[i])) {
            one[k] = v;
        }
        contributors.append(one);
    }
    d["contributors"] = contributors;
    py::list dominant;
    for (const NoiseDominance& x : an.dominance) {
        py::dict one;
        one["name"] = x.name;
        one["from_hz"] = Figure(x.fromHz);
        one["to_hz"] = Figure(x.toHz);
        dominant.append(one);
    }
    d["dominant"] = dominant;
    d = Reasoned(d);
    // The curves in dBc/Hz at the offsets; -inf where a density is zero.
    py::dict curves;
    curves["offset_hz"] = Array(an.offsetsHz);
    for (const NoiseCurve& c : an.contributors) {
        curves[py::str(c.name)] = Array(c.dbcHz);
    }
    curves["total"] = Array(an.total.dbcHz);
    d["curves"] = curves;
    return d;
}

// ---------------------------------------------------------------------------------------
// One simulation run. The engine is met only in RunEngine, so that a change of its interface
// is a change here alone.

struct EngineRun {
    SimulOutcome outcome;
    FloatVectorType trace;
    double recordSpacing = 0.0;
    RunMeasures measures;
    TraceExtremes extremes;
    double lockBand = 0.0;
    bool filtered = false;
    RunSetup setup;  // what the run was made of: its periods and steps
};

EngineRun RunEngine(PreparedRun& run, std::uint32_t seedState, const SimulProgress& progress) {
    EngineRun r;
    SimulEngine engine(&run.params);
    engine.Noise().SetState(seedState);
    r.outcome = engine.Run(run.config, run.options, {}, progress);
    r.trace = engine.Trace();
    r.recordSpacing = engine.RecordSpacing();
    r.measures = engine.Measures();
    r.extremes = engine.Extremes();
    r.lockBand = engine.LockBand();
    r.filtered = engine.Filtered();
    r.setup = engine.Setup();
    return r;
}

py::dict MeasuresDict(const RunMeasures& m, double lockBand, bool noise) {
    const char* notMeasured = "not measured";
    py::dict d;
    d["measured"] = m.measured;
    d["locked"] = m.locked;
    const std::string reason = LockVerdictReason(m);
    std::string lockGap = notMeasured;
    if (m.measured) {
        lockGap = reason.empty() ? "the loop did not lock within the run" : "not locked: " + reason;
    }
    SetFigure(d, "lock_time_s", m.lockTime, lockGap);
    d["never_left_band"] = m.verdict == LockVerdict::NeverLeftBand;
    d["lock_band_deg"] = Figure(lockBand);
    if (std::isfinite(m.frequencyTolerance)) {
        d["lock_tolerance_hz"] = m.frequencyTolerance;
        SetFigure(d, "frequency_lock_time_s", m.frequencyLockTime,
                  "the frequency was outside the tolerance at the end");
    }
    d["cycle_slips"] = m.cycleSlips;
    d["net_turns"] = m.netTurns;
    SetFigure(d, "final_frequency_error_hz", m.finalFrequencyError, notMeasured);
    SetFigure(d, "phase_error_rms_deg", m.phaseErrorRms,
              !noise      ? "measured only with --noise"
              : !m.locked ? "not locked"
                          : notMeasured);
    return d;
}

// Ctrl-C while a run goes: looked at now and then with the interpreter's lock taken back.
class InterruptWatch {
  public:
    bool Stopped() {
        if (++calls_ % 64 != 0) {
            return stopped_;
        }
        py::gil_scoped_acquire gil;
        if (PyErr_CheckSignals() != 0) {
            stopped_ = true;
        }
        return stopped_;
    }
    bool stopped() const { return stopped_; }

  private:
    std::uint64_t calls_ = 0;
    std::atomic<bool> stopped_{false};
};

py::dict Simulate(const Record& r, bool fStep, bool phiStep, bool noise, bool noFilter,
                  const std::string& time, std::uint32_t seed, std::optional<double> lockBand,
                  bool linear, std::optional<double> lockTol) {
    if (fStep && phiStep) {
        Fail("f_step and phi_step exclude each other");
    }
    Loop l = CheckedLoop(r, RecordRules::ConfigurationAndDesign);
    RunRequest request;
    request.fStep = fStep;
    request.phiStep = phiStep;
    request.noise = noise;
    request.noFilter = noFilter;
    request.time = time;
    if (lockBand) {
        if (!(*lockBand > 0.0 && *lockBand <= 180.0)) {
            Fail(
                "lock_band: give the degrees either side of the settled phase error, a number "
                "above 0 and at most 180");
        }
        request.lockBand = *lockBand;
    }
    if (lockTol) {
        if (!LockToleranceAcceptable(*lockTol)) {
            Fail("lock_tol: give the Hz either side of the final frequency, a number above 0");
        }
        request.lockTolerance = *lockTol;
    }
    PreparedRun run = PrepareRun(l.params, request);
    if (run.stop) {
        if (run.stop->kind == RunPrepStop::Time) {
            Fail("time: \"" + time + "\" cannot be used as the simulated time");
        }
        Fail(SimulReadFailureText(run.params, run.stop->read));
    }
    InterruptWatch watch;
    EngineRun e;
    {
        py::gil_scoped_release release;
        e = RunEngine(run, seed, [&](std::uint64_t, std::uint64_t) { return !watch.Stopped(); });
    }
    if (watch.stopped()) {
        throw py::error_already_set();
    }
    if (!e.outcome.ok()) {
        Fail(e.outcome.refusal->caption + std::string(": ") + e.outcome.refusal->message);
    }
    if (!e.outcome.failure.empty()) {
        Fail(std::string(kSimulFailedCaption) + ": " + e.outcome.failure);
    }
    const bool adpll = l.IsADPLL();
    std::vector<double> t(e.trace.size());
    std::vector<float> s1(e.trace.size()), s2(e.trace.size());
    for (std::size_t i = 0; i < e.trace.size(); ++i) {
        t[i] = static_cast<double>(i) * e.recordSpacing;
        s1[i] = e.trace[i].first;
        s2[i] = e.trace[i].second;
    }
    py::dict out;
    out["t_s"] = Array(t);
    out[adpll ? "theta_e_deg" : "ud_v"] = Array(s1);
    out[adpll ? "delta_f2_hz" : "uf_v"] = Array(s2);
    if (linear) {
        const LinearTheoryTrace lin = LinearTheoryOfRun(run.params, l.config, run.options.phiStep,
                                                        e.recordSpacing, e.trace.size());
        if (!lin.failure.empty() || lin.values.size() != e.trace.size()) {
            Fail("linear: " +
                 (lin.failure.empty() ? std::string("no curve for every record") : lin.failure));
        }
        out[adpll ? "delta_f2_linear_hz" : "uf_linear_v"] = Array(lin.values);
    }
    const PLLParams& p = run.params;
    py::dict f;
    f["loop"] = adpll ? "ADPLL" : l.config.category == LoopCategory::LPLL ? "LPLL" : "DPLL";
    f["stimulus"] = run.options.phiStep ? "phase step" : "frequency step";
    if (run.options.phiStep) {
        f["phase_step_deg"] = Figure(p.Simuldphi);
    } else {
        f["frequency_step_hz"] = Figure(p.Simuldf);
    }
    f["noise"] = run.options.addNoise;
    f["filtered"] = e.filtered;
    f["time_s"] = Figure(p.SimulT);
    f["periods"] = std::max(e.setup.periods, 0);
    f["steps"] = e.setup.steps;
    f["records"] = e.trace.size();
    f["record_spacing_s"] = Figure(e.recordSpacing);
    py::dict x1, x2;
    x1["min"] = Figure(e.extremes.Trace1Min);
    x1["max"] = Figure(e.extremes.Trace1Max);
    x2["min"] = Figure(e.extremes.Trace2Min);
    x2["max"] = Figure(e.extremes.Trace2Max);
    f[adpll ? "theta_e_deg" : "ud_v"] = x1;
    f[adpll ? "delta_f2_hz" : "uf_v"] = x2;
    out["figures"] = Reasoned(f);
    out["measures"] = Reasoned(MeasuresDict(e.measures, e.lockBand, run.options.addNoise));
    return out;
}

// ---------------------------------------------------------------------------------------
// Sweeps and Monte Carlo batches, on every core with the interpreter's lock released.

struct BatchArgs {
    std::vector<std::string> axes;
    std::size_t runs = 1;
    std::uint64_t seed = 1;
    std::string measures;
    int jobs = 0;
    bool fStep = false, phiStep = false, noise = false, noFilter = false;
    std::string time;
};

// Runs the batch on its own thread while this one, the interpreter's, looks for Ctrl-C every
// 50 ms: Python runs signal handlers only on its main thread, and the runner's progress
// callback comes from any worker. A signal sets the runner's cancel flag; the runs stop at
// their next progress check. Returns whether it was interrupted (the error is then set).
bool RunBatchWatched(const std::vector<std::size_t>& indices, const BatchRunMaker& make,
                     const BatchSink& sink, BatchSettings settings) {
    std::atomic<bool> cancel{false};
    settings.cancel = &cancel;
    bool interrupted = false;
    std::mutex m;
    std::condition_variable ended;
    bool done = false;
    std::exception_ptr failure;
    {
        py::gil_scoped_release release;
        std::thread runner([&] {
            try {
                RunBatch(indices, make, sink, settings);
            } catch (...) {
                failure = std::current_exception();
            }
            const std::lock_guard<std::mutex> guard(m);
            done = true;
            ended.notify_all();
        });
        std::unique_lock<std::mutex> lk(m);
        while (!ended.wait_for(lk, std::chrono::milliseconds(50), [&] { return done; })) {
            lk.unlock();
            if (!interrupted) {
                const py::gil_scoped_acquire gil;
                if (PyErr_CheckSignals() != 0) {
                    interrupted = true;
                    cancel = true;
                }
            }
            lk.lock();
        }
        lk.unlock();
        runner.join();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    return interrupted;
}

// A grid value as the number its stored text reads back as.
double GridNumber(double v) {
    return std::strtod(GridValueText(v).c_str(), nullptr);
}

// The rows as a structured array (index, point, run, seed, the keys' values, the measures,
// ok), and each point's summary as a dict.
py::dict RunBatchRows(const Record& r, const BatchArgs& a, const char* command) {
    if (a.fStep && a.phiStep) {
        Fail(std::string(command) + ": f_step and phi_step exclude each other");
    }
    SweepPlan plan;
    plan.base = r.params;
    if (a.axes.size() > kGridMaxAxes) {
        Fail(std::string(command) + ": at most " + std::to_string(kGridMaxAxes) + " keys");
    }
    for (const std::string& text : a.axes) {
        GridAxisParse g = ParseGridAxis(text);
        if (!g.axis) {
            Fail(std::string(command) + ": " + g.error);
        }
        if (!IsSweepKey(g.axis->key)) {
            Fail(std::string(command) + ": unknown key \"" + g.axis->key +
                 "\"; the keys are those of `show` and f0, df, dphi, T, SNR, NoiseBW, nSamp");
        }
        for (const std::string& k : plan.keyNames) {
            if (k == g.axis->key) {
                Fail(std::string(command) + ": the key " + k + " is given twice");
            }
        }
        plan.AddAxis(*g.axis);
    }
    BatchMeasureParse m = ParseBatchMeasures(
        a.measures.empty() ? "lock-time,slips,freq-error,phase-rms,locked" : a.measures);
    if (!m.error.empty()) {
        Fail(std::string(command) + ": measures: " + m.error);
    }
    plan.measures = m.measures;
    if (a.runs < 1 || a.runs > kGridMaxRuns) {
        Fail(std::string(command) + ": runs must be a whole number from 1 to " +
             std::to_string(kGridMaxRuns));
    }
    plan.runs = a.runs;
    plan.seed = a.seed;
    if (!a.time.empty()) {
        if (auto e = CheckTimeText(plan.base, a.time)) {
            Fail(std::string(command) + ": time: " + *e + " (\"" + a.time + "\")");
        }
    }
    plan.fStep = a.fStep;
    plan.phiStep = a.phiStep;
    plan.noise = a.noise;
    plan.noFilter = a.noFilter;
    plan.time = a.time;
    if (plan.TotalRuns() > kGridMaxRuns) {
        Fail(std::string(command) + ": " + std::to_string(plan.TotalRuns()) + " runs; at most " +
             std::to_string(kGridMaxRuns) + " are taken");
    }
    if (auto refused = FirstRefusedPoint(plan)) {
        Fail(std::string(command) + ": " + *refused + "; nothing was run");
    }

    const std::size_t total = static_cast<std::size_t>(plan.TotalRuns());
    std::vector<std::size_t> indices(total);
    for (std::size_t i = 0; i < total; ++i) {
        indices[i] = i;
    }
    std::vector<BatchResult> results;
    results.reserve(total);
    std::vector<SweepPointSummary> points;
    SweepTally tally(plan.measures.size(),
                     [&](const SweepPointSummary& p) { points.push_back(p); });
    BatchSettings settings;
    settings.jobs = a.jobs;
    const auto make = [&](std::size_t index) { return MakeSweepRun(plan, index); };
    const auto sink = [&](const BatchResult& res) {
        results.push_back(res);
        tally.Add(plan, res);
    };
    const bool interrupted = RunBatchWatched(indices, make, sink, settings);
    if (interrupted) {
        throw py::error_already_set();
    }
    tally.Finish();

    // The rows' fields: the grid's keys as numbers, the measures by their names.
    py::list names, formats;
    for (const char* n : {"index", "point", "run"}) {
        names.append(n);
        formats.append("<u8");
    }
    names.append("seed");
    formats.append("<u4");
    for (const std::string& k : plan.keyNames) {
        names.append(k);
        formats.append("<f8");
    }
    for (const BatchMeasure bm : plan.measures) {
        names.append(BatchMeasureColumn(bm));
        formats.append("<f8");
    }
    names.append("ok");
    formats.append("?");
    py::dict fields;
    fields["names"] = names;
    fields["formats"] = formats;
    const py::dtype dtype = py::dtype::from_args(fields);
    py::module_ np = py::module_::import("numpy");
    py::array rows = np.attr("zeros")(results.size(), dtype);
    // Filled column by column through NumPy's field views, each a plain typed array.
    std::vector<std::uint64_t> index(results.size()), point(results.size()), run(results.size());
    std::vector<std::uint32_t> seeds(results.size());
    std::vector<std::vector<double>> keyValues(plan.keyNames.size(),
                                               std::vector<double>(results.size()));
    std::vector<std::vector<double>> measureValues(plan.measures.size(),
                                                   std::vector<double>(results.size()));
    std::vector<bool> ok(results.size());
    for (std::size_t i = 0; i < results.size(); ++i) {
        const BatchResult& res = results[i];
        const std::size_t pt = res.index / plan.runs;
        index[i] = res.index;
        point[i] = pt;
        run[i] = res.index % plan.runs;
        seeds[i] = RunSeedState(plan.seed, res.index);
        const std::vector<double> v = plan.grid.PointValues(pt);
        for (std::size_t j = 0; j < v.size(); ++j) {
            keyValues[j][i] = GridNumber(v[j]);
        }
        // The figures as the rows' text gives them, which the summary is made of.
        for (std::size_t k = 0; k < plan.measures.size(); ++k) {
            measureValues[k][i] = RowFigure(BatchMeasureValue(res.measures, plan.measures[k]));
        }
        ok[i] = res.outcome.failure.empty();
    }
    rows[py::str("index")] = Array(index);
    rows[py::str("point")] = Array(point);
    rows[py::str("run")] = Array(run);
    rows[py::str("seed")] = Array(seeds);
    for (std::size_t j = 0; j < plan.keyNames.size(); ++j) {
        rows[py::str(plan.keyNames[j])] = Array(keyValues[j]);
    }
    for (std::size_t k = 0; k < plan.measures.size(); ++k) {
        rows[py::str(BatchMeasureColumn(plan.measures[k]))] = Array(measureValues[k]);
    }
    py::list okList;
    for (const bool b : ok) {
        okList.append(b);
    }
    rows[py::str("ok")] = np.attr("array")(okList, "?");

    py::list summary;
    for (const SweepPointSummary& p : points) {
        py::dict s;
        s["point"] = p.point;
        for (std::size_t j = 0; j < p.values.size(); ++j) {
            s[py::str(plan.keyNames[j])] = GridNumber(p.values[j]);
        }
        s["runs"] = p.runs;
        s["failed"] = p.failed;
        for (std::size_t k = 0; k < p.measures.size(); ++k) {
            const MeasureSummary& ms = p.measures[k];
            py::dict one;
            one["count"] = ms.count;
            const std::pair<const char*, double> figures[] = {
                {"mean", ms.mean}, {"sd", ms.sd}, {"p5", ms.p5}, {"p50", ms.p50}, {"p95", ms.p95}};
            for (const auto& [name, x] : figures) {
                // Rounded as the summary's CSV writes it.
                const double v = RowFigure(x);
                if (std::isfinite(v)) {
                    one[name] = v;
                } else {
                    SetNotApplicable(one, name,
                                     ms.count == 0 ? "no run measured it" : "a single value");
                }
            }
            s[py::str(BatchMeasureColumn(plan.measures[k]))] = one;
        }
        summary.append(s);
    }
    py::dict out;
    out["rows"] = rows;
    out["summary"] = summary;
    return out;
}

}  // namespace
}  // namespace pw::python

PYBIND11_MODULE(_phasewright, m) {
    using namespace pw::python;
    m.doc() =
        "Phasewright's core: PLL records, design, Bode data, transfer functions, "
        "simulation and batch runs, with NumPy arrays in and out.";

    ErrorType() = py::reinterpret_borrow<py::object>(PyErr_NewExceptionWithDoc(
        "phasewright.Error", "A refusal of the program, carrying its message.", nullptr, nullptr));
    m.attr("Error") = ErrorType();

    py::class_<Record>(m, "Record", "A parameter record: the 101 items of a parameter file.")
        .def(py::init(&Defaults), "A record of the defaults.")
        .def("save", &Save, py::arg("path"),
             "Saves the record as a parameter file (the previous file is kept on failure).")
        .def("__getitem__", &GetItem, py::arg("key"), "The item's text, as `show` prints it.")
        .def("get", &GetItem, py::arg("key"), "The item's text, as `show` prints it.")
        .def(
            "__setitem__",
            [](Record& r, const std::string& key, const py::object& value) {
                py::dict d;
                d[py::str(key)] = value;
                SetItems(r, d);
            },
            py::arg("key"), py::arg("value"), "Sets one item as `set KEY=VALUE` does.")
        .def(
            "set", [](Record& r, const py::kwargs& items) { return SetItems(r, items); },
            "Sets items as `set KEY=VALUE ...` does: all of them or none. Returns what was "
            "stored instead of a value given, by key.")
        .def("set_items", &SetItems, py::arg("items"),
             "The same as set(), the keys in a dict (for keys that are no Python names).")
        .def_static("keys", &Keys, "The items' keys in file order.")
        .def(
            "copy", [](const Record& r) { return r; }, "An independent copy.")
        .def("__copy__", [](const Record& r) { return r; })
        .def("__deepcopy__", [](const Record& r, const py::object&) { return r; });

    m.def("defaults", &Defaults, "A record of the defaults.");
    m.def("load", &Load, py::arg("path"), "Loads a parameter file; a damaged file raises Error.");
    m.def("keys", &Keys, "The items' keys in file order.");
    m.def("design", &Design, py::arg("record"), py::arg("calc_filter") = false,
          py::arg("store") = false,
          "The LPLL/DPLL design: without calc_filter the figures of the stored filter, with it "
          "the filter designed for the stored f3db. A dict {'figures', 'acquisition'} under the "
          "keys of `design --json`. With store (and calc_filter) the designed entries are kept in "
          "the record, as `design --calc-filter --save` keeps them in the file.");
    m.def("transfer_functions", &TransferFunctions, py::arg("record"),
          "F(s), G(s), H(s) of the designed loop under the keys of `design --tf --json` "
          "(filter_f, open_loop_g, closed_loop_h): each a dict of 'num' and 'den' (coefficients "
          "of s, highest power first), 'zeros', 'poles' and 'gain'.");
    m.def("bode", &Bode, py::arg("record"), py::arg("fmin") = py::none(),
          py::arg("fmax") = py::none(), py::arg("points") = py::none(),
          "Bode data of the designed loop: float32 arrays f_hz, open_loop_db, open_loop_deg, "
          "closed_loop_db, closed_loop_deg and the axis limits. fmin, fmax and points are "
          "entry texts; by default the stored ones.");
    m.def("adpll", &Adpll, py::arg("record"), py::arg("calc_params") = false,
          py::arg("store") = false,
          "The ADPLL design: fH and f3db of the stored M, K and N (texts 'fH', 'f3db' as `adpll` "
          "prints them, numbers 'fh_hz', 'f3db_hz'); calc_params also computes 'M', 'K', 'N' for "
          "the stored fH, and with store keeps them in the record as `adpll --calc-params --save` "
          "keeps them in the file.");
    m.def("components", &Components, py::arg("record"),
          "The loop filter's parts for the stored C1 (and C4): {'caption', 'values': {part: "
          "{'computed', 'shown'}}, 'c1_farads', 'c4_farads'} as `components --json` has them.");
    m.def(
        "noise",
        [](const Record& r, std::optional<double> ref, std::optional<double> vcoLevel,
           std::optional<double> vcoOffset, std::optional<double> vcoCorner,
           std::optional<double> vcoFloor, std::optional<double> pdFloor,
           std::optional<double> pdFom, std::optional<std::string> profile,
           std::optional<double> fRef, std::optional<double> from, std::optional<double> to,
           std::optional<double> points, std::optional<std::pair<double, double>> band,
           std::optional<double> temperature, std::optional<double> opAmpNoise,
           std::optional<double> opAmpCorner) {
            const NoiseArgs a{ref,   vcoLevel,    vcoOffset,  vcoCorner,  vcoFloor, pdFloor,
                              pdFom, profile,     fRef,       from,       to,       points,
                              band,  temperature, opAmpNoise, opAmpCorner};
            return Noise(r, a);
        },
        py::arg("record"), py::kw_only(), py::arg("ref") = py::none(),
        py::arg("vco_level") = py::none(), py::arg("vco_offset") = py::none(),
        py::arg("vco_corner") = py::none(), py::arg("vco_floor") = py::none(),
        py::arg("pd_floor") = py::none(), py::arg("pd_fom") = py::none(),
        py::arg("profile") = py::none(), py::arg("fref") = py::none(),
        py::arg("from_hz") = py::none(), py::arg("to_hz") = py::none(),
        py::arg("points") = py::none(), py::arg("band") = py::none(),
        py::arg("temperature") = py::none(), py::arg("opamp_noise") = py::none(),
        py::arg("opamp_corner") = py::none(),
        "The phase-noise budget of the designed loop, the arguments as `noise` takes its "
        "options (levels in dBc/Hz, frequencies in Hz, band=(f1, f2), profile a file's path): "
        "the dict of `noise --json` and 'curves', the offsets and each source's and the "
        "total's dBc/Hz as arrays.");
    m.def("simulate", &Simulate, py::arg("record"), py::arg("f_step") = false,
          py::arg("phi_step") = false, py::arg("noise") = false, py::arg("no_filter") = false,
          py::arg("time") = "", py::arg("seed") = 1u, py::arg("lock_band") = py::none(),
          py::arg("linear") = false, py::arg("lock_tol") = py::none(),
          "One run: arrays t_s and the two signals (ud_v, uf_v; for the ADPLL theta_e_deg, "
          "delta_f2_hz), with linear=True the linear-theory curve, and the dicts 'figures' and "
          "'measures' of `simulate --json` (lock_tol as --lock-tol). Ctrl-C stops it "
          "(KeyboardInterrupt).");
    m.def(
        "sweep",
        [](const Record& r, std::vector<std::string> axes, std::size_t runs, std::uint64_t seed,
           std::string measures, int jobs, bool fStep, bool phiStep, bool noise, bool noFilter,
           std::string time) {
            BatchArgs a{std::move(axes), runs,  seed,     std::move(measures), jobs, fStep,
                        phiStep,         noise, noFilter, std::move(time)};
            return RunBatchRows(r, a, "sweep");
        },
        py::arg("record"), py::arg("axes"), py::arg("runs") = 1, py::arg("seed") = 1,
        py::arg("measures") = "", py::arg("jobs") = 0, py::arg("f_step") = false,
        py::arg("phi_step") = false, py::arg("noise") = false, py::arg("no_filter") = false,
        py::arg("time") = "",
        "Runs over a grid of keys ('KEY=FROM:TO:COUNT[:log]', as `sweep` takes them) on every "
        "core: {'rows': structured array, 'summary': list of dicts per point}. Ctrl-C stops it.");
    m.def(
        "montecarlo",
        [](const Record& r, std::size_t runs, std::uint64_t seed, std::string measures, int jobs,
           bool fStep, bool phiStep, bool noFilter, std::string time) {
            BatchArgs a{{},      runs, seed,     std::move(measures), jobs, fStep,
                        phiStep, true, noFilter, std::move(time)};
            return RunBatchRows(r, a, "montecarlo");
        },
        py::arg("record"), py::arg("runs"), py::arg("seed") = 1, py::arg("measures") = "",
        py::arg("jobs") = 0, py::arg("f_step") = false, py::arg("phi_step") = false,
        py::arg("no_filter") = false, py::arg("time") = "",
        "Noisy runs of the record, each from its own seed, on every core: {'rows', 'summary'} "
        "as sweep() returns them. Ctrl-C stops it.");
}
