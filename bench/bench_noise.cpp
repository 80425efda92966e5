// Timings of the phase-noise budget of the default loop: three sources (flat reference,
// Leeson-style VCO, detector floor) on curves of 121 and 1201 points, and the integrated
// figures over four decades (200 points per decade, each source and the total). And the same
// with the loop filter's own noise of an order-4 active PI filter (four resistors and two
// op-amps, one nodal solution per source and offset).

#include <benchmark/benchmark.h>

#include "core/design/LoopConfig.h"
#include "core/design/LoopModel.h"
#include "core/noise/FilterNoise.h"
#include "core/noise/PhaseNoise.h"
#include "core/params/PLLParams.h"
#include "core/params/ParamFile.h"

namespace {

using namespace pw;

void BM_PhaseNoiseBudget(benchmark::State& state) {
    PLLParams p = ZeroParams();
    LoadParams(p, false, "no-such-file");
    const LoopConfig c;
    const LoopModel m = LoadLoopModel(p, c);
    const LeesonVco vco{-135.0, 1e4, 1e3, -165.0};
    const std::vector<NoiseContributor> sources = {
        InputReferredContributor("ref", [](double) { return -130.0; }),
        VcoContributor("vco", [vco](double f) { return LeesonLevelAt(vco, f); }),
        InputReferredContributor("pd", [](double) { return -140.0; }),
    };
    const NoiseRange range{10.0, 1e7, static_cast<std::uint32_t>(state.range(0))};
    const NoiseBand band{100.0, 1e6};
    for (auto _ : state) {
        const NoiseAnalysis a =
            AnalysePhaseNoise(m, c, PoleChoice::Real, 1e5, sources, range, band);
        benchmark::DoNotOptimize(a.figures.phaseRmsDeg);
    }
}
BENCHMARK(BM_PhaseNoiseBudget)->Arg(121)->Arg(1201)->Unit(benchmark::kMicrosecond);

void BM_PhaseNoiseBudgetWithFilter(benchmark::State& state) {
    PLLParams p = ZeroParams();
    LoadParams(p, false, "no-such-file");
    LoopConfig c;
    c.order = 4;
    c.filter = LoopFilterType::ActivePI;
    const LoopModel m = LoadLoopModel(p, c);
    BuiltParts parts;
    parts.R1 = 5.6e3;
    parts.R2 = 39e3;
    parts.C1 = 47e-9;
    parts.R4 = 10e3;
    parts.R5 = 10e3;
    parts.C4 = 1e-9;
    parts.C5 = 2.2e-9;
    const auto net = BuildFilterNetlist(c, parts);
    if (!net) {
        state.SkipWithError("no netlist");
        return;
    }
    const LeesonVco vco{-135.0, 1e4, 1e3, -165.0};
    std::vector<NoiseContributor> sources = {
        InputReferredContributor("ref", [](double) { return -130.0; }),
        VcoContributor("vco", [vco](double f) { return LeesonLevelAt(vco, f); }),
    };
    const auto filter = FilterNoiseContributors(*net, m, {});
    sources.insert(sources.end(), filter.begin(), filter.end());
    const NoiseRange range{10.0, 1e7, static_cast<std::uint32_t>(state.range(0))};
    const NoiseBand band{100.0, 1e6};
    for (auto _ : state) {
        const NoiseAnalysis a =
            AnalysePhaseNoise(m, c, PoleChoice::Real, 1e5, sources, range, band);
        benchmark::DoNotOptimize(a.figures.phaseRmsDeg);
    }
}
BENCHMARK(BM_PhaseNoiseBudgetWithFilter)->Arg(121)->Arg(1201)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
