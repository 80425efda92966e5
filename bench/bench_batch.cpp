// Throughput of the batch runner: 64 independent noisy runs of a small DPLL on one thread and
// on every core. The ratio of the two runs-per-second figures is the speed-up; on a machine
// with C free cores it should reach about 0.8 C. And the rate at which `summary` reads a
// batch's rows back and summarises them.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "core/batch/BatchRunner.h"
#include "core/batch/Seeds.h"
#include "core/batch/ShardRows.h"
#include "core/batch/SweepPlan.h"
#include "core/batch/SweepSummary.h"
#include "core/design/LoopConfig.h"
#include "core/params/PLLParams.h"
#include "core/params/ParamFile.h"
#include "core/sim/SimulSetup.h"

namespace {

using namespace pw;

BatchRun SmallRun() {
    BatchRun r;
    r.params = ZeroParams();
    ApplyDefaults(r.params);
    DeriveValues(r.params);
    ReadSimulEntriesFromSlots(r.params, false);
    r.params.SimulT = 0.05f;
    r.params.SimulSNR = 10.0f;
    r.config.category = LoopCategory::DPLL;
    r.config.order = 2;
    r.config.filter = LoopFilterType::ActivePI;
    r.config.detector = DPLLDetector::PFD;
    r.options.addNoise = true;
    return r;
}

// range(0): threads (0: every core; 4 and 8 show how the speed-up grows).
void BM_Batch64(benchmark::State& state) {
    const BatchRun base = SmallRun();
    std::vector<std::size_t> indices(64);
    for (std::size_t i = 0; i < indices.size(); ++i) {
        indices[i] = i;
    }
    BatchSettings settings;
    settings.jobs = static_cast<int>(state.range(0));
    std::size_t done = 0;
    for (auto _ : state) {
        const BatchEnd end = RunBatch(
            indices,
            [&](std::size_t i) {
                BatchRun r = base;
                r.seedState = RunSeedState(1, i);
                return r;
            },
            [&](const BatchResult& r) { benchmark::DoNotOptimize(r.measures); }, settings);
        done += end.delivered;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(done));
    state.counters["threads"] = BatchThreads(settings.jobs);
}
BENCHMARK(BM_Batch64)->Arg(1)->Arg(4)->Arg(8)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The rows of 1000 points of 100 runs (10^5 rows, five measures) as a shard prints them, read
// back and summarised: rows per second of `summary`.
void BM_SummaryOfRows(benchmark::State& state) {
    SweepPlan plan;
    plan.base = SmallRun().params;
    plan.AddAxis(*ParseGridAxis("Kd=0.5:2:1000").axis);
    plan.runs = 100;
    for (const BatchMeasureName& m : kBatchMeasures) {
        plan.measures.push_back(m.measure);
    }
    std::string text = SweepCsvHeader(plan);
    for (std::size_t i = 0; i < plan.TotalRuns(); ++i) {
        BatchResult r;
        r.index = i;
        r.measures.measured = true;
        r.measures.locked = i % 7 != 0;
        r.measures.lockTime = 1e-4 * std::sqrt(static_cast<double>(i % 97) + 1.0);
        r.measures.finalFrequencyError = std::sin(static_cast<double>(i)) * 100.0;
        r.measures.phaseErrorRms = 2.0 + std::cos(static_cast<double>(i));
        text += SweepCsvRow(plan, r);
    }
    std::size_t rows = 0;
    for (auto _ : state) {
        ShardRows read;
        read.Read("rows", text);
        std::size_t points = 0;
        read.Summarise(std::nullopt, [&](const SweepPointSummary&) { ++points; });
        benchmark::DoNotOptimize(points);
        rows += read.RowCount();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(rows));
}
BENCHMARK(BM_SummaryOfRows)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
