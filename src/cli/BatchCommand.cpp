#include "cli/BatchCommand.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/ChargePumpOutput.h"
#include "cli/CsvTarget.h"
#include "cli/OptionChecks.h"
#include "cli/StopSignals.h"
#include "core/batch/BatchRunner.h"
#include "core/batch/Grid.h"
#include "core/batch/Measures.h"
#include "core/batch/Seeds.h"
#include "core/batch/Shard.h"
#include "core/batch/Summary.h"
#include "core/batch/SweepPlan.h"
#include "core/batch/SweepSummary.h"
#include "core/params/Convert.h"
#include "core/params/FileReplace.h"
#include "core/params/OutputPath.h"
#include "core/sim/LockMeter.h"
#include "core/sim/SimulSetup.h"

namespace pw::cli {

namespace {

// done/total, runs per second and the time left, over one line of the terminal; redrawn at
// most four times a second (a batch of short runs would otherwise spend its time drawing), and
// at the last run.
class ProgressBar {
  public:
    explicit ProgressBar(bool shown) : shown_(shown), start_(Clock::now()) {}
    void Show(std::size_t done, std::size_t total) {
        if (!shown_) {
            return;
        }
        const Clock::time_point now = Clock::now();
        if (done != total && drawn_ && now - lastDraw_ < std::chrono::milliseconds(250)) {
            return;
        }
        drawn_ = true;
        lastDraw_ = now;
        const double s = std::chrono::duration<double>(now - start_).count();
        const double rate = s > 0.0 ? static_cast<double>(done) / s : 0.0;
        const double left = rate > 0.0 ? static_cast<double>(total - done) / rate : 0.0;
        std::fprintf(stderr, "\r%zu/%zu runs, %.1f runs/s, %.0f s left   ", done, total, rate,
                     left);
        std::fflush(stderr);
    }
    void End() {
        if (shown_) {
            std::fprintf(stderr, "\n");
        }
    }

