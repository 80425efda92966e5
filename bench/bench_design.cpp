// Timings of the design calculations: a whole "Calc filter params" (up to 11 designs, each with
// its 3-dB search, then the crossover search) per loop order, one "Calc frequency params", a
// 151-point Bode computation, and the searches of a degenerate loop that give up.

#include <benchmark/benchmark.h>

#include "core/bode/BodeData.h"
#include "core/design/FilterDesign.h"
#include "core/design/LoopConfig.h"
#include "core/design/LoopModel.h"
#include "core/params/PLLParams.h"
#include "core/params/ParamFile.h"
#include "core/schematic/Components.h"
#include "core/schematic/FilterNetlist.h"
#include "core/schematic/Tolerance.h"

namespace {

using namespace pw;

PLLParams Defaults() {
    PLLParams p = ZeroParams();
    LoadParams(p, false, "no-such-file");
    return p;
}

LoopConfig ConfigFor(int order) {
    LoopConfig c;
    c.order = order;
    // Orders 4 and 5 exist only with the active filters.
    c.filter = order >= 4 ? LoopFilterType::ActiveLL : LoopFilterType::PassiveLL;
    return c;
}

void BM_CalcFilterParams(benchmark::State& state) {
    const int order = static_cast<int>(state.range(0));
    const LoopConfig c = ConfigFor(order);
    const PLLParams start = Defaults();
    int designs = 0;
    for (auto _ : state) {
        PLLParams p = start;
        LoopModel m = LoadLoopModel(p, c);
        const FilterParamsResult r = CalcFilterParams(m, p, c, PoleChoice::Complex);
        designs = r.designs;
        benchmark::DoNotOptimize(r.figures.phaseMargin);
    }
    state.counters["designs"] = designs;
}
BENCHMARK(BM_CalcFilterParams)->DenseRange(1, 5)->Unit(benchmark::kMicrosecond);

void BM_CalcFrequencyParams(benchmark::State& state) {
    const LoopConfig c = ConfigFor(static_cast<int>(state.range(0)));
    const PLLParams start = Defaults();
    for (auto _ : state) {
        PLLParams p = start;
        LoopModel m = LoadLoopModel(p, c);
        const FrequencyParamsResult r = CalcFrequencyParams(m, p, c, PoleChoice::Complex);
        benchmark::DoNotOptimize(r.f3db);
    }
}
BENCHMARK(BM_CalcFrequencyParams)->DenseRange(1, 5)->Unit(benchmark::kMicrosecond);

void BM_Bode151Points(benchmark::State& state) {
    const PLLParams p = Defaults();
    const LoopConfig c = LoopConfigFromFlags(p);
    const LoopModel m = LoadLoopModel(p, c);
    for (auto _ : state) {
        const BodeComputation b = ComputeBode(m, c, PoleChoice::Complex, {1000.0f, 1.0e6f, 50});
        benchmark::DoNotOptimize(b.data.BodeOpenDb.data());
    }
    state.counters["points"] = 151;
}
BENCHMARK(BM_Bode151Points)->Unit(benchmark::kMicrosecond);

void BM_CalcTransferFunctions(benchmark::State& state) {
    const LoopConfig c = ConfigFor(5);
    const LoopModel m = LoadLoopModel(Defaults(), c);
    float f = 1000.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CalcTransferFunctions(m, c, PoleChoice::Real, f));
        f = f < 1.0e6f ? f * 1.01f : 1000.0f;
    }
}
BENCHMARK(BM_CalcTransferFunctions);

// The 3-dB and crossover searches of a loop without gain, which find no crossing: the searches
// walk down to the end of their frequency range before they give up.
void BM_DegenerateSearch(benchmark::State& state) {
    const LoopConfig c = ConfigFor(5);
    LoopModel m = LoadLoopModel(Defaults(), c);
    m.K0 = 0.0f;
    int evaluations = 0;
    for (auto _ : state) {
        const FreqSearch a = CalcF3db(m, c, PoleChoice::Real);
        const FreqSearch b = CalcCrossoverFreq(m, c, PoleChoice::Real);
        evaluations = a.evaluations + b.evaluations;
        benchmark::DoNotOptimize(a.ok);
        benchmark::DoNotOptimize(b.ok);
    }
    state.counters["evaluations"] = evaluations;
}
BENCHMARK(BM_DegenerateSearch)->Unit(benchmark::kMicrosecond);

}  // namespace

// The tolerance spread of an order-5 active lead-lag loop built from E24 parts: its nine parts'
// 512 corners and 1000 Monte Carlo draws, each a 3-dB and a crossover search of the built loop.
void BM_Tolerance1000DrawsOrder5(benchmark::State& state) {
    PLLParams p = Defaults();
    const LoopConfig c = ConfigFor(5);
    LoopModel m = LoadLoopModel(p, c);
    CalcFilterParams(m, p, c, PoleChoice::Real);
    const ComponentsResult r = CalculateComponents(p, c, PoleChoice::Real, 10e-9f, 1e-9f);
    const BuiltParts parts = BuiltPartsOf(r, 10e-9f, 1e-9f).value();
    const ToleranceSettings s{1.0, 5.0, 1000, 1};
    for (auto _ : state) {
        const ToleranceResult t = AnalyseTolerances(p, c, PoleChoice::Real, parts, s);
        benchmark::DoNotOptimize(t.phaseMargin.median);
    }
}
BENCHMARK(BM_Tolerance1000DrawsOrder5)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
