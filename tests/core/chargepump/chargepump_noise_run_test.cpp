// The charge-pump loop's runs with the sources' noise (the reference's flat floor as edge
// jitter, the VCO's 1/f^2 level as white frequency noise) against the budget of the same
// sources through the same loop, and the seeds' reproducibility, alone and in a batch.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "ChargePumpTestSupport.h"
#include "core/batch/BatchRunner.h"
#include "core/batch/Seeds.h"
#include "core/batch/SweepPlan.h"
#include "core/chargepump/ChargePumpDesign.h"
#include "core/chargepump/ChargePumpRunPrep.h"
#include "core/noise/ChargePumpNoise.h"

namespace pw {
namespace {

constexpr double kDeg = 180.0 / std::numbers::pi;

struct NoiseCase {
    std::string name;
    int order;
    std::optional<double> refDbc;  // the reference's flat floor
    std::optional<double> vcoDbc;  // the VCO's level at 1 MHz
};

void PrintTo(const NoiseCase& c, std::ostream* os) {
    *os << c.name;
}

ChargePumpSimNoise NoiseOf(const NoiseCase& c) {
    ChargePumpSimNoise n;
    n.referenceFloorDbcHz = c.refDbc;
    n.vcoLevelDbcHz = c.vcoDbc;
    n.vcoOffsetHz = 1e6;
    return n;
}

// The locked loop (no stimulus) for 0.2 s, 200 000 comparison periods, with the output's
// phase sampled once a period from the tenth of the run at which the measures start.
PreparedChargePumpRun LockedNoisyRun(int order, const ChargePumpSimNoise& noise,
                                     std::uint64_t seed) {
    ChargePumpRunRequest q;
    q.stimulus = ChargePumpStimulusChoice::None;
    q.timeS = 0.2;
    q.noise = noise;
    q.seed = seed;
    q.spurHarmonics = 0;
    PreparedChargePumpRun p = PrepareChargePumpRun(test::Synthesiser(order), q);
    p.run.options.samplesPerPeriod = 1;
    p.run.options.sampleFromPeriod = p.run.stimulus.atPeriod;
    return p;
}

double Variance(const std::vector<double>& x) {
    double mean = 0.0;
    for (const double v : x)
        mean += v;
    mean /= static_cast<double>(x.size());
    double sq = 0.0;
    for (const double v : x)
        sq += (v - mean) * (v - mean);
    return sq / static_cast<double>(x.size());
}

class NoisyChargePumpRun : public ::testing::TestWithParam<NoiseCase> {};

// Over the band from the record's length to half the comparison frequency (what a record of
// one value a period holds), with three seeds:
//  - the output's phase spread against the budget's integrated phase of the same sources
//    (AnalyseChargePumpNoise: the reference through N^2 |H|^2, the VCO through |1 - H|^2);
//  - the phase error at the detector against (S_ref + S_vco / N^2) |1 - H|^2, the budget's
//    error transfer integrated here, which the run's own rms in lock must give.
// Both within 3 % in rms: three runs of about 3600 loop time constants each leave about 1 %,
// and the VCO's white frequency noise held over a period is 1/f^2 only well below fPFD, its
// aliased tail above fPFD / 2 adding at most about 2 fc / fPFD = 2 % in power (1 % in rms).
// (These seeds: within 0.2 %.)
TEST_P(NoisyChargePumpRun, PhaseSpreadFollowsTheBudgetOfTheSameSources) {
    const NoiseCase& c = GetParam();
    const ChargePumpSettings s = test::Synthesiser(c.order);
    const ChargePumpDesign d = DesignChargePump(s);
    ASSERT_TRUE(d.ok) << d.error;

    double outputVar = 0.0, errorVar = 0.0, measuredVar = 0.0;
    double stretchS = 0.0;
    constexpr int kSeeds = 3;
    for (int seed = 1; seed <= kSeeds; ++seed) {
        const PreparedChargePumpRun p = LockedNoisyRun(c.order, NoiseOf(c), seed);
        ASSERT_TRUE(p.ok) << p.error;
        const ChargePumpRunResult r = RunChargePump(p.run);
        ASSERT_TRUE(r.ok) << r.error;
        ASSERT_TRUE(r.measures.phaseErrorRmsRad.has_value());
        EXPECT_EQ(r.measures.cycleSlips, 0);
        std::vector<double> phase;
        for (const ChargePumpSample& smp : r.samples)
            phase.push_back(smp.excessPhaseRad);
        outputVar += Variance(phase) / kSeeds;
        const double rms = *r.measures.phaseErrorRmsRad;
        measuredVar += rms * rms / kSeeds;
        stretchS = static_cast<double>(phase.size()) / s.fPfdHz;
    }

    const NoiseBand band{1.0 / stretchS, s.fPfdHz / 2.0};
    ChargePumpNoiseSources n;
    n.pfdFloorDbc = -250.0;  // the run has no detector noise: far below the others
    n.pfdFlickerDbc.reset();
    n.temperatureK = 0.0;
    if (c.refDbc) {
        const double l = *c.refDbc;
        n.reference = [l](double) { return l; };
    }
    if (c.vcoDbc) {
        const double l = *c.vcoDbc;
        n.vco = [l](double f) { return l - 20.0 * std::log10(f / 1e6); };
    }
    const NoiseAnalysis budget =
        AnalyseChargePumpNoise(d.parts, s, n, {band.fromHz, band.toHz, 4000}, band);
    ASSERT_TRUE(budget.ok) << budget.error;
    const double budgetOutputDeg = budget.figures.phaseRmsDeg;

    // The detector's error: trapezoids in log f over the same band.
    constexpr int kSteps = 20000;
    const double a = std::log(band.fromHz), b = std::log(band.toHz);
    for (int i = 0; i <= kSteps; ++i) {
        const double f = std::exp(a + (b - a) * i / kSteps);
        const NoiseTransfer t = ChargePumpNoiseTransferAt(d.parts, s, f);
        ASSERT_TRUE(t.ok);
        double density = 0.0;  // S_phi, rad^2/Hz, one-sided
        if (c.refDbc)
            density += 2.0 * std::pow(10.0, *c.refDbc / 10.0);
        if (c.vcoDbc)
            density += 2.0 * std::pow(10.0, *c.vcoDbc / 10.0) * (1e6 / f) * (1e6 / f) / (s.n * s.n);
        const double w = (i == 0 || i == kSteps) ? 0.5 : 1.0;
        errorVar += w * density * t.errorMag2 * f * (b - a) / kSteps;
    }
    const double budgetErrorDeg = std::sqrt(errorVar) * kDeg;

    const double simOutputDeg = std::sqrt(outputVar) * kDeg;
    const double simErrorDeg = std::sqrt(measuredVar) * kDeg;
    EXPECT_NEAR(simOutputDeg / budgetOutputDeg, 1.0, 0.03)
        << "output: run " << simOutputDeg << " deg, budget " << budgetOutputDeg << " deg";
    EXPECT_NEAR(simErrorDeg / budgetErrorDeg, 1.0, 0.03)
        << "detector: run " << simErrorDeg << " deg, budget " << budgetErrorDeg << " deg";
    RecordProperty("output_rms_deg_run", std::to_string(simOutputDeg));
    RecordProperty("output_rms_deg_budget", std::to_string(budgetOutputDeg));
    RecordProperty("error_rms_deg_run", std::to_string(simErrorDeg));
    RecordProperty("error_rms_deg_budget", std::to_string(budgetErrorDeg));
}

INSTANTIATE_TEST_SUITE_P(Sources, NoisyChargePumpRun,
                         ::testing::Values(NoiseCase{"ReferenceOrder3", 3, -130.0, std::nullopt},
                                           NoiseCase{"VcoOrder3", 3, std::nullopt, -110.0},
                                           NoiseCase{"BothOrder2", 2, -130.0, -110.0},
                                           NoiseCase{"BothOrder4", 4, -130.0, -110.0}),
                         [](const auto& info) { return info.param.name; });

// A seed gives the same run however often it runs; another seed another run; without noise
// no rms is claimed.
TEST(NoisyChargePumpSeeds, ASeedReproducesItsRunAndAnotherDiffers) {
    ChargePumpSimNoise noise;
    noise.referenceFloorDbcHz = -130.0;
    noise.vcoLevelDbcHz = -110.0;
    ChargePumpRunRequest q;
    q.noise = noise;
    q.phaseBandDeg = 1.0;
    q.seed = 42;
    const PreparedChargePumpRun p = PrepareChargePumpRun(test::Synthesiser(3), q);
    ASSERT_TRUE(p.ok) << p.error;
    const ChargePumpRunResult first = RunChargePump(p.run);
    const ChargePumpRunResult again = RunChargePump(p.run);
    ASSERT_TRUE(first.ok && again.ok);
    ASSERT_EQ(first.trace.size(), again.trace.size());
    for (std::size_t i = 0; i < first.trace.size(); ++i) {
        EXPECT_EQ(first.trace[i].phaseErrorRad, again.trace[i].phaseErrorRad) << i;
        EXPECT_EQ(first.trace[i].frequencyHz, again.trace[i].frequencyHz) << i;
    }
    ASSERT_TRUE(first.measures.phaseErrorRmsRad.has_value());
    EXPECT_EQ(first.measures.phaseErrorRmsRad, again.measures.phaseErrorRmsRad);

    PreparedChargePumpRun other = p;
    other.run.options.seed = 43;
    const ChargePumpRunResult differs = RunChargePump(other.run);
    ASSERT_TRUE(differs.ok && differs.measures.phaseErrorRmsRad.has_value());
    EXPECT_NE(*differs.measures.phaseErrorRmsRad, *first.measures.phaseErrorRmsRad);

    PreparedChargePumpRun quiet = p;
    quiet.run.options.noise = {};
    EXPECT_FALSE(RunChargePump(quiet.run).measures.phaseErrorRmsRad.has_value());
}

// A Monte Carlo batch of the loop: run i draws from RunSeedState(seed, i), so that the prepared
// run alone with that seed gives the batch's figures; a batch of noisy runs without a source
// is refused, for its runs would all be the same.
TEST(NoisyChargePumpBatch, EachRunIsItsSeedsRunAlone) {
    SweepPlan plan;
    ChargePumpRecord record;
    record.settings = test::Synthesiser(3);
    plan.chargePump = record;
    plan.noise = true;
    plan.runs = 4;
    plan.seed = 7;
    plan.lockBand = 1.0;
    plan.measures = {BatchMeasure::PhaseRms, BatchMeasure::Slips};

    const std::optional<std::string> refused = FirstRefusedPoint(plan);
    ASSERT_TRUE(refused.has_value());
    EXPECT_NE(refused->find("every run would be the same"), std::string::npos) << *refused;

    plan.chargePumpNoise.referenceFloorDbcHz = -130.0;
    plan.chargePumpNoise.vcoLevelDbcHz = -110.0;
    ASSERT_FALSE(FirstRefusedPoint(plan).has_value());
    SimulEngine engine(nullptr);
    std::vector<double> rms;
    for (std::size_t i = 0; i < plan.runs; ++i) {
        const BatchRun run = MakeSweepRun(plan, i);
        ASSERT_TRUE(run.chargePump.has_value());
        const BatchResult r = RunOne(engine, run, {});
        ASSERT_TRUE(r.measures.measured);
        rms.push_back(r.measures.phaseErrorRms);

        ChargePumpRun alone = run.chargePump->run;
        alone.options.seed = RunSeedState(plan.seed, i);
        const ChargePumpRunResult a = RunChargePump(alone);
        ASSERT_TRUE(a.measures.phaseErrorRmsRad.has_value());
        EXPECT_DOUBLE_EQ(r.measures.phaseErrorRms, *a.measures.phaseErrorRmsRad * kDeg) << i;
    }
    for (std::size_t i = 1; i < rms.size(); ++i)
        EXPECT_NE(rms[i], rms[0]) << i;
}

}  // namespace
}  // namespace pw