  private:
    using Clock = std::chrono::steady_clock;
    bool shown_;
    bool drawn_ = false;
    Clock::time_point start_;
    Clock::time_point lastDraw_;
};

}  // namespace

void AddBatchOptions(CLI::App& sub, BatchArgs& a) {
    a.measureOption = sub.add_option(
        "--measure", a.measures,
        "Measures, comma-separated: " + BatchMeasureList() +
            " (default all but freq-lock-time, and that too with --lock-tol); their columns and "
            "JSON keys carry the unit: lock_time_s, cycle_slips (slip events), "
            "final_frequency_error_hz, phase_error_rms_deg, locked, frequency_lock_time_s");
    a.lockBandOption =
        sub.add_option("--lock-band", a.lockBand,
                       "Degrees either side of the settled phase error that count as lock, for "
                       "every run (default: the detector's, as simulate's --lock-band)")
            ->check(NonEmptyValue());
    a.lockTolOption =
        sub.add_option("--lock-tol", a.lockTol,
                       "HZ: every run measures its frequency lock time (the time after which the "
                       "oscillator's frequency stays within +-HZ of its final value, the measure "
                       "freq-lock-time) and counts as locked only with its final frequency "
                       "error, and its frequency at the end, within +-HZ, as simulate's "
                       "--lock-tol")
            ->check(NonEmptyValue());
    sub.add_option("--seed", a.seed,
                   "Seed of the runs' noise generators, 0..2^64-1 (default 1); run i starts "
                   "from the state in its seed column");
    sub.add_option("--shard", a.shard,
                   "Run only shard K of N (K/N): the runs i with i mod N = K - 1, each with its "
                   "global index and seed; `summary` summarises the shards' rows");
    sub.add_option("--jobs", a.jobs,
                   "Threads (default 0: every core). The runs at once may hold at most 2 GiB "
                   "of memory together: the default takes fewer threads to fit, a --jobs that "
                   "does not fit is refused with the figure");
    auto* f = sub.add_flag("--f-step", a.fStep, "Frequency step of df (default: as stored)");
    auto* ph = sub.add_flag("--phi-step", a.phiStep, "Phase step of dphi");
    f->excludes(ph);
    sub.add_flag("--no-filter", a.noFilter, "Run without the 4-sample averages");
    sub.add_option("--time", a.time,
                   "Simulated time T in seconds (default: 4 / f3db of each point's loop)");
    sub.add_option("--detector-noise", a.detectorNoise,
                   "White phase noise at the detector input, dBc/Hz, in every run (as "
                   "simulate --detector-noise; LPLL and DPLL)")
        ->check(NoiseLevelValue());
    AddRunNoiseOptions(sub, a.sources);
    sub.add_option("--summary", a.summary,
                   "Write the summary per point (count, mean, sd, percentiles 5/50/95, the "
                   "fraction locked) to FILE as CSV; the path is checked before anything runs "
                   "and the file replaced safely at the end. `summary` makes the same from the "
                   "rows of the shards");
    auto* json = sub.add_flag("--json", a.json,
                              "Print the rows and the summary as JSON instead of CSV, the rows as "
                              "they end");
    AddCsvOption(sub, a.csv, "the rows, as they end,")->excludes(json);
}

namespace {

// The keys of the grid: each parsed, known to `show` or the simulation, and given once.
bool ReadAxes(std::ostream& err, const BatchArgs& a, const char* command, SweepPlan& plan) {
    if (a.axes.size() > kGridMaxAxes) {
        err << command << ": at most " << kGridMaxAxes << " keys, found " << a.axes.size() << "\n";
        return false;
    }
    for (const std::string& text : a.axes) {
        GridAxisParse g = ParseGridAxis(text);
        if (!g.axis) {
            err << command << ": " << g.error << "\n";
            return false;
        }
        const std::string& key = g.axis->key;
        if (!IsSweepKey(key)) {
            err << command << ": unknown key \"" << ShownText(key)
                << "\"; the keys are those of `show` and f0, df, dphi, T, SNR, NoiseBW, nSamp\n";
            return false;
        }
        for (const std::string& k : plan.keyNames) {
            if (k == key) {
                err << command << ": the key " << key << " is given twice\n";
                return false;
            }
        }
        plan.AddAxis(*g.axis);
    }
    return true;
}

// --lock-band and --lock-tol, each as simulate reads it.
bool ReadLockOptions(std::ostream& err, const BatchArgs& a, const char* command, SweepPlan& plan) {
    if (a.lockBandOption != nullptr && a.lockBandOption->count() > 0) {
        const std::optional<double> v = ParseLockBand(a.lockBand);
        if (!v) {
            err << command << ": --lock-band: \"" << ShownText(a.lockBand)
                << "\" is not a band: give the degrees either side of the settled phase error, "
                   "a number above 0 and at most 180\n";
            return false;
        }
        plan.lockBand = *v;
    }
    if (a.lockTolOption != nullptr && a.lockTolOption->count() > 0) {
        const std::optional<double> v = ParseLockTolerance(a.lockTol);
        if (!v) {
            err << command << ": --lock-tol: \"" << ShownText(a.lockTol)
                << "\" is not a tolerance: give the Hz either side of the final frequency, a "
                   "number above 0\n";
            return false;
        }
        plan.lockTolerance = *v;
    }
    return true;
}

// The charge-pump loop's runs take the sources' noise as simulate does on that loop; a
// Monte Carlo of them needs some, and sweep's --noise (the sampled loops' SNR) is not theirs.
bool ReadChargePumpNoise(std::ostream& err, const BatchArgs& a, const char* command,
                         SweepPlan& plan) {
    const bool monteCarlo = std::string(command) == "montecarlo";
    if (a.detectorNoise) {
        err << command
            << ": --detector-noise: the white noise added to the phase error of the sampled "
               "loops (LPLL, DPLL); the charge-pump loop's runs take --ref and --vco-level with "
               "--vco-offset\n";
        return false;
    }
    if (a.noise && !monteCarlo) {
        err << command
            << ": --noise: the band-limited noise of the stored SNR is the sampled loops'; the "
               "charge-pump loop's runs take --ref and --vco-level with --vco-offset\n";
        return false;
    }
    if (monteCarlo && !a.sources.AnyGiven()) {
        err << command
            << ": the charge-pump loop's runs have no noise without --ref or --vco-level with "
               "--vco-offset, and a Monte Carlo of identical noiseless runs measures nothing; "
               "give its sources' noise\n";
        return false;
    }
    const ChargePumpSettings& s = plan.chargePump->settings;
    const std::optional<ChargePumpSimNoise> noise =
        MakeChargePumpRunNoise(a.sources, s.n * s.fPfdHz, err);
    if (!noise) {
        return false;
    }
    plan.chargePumpNoise = *noise;
    return true;
}

// The measures, the runs and their seeds, the threads, the shard, the time and the switches.
bool ReadRunOptions(std::ostream& err, const BatchArgs& a, const char* command, SweepPlan& plan,
                    BatchSettings& settings, Shard& shard) {
    if (!ReadLockOptions(err, a, command, plan)) {
        return false;
    }
    BatchMeasureParse m = ParseBatchMeasures(a.measures);
    if (!m.error.empty()) {
        err << command << ": --measure: " << m.error << "\n";
        return false;
    }
    plan.measures = m.measures;
    const bool freqLock = std::find(plan.measures.begin(), plan.measures.end(),
                                    BatchMeasure::FreqLockTime) != plan.measures.end();
    const bool measureGiven = a.measureOption != nullptr && a.measureOption->count() > 0;
    if (plan.lockTolerance > 0.0 && !measureGiven && !freqLock) {
        plan.measures.push_back(BatchMeasure::FreqLockTime);
    } else if (freqLock && !(plan.lockTolerance > 0.0)) {
        err << command
            << ": --measure freq-lock-time needs --lock-tol HZ, the tolerance it is "
               "measured against\n";
        return false;
    }
    const std::optional<std::uint64_t> runs = ParseWholeNumber(a.runs, kGridMaxRuns);
    if (!runs || *runs < 1) {
        err << command << ": --runs: \"" << ShownText(a.runs)
            << "\" is not a whole number from 1 to " << kGridMaxRuns << "\n";
        return false;
    }
    plan.runs = static_cast<std::size_t>(*runs);
    const std::optional<std::uint64_t> seed = ParseWholeNumber(a.seed, ~std::uint64_t{0});
    if (!seed) {
        err << command << ": --seed: \"" << ShownText(a.seed)
            << "\" is not a whole number from 0 to 18446744073709551615\n";
        return false;
    }
    plan.seed = *seed;
    const std::optional<std::uint64_t> jobs = ParseWholeNumber(a.jobs, 4096);
    if (!jobs) {
        err << command << ": --jobs: \"" << ShownText(a.jobs)
            << "\" is not a whole number from 0 (every core) to 4096\n";
        return false;
    }
    settings.jobs = static_cast<int>(*jobs);
    if (!a.shard.empty()) {
        ShardParse s = ParseShard(a.shard);
        if (!s.shard) {
            err << command << ": " << s.error << "\n";
            return false;
        }
        shard = *s.shard;
    }
    if (!a.time.empty()) {
        if (auto e = CheckTimeText(plan.base, a.time)) {
            err << command << ": --time: " << *e << " (\"" << ShownText(a.time) << "\")\n";
            return false;
        }
    }
    plan.fStep = a.fStep;
    plan.phiStep = a.phiStep;
    plan.noise = a.noise;
    plan.noFilter = a.noFilter;
    plan.time = a.time;
    if (plan.chargePump) {
        return ReadChargePumpNoise(err, a, command, plan);
    }
    if (a.detectorNoise || a.sources.AnyGiven()) {
        if (LoopConfigFromFlags(plan.base).category == LoopCategory::ADPLL) {
            err << command
                << ": the runs' phase noise acts on the LPLL's and the DPLL's sampled loop; "
                   "the ADPLL takes none\n";
            return false;
        }
        if (a.detectorNoise) {
            plan.detectorWhiteNoise = DetectorWhiteNoiseDensity(*a.detectorNoise);
        }
    }
    if (a.sources.AnyGiven()) {
        // Up to the Nyquist frequency of the stored nSamp and f0 (beyond it, for a point that
        // samples faster, the table stays at its last level).
        const double sampleHz =
            static_cast<double>(plan.base.SimulnSamp) * static_cast<double>(plan.base.LDPLLf0);
        std::optional<RunNoise> noise =
            MakeRunNoise(a.sources, plan.base.LDPLLf0, std::max(sampleHz / 2.0, 10.0), err);
        if (!noise) {
            return false;
        }
        plan.referenceNoise = noise->reference;
        plan.oscillatorNoise = noise->oscillator;
    }
    return true;
}

// The size of the batch, and every point checked before anything runs: a refused point refuses
// the whole batch. The threads are then held to the memory budget by the largest run.
bool CheckBatch(std::ostream& err, const char* command, const SweepPlan& plan,
                BatchSettings& settings) {
    if (plan.TotalRuns() > kGridMaxRuns) {
        err << command << ": " << plan.grid.PointCount() << " points of " << plan.runs
            << " runs are " << plan.TotalRuns() << " runs; at most " << kGridMaxRuns
            << " are taken\n";
        return false;
    }
    const PointSurvey survey = SurveyPoints(plan);
    if (survey.refusal) {
        err << command << ": " << *survey.refusal << "; nothing was run\n";
        return false;
    }
    const double each = survey.largestRunBytes;
    const double fit = each > 0.0 ? std::max(1.0, std::floor(kBatchMemoryBudget / each)) : 4096.0;
    const int threads = BatchThreads(settings.jobs);
    if (static_cast<double>(threads) <= fit) {
        settings.jobs = threads;
        return true;
    }
    if (settings.jobs > 0) {
        err << command << ": --jobs " << settings.jobs << ": " << settings.jobs
            << " runs at once would hold " << FormatBytes(each * settings.jobs) << " ("
            << FormatBytes(each) << " each), and a batch may hold at most "
            << FormatBytes(kBatchMemoryBudget) << "; --jobs " << static_cast<int>(fit)
            << " fits; nothing was run\n";
        return false;
    }
    settings.jobs = static_cast<int>(fit);
    return true;
}

// Why the summary cannot be written to `file`, checked before the batch so that a batch of
// hours does not end in a refusal: a folder, the parameter file itself (IsParamsFile, however
// it is spelled, also when it is yet to be made), a file or folder this process may not write. A
// full disk can only show when it is written; that is said then.
std::optional<std::string> SummaryTargetProblem(const std::filesystem::path& file,
                                                const std::filesystem::path& paramsFile) {
    struct stat st {};
    const bool exists = ::stat(file.c_str(), &st) == 0;
    const int statError = errno;
    if (exists && S_ISDIR(st.st_mode)) {
        return std::string("is a folder; give a file name");
    }
    if (IsParamsFile(file, paramsFile)) {
        return std::string("is the parameter file; give another file name");
    }
    if (exists) {
        if (::access(file.c_str(), W_OK) != 0) {
            return std::string(std::strerror(errno));
        }
        if (!S_ISREG(st.st_mode)) {
            return std::nullopt;  // a device or a pipe is written in place
        }
        // The safe replace refuses a read-only file even where this process could write it.
        if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
            return std::string(std::strerror(EACCES)) + " (the file is read-only)";
        }
    } else if (statError != ENOENT) {
        return std::string(std::strerror(statError));
    }
    // The new file is made beside it, in its folder.
    const std::filesystem::path folder =
        file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    struct stat fs {};
    if (::stat(folder.c_str(), &fs) != 0) {
        return std::string(std::strerror(errno));
    }
    if (!S_ISDIR(fs.st_mode)) {
        return std::string(std::strerror(ENOTDIR));
    }
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        return std::string(std::strerror(errno));
    }
    return std::nullopt;
}

