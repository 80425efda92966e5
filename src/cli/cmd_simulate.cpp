// simulate: one time-domain run on the stored configuration, as the simulation panel runs it
// when it has just been opened and "Run" is pressed. The parameter file is only read.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/ChargePumpOutput.h"
#include "cli/ChargePumpSimulate.h"
#include "cli/Cli.h"
#include "cli/CsvTarget.h"
#include "cli/DesignEntryCheck.h"
#include "cli/JsonOutput.h"
#include "cli/OptionChecks.h"
#include "cli/OutputTarget.h"
#include "cli/RunNoiseSources.h"
#include "cli/RunSpectrum.h"
#include "cli/StopSignals.h"
#include "core/design/LoopConfig.h"
#include "core/design/LoopModel.h"
#include "core/params/Convert.h"
#include "core/params/NumberFormat.h"
#include "core/params/ParamTable.h"
#include "core/sim/LinearOverlay.h"
#include "core/sim/LockMeter.h"
#include "core/sim/Protocol.h"
#include "core/sim/RunFigures.h"
#include "core/sim/RunPreparation.h"
#include "core/sim/SimulRun.h"
#include "core/sim/SimulSetup.h"
#include "core/sim/TraceCsv.h"

namespace pw::cli {
namespace {

struct SimulateArgs {
    bool fStep = false;
    bool phiStep = false;
    bool noise = false;
    bool filter = false;
    bool noFilter = false;
    std::string time;
    std::string csv;
    bool protocol = false;
    std::string seed = "1";  // the noise generator's start state, a fresh program's by default
    std::string lockBand;
    bool lockBandGiven = false;  // an empty --lock-band "" is a bad band, not the default
    std::string lockTol;
    bool lockTolGiven = false;
    bool json = false;
    bool linear = false;  // a further CSV column: the linear-theory curve of the second signal
    // The charge-pump loop's own options (refused for the voltage loops).
    ChargePumpSimulateArgs chargePump;
    std::vector<std::string> chargePumpOptionsGiven;
    std::optional<double> detectorNoise;  // --detector-noise, dBc/Hz
    RunNoiseOptions sources;              // the budget's sources of the run's phase noise
    std::string spectrum;                 // --spectrum FILE: the run's L(f) beside the budget's
    // Whether the run's phase spectrum is wanted: a phase-noise source or --spectrum.
    bool WantsSpectrum() const { return sources.AnyGiven() || !spectrum.empty(); }
};

bool ReadLockTolerance(const std::string& text, bool given, double& tol, std::ostream& err);

// The charge-pump loop's run from the same command line: the options both loops take carry
// over, those of the sampled voltage loops are refused. --lock-tol stands for this run in place
// of the settings' lock tolerance.
int RunChargePumpFromArgs(Context& ctx, const SimulateArgs& a, const ChargePumpRecord& stored) {
    ChargePumpRecord record = stored;
    if (a.lockTolGiven) {
        double tol = 0.0;
        if (!ReadLockTolerance(a.lockTol, true, tol, *ctx.err))
            return kExitUsage;
        record.settings.lockTolerance = tol;
        record.settings.lockToleranceInPpm = false;
    }
    if (!RefuseVoltageOption(ctx, a.noise, "--noise") ||
        !RefuseVoltageOption(ctx, a.filter, "--filter") ||
        !RefuseVoltageOption(ctx, a.noFilter, "--no-filter"))
        return kExitUsage;
    // The sources' noise is taken below as far as the event-driven run can represent it.
    if (a.detectorNoise) {
        *ctx.err << "--detector-noise: the white noise added to the phase error of the sampled "
                    "loops (LPLL, DPLL); the charge-pump loop's detector acts on edges, and its "
                    "run takes --ref and --vco-level with --vco-offset\n";
        return kExitUsage;
    }
    if (!a.spectrum.empty()) {
        *ctx.err << "--spectrum: the run's Welch spectrum is the sampled loops' (LPLL, DPLL); "
                    "the charge-pump loop's run gives its rms phase error in lock\n";
        return kExitUsage;
    }
    if (a.linear && a.csv.empty()) {
        *ctx.err << "--linear: adds the linear-theory columns to the CSV, so it needs --csv FILE\n";
        return kExitUsage;
    }
    if (!a.csv.empty() && !CheckNotParamsFile(ctx, "--csv", a.csv))
        return kExitUsage;
    ChargePumpSimulateArgs cp = a.chargePump;
    const std::optional<ChargePumpSimNoise> noise =
        MakeChargePumpRunNoise(a.sources, record.settings.n * record.settings.fPfdHz, *ctx.err);
    if (!noise)
        return kExitUsage;
    cp.noise = *noise;
    cp.phaseStep = a.phiStep;
    if (!a.time.empty())
        cp.time = a.time;
    if (a.lockBandGiven)
        cp.band = a.lockBand;
    cp.seed = a.seed;
    cp.csv = a.csv;
    cp.linear = a.linear;
    cp.protocol = a.protocol;
    cp.json = a.json;
    return RunChargePumpSimulate(ctx, record, cp);
}

// The message texts carry the panel's line ends; a terminal wants plain ones.
std::string PlainLines(std::string s) {
    std::string out;
    for (const char c : s) {
        if (c == '\r') {
            continue;
        }
        out += c;
    }
    while (!out.empty() && out.back() == '\n') {
        out.pop_back();
    }
    return out;
}

// Six significant digits in the one general form every command prints (1E-5, not 1e-05).
std::string Num(double v) {
    return FormatGeneral(v, 6);
}

// Writes the CSV (a file, or stdout for "-"): a failed write says why and leaves no empty or
// partial file, nor a changed old one. `linear`, when given, is a fourth column of one value per
// record.
bool WriteCsv(const Context& ctx, const std::string& target, const SimulEngine& engine, bool adpll,
              const std::vector<float>* linear = nullptr) {
    return WriteCsvTarget(ctx, "--csv", target, [&](std::ostream& out) {
        WriteTraceCsv(out, engine.Trace(), engine.RecordSpacing(), adpll, linear);
        return true;
    });
}

// The CSV of the run, with the linear-theory column when --linear asks for it. A curve that
// cannot be computed is refused with the reason, and no file is written.
bool WriteRunCsv(const Context& ctx, const SimulateArgs& a, const PLLParams& p,
                 const LoopConfig& config, const SimulOptions& o, const SimulEngine& engine) {
    const bool adpll = config.category == LoopCategory::ADPLL;
    std::ostream& err = *ctx.err;
    if (!a.linear) {
        return WriteCsv(ctx, a.csv, engine, adpll);
    }
    const LinearTheoryTrace lin =
        LinearTheoryOfRun(p, config, o.phiStep, engine.RecordSpacing(), engine.Trace().size());
    if (!lin.failure.empty() || lin.values.size() != engine.Trace().size()) {
        err << "--linear: " << (lin.failure.empty() ? "no curve for every record" : lin.failure)
            << "; " << a.csv << " not written\n";
        return false;
    }
    return WriteCsv(ctx, a.csv, engine, adpll, &lin.values);
}

// What the preparation of the run says, as the command has always said it: a --time text
// that is not a time or does not fit, the shortened text, a time that could not be proposed,
// an entry that does not read. False when the run cannot start.
bool ReportPreparation(const SimulateArgs& a, const PreparedRun& run, const std::string& storedT,
                       std::ostream& err) {
    if (run.stop && run.stop->kind == RunPrepStop::Time) {
        const EntryTextFit& fit = run.stop->fit;
        if (fit.outcome == EntryTextFit::NotANumber) {
            err << kFormatErrorCaption << ": " << kInvalidFloatFormat << " in "
                << SimulEntryForSlot(SlotSimulT)->caption << " (\"" << ShownText(a.time) << "\")\n";
        } else {
            err << "--time: \"" << ShownText(a.time)
                << "\" cannot be used: a value holds at most 11 characters, and the shortest text "
                   "of this one, "
                << fit.text << ", has " << fit.text.size() << "\n";
        }
        return false;
    }
    if (run.time && run.time->outcome == EntryTextFit::Shortened) {
        err << "--time: taken as " << run.time->text << " (a value holds at most 11 characters)\n";
    }
    if (run.proposal && !run.proposal->ok) {
        err << "no simulated time proposed (" << run.proposal->error
            << "); using T = " << run.timeText << " s\n";
    }
    // The panel proposes T when it opens, over the stored one: the run does the same, and says
    // so, so that a stored T is never passed over without a word.
    if (run.proposal && run.proposal->ok) {
        err << "T = " << run.timeText
            << " s, 4 / f3db, proposed as the simulation panel does when it opens";
        if (storedT != run.timeText) {
            err << "; the stored T = " << storedT << " s is not used (--time " << storedT
                << " runs it)";
        }
        err << "\n";
    }
    if (run.stop) {
        err << SimulReadFailureText(run.params, run.stop->read) << "\n";
        return false;
    }
    return true;
}

// --seed: the noise generator's start state, a whole number 0..4294967295 (a batch's run
// reports the state it started from, so that it can be run again alone).
bool SetSeedOption(SimulEngine& engine, const std::string& text, std::ostream& err) {
    const std::optional<std::uint64_t> v = ParseWholeNumber(text, 0xffffffffull, 10);
    if (!v) {
        err << "--seed: \"" << ShownText(text) << "\" is not a whole number from 0 to 4294967295\n";
        return false;
    }
    engine.Noise().SetState(static_cast<std::uint32_t>(*v));
    return true;
}

// The --lock-band text: degrees either side of the settled phase error, a number above 0 and at
// most 180. Not given: the detector's default.
bool ReadLockBand(const std::string& text, bool given, double& band, std::ostream& err) {
    band = 0.0;
    if (!given) {
        return true;
    }
    const std::optional<double> v = ParseLockBand(text);
    if (!v) {
        err << "--lock-band: \"" << ShownText(text)
            << "\" is not a band: give the degrees either side of the settled phase error, a "
               "number above 0 and at most 180\n";
        return false;
    }
    band = *v;
    return true;
}

// The --lock-tol text: Hz either side of the final frequency, a number above 0. Not given:
// no frequency lock time, and lock is the phase's alone.
bool ReadLockTolerance(const std::string& text, bool given, double& tol, std::ostream& err) {
    tol = 0.0;
    if (!given) {
        return true;
    }
    const std::optional<double> v = ParseLockTolerance(text);
    if (!v) {
        err << "--lock-tol: \"" << ShownText(text)
            << "\" is not a tolerance: give the Hz either side of the final frequency, a "
               "number above 0\n";
        return false;
    }
    tol = *v;
    return true;
}

// The lines of what the run measured of its own acquisition, after the summary's others.
void PrintMeasures(std::ostream& out, const SimulEngine& engine) {
    const RunMeasures& m = engine.Measures();
    const std::string band = FormatGeneral(engine.LockBand(), 4);
    if (!m.measured) {
        out << "lock: not measured\n";
        return;
    }
    const std::string reason = LockVerdictReason(m);
    if (m.verdict == LockVerdict::NeverLeftBand) {
        out << "lock: locked, never left the band (band +-" << band << " deg)\n";
    } else if (m.locked) {
        out << "lock: locked at t = " << FormatGeneral(m.lockTime, 4) << " s (band +-" << band
            << " deg)\n";
    } else {
        out << "lock: not locked" << (reason.empty() ? "" : ": " + reason) << " (band +-" << band
            << " deg)\n";
    }
    if (std::isfinite(m.frequencyTolerance)) {
        out << "frequency lock: " << FrequencyLockText(m) << "\n";
    }
    out << "cycle slips: " << m.cycleSlips << "\n";
    out << "net turns: " << m.netTurns << "\n";
    out << "final frequency error: "
        << (std::isfinite(m.finalFrequencyError) ? FormatGeneral(m.finalFrequencyError, 4) + " Hz"
                                                 : std::string("not measured"))
        << "\n";
    if (engine.Options().addNoise) {
        out << "rms phase error in lock: "
            << (std::isfinite(m.phaseErrorRms) ? FormatGeneral(m.phaseErrorRms, 4) + " deg"
                                               : std::string("not measured (not locked)"))
            << "\n";
    }
}

Json MeasuresJson(const SimulEngine& engine) {
    const RunMeasures& m = engine.Measures();
    Json j;
    const char* notMeasured = "not measured";
    j["measured"] = m.measured;
    j["locked"] = m.locked;
    const std::string reason = LockVerdictReason(m);
    std::string lockGap = notMeasured;
    if (m.measured) {
        lockGap = reason.empty() ? "the loop did not lock within the run" : "not locked: " + reason;
    }
    SetFigure(j, "lock_time_s", m.lockTime, lockGap);
    j["never_left_band"] = m.verdict == LockVerdict::NeverLeftBand;
    j["lock_band_deg"] = FiniteOrNull(engine.LockBand());
    if (std::isfinite(m.frequencyTolerance)) {
        j["lock_tolerance_hz"] = m.frequencyTolerance;
        SetFigure(j, "frequency_lock_time_s", m.frequencyLockTime,
                  "the frequency was outside the tolerance at the end");
    }
    j["cycle_slips"] = m.cycleSlips;
    j["net_turns"] = m.netTurns;
    SetFigure(j, "final_frequency_error_hz", m.finalFrequencyError, notMeasured);
    SetFigure(j, "phase_error_rms_deg", m.phaseErrorRms,
              !engine.Options().addNoise ? "measured only with --noise"
              : !m.locked                ? "not locked"
                                         : notMeasured);
    return j;
}

// The --json object: the run's figures (as the summary's lines give them) and what it measured.
Json RunJson(const PLLParams& p, const LoopConfig& config, const SimulOptions& o,
             const SimulEngine& engine) {
    const bool adpll = config.category == LoopCategory::ADPLL;
    const TraceExtremes e = engine.Extremes();
    Json f;
    f["loop"] = adpll ? "ADPLL" : config.category == LoopCategory::LPLL ? "LPLL" : "DPLL";
    f["stimulus"] = o.phiStep ? "phase step" : "frequency step";
    if (o.phiStep) {
        f["phase_step_deg"] = FiniteOrNull(p.Simuldphi);
    } else {
        f["frequency_step_hz"] = FiniteOrNull(p.Simuldf);
    }
    f["noise"] = o.addNoise;
    if (o.detectorWhiteNoise > 0.0) {
        f["detector_noise_dbc_hz"] = 10.0 * std::log10(o.detectorWhiteNoise / 2.0);
    }
    f["filtered"] = engine.Filtered();
    f["time_s"] = FiniteOrNull(p.SimulT);
    f["periods"] = std::max(engine.Setup().periods, 0);
    f["steps"] = engine.Setup().steps;
    f["records"] = engine.Trace().size();
    f["record_spacing_s"] = FiniteOrNull(engine.RecordSpacing());
    const char* name1 = adpll ? "theta_e_deg" : "ud_v";
    const char* name2 = adpll ? "delta_f2_hz" : "uf_v";
    f[name1] = {{"min", FiniteOrNull(e.Trace1Min)}, {"max", FiniteOrNull(e.Trace1Max)}};
    f[name2] = {{"min", FiniteOrNull(e.Trace2Min)}, {"max", FiniteOrNull(e.Trace2Max)}};
    Json j;
    j["figures"] = std::move(f);
    j["measures"] = MeasuresJson(engine);
    return j;
}

// The switches and the texts of the options as the run's request; a bad --lock-band is said.
std::optional<RunRequest> RequestOf(const SimulateArgs& a, std::ostream& err) {
    RunRequest request;
    request.fStep = a.fStep;
    request.phiStep = a.phiStep;
    request.noise = a.noise;
    request.noFilter = a.noFilter;
    request.time = a.time;
    if (!ReadLockBand(a.lockBand, a.lockBandGiven, request.lockBand, err) ||
        !ReadLockTolerance(a.lockTol, a.lockTolGiven, request.lockTolerance, err)) {
        return std::nullopt;
    }
    if (a.detectorNoise) {
        request.detectorWhiteNoise = DetectorWhiteNoiseDensity(*a.detectorNoise);
    }
    return request;
}

// Runs the prepared run to its end, or until Ctrl-C; the exit code of what stopped it.
int RunToEnd(Context& ctx, PreparedRun& run, SimulEngine& engine) {
    SimulOutcome outcome;
    {
        const StopOnSignals stopOnSignals;
        outcome = engine.Run(
            run.config, run.options,
            [&](const std::string& text, const char* caption) {
                *ctx.err << caption << ": " << PlainLines(text) << "\n";
            },
            [](std::uint64_t, std::uint64_t) { return !StopFlag().load(); });
    }
    if (!outcome.ok()) {
        *ctx.err << outcome.refusal->caption << ": " << outcome.refusal->message << "\n";
        return kExitUsage;
    }
    if (outcome.cancelled) {
        *ctx.err << "simulate: cancelled\n";
        return kExitCancelled;
    }
    if (!outcome.failure.empty()) {
        *ctx.err << kSimulFailedCaption << ": " << outcome.failure << "\n";
        return kExitUsage;
    }
    return kExitOk;
}

// The summary's lines: the loop and the stimulus, the size of the run, each signal's extremes
// and its mean over the last periods.
void PrintSummary(std::ostream& out, const PreparedRun& run, const SimulEngine& engine) {
    const PLLParams& p = run.params;
    const SimulOptions& o = run.options;
    const bool adpll = run.config.category == LoopCategory::ADPLL;
    const FloatVectorType& trace = engine.Trace();
    const TraceExtremes e = engine.Extremes();
    const char* name1 = adpll ? "Theta_E" : "Ud";
    const char* name2 = adpll ? "delta_f2" : "Uf";
    const char* unit1 = adpll ? "deg" : "V";
    const char* unit2 = adpll ? "Hz" : "V";
    out << "loop: "
        << (adpll                                       ? "ADPLL"
            : run.config.category == LoopCategory::LPLL ? "LPLL"
                                                        : "DPLL")
        << ", "
        << (o.phiStep ? "phase step " + std::string(p.ParamTexts[SlotSimuldphi]) + " deg"
                      : "frequency step " + std::string(p.ParamTexts[SlotSimuldf]) + " Hz")
        << (o.addNoise ? ", noise" : "") << (o.filter ? ", filtered" : "") << "\n";
    out << "T = " << p.ParamTexts[SlotSimulT] << " s, periods "
        << static_cast<std::size_t>(std::max(engine.Setup().periods, 0)) << ", steps "
        << engine.Setup().steps << ", records " << trace.size() << "\n";
    out << name1 << ": min " << Num(e.Trace1Min) << " " << unit1 << ", max " << Num(e.Trace1Max)
        << " " << unit1 << "\n";
    out << name2 << ": min " << Num(e.Trace2Min) << " " << unit2 << ", max " << Num(e.Trace2Max)
        << " " << unit2 << "\n";
    const TailMeans tail = MeanOverLastPeriods(trace, engine.RecordSpacing(), engine.Setup().f1,
                                               engine.Setup().periods);
    if (tail.periods > 0) {
        out << "mean over the last " << tail.periods << " periods: " << name1 << " "
            << Num(tail.signal1) << " " << unit1 << ", " << name2 << " " << Num(tail.signal2) << " "
            << unit2 << "\n";
    } else {
        out << "the run is shorter than one reference period\n";
    }
}

void PrintProtocol(std::ostream& out, const PreparedRun& run, const SimulEngine& engine) {
    const SimulOptions& o = run.options;
    for (const std::string& line :
         ProtocolLines(run.params, engine.Setup().types, !o.phiStep, o.addNoise, ProtocolNow())) {
        out << PlainLines(line) << "\n";
    }
    for (const std::string& line :
         ProtocolMeasureLines(engine.Measures(), engine.LockBand(), o.addNoise)) {
        out << line << "\n";
    }
}

// The run's phase noise beside the budget's, for the summary.
void PrintSpectrumLines(std::ostream& out, const RunSpectrumReport& r) {
    const PhaseSpectrum& s = r.simulated;
    const double toJitter = 1.0 / (2.0 * 180.0 * r.outputHz);
    out << "Phase noise (Welch): from " << FormatGeneral(r.fromSeconds, 4) << " s, " << s.averages
        << " averages of " << s.segment << " periods, bins " << FormatGeneral(s.binHz, 4)
        << " Hz apart, 90 % of bins within +-" << FormatGeneral(s.halfWidthDb, 2) << " dB\n";
    out << "Integrated " << FormatGeneral(r.band.fromHz, 4) << " to "
        << FormatGeneral(r.band.toHz, 4) << " Hz: simulated " << FormatGeneral(r.simulatedRmsDeg, 4)
        << " deg rms (" << FormatGeneral(r.simulatedRmsDeg * toJitter, 4) << " s), budget "
        << FormatGeneral(r.budgetRmsDeg, 4) << " deg rms ("
        << FormatGeneral(r.budgetRmsDeg * toJitter, 4) << " s)\n";
}

int RunSimulate(Context& ctx, const SimulateArgs& a) {
    if (const ChargePumpChoice cp = ChooseChargePump(ctx); cp.failed || cp.selected)
        return cp.failed ? kExitUsage : RunChargePumpFromArgs(ctx, a, cp.record);
    if (!a.chargePumpOptionsGiven.empty()) {
        *ctx.err << a.chargePumpOptionsGiven.front()
                 << " is for the charge-pump loop only (kind=chargepump)\n";
        return kExitUsage;
    }
    if (a.linear && a.csv.empty()) {
        *ctx.err << "--linear: adds the linear-theory column to the CSV, so it needs --csv FILE\n";
        return kExitUsage;
    }
    if (!a.csv.empty() && !CheckNotParamsFile(ctx, "--csv", a.csv)) {
        return kExitUsage;
    }
    const std::optional<StoredRecord> stored =
        LoadCheckedRecord(ctx, RecordRules::ConfigurationAndDesign);
    if (!stored) {
        return kExitUsage;
    }
    const std::optional<RunRequest> request = RequestOf(a, *ctx.err);
    if (!request) {
        return kExitUsage;
    }
    PreparedRun run = PrepareRun(stored->params, *request);
    if ((a.detectorNoise || a.WantsSpectrum()) && run.config.category == LoopCategory::ADPLL) {
        *ctx.err << (a.detectorNoise ? "--detector-noise" : "the run's phase noise")
                 << ": the white phase noise at the detector input, the sources' phase noise "
                    "and the spectrum act on the LPLL's and the DPLL's sampled loop; the ADPLL "
                    "takes none of them\n";
        return kExitUsage;
    }
    std::optional<RunNoise> runNoise;
    if (a.sources.AnyGiven()) {
        const double sampleHz =
            static_cast<double>(run.params.SimulnSamp) * static_cast<double>(run.params.Simulf0);
        runNoise = MakeRunNoise(a.sources, static_cast<double>(run.params.LDPLLf0), sampleHz / 2.0,
                                *ctx.err);
        if (!runNoise) {
            return kExitUsage;
        }
        run.options.referenceNoise = runNoise->reference;
        run.options.oscillatorNoise = runNoise->oscillator;
    }
    run.options.recordPhase = a.WantsSpectrum();
    if (!a.spectrum.empty() && !CheckNotParamsFile(ctx, "--spectrum", a.spectrum)) {
        return kExitUsage;
    }
    if (a.spectrum == kCsvStdout && a.csv == kCsvStdout) {
        *ctx.err << "--spectrum - and --csv -: standard output holds one of them\n";
        return kExitUsage;
    }
    if (!ReportPreparation(a, run, stored->params.ParamTexts[SlotSimulT], *ctx.err)) {
        return kExitUsage;
    }
    SimulEngine engine(&run.params);
    if (!SetSeedOption(engine, a.seed, *ctx.err)) {
        return kExitUsage;
    }
    if (const int code = RunToEnd(ctx, run, engine); code != kExitOk) {
        return code;
    }
    // With --csv - stdout is the CSV alone: the summary (or the JSON) goes to stderr.
    std::ostream& summary = SummaryStream(ctx, a.csv == kCsvStdout ? a.csv : a.spectrum);
    if (!a.json) {
        PrintSummary(summary, run, engine);
        PrintMeasures(summary, engine);
        if (a.protocol) {
            PrintProtocol(summary, run, engine);
        }
    }
    if (!a.csv.empty() && !WriteRunCsv(ctx, a, run.params, run.config, run.options, engine)) {
        return kExitUsage;
    }
    std::optional<RunSpectrumReport> spectrum;
    if (a.WantsSpectrum()) {
        std::vector<NoiseContributor> sources;
        if (runNoise) {
            sources = runNoise->sources.contributors;
        }
        if (a.detectorNoise) {
            const double level = *a.detectorNoise;
            sources.push_back(InputReferredContributor("white", [level](double) { return level; }));
        }
        spectrum = MakeRunSpectrum(run.params, run.config, engine, sources, *ctx.err);
        if (!spectrum) {
            return kExitUsage;
        }
        if (!a.spectrum.empty() &&
            !WriteCsvTarget(ctx, "--spectrum", a.spectrum, [&](std::ostream& os) {
                WriteRunSpectrumCsv(os, *spectrum);
                return static_cast<bool>(os);
            })) {
            return kExitUsage;
        }
        if (!a.json) {
            PrintSpectrumLines(summary, *spectrum);
        }
    }
    if (a.json) {
        Json j = RunJson(run.params, run.config, run.options, engine);
        if (spectrum) {
            j["phase_noise"] = RunSpectrumJson(*spectrum);
        }
        WriteJson(summary, j);
    }
    return kExitOk;
}

const CommandRegistrar kSimulate({
    "simulate",
    "Run one simulation on the stored configuration and the simulation texts; print a "
    "summary, optionally the protocol and a CSV of the recorded signals",
    [](CLI::App& sub) {
        auto a = std::make_shared<SimulateArgs>();
        auto* f = sub.add_flag("--f-step", a->fStep, "Frequency step of df (default: as stored)");
        auto* ph = sub.add_flag("--phi-step", a->phiStep, "Phase step of dphi");
        f->excludes(ph);
        sub.add_flag("--noise", a->noise, "Add band-limited noise of the stored SNR and bandwidth");
        auto* fi = sub.add_flag("--filter", a->filter,
                                "Record 4-sample averages (the default for LPLL and DPLL; "
                                "dropped from 5 samples per period)");
        auto* nf = sub.add_flag("--no-filter", a->noFilter, "Record every sample");
        fi->excludes(nf);
        sub.add_option("--time", a->time,
                       "Simulated time T in seconds (default: 4 / f3db of the designed loop, as "
                       "the simulation panel proposes it, over the stored T; stderr says which)")
            ->check(NonEmptyValue());
        AddCsvOption(sub, a->csv, "time, signal 1 and signal 2 per record")->check(NonEmptyValue());
        sub.add_flag("--linear", a->linear,
                     "With --csv: add the linear-theory response of the loop to the run's "
                     "stimulus as a column (Uf_linear_V, or delta_f2_linear_Hz for the ADPLL)");
        auto* pr = sub.add_flag("--protocol", a->protocol, "Print the protocol's lines");
        sub.add_option("--seed", a->seed,
                       "Start state of the noise generator, 0..4294967295 (default 1, a fresh "
                       "program's; a sweep's or montecarlo's seed column)");
        auto* band =
            sub.add_option("--lock-band", a->lockBand,
                           "Degrees either side of the settled phase error that count as lock "
                           "(default: a tenth of the detector's linear half-range: 9 for the "
                           "multiplier and EXOR, 18 for the JK flip-flop, 36 for the PFD)");
        auto* tol = sub.add_option(
            "--lock-tol", a->lockTol,
            "HZ: also measure the frequency lock time, the time after which the oscillator's "
            "frequency (per reference period, at the detector) stays within +-HZ of its final "
            "value, and count the run locked only with its final frequency error, and its "
            "frequency at the end, within +-HZ");
        sub.add_option("--detector-noise", a->detectorNoise,
                       "White phase noise at the detector input, L in dBc/Hz (one-sided "
                       "density N0 = 2 10^(L/10) rad^2/Hz): the textbook's model of a loop's "
                       "input noise, a continuous white noise added to the phase error and "
                       "drawn afresh every sample (no hold), the budget's detector floor in "
                       "time. With it a first-order loop reproduces the linear phase variance "
                       "N0 B_L and Viterbi's mean time between cycle slips. LPLL and DPLL; "
                       "beside --noise, which holds band-limited noise of an SNR per quarter "
                       "period")
            ->check(NoiseLevelValue());
        AddRunNoiseOptions(sub, a->sources);
        sub.add_option("--spectrum", a->spectrum,
                       "Write the locked part's output phase noise L(f) as CSV (offset_hz, "
                       "simulated_dbc_hz by Welch's method, the budget's total and each source "
                       "at the same offsets; - for stdout); the summary and --json say the "
                       "averages, the bins' confidence and the integrated phase and jitter "
                       "beside the budget's")
            ->check(NonEmptyValue());
        sub.add_flag("--json", a->json,
                     "Print the run's figures and what it measured as one JSON object instead "
                     "of the summary. cycle_slips counts slip events (each passage of the phase "
                     "error to a neighbouring turn and back alike, 45 deg past the boundary); "
                     "net_turns the whole turns between its extremes and where it settled")
            ->excludes(pr);
        ChargePumpSimulateArgs& cp = a->chargePump;
        const std::vector<CLI::Option*> cpOptions = {
            sub.add_option(
                "--jump", cp.jump,
                "Charge-pump loop: the output's frequency jump in Hz (default CPLockJump; "
                "a whole multiple of fPFD jumps the divider, any other steps the "
                "reference)"),
            sub.add_option("--step-deg", cp.phaseDeg,
                           "Charge-pump loop, with --phi-step: the reference's phase step in "
                           "degrees (default 30)"),
            sub.add_option(
                "--reset-delay", cp.resetDelay,
                "Charge-pump loop: the detector's reset delay in s (default CPResetDelay)"),
            sub.add_option(
                "--mismatch", cp.mismatch,
                "Charge-pump loop: the up/down current mismatch in % (default CPMismatch)"),
            sub.add_option("--leakage", cp.leakage,
                           "Charge-pump loop: the leakage current in A (default CPLeakage)"),
            sub.add_option("--spurs", cp.spurs,
                           "Charge-pump loop: harmonics of the reference spurs to measure, 0..64 "
                           "(default 3)"),
        };
        for (CLI::Option* o : cpOptions)
            o->check(NonEmptyValue());
        return [a, band, tol, cpOptions](Context& ctx) {
            a->lockBandGiven = band->count() > 0;
            a->lockTolGiven = tol->count() > 0;
            a->chargePumpOptionsGiven.clear();
            for (const CLI::Option* o : cpOptions)
                if (o->count() > 0)
                    a->chargePumpOptionsGiven.push_back(o->get_name());
            return RunSimulate(ctx, *a);
        };
    },
});

}  // namespace
}  // namespace pw::cli
