// Timings of the charge-pump loop in time: events per second of the event-driven engine for
// each filter order (a locked loop and a slewing jump), the 10^6-period run of an order-4 loop
// with its trace thinned for display, and one spur measurement.

#include <benchmark/benchmark.h>

#include "core/chargepump/ChargePumpDesign.h"
#include "core/chargepump/ChargePumpSim.h"
#include "core/chargepump/ChargePumpSpur.h"

namespace {

using namespace pw;

// A synthesiser of 200 MHz from a 1 MHz comparison: 5 mA, 20 MHz/V, fc 10 kHz.
ChargePumpSettings Synthesiser(int order) {
    ChargePumpSettings s;
    s.icpA = 5e-3;
    s.kvcoHzPerV = 20e6;
    s.n = 200;
    s.fPfdHz = 1e6;
    s.order = order;
    s.fcHz = 10e3;
    s.phaseMarginDeg = 50.0;
    return s;
}

ChargePumpRun RunOf(int order, std::int64_t periods, double nTo) {
    ChargePumpRun run;
    run.settings = Synthesiser(order);
    run.parts = DesignChargePump(run.settings).parts;
    run.stimulus.kind = ChargePumpStimulusKind::DividerJump;
    run.stimulus.nTo = nTo;
    run.options.periods = periods;
    run.options.leakageA = 1e-9;
    run.options.mismatchPercent = 2.0;
    return run;
}

void Report(benchmark::State& state, std::uint64_t events, std::int64_t periods) {
    state.counters["events/s"] = benchmark::Counter(static_cast<double>(events),
                                                    benchmark::Counter::kIsIterationInvariantRate);
    state.counters["periods/s"] = benchmark::Counter(static_cast<double>(periods),
                                                     benchmark::Counter::kIsIterationInvariantRate);
}

// A small jump that settles: three events a period once locked.
void BM_EventsLocked(benchmark::State& state) {
    const ChargePumpRun run = RunOf(static_cast<int>(state.range(0)), 100000, 201);
    std::uint64_t events = 0;
    for (auto _ : state) {
        const ChargePumpRunResult r = RunChargePump(run);
        events = r.events;
        benchmark::DoNotOptimize(r.measures.lockTimeS);
    }
    Report(state, events, run.options.periods);
}
BENCHMARK(BM_EventsLocked)->DenseRange(2, 4)->Unit(benchmark::kMillisecond);

// A jump beyond the tuning range: slips every few periods, the VCO at its rail.
void BM_EventsSlewingToRail(benchmark::State& state) {
    const ChargePumpRun run = RunOf(static_cast<int>(state.range(0)), 100000, 263);
    std::uint64_t events = 0;
    for (auto _ : state) {
        const ChargePumpRunResult r = RunChargePump(run);
        events = r.events;
        benchmark::DoNotOptimize(r.measures.cycleSlips);
    }
    Report(state, events, run.options.periods);
}
BENCHMARK(BM_EventsSlewingToRail)->DenseRange(2, 4)->Unit(benchmark::kMillisecond);

// The aim: 10^6 reference periods of an order-4 loop in under a second on one core.
void BM_MillionPeriodsOrder4(benchmark::State& state) {
    const ChargePumpRun run = RunOf(4, 1000000, 201);
    std::uint64_t events = 0;
    std::size_t records = 0;
    for (auto _ : state) {
        const ChargePumpRunResult r = RunChargePump(run);
        events = r.events;
        records = r.trace.size();
        benchmark::DoNotOptimize(r.measures.lockTimeS);
    }
    Report(state, events, run.options.periods);
    state.counters["records"] = static_cast<double>(records);
}
BENCHMARK(BM_MillionPeriodsOrder4)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SpurMeasurement(benchmark::State& state) {
    ChargePumpSpurRequest q;
    q.settings = Synthesiser(static_cast<int>(state.range(0)));
    q.parts = DesignChargePump(q.settings).parts;
    q.options.leakageA = 1e-9;
    for (auto _ : state) {
        const ChargePumpSpurResult r = MeasureChargePumpSpurs(q);
        benchmark::DoNotOptimize(r.lines);
    }
}
BENCHMARK(BM_SpurMeasurement)->DenseRange(2, 4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
