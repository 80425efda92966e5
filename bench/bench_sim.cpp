// Speed of the simulation: sampled-loop steps per second for each detector, the EXOR loop
// beside a straight-line loop of the same model, ADPLL events per second, and a whole run of
// 6.4 million steps with its memory.
//
// The engine's EXOR loop against the straight-line one, alternating in one run:
//   bench_sim --benchmark_filter='SampledLoop/pd:2|StraightLine' --benchmark_repetitions=10
//             --benchmark_enable_random_interleaving=true

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/design/LoopConfig.h"
#include "core/params/PLLParams.h"
#include "core/params/ParamFile.h"
#include "core/sim/Reference.h"
#include "core/sim/SimulRun.h"
#include "core/sim/SimulSetup.h"
#include "core/sim/models/PLLPD.h"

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

// ---- The straight-line reference of the EXOR loop ----
//
// The DPLL with the EXOR detector, the second-order active PI filter and the VCO on a clean
// reference, written out as one plain function: every value in a local, the reference table
// read where the sample needs it, the same float and double arithmetic as the models (the
// same operations in the same order, so the same trace bit for bit), and nothing else: no
// guards, no chunks, no lock meter, no extremes, no finite check. It is what the engine's
// sampled loop, with all of those, is measured against.

// The oscillator's square-wave sign in half-turn m, as the detectors take it.
inline float StraightParity(double m) {
    if (!(std::fabs(m) < 9.0e18)) {
        return 1.0f;
    }
    return (static_cast<std::int64_t>(m) & 1) ? -1.0f : 1.0f;
}

// The clean reference's table for the record's run.
std::vector<float> StraightLineTable(const PLLParams& p) {
    const float f1 = p.Simulf0 + p.Simuldf;
    const std::int32_t periods = static_cast<std::int32_t>(std::floor(p.SimulT * f1));
    std::vector<float> table(static_cast<std::size_t>(std::max(periods, 0)) * kRefRecordSize);
    FillCleanRecords(table.data(), table.size() / kRefRecordSize, false);
    return table;
}

