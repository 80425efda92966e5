#include "cli/BatchCommand.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/JsonOutput.h"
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

namespace pw::cli {

namespace {

// done/total, runs per second and the time left, over one line of the terminal.
class ProgressBar {
  public:
    explicit ProgressBar(bool shown) : shown_(shown), start_(Clock::now()) {}
    void Show(std::size_t done, std::size_t total) {
        if (!shown_) {
            return;
        }
        const double s = std::chrono::duration<double>(Clock::now() - start_).count();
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
    Clock::time_point start_;
};

}  // namespace

void AddBatchOptions(CLI::App& sub, BatchArgs& a) {
    sub.add_option("--measure", a.measures,
                   "Measures, comma-separated: " + BatchMeasureList() + " (default all)");
    sub.add_option("--seed", a.seed,
                   "Seed of the runs' noise generators, 0..2^64-1 (default 1); run i starts "
                   "from the state in its seed column");
    sub.add_option("--shard", a.shard,
                   "Run only shard K of N (K/N): the runs i with i mod N = K - 1, each with its "
                   "global index and seed");
    sub.add_option("--jobs", a.jobs, "Threads (default 0: every core)");
    auto* f = sub.add_flag("--f-step", a.fStep, "Frequency step of df (default: as stored)");
    auto* ph = sub.add_flag("--phi-step", a.phiStep, "Phase step of dphi");
    f->excludes(ph);
    sub.add_flag("--no-filter", a.noFilter, "Run without the 4-sample averages");
    sub.add_option("--time", a.time,
                   "Simulated time T in seconds (default: 4 / f3db of each point's loop)");
    sub.add_option("--summary", a.summary,
                   "Write the summary per point (count, mean, sd, percentiles 5/50/95, the "
                   "fraction locked) to FILE as CSV");
    sub.add_flag("--json", a.json, "Print the rows and the summary as JSON instead of CSV");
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

// The measures, the runs and their seeds, the threads, the shard, the time and the switches.
bool ReadRunOptions(std::ostream& err, const BatchArgs& a, const char* command, SweepPlan& plan,
                    BatchSettings& settings, Shard& shard) {
    BatchMeasureParse m = ParseBatchMeasures(a.measures);
    if (!m.error.empty()) {
        err << command << ": --measure: " << m.error << "\n";
        return false;
    }
    plan.measures = m.measures;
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
    return true;
}

// The size of the batch, and every point checked before anything runs: a refused point refuses
// the whole batch.
bool CheckBatch(std::ostream& err, const char* command, const SweepPlan& plan) {
    if (plan.TotalRuns() > kGridMaxRuns) {
        err << command << ": " << plan.grid.PointCount() << " points of " << plan.runs
            << " runs are " << plan.TotalRuns() << " runs; at most " << kGridMaxRuns
            << " are taken\n";
        return false;
    }
    if (auto refused = FirstRefusedPoint(plan)) {
        err << command << ": " << *refused << "; nothing was run\n";
        return false;
    }
    return true;
}

// A row of --json: index = point * runs + run, the run's global number, which also seeds it.
Json RowJson(const SweepPlan& plan, const BatchResult& r) {
    const std::size_t point = r.index / plan.runs;
    const std::vector<double> v = plan.grid.PointValues(point);
    Json row = Json::object();
    row["index"] = r.index;
    row["point"] = point;
    row["run"] = r.index % plan.runs;
    row["seed"] = RunSeedState(plan.seed, r.index);
    for (std::size_t j = 0; j < v.size(); ++j) {
        row[plan.keyNames[j]] = GridValueText(v[j]);
    }
    for (const BatchMeasure m : plan.measures) {
        row[BatchMeasureText(m)] = FiniteOrNull(BatchMeasureValue(r.measures, m));
    }
    row["status"] = r.outcome.failure.empty() ? "ok" : "failed";
    return row;
}

Json SummaryJson(const SweepPlan& plan, const std::vector<SweepPointSummary>& points) {
    Json summary = Json::array();
    for (const SweepPointSummary& p : points) {
        Json s = Json::object();
        s["point"] = p.point;
        for (std::size_t j = 0; j < p.values.size(); ++j) {
            s[plan.keyNames[j]] = GridValueText(p.values[j]);
        }
        s["runs"] = p.runs;
        s["failed"] = p.failed;
        for (std::size_t k = 0; k < p.measures.size(); ++k) {
            const MeasureSummary& ms = p.measures[k];
            Json one = Json::object();
            one["count"] = ms.count;
            one["mean"] = FiniteOrNull(ms.mean);
            one["sd"] = FiniteOrNull(ms.sd);
            one["p5"] = FiniteOrNull(ms.p5);
            one["p50"] = FiniteOrNull(ms.p50);
            one["p95"] = FiniteOrNull(ms.p95);
            s[BatchMeasureText(plan.measures[k])] = std::move(one);
        }
        summary.push_back(std::move(s));
    }
    return summary;
}

}  // namespace

int RunBatchCommand(Context& ctx, const BatchArgs& a, const char* command) {
    std::ostream& err = *ctx.err;
    SweepPlan plan;
    if (!ctx.Load(plan.base)) {
        return kExitUsage;
    }
    BatchSettings settings;
    Shard shard;
    if (!ReadAxes(err, a, command, plan) ||
        !ReadRunOptions(err, a, command, plan, settings, shard) ||
        !CheckBatch(err, command, plan)) {
        return kExitUsage;
    }

    std::ostream& out = *ctx.out;
    if (!a.json) {
        out << SweepCsvHeader(plan);
        out.flush();
    }
    Json rows = Json::array();
    SweepTally tally(plan);
    const std::vector<std::size_t> indices =
        ShardIndices(shard, static_cast<std::size_t>(plan.TotalRuns()));
    ProgressBar bar(::isatty(STDERR_FILENO) == 1);
    settings.cancel = &StopFlag();
    settings.progress = [&](std::size_t done, std::size_t n) { bar.Show(done, n); };
    const auto make = [&](std::size_t index) { return MakeSweepRun(plan, index); };
    const auto sink = [&](const BatchResult& r) {
        if (a.json) {
            rows.push_back(RowJson(plan, r));
        } else {
            // A whole row at a time, flushed: a stop leaves only whole rows behind.
            out << SweepCsvRow(plan, r);
            out.flush();
        }
        tally.Add(r);
    };
    BatchEnd end;
    {
        const StopOnSignals stopOnSignals;
        end = RunBatch(indices, make, sink, settings);
    }
    bar.End();

    // The summary of each point that had runs here.
    const std::vector<SweepPointSummary> points = tally.Points();
    if (a.json) {
        Json j = Json::object();
        j["rows"] = std::move(rows);
        j["summary"] = SummaryJson(plan, points);
        j["cancelled"] = end.cancelled;
        WriteJson(out, j);
    }
    if (!a.summary.empty() &&
        WriteSweepSummary(a.summary, plan, points).outcome != ReplaceOutcome::Replaced) {
        err << a.summary << ": cannot be written\n";
        return kExitUsage;
    }
    if (end.cancelled) {
        err << command << ": cancelled after " << end.delivered << " of " << indices.size()
            << " runs\n";
        return kExitCancelled;
    }
    return kExitOk;
}

}  // namespace pw::cli