// A grid value as the number its stored text reads back as.
double GridNumber(double v) {
    return std::strtod(GridValueText(v).c_str(), nullptr);
}

// A row of --json: index = point * runs + run, the run's global number, which also seeds it.
// The figures as their CSV texts give them; slips a whole number, locked true or false.
Json RowJson(const SweepPlan& plan, const BatchResult& r) {
    const std::size_t point = r.index / plan.runs;
    const std::vector<double> v = plan.grid.PointValues(point);
    const bool failed = !r.outcome.failure.empty();
    Json row = Json::object();
    row["index"] = r.index;
    row["point"] = point;
    row["run"] = r.index % plan.runs;
    row["seed"] = RunSeedState(plan.seed, r.index);
    for (std::size_t j = 0; j < v.size(); ++j) {
        row[plan.keyNames[j]] = GridNumber(v[j]);
    }
    for (const BatchMeasure m : plan.measures) {
        const std::string key = BatchMeasureColumn(m);
        const double x = RowFigure(BatchMeasureValue(r.measures, m));
        if (!std::isfinite(x)) {
            row[key] = nullptr;
            row[key + "_reason"] =
                BatchMeasureGap(r.measures, m, failed, plan.noise || plan.chargePumpNoise.Any());
        } else if (m == BatchMeasure::Locked) {
            row[key] = x != 0.0;
        } else if (m == BatchMeasure::Slips) {
            row[key] = static_cast<std::int64_t>(x);
        } else {
            row[key] = x;
        }
    }
    row["status"] = failed ? "failed" : "ok";
    return row;
}

}  // namespace

