// Speed of the simulation: sampled-loop steps per second for each detector, ADPLL events per
// second, and a whole run of 6.4 million steps with its memory.

#include <benchmark/benchmark.h>

#include <cmath>

#include "core/design/LoopConfig.h"
#include "core/params/PLLParams.h"
#include "core/params/ParamFile.h"
#include "core/sim/SimulRun.h"
#include "core/sim/SimulSetup.h"

namespace {

using namespace pw;

PLLParams Defaults(bool adpll) {
    PLLParams p = ZeroParams();
    ApplyDefaults(p);
    DeriveValues(p);
    ReadSimulEntriesFromSlots(p, adpll);
    return p;
}

LoopConfig LoopOf(int detector) {
    LoopConfig c;
    c.order = 2;
    c.filter = LoopFilterType::ActivePI;
    if (detector == 1) {
        c.category = LoopCategory::LPLL;
    } else {
        c.category = LoopCategory::DPLL;
        c.detector = detector == 2   ? DPLLDetector::Exor
                     : detector == 3 ? DPLLDetector::JK
                                     : DPLLDetector::PFD;
    }
    return c;
}

// Steps of the sampled loop: detector (1 multiplier, 2 EXOR, 3 JK, 4 PFD) and nSamp.
void BM_SampledLoop(benchmark::State& state) {
    const int detector = static_cast<int>(state.range(0));
    PLLParams p = Defaults(false);
    p.SimulnSamp = static_cast<std::uint32_t>(state.range(1));
    const double steps = 2.0e6;
    p.SimulT = static_cast<float>(steps / p.SimulnSamp / (p.Simulf0 + p.Simuldf));
    const LoopConfig c = LoopOf(detector);
    SimulEngine engine(&p);
    SimulOptions o;
    o.filter = false;
    std::uint64_t total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        engine.SetUpRun(c, o);
        engine.GenerateReference();
        engine.InitDetector();
        state.ResumeTiming();
        engine.RunLoop();
        total += engine.Setup().steps;
        benchmark::DoNotOptimize(engine.Trace().data());
    }
    state.counters["steps/s"] =
        benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SampledLoop)
    ->ArgNames({"pd", "nSamp"})
    ->ArgsProduct({{1, 2, 3, 4}, {4, 64}})
    ->Unit(benchmark::kMillisecond);

// ADPLL events (reference edges, K-counter clocks and I/D clocks) per second.
void BM_AdpllEvents(benchmark::State& state) {
    PLLParams p = Defaults(true);
    const LoopConfig c = [] {
        LoopConfig l;
        l.category = LoopCategory::ADPLL;
        return l;
    }();
    p.SimulT = 0.2f;  // some 20000 periods
    SimulEngine engine(&p);
    SimulOptions o;
    double events = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        engine.SetUpRun(c, o);
        engine.GenerateReference();
        engine.InitDetector();
        state.ResumeTiming();
        engine.RunLoop();
        const double ratio = p.Simulf0 / engine.Setup().f1;
        events += engine.Setup().steps * (p.M * ratio + 2.0 * p.ADPLLN * ratio + 2.0);
    }
    state.counters["events/s"] = benchmark::Counter(events, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AdpllEvents)->Unit(benchmark::kMillisecond);

// A whole run of 6.4 million steps (checks, set-up, reference, loop), DPLL with EXOR at 64
// samples per period, and the memory it holds afterwards.
void BM_WholeRun(benchmark::State& state) {
    PLLParams p = Defaults(false);
    p.SimulnSamp = 64;
    const double periods = 100000.0;
    p.SimulT = static_cast<float>((periods + 0.5) / (p.Simulf0 + p.Simuldf));
    const LoopConfig c = LoopOf(static_cast<int>(state.range(0)));
    SimulEngine engine(&p);
    for (auto _ : state) {
        SimulOptions o;
        o.addNoise = state.range(1) != 0;
        const SimulOutcome out = engine.Run(c, o);
        if (!out.ok())
            state.SkipWithError("refused");
        benchmark::DoNotOptimize(engine.Trace().data());
    }
    const double bytes = engine.Trace().capacity() * sizeof(FloatVector) +
                         engine.RefTable().capacity() * sizeof(float) +
                         engine.NoiseRaw().capacity() * sizeof(float) +
                         engine.RefSamples().capacity() * sizeof(float);
    state.counters["steps"] = engine.Setup().steps;
    state.counters["MiB"] = bytes / (1024.0 * 1024.0);
    state.counters["bytes/step"] = bytes / engine.Setup().steps;
}
BENCHMARK(BM_WholeRun)
    ->ArgNames({"pd", "noise"})
    ->Args({2, 0})
    ->Args({2, 1})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
