// noise: the phase-noise budget of the designed loop. The design entries are read and checked
// and the frequency parameters computed as for bode; the sources come as options or as a
// profile file, and the command prints each contributor's integrated figures and the total,
// the offsets where each dominates, --csv the curves or --json the figures.

#include <fstream>
#include <iomanip>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>

#include "cli/ChargePumpOutput.h"
#include "cli/Cli.h"
#include "cli/CsvTarget.h"
#include "cli/DesignEntryCheck.h"
#include "cli/FilterCapacitors.h"
#include "cli/JsonOutput.h"
#include "core/design/DesignChecks.h"
#include "core/design/FilterDesign.h"
#include "core/design/LoopConfig.h"
#include "core/design/LoopModel.h"
#include "core/noise/FilterNoise.h"
#include "core/noise/NoiseBudget.h"
#include "core/noise/NoiseCsv.h"
#include "core/noise/NoiseProfile.h"
#include "core/noise/PhaseNoise.h"
#include "core/params/InputFile.h"
#include "core/params/NumberFormat.h"
#include "core/schematic/Components.h"
#include "core/schematic/FilterNetlist.h"

namespace pw::cli {
namespace {

struct Options {
    std::optional<std::string> ref;
    std::optional<std::string> vcoLevel;
    std::optional<std::string> vcoOffset;
    std::optional<std::string> vcoCorner;
    std::optional<std::string> vcoFloor;
    std::optional<std::string> pdFloor;
    std::optional<std::string> pdFom;
    std::optional<std::string> profile;
    std::optional<std::string> fRef;
    std::optional<std::string> from;
    std::optional<std::string> to;
    std::optional<std::string> points;
    std::optional<std::string> band;
    // The loop filter's own noise.
    CapacitorOptions capacitors;
    std::optional<std::string> temperature;
    std::optional<std::string> opAmpNoise;
    std::optional<std::string> opAmpCorner;
    std::string csv;  // --csv FILE, "-" for stdout
    bool json = false;
    std::optional<std::string> pdFlicker;  // the charge-pump loop's detector flicker term
};

// The charge-pump loop's budget: its own sources (the pump's two figures of merit, the reference,
// the VCO, the filter's resistors); the options of the voltage loops' detector and filter are not
// its.
int RunChargePump(Context& ctx, const Options& o, const ChargePumpRecord& record) {
    if (!RefuseVoltageOption(ctx, o.pdFloor.has_value(), "--pd-floor") ||
        !RefuseVoltageOption(ctx, o.profile.has_value(), "--profile") ||
        !RefuseVoltageOption(ctx, o.fRef.has_value(), "--fref") ||
        !RefuseVoltageOption(ctx, o.capacitors.AnyGiven(), "--c1, --c4 and their units") ||
        !RefuseVoltageOption(ctx, o.opAmpNoise.has_value(), "--opamp-noise") ||
        !RefuseVoltageOption(ctx, o.opAmpCorner.has_value(), "--opamp-corner"))
        return kExitUsage;
    ChargePumpNoiseRequest q;
    q.ref = o.ref;
    q.vcoLevel = o.vcoLevel;
    q.vcoOffset = o.vcoOffset;
    q.vcoCorner = o.vcoCorner;
    q.vcoFloor = o.vcoFloor;
    q.pdFom = o.pdFom;
    q.pdFlicker = o.pdFlicker;
    q.from = o.from;
    q.to = o.to;
    q.points = o.points;
    q.band = o.band;
    q.temperature = o.temperature;
    q.csv = o.csv;
    q.json = o.json;
    return RunChargePumpNoise(ctx, record, q);
}

// The numbers of the lines: six significant digits in the one general form every command
// prints (1E7, not 1e+07). The CSV keeps the budget's own form.
std::string G(double v) {
    return FormatGeneral(v, 6);
}

// A numeric option as the request takes it: a text that is not a number is handed on unread,
// to be reported where the checks come to it.
NoiseValue Read(const std::optional<std::string>& text) {
    if (!text)
        return {};
    if (const auto v = ParseNoiseNumber(*text))
        return NoiseValue::Of(*v);
    return NoiseValue::Unread();
}

// The profile file's text; on failure nothing, and `error` says why.
std::optional<std::string> ReadWholeFile(const std::string& path, std::string& error) {
    const InputFileCheck there = CheckInputFile(path);
    if (there.kind == InputFileKind::Folder || there.kind == InputFileKind::NotRegular) {
        error = "--profile: " + path + " is not a file" +
                (there.kind == InputFileKind::Folder ? " (a folder)" : " (a pipe or a device)");
        return std::nullopt;
    }
    if (there.kind == InputFileKind::Unreadable) {
        error = "--profile: cannot open " + path + " (" + there.error + ")";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "--profile: cannot open " + path;
        return std::nullopt;
    }
    // A little more than the limit is read, so that the parser can say the file is too large.
    std::string text(kNoiseMaxProfileBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (in.bad()) {
        error = "--profile: cannot read " + path;
        return std::nullopt;
    }
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

// One end of --band F1:F2; nothing without the option or its colon.
std::optional<std::string> BandEnd(const Options& o, bool upper) {
    const std::size_t colon = o.band ? o.band->find(':') : std::string::npos;
    if (colon == std::string::npos)
        return std::nullopt;
    return upper ? o.band->substr(colon + 1) : o.band->substr(0, colon);
}

bool BandWithoutColon(const Options& o) {
    return o.band && o.band->find(':') == std::string::npos;
}

// The request the options give; a profile file that cannot be read leaves why in
// `profileError`.
NoiseBudgetRequest RequestOf(const Options& o, double centreHz, std::string& profileError) {
    NoiseBudgetRequest r;
    r.order = NoiseCheckOrder::GridFirst;
    r.fRefHz = Read(o.fRef);
    r.centreHz = centreHz;
    r.fromHz = Read(o.from);
    r.toHz = Read(o.to);
    r.points = Read(o.points);
    r.bandFromHz = BandWithoutColon(o) ? NoiseValue::Unread() : Read(BandEnd(o, false));
    r.bandToHz = BandWithoutColon(o) ? NoiseValue::Unread() : Read(BandEnd(o, true));
    r.temperatureK = Read(o.temperature);
    r.opAmpNv = Read(o.opAmpNoise);
    r.opAmpCornerHz = Read(o.opAmpCorner);
    if (o.profile) {
        r.profileGiven = true;
        r.profileText = ReadWholeFile(*o.profile, profileError);
    }
    r.refDbc = Read(o.ref);
    r.vcoLevelDbc = Read(o.vcoLevel);
    r.vcoOffsetHz = Read(o.vcoOffset);
    r.vcoCornerHz = Read(o.vcoCorner);
    r.vcoFloorDbc = Read(o.vcoFloor);
    r.pdFloorDbc = Read(o.pdFloor);
    r.pdFomDbc = Read(o.pdFom);
    return r;
}

// The option a refusal is about and the text it was given.
std::pair<const char*, std::optional<std::string>> OptionOf(const Options& o, NoiseField f) {
    switch (f) {
        case NoiseField::FRef:
            return {"--fref", o.fRef};
        case NoiseField::From:
            return {"--from", o.from};
        case NoiseField::To:
            return {"--to", o.to};
        case NoiseField::Points:
            return {"--points", o.points};
        case NoiseField::BandFrom:
            return {"--band", BandEnd(o, false)};
        case NoiseField::BandTo:
            return {"--band", BandEnd(o, true)};
        case NoiseField::Temperature:
            return {"--temperature", o.temperature};
        case NoiseField::OpAmpNoise:
            return {"--opamp-noise", o.opAmpNoise};
        case NoiseField::OpAmpCorner:
            return {"--opamp-corner", o.opAmpCorner};
        case NoiseField::Profile:
            return {"--profile", o.profile};
        case NoiseField::Ref:
            return {"--ref", o.ref};
        case NoiseField::VcoLevel:
            return {"--vco-level", o.vcoLevel};
        case NoiseField::VcoOffset:
            return {"--vco-offset", o.vcoOffset};
        case NoiseField::VcoCorner:
            return {"--vco-corner", o.vcoCorner};
        case NoiseField::VcoFloor:
            return {"--vco-floor", o.vcoFloor};
        case NoiseField::PdFloor:
            return {"--pd-floor", o.pdFloor};
        case NoiseField::PdFom:
            return {"--pd-fom", o.pdFom};
        case NoiseField::Sources:
            break;
    }
    return {"", std::nullopt};
}

std::string NotANumber(const Options& o, NoiseField f) {
    const auto [option, text] = OptionOf(o, f);
    return std::string(option) + ": " + QuotedNoiseText(text.value_or("")) + " is not a number";
}

// A broken rule as the options name it: the range, the filter's settings and the profile file
// by their options together, the VCO's own sentence alone, any other by its option.
std::string RuleText(const Options& o, const NoiseRefusal& r) {
    switch (r.field) {
        case NoiseField::From:
        case NoiseField::To:
            return "--from/--to/--points: " + r.why;
        case NoiseField::Temperature:
        case NoiseField::OpAmpNoise:
        case NoiseField::OpAmpCorner:
            return "--temperature/--opamp-noise/--opamp-corner: " + r.why;
        case NoiseField::Profile:
            return "--profile " + *o.profile + ": " + r.why;
        case NoiseField::VcoLevel:
        case NoiseField::VcoOffset:
        case NoiseField::VcoCorner:
        case NoiseField::VcoFloor:
            return r.why;
        default:
            return std::string(OptionOf(o, r.field).first) + ": " + r.why;
    }
}

// The message of a refused request.
std::string RefusalText(const Options& o, const std::string& profileError, const NoiseRefusal& r) {
    switch (r.problem) {
        case NoiseProblem::Unreadable:
            if (r.field == NoiseField::Profile)
                return profileError;
            if ((r.field == NoiseField::BandFrom || r.field == NoiseField::BandTo) &&
                BandWithoutColon(o))
                return "--band: give the band as F1:F2 in Hz";
            if (r.alsoUnreadable)
                return NotANumber(o, r.field) + "\n" + NotANumber(o, *r.alsoUnreadable);
            return NotANumber(o, r.field);
        default:
            break;
    }
    if (auto sentence = NoiseRefusalSentence(
            r, [&o](NoiseField f) { return std::string(OptionOf(o, f).first); }))
        return *sentence;
    return RuleText(o, r);
}

// The loop filter the budget takes its own noise from, and why it takes none.
struct FilterPart {
    std::optional<FilterNetlist> netlist;
    std::string note;  // when left out: why
    std::optional<ChosenCapacitors> capacitors;
};

// The filter's resistors and op-amps as built from the chosen C1/C4, as components builds
// them. Without --c1/--c4 a stored entry that does not give a built filter leaves the filter's
// noise out (and says so) rather than refusing the budget of the other sources; a typed one
// is an error like any bad option.
std::optional<FilterPart> ChooseFilter(Context& ctx, const Options& o, PLLParams& p,
                                       const LoopConfig& c, PoleChoice poles) {
    FilterPart part;
    const bool typed = o.capacitors.AnyGiven();
    if (!SchematicFor(c).section1) {
        if (typed) {
            *ctx.err << "--c1/--c4: the configured loop has no loop filter (order 1)\n";
            return std::nullopt;
        }
        part.note = "none (order 1 has no loop filter)";
        return part;
    }
    std::ostringstream why;
    Context quiet = ctx;
    if (!typed)
        quiet.err = &why;
    part.capacitors = ReadCapacitors(quiet, p, c, o.capacitors);
    if (!part.capacitors) {
        if (typed)
            return std::nullopt;
        std::string text = why.str();
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        part.note = "left out: the stored C1/C4 entries give no filter: " + text;
        return part;
    }
    std::string reason;
    part.netlist = FilterNoiseNetlistFromCapacitors(p, c, poles, part.capacitors->c1,
                                                    part.capacitors->c4, reason);
    if (!part.netlist) {
        if (typed) {
            *ctx.err << reason << "\n";
            return std::nullopt;
        }
        part.note = "left out: " + reason;
        part.capacitors.reset();
    }
    return part;
}

// What the printers show.
struct Report {
    const PLLParams& p;
    const LoopConfig& c;
    const LoopModel& m;
    const NoiseSources& sources;
    const FilterPart& filter;
    const NoiseBudget& budget;
};

Json FiguresJson(const NoiseFigures& f) {
    Json j;
    j["phase_rms_deg"] = FiniteOrNull(f.phaseRmsDeg);
    j["jitter_rms_s"] = FiniteOrNull(f.jitterRmsS);
    j["residual_fm_hz"] = FiniteOrNull(f.residualFmHz);
    return j;
}

Json LoopFilterJson(const Report& r) {
    const FilterNoiseSettings& fs = r.sources.filter;
    const bool opAmp = r.budget.filterHasOpAmp;
    Json lf;
    lf["included"] = r.budget.filterIncluded;
    // The note says why a filter is left out; a filter that is in needs none.
    if (r.filter.note.empty())
        SetNotApplicable(lf, "note", "nothing to note: the filter's noise is in the budget");
    else
        lf["note"] = r.filter.note;
    lf["temperature_k"] = FiniteOrNull(fs.temperatureK);
    if (opAmp) {
        lf["opamp_noise_nv_rthz"] = FiniteOrNull(fs.opAmpNv);
        lf["opamp_corner_hz"] = FiniteOrNull(fs.opAmpCornerHz);
    } else {
        SetNotApplicable(lf, "opamp_noise_nv_rthz", "the loop filter has no op-amp");
        SetNotApplicable(lf, "opamp_corner_hz", "the loop filter has no op-amp");
    }
    if (r.filter.capacitors) {
        lf["c1_farads"] = FiniteOrNull(r.filter.capacitors->c1);
        if (SchematicFor(r.c).section2)
            lf["c4_farads"] = FiniteOrNull(r.filter.capacitors->c4);
    }
    return lf;
}

void PrintJson(std::ostream& os, const Report& r) {
    const NoiseAnalysis& a = r.budget.analysis;
    const NoiseBand& band = r.sources.band;
    Json j;
    j["f_ref_hz"] = FiniteOrNull(r.sources.fRefHz);
    j["n"] = r.m.NEff;
    j["f_out_hz"] = FiniteOrNull(a.fOutHz);
    j["band"] = {{"from_hz", FiniteOrNull(band.fromHz)}, {"to_hz", FiniteOrNull(band.toHz)}};
    j["total"] = FiguresJson(a.figures);
    j["loop_filter"] = LoopFilterJson(r);
    Json list = Json::array();
    for (std::size_t i = 0; i < a.contributors.size(); ++i) {
        Json one;
        one["name"] = a.contributors[i].name;
        one.update(FiguresJson(a.contributorFigures[i]));
        list.push_back(one);
    }
    j["contributors"] = list;
    Json dom = Json::array();
    for (const NoiseDominance& d : a.dominance)
        dom.push_back({{"name", d.name},
                       {"from_hz", FiniteOrNull(d.fromHz)},
                       {"to_hz", FiniteOrNull(d.toHz)}});
    j["dominant"] = dom;
    WriteJson(os, j);
}

// "loop filter: ..." of the text: the note, or the parts and the settings it was built with.
void PrintLoopFilter(std::ostream& os, const Report& r) {
    const FilterNoiseSettings& fs = r.sources.filter;
    os << "loop filter: ";
    if (!r.budget.filterIncluded) {
        os << r.filter.note << "\n";
        return;
    }
    os << "as built from C1 = " << r.p.ParamTexts[SlotC1Val] << " "
       << kCapacitorUnits[r.filter.capacitors->c1Unit];
    if (SchematicFor(r.c).section2)
        os << ", C4 = " << r.p.ParamTexts[SlotC4Val] << " "
           << kCapacitorUnits[r.filter.capacitors->c4Unit];
    os << "; resistors at " << G(fs.temperatureK) << " K";
    if (r.budget.filterHasOpAmp) {
        os << ", op-amp ";
        if (fs.opAmpNv > 0.0) {
            os << G(fs.opAmpNv) << " nV/rtHz";
            if (fs.opAmpCornerHz > 0.0)
                os << " (1/f below " << G(fs.opAmpCornerHz) << " Hz)";
        } else {
            os << "noise left out";
        }
    }
    os << "\n";
}

void PrintText(std::ostream& os, const Report& r) {
    const NoiseAnalysis& a = r.budget.analysis;
    const NoiseSources& s = r.sources;
    os << "output carrier: " << G(a.fOutHz) << " Hz (N = " << r.m.NEff
       << ", f_ref = " << G(s.fRefHz) << " Hz)\n";
    os << "band: " << G(s.band.fromHz) << " Hz to " << G(s.band.toHz) << " Hz\n";
    PrintLoopFilter(os, r);
    os << std::left << std::setw(8) << "source" << std::right << std::setw(18) << "phase rms [deg]"
       << std::setw(18) << "jitter rms [s]" << std::setw(18) << "residual FM [Hz]"
       << "\n";
    auto row = [&](const std::string& name, const NoiseFigures& f) {
        os << std::left << std::setw(8) << name << std::right << std::setw(18) << G(f.phaseRmsDeg)
           << std::setw(18) << G(f.jitterRmsS) << std::setw(18) << G(f.residualFmHz) << "\n";
    };
    for (std::size_t i = 0; i < a.contributors.size(); ++i)
        row(a.contributors[i].name, a.contributorFigures[i]);
    row("total", a.figures);
    os << "dominant (" << G(s.range.fromHz) << " Hz to " << G(s.range.toHz) << " Hz):\n";
    for (const NoiseDominance& d : a.dominance)
        os << "  " << std::left << std::setw(6) << d.name << std::right << G(d.fromHz) << " Hz to "
           << G(d.toHz) << " Hz\n";
}

int Run(Context& ctx, const Options& o) {
    if (const ChargePumpChoice cp = ChooseChargePump(ctx); cp.failed || cp.selected)
        return cp.failed ? kExitUsage : RunChargePump(ctx, o, cp.record);
    if (o.pdFlicker) {
        *ctx.err << "--pd-flicker is for the charge-pump loop (kind=chargepump)\n";
        return kExitUsage;
    }
    if (o.csv == kCsvStdout && o.json) {
        *ctx.err << "--json and --csv -: choose one, or give --csv a file name\n";
        return kExitUsage;
    }
    std::optional<StoredRecord> stored = LoadCheckedRecord(ctx, RecordRules::Configuration);
    if (!stored) {
        return kExitUsage;
    }
    PLLParams& p = stored->params;
    const LoopConfig& c = stored->config;
    if (c.category == LoopCategory::ADPLL) {
        *ctx.err << "noise: the phase-noise budget needs an LPLL or a DPLL; the configured loop is "
                    "an ADPLL, whose counters have no continuous loop model\n";
        return kExitUsage;
    }
    const PoleChoice poles = PoleChoiceFromFlags(p);
    if (!ReadAndCheckDesignEntries(ctx, p, DesignPanel::LDPLL)) {
        return kExitUsage;
    }
    LoopModel m = LoadLoopModel(p, c);
    const FrequencyParamsResult fr = CalcFrequencyParams(m, p, c, poles);
    if (!fr.ok) {
        *ctx.err << fr.error << "\n";
        return kExitUsage;
    }

    std::string profileError;
    const NoiseSourcesResult made =
        MakeNoiseSources(RequestOf(o, static_cast<double>(p.LDPLLf0), profileError));
    if (!made.sources) {
        *ctx.err << RefusalText(o, profileError, made.refusal) << "\n";
        return kExitUsage;
    }
    const auto filter = ChooseFilter(ctx, o, p, c, poles);
    if (!filter)
        return kExitUsage;
    const NoiseBudget budget = AnalyseNoiseBudget(m, c, poles, *made.sources,
                                                  filter->netlist ? &*filter->netlist : nullptr);
    if (!budget.analysis.ok) {
        *ctx.err << "noise: " << budget.analysis.error << "\n";
        return kExitUsage;
    }
    const Report report{p, c, m, *made.sources, *filter, budget};
    if (!o.csv.empty() && !WriteCsvTarget(ctx, "--csv", o.csv, [&](std::ostream& os) {
            WriteNoiseCsv(os, budget.analysis);
            return true;
        })) {
        return kExitUsage;
    }
    if (o.json)
        PrintJson(*ctx.out, report);
    else
        PrintText(SummaryStream(ctx, o.csv), report);
    return kExitOk;
}

const CommandRegistrar kNoise({
    "noise",
    "Phase-noise budget of the designed loop: each source (reference, VCO, detector floor, the "
    "loop filter's resistors and op-amps as built) at the output, the total, the rms phase "
    "error, jitter and residual FM over a band",
    [](CLI::App& sub) {
        auto o = std::make_shared<Options>();
        sub.add_option("--ref", o->ref, "Reference noise at the detector input, flat, dBc/Hz");
        sub.add_option("--vco-level", o->vcoLevel,
                       "Free-running VCO: the 1/f^2 part's level in dBc/Hz at --vco-offset");
        sub.add_option("--vco-offset", o->vcoOffset, "Offset of --vco-level in Hz");
        sub.add_option("--vco-corner", o->vcoCorner,
                       "VCO flicker corner in Hz (1/f^3 below it; default 0, none)");
        sub.add_option("--vco-floor", o->vcoFloor, "VCO far-out floor in dBc/Hz (default none)");
        sub.add_option("--pd-floor", o->pdFloor,
                       "Detector noise floor referred to its input, dBc/Hz");
        sub.add_option("--pd-fom", o->pdFom,
                       "Detector floor as a figure of merit in dBc/Hz at 1 Hz comparison "
                       "frequency (adds 10 log10 f_ref)");
        sub.add_option("--profile", o->profile,
                       "Profile file: CSV with header offset_hz,source,dbc_hz; sources ref, "
                       "vco, pd");
        sub.add_option("--fref", o->fRef,
                       "Comparison frequency in Hz (default the loop's centre frequency f0)");
        sub.add_option("--from", o->from, "Lowest offset of the curves in Hz (default 10)");
        sub.add_option("--to", o->to, "Highest offset of the curves in Hz (default 1e7)");
        sub.add_option("--points", o->points, "Log-spaced points of the curves (default 121)");
        sub.add_option("--band", o->band,
                       "Band of the integrated figures, F1:F2 in Hz (default the curves' range)");
        AddCapacitorOptions(sub, o->capacitors);
        sub.add_option("--temperature", o->temperature,
                       "Temperature of the filter's resistors in K (default 290)");
        sub.add_option("--opamp-noise", o->opAmpNoise,
                       "Input voltage noise of the filter's op-amps in nV/rtHz (default 10; 0 "
                       "leaves it out)");
        sub.add_option("--opamp-corner", o->opAmpCorner,
                       "Flicker corner of the op-amps' noise in Hz (default 0, none)");
        AddCsvOption(sub, o->csv, "the curves in dBc/Hz");
        sub.add_flag("--json", o->json, "The figures as JSON");
        sub.add_option("--pd-flicker", o->pdFlicker,
                       "Charge-pump loop: the pump's flicker figure of merit L_1/f, dBc/Hz at "
                       "1 Hz offset and 1 Hz carrier (default -260)");
        return [o](Context& ctx) { return Run(ctx, *o); };
    },
});

}  // namespace
}  // namespace pw::cli