Json PointSummaryJson(const SweepLayout& layout, const SweepPointSummary& p) {
    Json s = Json::object();
    s["point"] = p.point;
    for (std::size_t j = 0; j < p.values.size() && j < layout.keyNames.size(); ++j) {
        s[layout.keyNames[j]] = GridNumber(p.values[j]);
    }
    s["runs"] = p.runs;
    s["failed"] = p.failed;
    for (std::size_t k = 0; k < p.measures.size() && k < layout.measures.size(); ++k) {
        const MeasureSummary& ms = p.measures[k];
        Json one = Json::object();
        one["count"] = ms.count;
        const std::pair<const char*, double> figures[] = {
            {"mean", ms.mean}, {"sd", ms.sd}, {"p5", ms.p5}, {"p50", ms.p50}, {"p95", ms.p95}};
        for (const auto& [name, x] : figures) {
            // Rounded as the summary's CSV writes it, so that both say the same.
            const std::string text = SweepCsvNumber(x);
            if (text.empty()) {
                one[name] = nullptr;
                one[std::string(name) + "_reason"] =
                    ms.count == 0 ? "no run measured it" : "a single value";
            } else {
                one[name] = std::strtod(text.c_str(), nullptr);
            }
        }
        s[BatchMeasureColumn(layout.measures[k])] = std::move(one);
    }
    return s;
}

