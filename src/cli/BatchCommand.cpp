#include "cli/BatchCommand.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>

#include "cli/DesignEntryCheck.h"
#include "cli/JsonOutput.h"
#include "cli/StopSignals.h"
#include "core/batch/BatchRunner.h"
#include "core/batch/Grid.h"
#include "core/batch/Measures.h"
#include "core/batch/Seeds.h"
#include "core/batch/Shard.h"
#include "core/batch/Summary.h"
#include "core/batch/SweepPlan.h"
#include "core/design/ConfigChecks.h"
#include "core/design/LoopConfig.h"
#include "core/design/LoopModel.h"
#include "core/design/RecordKeys.h"
#include "core/params/Convert.h"
#include "core/params/ParamTable.h"
#include "core/sim/SimulSetup.h"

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

int RunBatchCommand(Context& ctx, const BatchArgs& a, const char* command) {
    std::ostream& err = *ctx.err;
    SweepPlan plan;
    if (!ctx.Load(plan.base)) {
        return kExitUsage;
    }
    if (a.axes.size() > kGridMaxAxes) {
        err << command << ": at most " << kGridMaxAxes << " keys, found " << a.axes.size() << "\n";
        return kExitUsage;
    }
    for (const std::string& text : a.axes) {
        GridAxisParse g = ParseGridAxis(text);
        if (!g.axis) {
            err << command << ": " << g.error << "\n";
            return kExitUsage;
        }
        const std::string& key = g.axis->key;
        const int slot = SimulKeySlot(key);
        if (slot < 0 && !IsPersistedItem(key)) {
            err << command << ": unknown key \"" << ShownText(key)
                << "\"; the keys are those of `show` and f0, df, dphi, T, SNR, NoiseBW, nSamp\n";
            return kExitUsage;
        }
        for (const std::string& k : plan.keyNames) {
            if (k == key) {
                err << command << ": the key " << key << " is given twice\n";
                return kExitUsage;
            }
        }
        plan.grid.axes.push_back(*g.axis);
        plan.simulSlots.push_back(slot);
        plan.keyNames.push_back(key);
    }
    BatchMeasureParse m = ParseBatchMeasures(a.measures);
    if (!m.error.empty()) {
        err << command << ": --measure: " << m.error << "\n";
        return kExitUsage;
    }
    plan.measures = m.measures;
    const std::optional<std::uint64_t> runs = ParseWholeNumber(a.runs, kGridMaxRuns);
    if (!runs || *runs < 1) {
        err << command << ": --runs: \"" << ShownText(a.runs)
            << "\" is not a whole number from 1 to " << kGridMaxRuns << "\n";
        return kExitUsage;
    }
    plan.runs = static_cast<std::size_t>(*runs);
    const std::optional<std::uint64_t> seed = ParseWholeNumber(a.seed, ~std::uint64_t{0});
    if (!seed) {
        err << command << ": --seed: \"" << ShownText(a.seed)
            << "\" is not a whole number from 0 to 18446744073709551615\n";
        return kExitUsage;
    }
    plan.seed = *seed;
    const std::optional<std::uint64_t> jobs = ParseWholeNumber(a.jobs, 4096);
    if (!jobs) {
        err << command << ": --jobs: \"" << ShownText(a.jobs)
            << "\" is not a whole number from 0 (every core) to 4096\n";
        return kExitUsage;
    }
    Shard shard;
    if (!a.shard.empty()) {
        ShardParse s = ParseShard(a.shard);
        if (!s.shard) {
            err << command << ": " << s.error << "\n";
            return kExitUsage;
        }
        shard = *s.shard;
    }
    if (!a.time.empty()) {
        if (auto e = CheckTimeText(plan.base, a.time)) {
            err << command << ": --time: " << *e << " (\"" << ShownText(a.time) << "\")\n";
            return kExitUsage;
        }
    }
    plan.fStep = a.fStep;
    plan.phiStep = a.phiStep;
    plan.noise = a.noise;
    plan.noFilter = a.noFilter;
    plan.time = a.time;

    const std::size_t points = plan.grid.PointCount();
    const std::uint64_t total = static_cast<std::uint64_t>(points) * plan.runs;
    if (total > kGridMaxRuns) {
        err << command << ": " << points << " points of " << plan.runs << " runs are " << total
            << " runs; at most " << kGridMaxRuns << " are taken\n";
        return kExitUsage;
    }
    // Every point is checked before anything runs: a refused point refuses the whole batch.
    if (auto refused = FirstRefusedPoint(plan)) {
        err << command << ": " << *refused << "; nothing was run\n";
        return kExitUsage;
    }

    // The rows: index = point * runs + run, the run's global number, which also seeds it.
    std::ostream& out = *ctx.out;
    const auto rowHeader = [&] {
        out << SweepCsvHeader(plan);
        out.flush();
    };
    Json rows = Json::array();
    if (!a.json) {
        rowHeader();
    }
    // Per point, the values of every measure over its runs, for the summary.
    std::vector<std::vector<std::vector<double>>> collected(
        points, std::vector<std::vector<double>>(plan.measures.size()));
    std::vector<std::size_t> failures(points, 0);

    const std::vector<std::size_t> indices = ShardIndices(shard, static_cast<std::size_t>(total));
    ProgressBar bar(::isatty(STDERR_FILENO) == 1);
    BatchSettings settings;
    settings.jobs = static_cast<int>(*jobs);
    settings.cancel = &StopFlag();
    settings.progress = [&](std::size_t done, std::size_t n) { bar.Show(done, n); };
    const auto make = [&](std::size_t index) { return MakeSweepRun(plan, index); };
    const auto sink = [&](const BatchResult& r) {
        const std::size_t point = r.index / plan.runs;
        const std::size_t run = r.index % plan.runs;
        const std::uint32_t seedState = RunSeedState(plan.seed, r.index);
        const bool failed = !r.outcome.failure.empty();
        failures[point] += failed ? 1 : 0;
        const std::vector<double> v = plan.grid.PointValues(point);
        if (a.json) {
            Json row = Json::object();
            row["index"] = r.index;
            row["point"] = point;
            row["run"] = run;
            row["seed"] = seedState;
            for (std::size_t j = 0; j < v.size(); ++j) {
                row[plan.keyNames[j]] = GridValueText(v[j]);
            }
            for (const BatchMeasure m : plan.measures) {
                row[BatchMeasureText(m)] = FiniteOrNull(BatchMeasureValue(r.measures, m));
            }
            row["status"] = failed ? "failed" : "ok";
            rows.push_back(std::move(row));
        } else {
            // A whole row at a time, flushed: a stop leaves only whole rows behind.
            out << SweepCsvRow(plan, r);
            out.flush();
        }
        for (std::size_t k = 0; k < plan.measures.size(); ++k) {
            collected[point][k].push_back(BatchMeasureValue(r.measures, plan.measures[k]));
        }
    };
    BatchEnd end;
    {
        const StopOnSignals stopOnSignals;
        end = RunBatch(indices, make, sink, settings);
    }
    bar.End();

    // The summary of each point that had runs here.
    Json summary = Json::array();
    std::string summaryCsv = "point";
    for (const std::string& k : plan.keyNames) {
        summaryCsv += "," + k;
    }
    summaryCsv += ",runs,failed";
    for (const BatchMeasure bm : plan.measures) {
        const std::string n = BatchMeasureText(bm);
        for (const char* figure : {"_count", "_mean", "_sd", "_p5", "_p50", "_p95"}) {
            summaryCsv += ',';
            summaryCsv += n;
            summaryCsv += figure;
        }
    }
    summaryCsv += "\n";
    for (std::size_t point = 0; point < points; ++point) {
        const std::size_t taken = collected[point].empty() ? 0 : collected[point].front().size();
        if (taken == 0 && !plan.measures.empty()) {
            continue;
        }
        const std::vector<double> v = plan.grid.PointValues(point);
        Json s = Json::object();
        s["point"] = point;
        summaryCsv += std::to_string(point);
        for (std::size_t j = 0; j < v.size(); ++j) {
            s[plan.keyNames[j]] = GridValueText(v[j]);
            summaryCsv += "," + GridValueText(v[j]);
        }
        s["runs"] = taken;
        s["failed"] = failures[point];
        summaryCsv += "," + std::to_string(taken) + "," + std::to_string(failures[point]);
        for (std::size_t k = 0; k < plan.measures.size(); ++k) {
            const MeasureSummary ms = Summarize(collected[point][k]);
            Json one = Json::object();
            one["count"] = ms.count;
            one["mean"] = FiniteOrNull(ms.mean);
            one["sd"] = FiniteOrNull(ms.sd);
            one["p5"] = FiniteOrNull(ms.p5);
            one["p50"] = FiniteOrNull(ms.p50);
            one["p95"] = FiniteOrNull(ms.p95);
            s[BatchMeasureText(plan.measures[k])] = std::move(one);
            summaryCsv += "," + std::to_string(ms.count) + "," + SweepCsvNumber(ms.mean) + "," +
                          SweepCsvNumber(ms.sd) + "," + SweepCsvNumber(ms.p5) + "," +
                          SweepCsvNumber(ms.p50) + "," + SweepCsvNumber(ms.p95);
        }
        summaryCsv += "\n";
        summary.push_back(std::move(s));
    }
    if (a.json) {
        Json j = Json::object();
        j["rows"] = std::move(rows);
        j["summary"] = std::move(summary);
        j["cancelled"] = end.cancelled;
        WriteJson(out, j);
    }
    if (!a.summary.empty()) {
        std::FILE* f = std::fopen(a.summary.c_str(), "wb");
        if (f == nullptr ||
            std::fwrite(summaryCsv.data(), 1, summaryCsv.size(), f) != summaryCsv.size()) {
            if (f != nullptr) {
                std::fclose(f);
            }
            err << a.summary << ": cannot be written\n";
            return kExitUsage;
        }
        std::fclose(f);
    }
    if (end.cancelled) {
        err << command << ": cancelled after " << end.delivered << " of " << indices.size()
            << " runs\n";
        return kExitCancelled;
    }
    return kExitOk;
}

}  // namespace pw::cli