// The trace of the run (a fresh one, as the engine makes it).
std::vector<FloatVector> StraightLineExor(const PLLParams& p, const std::vector<float>& table) {
    constexpr float kPiF = kPiPrime;  // the models' single-precision pi; kPiD their double one
    const std::uint32_t n = p.SimulnSamp;
    const float nf = static_cast<float>(n);
    const float mid = (p.USupP + p.USupN) * 0.5f;
    const float f1 = p.Simulf0 + p.Simuldf;
    const std::size_t np = table.size() / kRefRecordSize;

    // The PI section, bilinear at the sampling interval.
    const float Ts = 1.0f / (nf * f1);
    const float Tz = (Ts / kPiF >= p.Tau2) ? 0.0f : Ts / (2.0f * std::tan(Ts / (2.0f * p.Tau2)));
    const float B0 = (Ts / 2.0f + Tz) / p.Tau1;
    const float B1 = (Ts / 2.0f - Tz) / p.Tau1;
    const float A1 = -1.0f;
    // The VCO.
    const float omega0 = 2.0f * kPiF * 1.0f * p.Simulf0;
    const float omegaFloor = 0.02f * kPiF * 1.0f * p.Simulf0;
    const float advanceDiv = nf * f1 * 1.0f;
    const bool pow2 = (n & (n - 1)) == 0;
    const float PDSatP = p.PDSatP, PDSatN = p.PDSatN;

    std::vector<FloatVector> trace(np * n + 1);
    FloatVector* out = trace.data();
    *out++ = {mid, mid};

    // The oscillator starts a quarter turn behind, at the EXOR's phase in lock, kept
    // non-negative.
    float theta = -kPiF / 2.0f;
    theta += 2.0f * kPiF;
    double th0 = theta;
    double th1 = th0 + static_cast<double>(2.0f * kPiF * p.Simulf0 / (nf * f1));
    float ud = mid, uf = mid;
    float refSign = -1.0f;
    double m = std::floor(th0 / kPiD);

    for (std::size_t per = 0; per < np; ++per) {
        const float* cross = table.data() + per * kRefRecordSize + 1;
        for (std::uint32_t r = 0; r < n; ++r) {
            const float t0 = static_cast<float>(r) / nf;
            const float t1 = t0 + 1.0f / nf;
            const float len = t1 - t0;
            const float slope =
                pow2 ? static_cast<float>(th1 - th0) * nf : static_cast<float>(th1 - th0) / len;
            float out1 = 0.0f;
            // Integrates the EXOR output from (ta, a) to (tb, b) over the half-turns between.
            auto segment = [&](float ta, double a, float tb, double b) {
                double edge = (m + 1.0) * kPiD;
                while (b > edge) {
                    const float tEdge = ta + static_cast<float>(edge - a) / slope;
                    const float u = (refSign != StraightParity(m)) ? PDSatP : PDSatN;
                    const float x = (tEdge - ta) * u;
                    out1 += pow2 ? x * nf : x / len;
                    ta = tEdge;
                    a = edge;
                    edge += kPiD;
                    m += 1.0;
                }
                const float u = (refSign != StraightParity(m)) ? PDSatP : PDSatN;
                const float x = (tb - ta) * u;
                out1 += pow2 ? x * nf : x / len;
            };
            float c[2] = {-1.0f, -1.0f};
            int taken = 0;
            for (int i = 0; i < 4 && taken < 2; ++i) {
                if (cross[i] >= t0 && cross[i] < t1) {
                    c[taken++] = cross[i];
                }
            }
            double ta = th0;
            float ts = t0;
            for (int i = 0; i < taken; ++i) {
                const double thc = th0 + static_cast<double>(slope * (c[i] - t0));
                segment(ts, ta, c[i], thc);
                refSign = -refSign;
                ts = c[i];
                ta = thc;
            }
            segment(ts, ta, t1, th1);
            const float udPrev = ud;
            ud = out1;
            // The PI section, limited.
            const float ufPrev = uf;
            uf = mid + (-A1 * (ufPrev - mid) + B0 * (ud - mid) + B1 * (udPrev - mid));
            uf = std::max(std::min(uf, p.LFSatP), p.LFSatN);
            // The VCO.
            const float uctl = std::max(std::min(uf, p.VCOSatP), p.VCOSatN);
            float omega = omega0 + (uctl - mid) * p.K0;
            if (omega <= 0.0f) {
                omega = omegaFloor;
            }
            const float advance = omega / advanceDiv;
            th0 = th1;
            th1 = th0 + static_cast<double>(advance);
            *out++ = {ud, uf};
        }
    }
    return trace;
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

// The straight-line loop beside the engine's EXOR loop (BM_SampledLoop/pd:2), same record and
// same length; both timings hold the loop and the making of a fresh trace, nothing of the
// set-up or the reference. Before timing, both run once and the traces must agree bit for
// bit: a reference that computed something else would make the comparison meaningless, so a
// difference stops the program.
void BM_StraightLineExor(benchmark::State& state) {
    PLLParams p = Defaults(false);
    p.SimulnSamp = static_cast<std::uint32_t>(state.range(0));
    const double steps = 2.0e6;
    p.SimulT = static_cast<float>(steps / p.SimulnSamp / (p.Simulf0 + p.Simuldf));
    const std::vector<float> table = StraightLineTable(p);
    {
        SimulEngine engine(&p);
        SimulOptions o;
        o.filter = false;
        engine.SetUpRun(LoopOf(2), o);
        engine.GenerateReference();
        engine.InitDetector();
        engine.RunLoop();
        const std::vector<FloatVector> straight = StraightLineExor(p, table);
        if (straight.size() != engine.Trace().size() ||
            std::memcmp(straight.data(), engine.Trace().data(),
                        straight.size() * sizeof(FloatVector)) != 0) {
            std::fprintf(stderr, "the straight-line loop's trace differs from the engine's\n");
            std::abort();
        }
    }
    std::uint64_t total = 0;
    for (auto _ : state) {
        const std::vector<FloatVector> trace = StraightLineExor(p, table);
        total += trace.size() - 1;
        benchmark::DoNotOptimize(trace.data());
    }
    state.counters["steps/s"] =
        benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StraightLineExor)->ArgName("nSamp")->Arg(4)->Arg(64)->Unit(benchmark::kMillisecond);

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