void JsonObjectStream::Key(const char* key) {
    out_ << (firstMember_ ? "{\n  " : ",\n  ") << Json(key).dump() << ": ";
    firstMember_ = false;
}

void JsonObjectStream::Member(const char* key, const Json& value) {
    Key(key);
    // Nested values indented one level, as the whole object's dump lays them out.
    std::string text = value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 3)) {
        text.insert(at + 1, "  ");
    }
    out_ << text;
}

void JsonObjectStream::BeginArray(const char* key) {
    Key(key);
    out_ << "[";
    firstItem_ = true;
}

std::string JsonObjectStream::ItemText(const Json& item) {
    std::string text = "    " + item.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 5)) {
        text.insert(at + 1, "    ");
    }
    return text;
}

void JsonObjectStream::Item(const Json& item) {
    ItemLaidOut(ItemText(item));
}

void JsonObjectStream::ItemLaidOut(const std::string& text) {
    out_ << (firstItem_ ? "\n" : ",\n") << text;
    firstItem_ = false;
}

void JsonObjectStream::ItemsWritten() {
    firstItem_ = false;
}

void JsonObjectStream::EndArray() {
    out_ << (firstItem_ ? "]" : "\n  ]");
}

void JsonObjectStream::End() {
    out_ << (firstMember_ ? "{}\n" : "\n}\n");
}

