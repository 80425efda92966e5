#include "cli/ChargePumpOutput.h"

#include "cli/CsvTarget.h"

#include <cmath>
#include <iomanip>
#include <ostream>
#include <sstream>

#include "cli/JsonOutput.h"
#include "core/chargepump/ChargePumpBode.h"
#include "core/chargepump/ChargePumpChecks.h"
#include "core/chargepump/ChargePumpDesign.h"
#include "core/chargepump/ChargePumpFigures.h"
#include "core/chargepump/ChargePumpSpice.h"
#include "core/chargepump/ChargePumpSummary.h"
#include "core/design/DesignChecks.h"
#include "core/noise/ChargePumpNoise.h"
#include "core/noise/NoiseCsv.h"
#include "core/params/Convert.h"
#include "core/params/NumberFormat.h"

namespace pw::cli {

namespace {

std::string G(double v) {
    return FormatGeneral(v, 6);
}

// A number typed for an option: plain decimal text, finite.
std::optional<double> OptionNumber(Context& ctx, const std::optional<std::string>& text,
                                   const char* option, bool& bad) {
    if (!text)
        return std::nullopt;
    std::istringstream in(*text);
    in.imbue(std::locale::classic());
    double v = 0.0;
    in >> v;
    if (!in || !in.eof() || !std::isfinite(v)) {
        *ctx.err << option << ": expected a number, found \"" << ShownText(*text) << "\"\n";
        bad = true;
        return std::nullopt;
    }
    return v;
}

using PartRow = ChargePumpPartRow;

std::vector<PartRow> PartRows(const ChargePumpParts& p) {
    return ChargePumpPartRows(p);
}

Json PartsJson(const ChargePumpParts& p) {
    Json j;
    for (const PartRow& r : PartRows(p))
        j[std::string(r.name) + (r.resistor ? "_ohm" : "_f")] = FiniteOrNull(r.value);
    return j;
}

void PrintParts(std::ostream& os, const ChargePumpParts& p, const std::string& indent) {
    for (const PartRow& r : PartRows(p))
        os << indent << ChargePumpPartLine(r) << "\n";
}

Json FiguresJson(const ChargePumpFigures& f) {
    Json j;
    j["fc_hz"] = FiniteOrNull(f.fcHz);
    j["phase_margin_deg"] = FiniteOrNull(f.phaseMarginDeg);
    j["f3db_hz"] = FiniteOrNull(f.f3dbHz);
    j["peaking_db"] = FiniteOrNull(f.peakingDb);
    j["peak_hz"] = FiniteOrNull(f.peakHz);
    j["zero_hz"] = FiniteOrNull(f.zeroHz);
    Json poles = Json::array();
    for (double h : f.filterPolesHz)
        poles.push_back(FiniteOrNull(h));
    j["filter_poles_hz"] = poles;
    Json closed = Json::array();
    for (const auto& z : f.closedLoopPoles)
        closed.push_back(
            {{"re_rad_s", FiniteOrNull(z.real())}, {"im_rad_s", FiniteOrNull(z.imag())}});
    j["closed_loop_poles"] = closed;
    j["lock_time_s"] = f.lock.seconds ? FiniteOrNull(*f.lock.seconds) : Json();
    if (!f.lock.seconds)
        j["lock_time_reason"] = f.lock.error;
    return j;
}

Json SettingsJson(const ChargePumpSettings& s) {
    Json j;
    j["icp_a"] = s.icpA;
    j["kvco_hz_per_v"] = s.kvcoHzPerV;
    j["n"] = s.n;
    j["f_pfd_hz"] = s.fPfdHz;
    j["f_out_hz"] = OutputFrequencyHz(s);
    j["vmin_v"] = s.vMinV;
    j["vmax_v"] = s.vMaxV;
    j["order"] = s.order;
    j["fc_target_hz"] = s.fcHz;
    j["phase_margin_target_deg"] = s.phaseMarginDeg;
    j["gamma"] = s.gamma;
    if (s.order >= 3)
        j["t31"] = s.t31;
    if (s.order >= 4)
        j["t43"] = s.t43;
    j["lock_jump_hz"] = s.lockJumpHz;
    j["lock_tolerance_hz"] = LockToleranceHz(s);
    return j;
}

Json ConstantsJson(const ChargePumpTimeConstants& t) {
    Json j;
    j["t1_s"] = FiniteOrNull(t.t1);
    j["t2_s"] = FiniteOrNull(t.t2);
    if (t.order >= 3)
        j["t3_s"] = FiniteOrNull(t.t3);
    if (t.order >= 4)
        j["t4_s"] = FiniteOrNull(t.t4);
    j["a0_f"] = FiniteOrNull(t.a0);
    return j;
}

void PrintLines(std::ostream& os, const std::vector<std::string>& lines) {
    for (const std::string& l : lines)
        os << l << "\n";
}

// The design, or the reason on err.
std::optional<ChargePumpDesign> Designed(Context& ctx, const ChargePumpRecord& r) {
    ChargePumpDesign d = DesignChargePump(r.settings);
    if (!d.ok) {
        *ctx.err << "charge-pump design: " << d.error << "\n";
        return std::nullopt;
    }
    return d;
}

// The built parts and their figures, or the reason on err.
struct Built {
    ChargePumpParts parts;
    ChargePumpFigures figures;
};
std::optional<Built> BuiltOf(Context& ctx, const ChargePumpRecord& r, const ChargePumpParts& p) {
    const auto rounded = RoundParts(p, r.resistors, r.capacitors);
    if (!rounded) {
        *ctx.err << "charge-pump design: the parts cannot be rounded to the series\n";
        return std::nullopt;
    }
    Built b{*rounded, FiguresOfParts(*rounded, r.settings)};
    if (!b.figures.ok) {
        *ctx.err << "charge-pump design: the built loop gives no figures: " << b.figures.error
                 << "\n";
        return std::nullopt;
    }
    return b;
}

Json SpreadJson(const ChargePumpSpread& s) {
    return {{"corner_min", FiniteOrNull(s.cornerMin)},
            {"corner_max", FiniteOrNull(s.cornerMax)},
            {"min", FiniteOrNull(s.min)},
            {"p5", FiniteOrNull(s.p5)},
            {"median", FiniteOrNull(s.median)},
            {"p95", FiniteOrNull(s.p95)},
            {"max", FiniteOrNull(s.max)}};
}

}  // namespace

ChargePumpChoice ChooseChargePump(Context& ctx) {
    ChargePumpChoice c;
    const ChargePumpLoad load = LoadChargePumpFile(ctx.paramsFile);
    if (load.problem) {
        *ctx.err << ChargePumpFileOf(ctx.paramsFile).string();
        if (load.problem->line > 0)
            *ctx.err << ":" << load.problem->line;
        *ctx.err << ": " << load.problem->message << "\n";
        c.failed = true;
        return c;
    }
    c.record = load.record;
    c.selected = load.exists && load.record.selected;
    return c;
}

bool RefuseVoltageOption(Context& ctx, bool given, const char* option) {
    if (given)
        *ctx.err << option << " is not for the charge-pump loop (kind=chargepump)\n";
    return !given;
}

bool IsChargePumpKey(const std::string& assignment) {
    const std::size_t eq = assignment.find('=');
    return eq != std::string::npos && FindChargePumpItem(assignment.substr(0, eq)) != nullptr;
}

bool AssignChargePumpItems(Context& ctx, const std::vector<std::string>& assignments, bool save) {
    const ChargePumpChoice c = ChooseChargePump(ctx);
    if (c.failed)
        return false;
    ChargePumpRecord r = c.record;
    for (const std::string& a : assignments) {
        const std::size_t eq = a.find('=');
        const std::string key = a.substr(0, eq);
        if (auto e = FindChargePumpItem(key)->set(r, std::string_view(a).substr(eq + 1))) {
            *ctx.err << key << ": " << *e << "\n";
            return false;
        }
    }
    if (auto broken = CheckChargePumpRecord(r)) {
        *ctx.err << kIllegalEntryCaption << ": " << *broken << "; nothing was saved\n";
        return false;
    }
    if (!save)
        return true;
    if (auto e = SaveChargePumpFile(r, ctx.paramsFile)) {
        *ctx.err << *e << "\n";
        return false;
    }
    return true;
}

void ShowChargePumpItems(Context& ctx) {
    const ChargePumpLoad load = LoadChargePumpFile(ctx.paramsFile);
    if (!load.exists || load.problem)
        return;
    for (const ChargePumpItem& item : ChargePumpItems())
        *ctx.out << item.key << " = " << item.get(load.record) << "\n";
}

int RunChargePumpDesign(Context& ctx, const ChargePumpRecord& r, bool json) {
    const auto d = Designed(ctx, r);
    if (!d)
        return kExitUsage;
    if (json) {
        Json j;
        j["loop"] = "chargepump";
        j["settings"] = SettingsJson(r.settings);
        j["time_constants"] = ConstantsJson(d->constants);
        j["parts"] = PartsJson(d->parts);
        j["figures"] = FiguresJson(d->figures);
        WriteJson(*ctx.out, j);
        return kExitOk;
    }
    PrintLines(*ctx.out, ChargePumpSettingLines(r));
    PrintLines(*ctx.out, ChargePumpConstantLines(d->constants));
    *ctx.out << "parts:\n";
    PrintParts(*ctx.out, d->parts, "  ");
    PrintLines(*ctx.out, ChargePumpFigureLines(d->figures, r.settings));
    return kExitOk;
}

int RunChargePumpComponents(Context& ctx, const ChargePumpRecord& r,
                            const ChargePumpComponentsRequest& q) {
    const auto d = Designed(ctx, r);
    if (!d)
        return kExitUsage;
    const auto b = BuiltOf(ctx, r, d->parts);
    if (!b)
        return kExitUsage;
    std::optional<ChargePumpToleranceResult> spread;
    if (q.tolerance) {
        if (auto e = CheckChargePumpTolerances(*q.tolerance)) {
            *ctx.err << *e << "\n";
            return kExitUsage;
        }
        spread = AnalyseChargePumpTolerances(b->parts, r.settings, *q.tolerance);
        if (!spread->ok) {
            *ctx.err << "tolerances: " << spread->error << "\n";
            return kExitUsage;
        }
    }
    if (q.writeSpice && !q.writeSpice(ChargePumpNetlistText(b->parts, r.settings, {})))
        return kExitUsage;
    if (q.json) {
        Json j;
        j["loop"] = "chargepump";
        j["order"] = r.settings.order;
        j["resistor_series"] = ESeriesName(r.resistors);
        j["capacitor_series"] = ESeriesName(r.capacitors);
        j["designed"] = {{"parts", PartsJson(d->parts)}, {"figures", FiguresJson(d->figures)}};
        j["as_built"] = {{"parts", PartsJson(b->parts)}, {"figures", FiguresJson(b->figures)}};
        if (spread) {
            const ChargePumpToleranceSettings& t = *q.tolerance;
            j["tolerance"] = {{"resistor_percent", t.resistorPercent},
                              {"capacitor_percent", t.capacitorPercent},
                              {"draws", spread->draws},
                              {"seed", t.seed},
                              {"corners", spread->corners},
                              {"failed_draws", spread->failedDraws},
                              {"fc_hz", SpreadJson(spread->fcHz)},
                              {"phase_margin_deg", SpreadJson(spread->phaseMarginDeg)},
                              {"peaking_db", SpreadJson(spread->peakingDb)},
                              {"lock_time_s", SpreadJson(spread->lockTimeS)}};
        }
        WriteJson(*ctx.out, j);
        return kExitOk;
    }
    const ChargePumpToleranceSettings* t = spread ? &*q.tolerance : nullptr;
    for (const std::string& l : ChargePumpComponentLines(r, d->parts, b->parts, b->figures, t,
                                                         spread ? &*spread : nullptr))
        *ctx.out << l << "\n";
    return kExitOk;
}

int RunChargePumpBode(Context& ctx, const ChargePumpRecord& r, const ChargePumpBodeRequest& q) {
    if (!q.csv.empty() && q.json) {
        *ctx.err << "--csv and --json: choose one\n";
        return kExitUsage;
    }
    ChargePumpBodeRange range;
    bool bad = false;
    if (auto v = OptionNumber(ctx, q.fMin, "--fmin", bad))
        range.fMinHz = *v;
    if (auto v = OptionNumber(ctx, q.fMax, "--fmax", bad))
        range.fMaxHz = *v;
    if (auto v = OptionNumber(ctx, q.points, "--points", bad)) {
        if (*v < 1 || *v > 10000 || std::floor(*v) != *v) {
            *ctx.err << "--points: expected a whole number from 1 to 10000\n";
            return kExitUsage;
        }
        range.pointsPerDecade = static_cast<std::uint32_t>(*v);
    }
    if (bad)
        return kExitUsage;
    const auto d = Designed(ctx, r);
    if (!d)
        return kExitUsage;
    const ChargePumpBode b = ChargePumpBodeOf(d->parts, r.settings, range);
    if (!b.ok) {
        *ctx.err << "bode: " << b.error << "\n";
        return kExitUsage;
    }
    std::ostream& os = *ctx.out;
    const std::size_t n = b.logFreq.size();
    if (q.json) {
        Json j;
        j["loop"] = "chargepump";
        j["decade_start_hz"] = FiniteOrNull(b.decadeStartHz);
        j["decade_end_hz"] = FiniteOrNull(b.decadeEndHz);
        Json pts = Json::array();
        for (std::size_t k = 0; k < n; ++k)
            pts.push_back({{"f_hz", FiniteOrNull(std::pow(10.0, b.logFreq[k]))},
                           {"open_db", FiniteOrNull(b.openDb[k])},
                           {"open_deg", FiniteOrNull(b.openPhaseDeg[k])},
                           {"closed_db", FiniteOrNull(b.closedDb[k])},
                           {"closed_deg", FiniteOrNull(b.closedPhaseDeg[k])}});
        j["points"] = pts;
        WriteJson(os, j);
        return kExitOk;
    }
    if (!q.csv.empty()) {
        // One header row, then numbers, as the voltage loops' Bode CSV; the range goes beside.
        const bool written = WriteCsvTarget(ctx, "--csv", q.csv, [&](std::ostream& out) {
            WriteChargePumpBodeCsv(out, b);
            return static_cast<bool>(out);
        });
        if (!written)
            return kExitUsage;
        SummaryStream(ctx, q.csv) << ChargePumpKindLine(r.settings)
                                  << "\nrange: " << G(b.decadeStartHz) << " Hz to "
                                  << G(b.decadeEndHz) << " Hz\n";
        return kExitOk;
    }
    os << ChargePumpKindLine(r.settings) << "\n";
    os << "range: " << G(b.decadeStartHz) << " Hz to " << G(b.decadeEndHz) << " Hz, " << n
       << " points\n";
    os << std::setw(14) << "f [Hz]" << std::setw(14) << "open [dB]" << std::setw(14) << "open [deg]"
       << std::setw(14) << "closed [dB]" << std::setw(14) << "closed [deg]"
       << "\n";
    for (std::size_t k = 0; k < n; ++k) {
        for (double v : {std::pow(10.0, b.logFreq[k]), b.openDb[k], b.openPhaseDeg[k],
                         b.closedDb[k], b.closedPhaseDeg[k]})
            os << std::setw(14) << G(v);
        os << "\n";
    }
    return kExitOk;
}

int RunChargePumpNoise(Context& ctx, const ChargePumpRecord& r, const ChargePumpNoiseRequest& q) {
    if (!q.csv.empty() && q.json) {
        *ctx.err << "--csv and --json: choose one\n";
        return kExitUsage;
    }
    bool bad = false;
    ChargePumpNoiseSources src;
    if (auto v = OptionNumber(ctx, q.pdFom, "--pd-fom", bad))
        src.pfdFloorDbc = *v;
    if (auto v = OptionNumber(ctx, q.pdFlicker, "--pd-flicker", bad))
        src.pfdFlickerDbc = *v;
    if (auto v = OptionNumber(ctx, q.temperature, "--temperature", bad))
        src.temperatureK = *v;
    if (auto v = OptionNumber(ctx, q.ref, "--ref", bad)) {
        const double level = *v;
        src.reference = [level](double) { return level; };
    }
    if (q.vcoLevel || q.vcoOffset || q.vcoCorner || q.vcoFloor) {
        LeesonVco vco;
        const auto level = OptionNumber(ctx, q.vcoLevel, "--vco-level", bad);
        const auto offset = OptionNumber(ctx, q.vcoOffset, "--vco-offset", bad);
        if (!bad && (!level || !offset)) {
            *ctx.err << "--vco-level and --vco-offset go together\n";
            return kExitUsage;
        }
        if (auto v = OptionNumber(ctx, q.vcoCorner, "--vco-corner", bad))
            vco.cornerHz = *v;
        vco.floorDbc = OptionNumber(ctx, q.vcoFloor, "--vco-floor", bad);
        if (bad)
            return kExitUsage;
        vco.levelDbc = *level;
        vco.offsetHz = *offset;
        if (auto e = CheckLeeson(vco)) {
            *ctx.err << "--vco-level: " << *e << "\n";
            return kExitUsage;
        }
        src.vco = [vco](double f) { return LeesonLevelAt(vco, f); };
    }
    NoiseRange range{10.0, 1.0e7, 121};
    if (auto v = OptionNumber(ctx, q.from, "--from", bad))
        range.fromHz = *v;
    if (auto v = OptionNumber(ctx, q.to, "--to", bad))
        range.toHz = *v;
    if (auto v = OptionNumber(ctx, q.points, "--points", bad)) {
        if (*v < 2 || *v > kNoiseMaxPoints || std::floor(*v) != *v) {
            *ctx.err << "--points: expected a whole number from 2 to " << kNoiseMaxPoints << "\n";
            return kExitUsage;
        }
        range.points = static_cast<std::uint32_t>(*v);
    }
    NoiseBand band{range.fromHz, range.toHz};
    if (q.band) {
        const std::size_t colon = q.band->find(':');
        if (colon == std::string::npos) {
            *ctx.err << "--band: expected FROM:TO in Hz\n";
            return kExitUsage;
        }
        const auto lo = OptionNumber(ctx, q.band->substr(0, colon), "--band", bad);
        const auto hi = OptionNumber(ctx, q.band->substr(colon + 1), "--band", bad);
        if (lo && hi)
            band = {*lo, *hi};
    }
    if (bad)
        return kExitUsage;
    if (auto e = CheckChargePumpNoiseSources(src)) {
        *ctx.err << "noise: " << *e << "\n";
        return kExitUsage;
    }
    if (auto e = CheckNoiseRange(range)) {
        *ctx.err << "noise: " << *e << "\n";
        return kExitUsage;
    }
    if (auto e = CheckNoiseBand(band)) {
        *ctx.err << "--band: " << *e << "\n";
        return kExitUsage;
    }
    const auto d = Designed(ctx, r);
    if (!d)
        return kExitUsage;
    const NoiseAnalysis a = AnalyseChargePumpNoise(d->parts, r.settings, src, range, band);
    if (!a.ok) {
        *ctx.err << "noise: " << a.error << "\n";
        return kExitUsage;
    }
    std::ostream& os = *ctx.out;
    if (!q.csv.empty()) {
        return WriteCsvTarget(ctx, "--csv", q.csv,
                              [&](std::ostream& out) {
                                  WriteNoiseCsv(out, a);
                                  return static_cast<bool>(out);
                              })
                   ? kExitOk
                   : kExitUsage;
    }
    const auto figures = [](const NoiseFigures& f) {
        return Json{{"phase_rms_deg", FiniteOrNull(f.phaseRmsDeg)},
                    {"jitter_rms_s", FiniteOrNull(f.jitterRmsS)},
                    {"residual_fm_hz", FiniteOrNull(f.residualFmHz)}};
    };
    if (q.json) {
        Json j;
        j["loop"] = "chargepump";
        j["f_pfd_hz"] = r.settings.fPfdHz;
        j["n"] = r.settings.n;
        j["f_out_hz"] = FiniteOrNull(a.fOutHz);
        j["band"] = {{"from_hz", FiniteOrNull(band.fromHz)}, {"to_hz", FiniteOrNull(band.toHz)}};
        j["total"] = figures(a.figures);
        Json list = Json::array();
        for (std::size_t i = 0; i < a.contributors.size(); ++i) {
            Json one{{"name", a.contributors[i].name}};
            one.update(figures(a.contributorFigures[i]));
            list.push_back(one);
        }
        j["contributors"] = list;
        Json dom = Json::array();
        for (const NoiseDominance& x : a.dominance)
            dom.push_back({{"name", x.name},
                           {"from_hz", FiniteOrNull(x.fromHz)},
                           {"to_hz", FiniteOrNull(x.toHz)}});
        j["dominant"] = dom;
        WriteJson(os, j);
        return kExitOk;
    }
    os << ChargePumpKindLine(r.settings) << ", output " << G(a.fOutHz) << " Hz\n";
    os << "band: " << G(band.fromHz) << " Hz to " << G(band.toHz) << " Hz\n";
    os << std::left << std::setw(12) << "source" << std::right << std::setw(18) << "phase rms [deg]"
       << std::setw(18) << "jitter rms [s]" << std::setw(18) << "residual FM [Hz]"
       << "\n";
    auto row = [&](const std::string& name, const NoiseFigures& f) {
        os << std::left << std::setw(12) << name << std::right << std::setw(18) << G(f.phaseRmsDeg)
           << std::setw(18) << G(f.jitterRmsS) << std::setw(18) << G(f.residualFmHz) << "\n";
    };
    for (std::size_t i = 0; i < a.contributors.size(); ++i)
        row(a.contributors[i].name, a.contributorFigures[i]);
    row("total", a.figures);
    os << "dominant (" << G(range.fromHz) << " Hz to " << G(range.toHz) << " Hz):\n";
    for (const NoiseDominance& x : a.dominance)
        os << "  " << std::left << std::setw(12) << x.name << std::right << G(x.fromHz) << " Hz to "
           << G(x.toHz) << " Hz\n";
    return kExitOk;
}

}  // namespace pw::cli
