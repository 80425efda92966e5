// Throughput of the batch runner: 64 independent noisy runs of a small DPLL on one thread and
// on every core. The ratio of the two runs-per-second figures is the speed-up; on a machine
// with C free cores it should reach about 0.8 C.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "core/batch/BatchRunner.h"
#include "core/batch/Seeds.h"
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

}  // namespace

BENCHMARK_MAIN();
