// noise: the phase-noise budget of the designed loop. The design entries are read and checked
// and the frequency parameters computed as for bode; the sources come as options or as a
// profile file, and the command prints each contributor's integrated figures and the total,
// the offsets where each dominates, --csv the curves or --json the figures.

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "cli/DesignEntryCheck.h"
#include "cli/FilterCapacitors.h"
#include "cli/JsonOutput.h"
#include "core/design/DesignChecks.h"
#include "core/design/FilterDesign.h"
#include "core/design/LoopConfig.h"
#include "core/design/LoopModel.h"
#include "core/noise/FilterNoise.h"
#include "core/noise/NoiseProfile.h"
#include "core/noise/PhaseNoise.h"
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
    bool csv = false;
    bool json = false;
};

// The names of the sources, as the profile file, the curves' columns and --json name them.
const std::vector<std::string> kSourceNames = {"ref", "vco", "pd"};

std::string G(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

// Reads a numeric option; reports it and returns nothing when it is not one finite number.
std::optional<double> Number(Context& ctx, const char* option, const std::string& text) {
    const auto v = ParseNoiseNumber(text);
    if (!v) {
        std::string shown = text.substr(0, 24);
        for (char& ch : shown)
            if (static_cast<unsigned char>(ch) < 0x20 || static_cast<unsigned char>(ch) >= 0x7f)
                ch = '?';
        *ctx.err << option << ": \"" << shown << (text.size() > 24 ? "..." : "")
                 << "\" is not a number\n";
    }
    return v;
}

std::optional<std::string> ReadWholeFile(Context& ctx, const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *ctx.err << "--profile: cannot open " << path << "\n";
        return std::nullopt;
    }
    // A little more than the limit is read, so that the parser can say the file is too large.
    std::string text(kNoiseMaxProfileBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (in.bad()) {
        *ctx.err << "--profile: cannot read " << path << "\n";
        return std::nullopt;
    }
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

// The sources the options and the profile give, as contributors in the order ref, vco, pd.
std::optional<std::vector<NoiseContributor>> Sources(Context& ctx, const Options& o, double fRef) {
    std::optional<ProfileFile> file;
    if (o.profile) {
        const auto text = ReadWholeFile(ctx, *o.profile);
        if (!text)
            return std::nullopt;
        ProfileFileResult r = ParseProfileFile(*text, kSourceNames);
        if (!r.file) {
            *ctx.err << "--profile " << *o.profile << ": " << r.error << "\n";
            return std::nullopt;
        }
        file = std::move(r.file);
    }
    auto fromFile = [&](const std::string& name) -> std::optional<NoiseProfile> {
        if (!file)
            return std::nullopt;
        const auto it = file->profiles.find(name);
        if (it == file->profiles.end())
            return std::nullopt;
        return it->second;
    };
    auto level = [&](const char* option, const std::string& text) -> std::optional<double> {
        const auto v = Number(ctx, option, text);
        if (v && (*v < kNoiseMinDbc || *v > kNoiseMaxDbc)) {
            *ctx.err << option << ": the level must lie between " << G(kNoiseMinDbc) << " and "
                     << G(kNoiseMaxDbc) << " dBc/Hz\n";
            return std::nullopt;
        }
        return v;
    };
    auto twice = [&](const char* option, const char* source) {
        *ctx.err << option << ": the " << source << " is given in the profile file too\n";
    };

    std::vector<NoiseContributor> out;
    // The reference.
    const auto refProfile = fromFile("ref");
    if (o.ref && refProfile) {
        twice("--ref", "reference");
        return std::nullopt;
    }
    if (o.ref) {
        const auto v = level("--ref", *o.ref);
        if (!v)
            return std::nullopt;
        out.push_back(InputReferredContributor("ref", [l = *v](double) { return l; }));
    } else if (refProfile) {
        out.push_back(
            InputReferredContributor("ref", [p = *refProfile](double f) { return p.LevelAt(f); }));
    }

    // The VCO.
    const auto vcoProfile = fromFile("vco");
    const bool leeson = o.vcoLevel || o.vcoOffset || o.vcoCorner || o.vcoFloor;
    if (leeson && vcoProfile) {
        twice("--vco-level", "VCO");
        return std::nullopt;
    }
    if (leeson) {
        if (!o.vcoLevel || !o.vcoOffset) {
            *ctx.err << "--vco-level and --vco-offset give the VCO together (--vco-corner and "
                        "--vco-floor are optional)\n";
            return std::nullopt;
        }
        LeesonVco v;
        const auto lv = Number(ctx, "--vco-level", *o.vcoLevel);
        const auto of = Number(ctx, "--vco-offset", *o.vcoOffset);
        if (!lv || !of)
            return std::nullopt;
        v.levelDbc = *lv;
        v.offsetHz = *of;
        if (o.vcoCorner) {
            const auto fc = Number(ctx, "--vco-corner", *o.vcoCorner);
            if (!fc)
                return std::nullopt;
            v.cornerHz = *fc;
        }
        if (o.vcoFloor) {
            const auto fl = Number(ctx, "--vco-floor", *o.vcoFloor);
            if (!fl)
                return std::nullopt;
            v.floorDbc = *fl;
        }
        if (const auto why = CheckLeeson(v)) {
            *ctx.err << *why << "\n";
            return std::nullopt;
        }
        out.push_back(VcoContributor("vco", [v](double f) { return LeesonLevelAt(v, f); }));
    } else if (vcoProfile) {
        out.push_back(VcoContributor("vco", [p = *vcoProfile](double f) { return p.LevelAt(f); }));
    }

    // The detector floor.
    const auto pdProfile = fromFile("pd");
    if (o.pdFloor && o.pdFom) {
        *ctx.err << "--pd-floor and --pd-fom: give the detector floor one way\n";
        return std::nullopt;
    }
    if ((o.pdFloor || o.pdFom) && pdProfile) {
        twice(o.pdFloor ? "--pd-floor" : "--pd-fom", "detector floor");
        return std::nullopt;
    }
    if (o.pdFloor || o.pdFom) {
        std::optional<double> v;
        if (o.pdFloor) {
            v = level("--pd-floor", *o.pdFloor);
        } else if (const auto fom = Number(ctx, "--pd-fom", *o.pdFom)) {
            const double floor = DetectorFloorFromFom(*fom, fRef);
            if (floor < kNoiseMinDbc || floor > kNoiseMaxDbc) {
                *ctx.err << "--pd-fom: the floor it gives at " << G(fRef) << " Hz, " << G(floor)
                         << " dBc/Hz, lies outside " << G(kNoiseMinDbc) << " to " << G(kNoiseMaxDbc)
                         << " dBc/Hz\n";
                return std::nullopt;
            }
            v = floor;
        }
        if (!v)
            return std::nullopt;
        out.push_back(InputReferredContributor("pd", [l = *v](double) { return l; }));
    } else if (pdProfile) {
        out.push_back(
            InputReferredContributor("pd", [p = *pdProfile](double f) { return p.LevelAt(f); }));
    }

    if (out.empty()) {
        *ctx.err << "no noise source: give --ref, --vco-level with --vco-offset, --pd-floor, "
                    "--pd-fom or --profile\n";
        return std::nullopt;
    }
    return out;
}

// What the budget takes of the loop filter, and why it takes nothing.
struct FilterPart {
    std::vector<NoiseContributor> contributors;
    std::string note;  // when left out: why
    bool hasOpAmp = false;
    std::optional<ChosenCapacitors> capacitors;
};

// The filter's resistors and op-amps as built from the chosen C1/C4, as components builds
// them. Without --c1/--c4 a stored entry that does not give a built filter leaves the filter's
// noise out (and says so) rather than refusing the budget of the other sources; a typed one
// is an error like any bad option.
std::optional<FilterPart> FilterContributors(Context& ctx, const Options& o, PLLParams& p,
                                             const LoopConfig& c, PoleChoice poles,
                                             const LoopModel& m, const FilterNoiseSettings& fs) {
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
    const float c1 = part.capacitors->c1;
    const float c4 = part.capacitors->c4;
    const ComponentsResult r = CalculateComponents(p, c, poles, c1, c4);
    const std::optional<BuiltParts> parts = BuiltPartsOf(r, c1, c4);
    const std::optional<FilterNetlist> net =
        parts ? BuildFilterNetlist(c, *parts) : std::optional<FilterNetlist>();
    if (!net) {
        const std::string reason =
            UnbuildableComponentsMessage(r).value_or("the filter cannot be built");
        if (typed) {
            *ctx.err << reason << "\n";
            return std::nullopt;
        }
        part.note = "left out: " + reason;
        part.capacitors.reset();
        return part;
    }
    for (const NetElement& e : net->elements)
        part.hasOpAmp = part.hasOpAmp || e.kind == NetElementKind::OpAmp;
    part.contributors = FilterNoiseContributors(*net, m, fs);
    return part;
}

// --temperature, --opamp-noise, --opamp-corner.
std::optional<FilterNoiseSettings> FilterSettings(Context& ctx, const Options& o) {
    FilterNoiseSettings fs;
    const std::pair<const char*, const std::optional<std::string>*> typed[] = {
        {"--temperature", &o.temperature},
        {"--opamp-noise", &o.opAmpNoise},
        {"--opamp-corner", &o.opAmpCorner}};
    double* into[] = {&fs.temperatureK, &fs.opAmpNv, &fs.opAmpCornerHz};
    for (std::size_t i = 0; i < std::size(typed); ++i) {
        if (!*typed[i].second)
            continue;
        const auto v = Number(ctx, typed[i].first, **typed[i].second);
        if (!v)
            return std::nullopt;
        *into[i] = *v;
    }
    if (const auto why = CheckFilterNoiseSettings(fs)) {
        *ctx.err << "--temperature/--opamp-noise/--opamp-corner: " << *why << "\n";
        return std::nullopt;
    }
    return fs;
}

int Run(Context& ctx, const Options& o) {
    if (o.csv && o.json) {
        *ctx.err << "--csv and --json: choose one\n";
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

    // The comparison frequency: the loop's centre frequency unless given.
    double fRef = static_cast<double>(p.LDPLLf0);
    if (o.fRef) {
        const auto v = Number(ctx, "--fref", *o.fRef);
        if (!v)
            return kExitUsage;
        if (!(*v > 0.0 && *v <= kNoiseMaxOffsetHz)) {
            *ctx.err << "--fref: the reference frequency must be a positive number of Hz up to "
                     << G(kNoiseMaxOffsetHz) << "\n";
            return kExitUsage;
        }
        fRef = *v;
    }

    NoiseRange range{10.0, 1.0e7, 121};
    if (o.from) {
        const auto v = Number(ctx, "--from", *o.from);
        if (!v)
            return kExitUsage;
        range.fromHz = *v;
    }
    if (o.to) {
        const auto v = Number(ctx, "--to", *o.to);
        if (!v)
            return kExitUsage;
        range.toHz = *v;
    }
    if (o.points) {
        const auto v = Number(ctx, "--points", *o.points);
        if (!v)
            return kExitUsage;
        if (*v != std::floor(*v) || *v < 2.0 || *v > kNoiseMaxPoints) {
            *ctx.err << "--points: a whole number from 2 to " << kNoiseMaxPoints << "\n";
            return kExitUsage;
        }
        range.points = static_cast<std::uint32_t>(*v);
    }
    if (const auto why = CheckNoiseRange(range)) {
        *ctx.err << "--from/--to/--points: " << *why << "\n";
        return kExitUsage;
    }
    NoiseBand band{range.fromHz, range.toHz};
    if (o.band) {
        const std::size_t colon = o.band->find(':');
        if (colon == std::string::npos) {
            *ctx.err << "--band: give the band as F1:F2 in Hz\n";
            return kExitUsage;
        }
        const auto lo = Number(ctx, "--band", o.band->substr(0, colon));
        if (!lo)
            return kExitUsage;
        const auto hi = Number(ctx, "--band", o.band->substr(colon + 1));
        if (!hi)
            return kExitUsage;
        band = {*lo, *hi};
    }
    if (const auto why = CheckNoiseBand(band)) {
        *ctx.err << "--band: " << *why << "\n";
        return kExitUsage;
    }

    const auto fs = FilterSettings(ctx, o);
    if (!fs)
        return kExitUsage;
    auto sources = Sources(ctx, o, fRef);
    if (!sources)
        return kExitUsage;
    const auto filter = FilterContributors(ctx, o, p, c, poles, m, *fs);
    if (!filter)
        return kExitUsage;
    sources->insert(sources->end(), filter->contributors.begin(), filter->contributors.end());
    const NoiseAnalysis a = AnalysePhaseNoise(m, c, poles, fRef, *sources, range, band);
    if (!a.ok) {
        *ctx.err << "noise: " << a.error << "\n";
        return kExitUsage;
    }

    std::ostream& os = *ctx.out;
    if (o.json) {
        auto figures = [](const NoiseFigures& f) {
            Json j;
            j["phase_rms_deg"] = FiniteOrNull(f.phaseRmsDeg);
            j["jitter_rms_s"] = FiniteOrNull(f.jitterRmsS);
            j["residual_fm_hz"] = FiniteOrNull(f.residualFmHz);
            return j;
        };
        Json j;
        j["f_ref_hz"] = FiniteOrNull(fRef);
        j["n"] = m.NEff;
        j["f_out_hz"] = FiniteOrNull(a.fOutHz);
        j["band"] = {{"from_hz", FiniteOrNull(band.fromHz)}, {"to_hz", FiniteOrNull(band.toHz)}};
        j["total"] = figures(a.figures);
        Json lf;
        lf["included"] = !filter->contributors.empty();
        lf["note"] = filter->note.empty() ? Json() : Json(filter->note);
        lf["temperature_k"] = FiniteOrNull(fs->temperatureK);
        lf["opamp_noise_nv_rthz"] = filter->hasOpAmp ? FiniteOrNull(fs->opAmpNv) : Json();
        lf["opamp_corner_hz"] = filter->hasOpAmp ? FiniteOrNull(fs->opAmpCornerHz) : Json();
        if (filter->capacitors) {
            lf["c1_farads"] = FiniteOrNull(filter->capacitors->c1);
            if (SchematicFor(c).section2)
                lf["c4_farads"] = FiniteOrNull(filter->capacitors->c4);
        }
        j["loop_filter"] = lf;
        Json list = Json::array();
        for (std::size_t i = 0; i < a.contributors.size(); ++i) {
            Json one;
            one["name"] = a.contributors[i].name;
            one.update(figures(a.contributorFigures[i]));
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
        return kExitOk;
    }
    if (o.csv) {
        os << "offset_hz";
        for (const NoiseCurve& curve : a.contributors)
            os << "," << curve.name;
        os << ",total\n";
        // A density of zero (a loop that blocks a source completely) has no level in dB: the
        // field stays empty rather than showing -inf.
        auto field = [](double v) { return std::isfinite(v) ? G(v) : std::string(); };
        for (std::size_t k = 0; k < a.offsetsHz.size(); ++k) {
            os << G(a.offsetsHz[k]);
            for (const NoiseCurve& curve : a.contributors)
                os << "," << field(curve.dbcHz[k]);
            os << "," << field(a.total.dbcHz[k]) << "\n";
        }
        return kExitOk;
    }
    os << "output carrier: " << G(a.fOutHz) << " Hz (N = " << m.NEff << ", f_ref = " << G(fRef)
       << " Hz)\n";
    os << "band: " << G(band.fromHz) << " Hz to " << G(band.toHz) << " Hz\n";
    os << "loop filter: ";
    if (filter->contributors.empty()) {
        os << filter->note << "\n";
    } else {
        os << "as built from C1 = " << p.ParamTexts[SlotC1Val] << " "
           << kCapacitorUnits[filter->capacitors->c1Unit];
        if (SchematicFor(c).section2)
            os << ", C4 = " << p.ParamTexts[SlotC4Val] << " "
               << kCapacitorUnits[filter->capacitors->c4Unit];
        os << "; resistors at " << G(fs->temperatureK) << " K";
        if (filter->hasOpAmp) {
            os << ", op-amp ";
            if (fs->opAmpNv > 0.0) {
                os << G(fs->opAmpNv) << " nV/rtHz";
                if (fs->opAmpCornerHz > 0.0)
                    os << " (1/f below " << G(fs->opAmpCornerHz) << " Hz)";
            } else {
                os << "noise left out";
            }
        }
        os << "\n";
    }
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
    os << "dominant (" << G(range.fromHz) << " Hz to " << G(range.toHz) << " Hz):\n";
    for (const NoiseDominance& d : a.dominance)
        os << "  " << std::left << std::setw(6) << d.name << std::right << G(d.fromHz) << " Hz to "
           << G(d.toHz) << " Hz\n";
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
        sub.add_flag("--csv", o->csv, "The curves in dBc/Hz as comma-separated values");
        sub.add_flag("--json", o->json, "The figures as JSON");
        return [o](Context& ctx) { return Run(ctx, *o); };
    },
});

}  // namespace
}  // namespace pw::cli