int RunBatchCommand(Context& ctx, const BatchArgs& a, const char* command) {
    std::ostream& err = *ctx.err;
    SweepPlan plan;
    if (!ctx.Load(plan.base)) {
        return kExitUsage;
    }
    if (const ChargePumpChoice cp = ChooseChargePump(ctx); cp.failed) {
        return kExitUsage;
    } else if (cp.selected) {
        plan.chargePump = cp.record;
    }
    BatchSettings settings;
    Shard shard;
    if (!ReadAxes(err, a, command, plan) ||
        !ReadRunOptions(err, a, command, plan, settings, shard)) {
        return kExitUsage;
    }
    if (!a.summary.empty()) {
        if (auto problem = SummaryTargetProblem(a.summary, ctx.paramsFile)) {
            err << command << ": --summary " << a.summary << ": " << *problem
                << "; nothing was run\n";
            return kExitUsage;
        }
    }
    const bool rowsToFile = !a.csv.empty() && a.csv != kCsvStdout;
    if (rowsToFile) {
        if (auto problem = SummaryTargetProblem(a.csv, ctx.paramsFile)) {
            err << command << ": --csv " << a.csv << ": " << *problem << "; nothing was run\n";
            return kExitUsage;
        }
        if (!a.summary.empty() && IsParamsFile(a.csv, a.summary)) {
            err << command << ": --csv and --summary name the same file; nothing was run\n";
            return kExitUsage;
        }
    }
    if (!CheckBatch(err, command, plan, settings)) {
        return kExitUsage;
    }

    // Rows go out as they end; the summary is built only when asked for, point by point as
    // the rows come in order, its lines put aside until the rows are through.
    std::ostream& out = *ctx.out;
    const SweepLayout layout = LayoutOf(plan);
    JsonObjectStream json(out);
    TextSpool summaryCsv, summaryJson;
    const bool summarised = a.json || !a.summary.empty();
    SweepTally tally(plan.measures.size(), [&](const SweepPointSummary& p) {
        if (!a.summary.empty()) {
            summaryCsv.Append(SweepSummaryCsvLine(p));
        }
        if (a.json) {
            // With the separator the layout puts before each item.
            summaryJson.Append((summaryJson.empty() ? "\n" : ",\n") +
                               JsonObjectStream::ItemText(PointSummaryJson(layout, p)));
        }
    });
    const std::vector<std::size_t> indices =
        ShardIndices(shard, static_cast<std::size_t>(plan.TotalRuns()));
    ProgressBar bar(::isatty(STDERR_FILENO) == 1);
    settings.cancel = &StopFlag();
    settings.progress = [&](std::size_t done, std::size_t n) { bar.Show(done, n); };
    const auto make = [&](std::size_t index) { return MakeSweepRun(plan, index); };
    // The rows into `rows`: standard output, or the --csv file's new version, which replaces
    // the old one only once the batch is through (a stop keeps the whole rows so far).
    BatchEnd end;
    const auto runRows = [&](std::ostream& rows) {
        if (a.json) {
            json.BeginArray("rows");
        } else {
            rows << SweepCsvHeader(plan);
        }
        rows.flush();
        const auto sink = [&](const BatchResult& r) {
            if (a.json) {
                json.Item(RowJson(plan, r));
            } else {
                // A whole row at a time, flushed: a stop leaves only whole rows behind.
                rows << SweepCsvRow(plan, r);
            }
            rows.flush();
            if (summarised) {
                tally.Add(plan, r);
            }
        };
        const StopOnSignals stopOnSignals;
        end = RunBatch(indices, make, sink, settings);
        return static_cast<bool>(rows);
    };
    if (rowsToFile) {
        const ReplaceResult w = ReplaceFile(a.csv, runRows);
        if (w.outcome != ReplaceOutcome::Replaced) {
            bar.End();
            err << command << ": --csv " << a.csv << ": cannot be written: " << w.error << "\n";
            return kExitUsage;
        }
    } else {
        runRows(out);
    }
    bar.End();
    tally.Finish();

    if (a.json) {
        json.EndArray();
        json.BeginArray("summary");
        if (!summaryJson.empty()) {
            json.ItemsWritten();
            if (!summaryJson.CopyTo(out)) {
                err << command
                    << ": the summary could not be read back from its temporary "
                       "file\n";
                return kExitUsage;
            }
        }
        json.EndArray();
        json.Member("cancelled", end.cancelled);
        json.End();
        out.flush();
    }
    if (!a.summary.empty()) {
        const ReplaceResult w =
            WriteSweepSummary(a.summary, SweepSummaryCsvHeader(layout), summaryCsv);
        if (w.outcome != ReplaceOutcome::Replaced) {
            err << command << ": --summary " << a.summary << ": cannot be written: "
                << (w.error.empty() ? "the summary could not be read back from its temporary file"
                                    : w.error)
                << "\n";
            return kExitUsage;
        }
    }
    if (end.cancelled) {
        err << command << ": cancelled after " << end.delivered << " of " << indices.size()
            << " runs\n";
        return kExitCancelled;
    }
    return kExitOk;
}

}  // namespace pw::cli
