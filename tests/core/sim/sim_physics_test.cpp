// Closed-loop behaviour of whole runs against loop theory: a locked loop's control voltage is
// whatever moves the oscillator onto the new reference frequency, a phase step dies away, the
// ADPLL's DCO follows a frequency step, noise is reproducible, and long runs stay right.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "CaseNames.h"
#include "SimTestSupport.h"

namespace pw {
namespace {

using test::Config;
using test::DefaultParams;
using test::MeanOf;

struct LoopCase {
    LoopCategory category;
    DPLLDetector detector;
    LoopFilterType filter;
    int order;
    OscillatorType osc;
};

std::string CaseName(const LoopCase& c) {
    std::string s = c.category == LoopCategory::LPLL   ? "LPLL_Mul"
                    : c.detector == DPLLDetector::Exor ? "DPLL_Exor"
                    : c.detector == DPLLDetector::JK   ? "DPLL_JK"
                                                       : "DPLL_PFD";
    s += c.filter == LoopFilterType::PassiveLL  ? "_Passive"
         : c.filter == LoopFilterType::ActiveLL ? "_ActiveLL"
                                                : "_PI";
    s += "_Order" + std::to_string(c.order);
    s += c.osc == OscillatorType::VCO ? "_VCO" : "_VCON";
    return s;
}

void PrintTo(const LoopCase& c, std::ostream* os) {
    *os << CaseName(c);
}

std::vector<LoopCase> AllLoopCases() {
    std::vector<LoopCase> cases;
    struct Det {
        LoopCategory cat;
        DPLLDetector det;
    };
    const Det dets[] = {{LoopCategory::LPLL, DPLLDetector::Exor},
                        {LoopCategory::DPLL, DPLLDetector::Exor},
                        {LoopCategory::DPLL, DPLLDetector::JK},
                        {LoopCategory::DPLL, DPLLDetector::PFD}};
    for (const Det& d : dets) {
        for (LoopFilterType f :
             {LoopFilterType::PassiveLL, LoopFilterType::ActiveLL, LoopFilterType::ActivePI}) {
            for (int order = 1; order <= 3; ++order) {
                for (OscillatorType o : {OscillatorType::VCO, OscillatorType::VCOScaler}) {
                    cases.push_back({d.cat, d.det, f, order, o});
                }
            }
        }
    }
    return cases;
}

class LockedLoop : public ::testing::TestWithParam<LoopCase> {
  protected:
    void SetUp() override {
        p = DefaultParams();
        const LoopCase& lc = GetParam();
        config = Config(lc.category, lc.order, lc.filter, lc.osc, lc.detector);
        p.N = 2;  // the prescaler halves the loop gain; the run below is long enough for it
        p.SimulT = 0.01f;
        p.SimulnSamp = 8;
    }

    // Runs and returns the number of records per reference period.
    void RunOk(SimulOptions& o) {
        SimulEngine engine(&p);
        const SimulOutcome out = engine.Run(config, o);
        ASSERT_TRUE(out.ok()) << out.refusal->message;
        trace = engine.Trace();
    }

    PLLParams p;
    LoopConfig config;
    FloatVectorType trace;
};

TEST_P(LockedLoop, FrequencyStepMovesControlVoltageByTheVcoOffset) {
    p.Simuldf = 1000.0f;
    SimulOptions o;
    o.filter = false;
    RunOk(o);
    const double n = config.oscillator == OscillatorType::VCOScaler ? p.N : 1.0;
    const double expected = 2.0 * M_PI * n * p.Simuldf / p.K0;
    // The last 200 reference periods.
    const std::size_t last = 200 * p.SimulnSamp;
    ASSERT_GT(trace.size(), 2 * last);
    const double mean = MeanOf(trace, trace.size() - last, trace.size(), true) - SupplyMid(p);
    EXPECT_NEAR(mean, expected, 0.02 * expected);
}

TEST_P(LockedLoop, PhaseStepDiesAway) {
    SimulOptions o;
    o.phiStep = true;
    o.filter = false;
    p.Simuldphi = 0.0f;
    RunOk(o);
    const FloatVectorType unstepped = trace;
    p.Simuldphi = 60.0f;
    RunOk(o);
    const std::size_t perPeriod = p.SimulnSamp;
    // Right after the step the detector sees the phase error (a fast loop corrects it within
    // a period, so compare sample by sample with the run without the step)...
    double largest = 0.0;
    for (std::size_t i = 1; i <= 2 * perPeriod; ++i) {
        largest = std::max(largest, std::fabs(double(trace[i].first) - unstepped[i].first));
    }
    EXPECT_GT(largest, 0.1);
    // ...and once the loop has pulled in its mean is back at the locked value (the centre).
    const std::size_t last = 200 * perPeriod;
    const double late = MeanOf(trace, trace.size() - last, trace.size(), false) - SupplyMid(p);
    EXPECT_NEAR(late, 0.0, 0.01 * (p.PDSatP - p.PDSatN));
    const double ufLate = MeanOf(trace, trace.size() - last, trace.size(), true) - SupplyMid(p);
    EXPECT_NEAR(ufLate, 0.0, 0.01 * (p.PDSatP - p.PDSatN));
}

INSTANTIATE_TEST_SUITE_P(AllLoops, LockedLoop, ::testing::ValuesIn(AllLoopCases()),
                         ::testing::PrintToStringParamName());

// ---- ADPLL ----

struct AdpllCase {
    ADPLLDetector detector;
    float df;
};

void PrintTo(const AdpllCase& c, std::ostream* os) {
    *os << names::Join(c.detector, "Step", c.df);
}

class AdpllLock : public ::testing::TestWithParam<AdpllCase> {};

TEST_P(AdpllLock, DcoFollowsFrequencyStep) {
    PLLParams p = DefaultParams();
    const LoopConfig c = Config(LoopCategory::ADPLL, 1, LoopFilterType::PassiveLL,
                                OscillatorType::VCO, DPLLDetector::Exor, GetParam().detector);
    ASSERT_FALSE(ReadSimulEntriesFromSlots(p, true).has_value());
    p.Simuldf = GetParam().df;
    p.SimulT = 0.02f;  // 2000 periods, f3db is some 16 kHz
    SimulEngine engine(&p);
    SimulOptions o;
    ASSERT_TRUE(engine.Run(c, o).ok());
    const FloatVectorType& t = engine.Trace();
    ASSERT_EQ(t.size(), static_cast<std::size_t>(engine.Setup().periods) + 1);
    // Each record is the frequency of one DCO period, and those periods jitter by a few
    // I/D clocks around the locked value, so the plain mean of the frequencies lies above the
    // frequency of the mean period (1/x is convex). The mean period is what locks to f1.
    double periodSum = 0.0;
    for (std::size_t i = t.size() - 500; i < t.size(); ++i) {
        periodSum += 1.0 / (double(t[i].second) + p.Simulf0);
    }
    const double meanPeriodDf = 500.0 / periodSum - p.Simulf0;
    EXPECT_NEAR(meanPeriodDf, p.Simuldf, 0.02 * std::fabs(p.Simuldf));
    const double mean = MeanOf(t, t.size() - 500, t.size(), true);
    EXPECT_NEAR(mean, p.Simuldf, 0.03 * std::fabs(p.Simuldf));
}

INSTANTIATE_TEST_SUITE_P(Detectors, AdpllLock,
                         ::testing::Values(AdpllCase{ADPLLDetector::Exor, 2000.0f},
                                           AdpllCase{ADPLLDetector::Exor, -3000.0f},
                                           AdpllCase{ADPLLDetector::JK, 2000.0f},
                                           AdpllCase{ADPLLDetector::JK, -1500.0f}),
                         ::testing::PrintToStringParamName());

// A phase step of the ADPLL: the loop takes the step back within a few dozen periods and
// then holds the DCO edges within a few I/D clock periods of the reference edges. The
// recorded error says that as a small signed number, also where the locked edges sit at the
// wrap of the edge phase (an EXOR loop after a 90 or 180 degree step, where the edges jitter
// across it), and never leaves (-180, 180].
struct AdpllPhaseCase {
    ADPLLDetector detector;
    float dphi;
    bool noise;
};

void PrintTo(const AdpllPhaseCase& c, std::ostream* os) {
    *os << names::Join(c.detector, "Step", c.dphi, c.noise ? "Noise" : "Clean");
}

class AdpllPhaseStep : public ::testing::TestWithParam<AdpllPhaseCase> {};

TEST_P(AdpllPhaseStep, LockedErrorReadsNearZeroInsideHalfATurn) {
    const AdpllPhaseCase& pc = GetParam();
    PLLParams p = DefaultParams();
    const LoopConfig c = Config(LoopCategory::ADPLL, 1, LoopFilterType::PassiveLL,
                                OscillatorType::VCO, DPLLDetector::Exor, pc.detector);
    ASSERT_FALSE(ReadSimulEntriesFromSlots(p, true).has_value());
    p.Simuldphi = pc.dphi;
    p.SimulSNR = 10.0f;
    p.SimulT = 0.01f;  // 1000 reference periods
    SimulEngine engine(&p);
    ASSERT_EQ(engine.Noise().State(), 1u);
    SimulOptions o;
    o.phiStep = true;
    o.addNoise = pc.noise;
    const bool ok = engine.Run(c, o).ok();
    ASSERT_TRUE(ok);
    const FloatVectorType& t = engine.Trace();
    ASSERT_EQ(t.size(), 1001u);
    // One I/D clock moves the DCO edge by 360 / (2 N) degrees of the reference period.
    const float clockStep = 360.0f / (2.0f * static_cast<float>(p.ADPLLN));
    float settledMin = 0.0f, settledMax = 0.0f;
    int jumps = 0;
    // The error is recorded unwrapped, folded by whole turns only where the loop rests: a
    // transient may pass +-180 deg on its way (170 deg with noise does), but it never jumps
    // by a turn between two periods, and it stays within a turn of the rest it settles at.
    int transientJumps = 0;
    for (std::size_t i = 1; i < t.size(); ++i) {
        const float e = t[i].first;
        ASSERT_GT(e, -360.0f) << i;
        ASSERT_LT(e, 360.0f) << i;
        if (i >= 2 && i < 100) {
            transientJumps += std::fabs(e - t[i - 1].first) > 90.0f;
        }
        if (i >= 100) {
            settledMin = std::min(settledMin, e);
            settledMax = std::max(settledMax, e);
            jumps += std::fabs(e - t[i - 1].first) > 90.0f;
        }
    }
    EXPECT_EQ(transientJumps, 0);
    EXPECT_GE(settledMin, -3.0f * clockStep);
    EXPECT_LE(settledMax, 3.0f * clockStep);
    EXPECT_EQ(jumps, 0);
    // The first record shows the step itself, a turn either way, less what the loop has
    // taken back in its first period.
    EXPECT_LE(std::fabs(PhaseErrorDegrees(t[1].first - pc.dphi)), 3.0f * clockStep) << t[1].first;
}

INSTANTIATE_TEST_SUITE_P(Detectors, AdpllPhaseStep,
                         ::testing::Values(AdpllPhaseCase{ADPLLDetector::Exor, 90.0f, false},
                                           AdpllPhaseCase{ADPLLDetector::Exor, 90.0f, true},
                                           AdpllPhaseCase{ADPLLDetector::Exor, 170.0f, true},
                                           AdpllPhaseCase{ADPLLDetector::Exor, -60.0f, true},
                                           AdpllPhaseCase{ADPLLDetector::Exor, 30.0f, false},
                                           AdpllPhaseCase{ADPLLDetector::JK, 90.0f, true},
                                           AdpllPhaseCase{ADPLLDetector::JK, 170.0f, true},
                                           AdpllPhaseCase{ADPLLDetector::JK, -120.0f, false}),
                         ::testing::PrintToStringParamName());

// The wrap itself: into (-180, 180], a whole number of turns away from the input, and bit for
// bit unchanged inside the range.
TEST(AdpllPhaseError, TakenIntoHalfATurnEitherSide) {
    struct Case {
        float in;
        float out;
    };
    const Case cases[] = {{0.0f, 0.0f},
                          {11.25f, 11.25f},
                          {-11.25f, -11.25f},
                          {180.0f, 180.0f},
                          {-180.0f, 180.0f},
                          {348.75f, -11.25f},
                          {360.0f, 0.0f},
                          {371.25f, 11.25f},
                          {-191.25f, 168.75f},
                          {-270.0f, 90.0f},
                          {449.5f, 89.5f},
                          {180.00002f, -179.99998f},
                          {-179.99998f, -179.99998f}};
    for (const Case& c : cases) {
        EXPECT_EQ(PhaseErrorDegrees(c.in), c.out) << c.in;
    }
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> any(-540.0f, 540.0f);
    for (int k = 0; k < 10000; ++k) {
        const float in = any(rng);
        const float out = PhaseErrorDegrees(in);
        ASSERT_GT(out, -180.0f) << in;
        ASSERT_LE(out, 180.0f) << in;
        const double turns = (static_cast<double>(in) - out) / 360.0;
        ASSERT_EQ(turns, std::round(turns)) << in;
        if (in > -180.0f && in <= 180.0f) {
            ASSERT_EQ(out, in);
        }
    }
    EXPECT_TRUE(std::isnan(PhaseErrorDegrees(std::nanf(""))));
}

// ---- Noise ----

struct NoiseCase {
    LoopCategory category;
    DPLLDetector detector;
    bool phiStep;
};

void PrintTo(const NoiseCase& c, std::ostream* os) {
    *os << names::Join(c.category, c.detector, c.phiStep ? "PhaseStep" : "FrequencyStep");
}

class NoisyRun : public ::testing::TestWithParam<NoiseCase> {};

TEST_P(NoisyRun, FreshStartsGiveIdenticalTracesAndTheGeneratorCarriesOn) {
    PLLParams p = DefaultParams();
    const NoiseCase& nc = GetParam();
    const bool adpll = nc.category == LoopCategory::ADPLL;
    const LoopConfig c = Config(nc.category, 2, LoopFilterType::PassiveLL, OscillatorType::VCO,
                                nc.detector, ADPLLDetector::Exor);
    ASSERT_FALSE(ReadSimulEntriesFromSlots(p, adpll).has_value());
    p.SimulSNR = 6.0f;
    // One engine, as the panel holds one: its generator carries on from run to run.
    SimulEngine engine(&p);
    auto run = [&] {
        SimulOptions o;
        o.addNoise = true;
        o.phiStep = nc.phiStep;
        EXPECT_TRUE(engine.Run(c, o).ok());
        return engine.Trace();
    };
    ASSERT_EQ(engine.Noise().State(), 1u);  // a fresh engine starts as a fresh program
    const FloatVectorType a = run();
    const FloatVectorType b = run();  // the generator continues from the first run
    engine.Noise().SetState(1);
    const FloatVectorType again = run();
    SimulEngine fresh(&p);
    SimulOptions o;
    o.addNoise = true;
    o.phiStep = nc.phiStep;
    ASSERT_TRUE(fresh.Run(c, o).ok());
    const FloatVectorType& freshTrace = fresh.Trace();
    ASSERT_EQ(a.size(), freshTrace.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i].first, freshTrace[i].first) << i;
        ASSERT_EQ(a[i].second, freshTrace[i].second) << i;
    }

    ASSERT_EQ(a.size(), again.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i].first, again[i].first) << i;
        ASSERT_EQ(a[i].second, again[i].second) << i;
    }
    ASSERT_EQ(a.size(), b.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        differing += (a[i].first != b[i].first) ? 1 : 0;
    }
    EXPECT_GT(differing, a.size() / 4);
}

INSTANTIATE_TEST_SUITE_P(
    Loops, NoisyRun,
    ::testing::Values(NoiseCase{LoopCategory::LPLL, DPLLDetector::Exor, false},
                      NoiseCase{LoopCategory::DPLL, DPLLDetector::Exor, false},
                      NoiseCase{LoopCategory::DPLL, DPLLDetector::PFD, true},
                      NoiseCase{LoopCategory::ADPLL, DPLLDetector::Exor, false},
                      NoiseCase{LoopCategory::ADPLL, DPLLDetector::Exor, true}),
    ::testing::PrintToStringParamName());

TEST(NoiseGenerator, IsTheCongruence22695477TimesXPlus1ReturningBits16To30) {
    NoiseGenerator g;
    ASSERT_EQ(g.State(), 1u);
    std::uint32_t x = 1;
    for (int i = 0; i < 1000; ++i) {
        x = 22695477u * x + 1u;
        ASSERT_EQ(g.Next(), (x >> 16) & 0x7fffu);
        ASSERT_EQ(g.State(), x);
    }
    // A generator started from a state continues exactly as one that reached it.
    NoiseGenerator from(x);
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(from.Next(), g.Next());
    }
}

// A noisy DPLL still locks: the average control voltage after a frequency step is right.
TEST(NoisyRun, DpllStillLocksWithModerateNoise) {
    PLLParams p = DefaultParams();
    const LoopConfig c = Config(LoopCategory::DPLL, 2, LoopFilterType::ActivePI);
    p.SimulSNR = 20.0f;
    p.SimulT = 0.01f;
    p.Simuldf = 1000.0f;
    SimulEngine engine(&p);
    SimulOptions o;
    o.addNoise = true;
    o.filter = false;
    ASSERT_TRUE(engine.Run(c, o).ok());
    const FloatVectorType& t = engine.Trace();
    const double expected = 2.0 * M_PI * p.Simuldf / p.K0;
    const double mean = MeanOf(t, t.size() - 2000, t.size(), true) - SupplyMid(p);
    EXPECT_NEAR(mean, expected, 0.1 * expected);
}

// ---- Long runs ----

// The sampled loop's records of one reference period, starting at period `period`.
std::vector<FloatVector> PeriodRecords(const FloatVectorType& t, std::size_t period,
                                       std::size_t perPeriod) {
    const std::size_t from = 1 + period * perPeriod;
    return {t.begin() + static_cast<std::ptrdiff_t>(from),
            t.begin() + static_cast<std::ptrdiff_t>(from + 4 * perPeriod)};
}

TEST(LongRun, LockedDpllLooksTheSameAfterAMillionPeriods) {
    PLLParams p = DefaultParams();
    const LoopConfig c = Config(LoopCategory::DPLL, 2, LoopFilterType::ActivePI);
    p.Simuldf = 0.0f;  // exactly the centre frequency: the steady state repeats every period
    p.SimulT = 1.0e6f / p.Simulf0 + 8.0f / p.Simulf0;
    SimulEngine engine(&p);
    SimulOptions o;
    o.filter = false;
    ASSERT_TRUE(engine.Run(c, o).ok());
    ASSERT_GE(engine.Setup().periods, 1000004);
    const FloatVectorType& t = engine.Trace();
    const auto early = PeriodRecords(t, 1000, 4);
    const auto late = PeriodRecords(t, 1000000, 4);
    for (std::size_t i = 0; i < early.size(); ++i) {
        EXPECT_NEAR(late[i].first, early[i].first, 0.002) << i;
        EXPECT_NEAR(late[i].second, early[i].second, 0.002) << i;
    }
}

TEST(LongRun, AdpllPeriodsAfterAMillionPeriodsMatchEarlyOnes) {
    PLLParams p = DefaultParams();
    const LoopConfig c = Config(LoopCategory::ADPLL, 1);
    ASSERT_FALSE(ReadSimulEntriesFromSlots(p, true).has_value());
    p.Simuldf = 2000.0f;
    const float f1 = p.Simulf0 + p.Simuldf;
    p.SimulT = 1.001e6f / f1;
    SimulEngine engine(&p);
    SimulOptions o;
    ASSERT_TRUE(engine.Run(c, o).ok());
    const FloatVectorType& t = engine.Trace();
    ASSERT_GT(t.size(), 1000000u);
    // Frequency of the mean DCO period and the spread of the single periods' frequencies over
    // 500 periods, early and late.
    auto stats = [&](std::size_t from) {
        double lo = 1e30, hi = -1e30;
        for (std::size_t i = from; i < from + 500; ++i) {
            lo = std::min<double>(lo, t[i].second);
            hi = std::max<double>(hi, t[i].second);
        }
        double periodSum = 0.0;
        for (std::size_t i = from; i < from + 500; ++i) {
            periodSum += 1.0 / (double(t[i].second) + p.Simulf0);
        }
        return std::make_tuple(500.0 / periodSum - p.Simulf0, lo, hi);
    };
    const auto [meanEarly, loEarly, hiEarly] = stats(1000);
    const auto [meanLate, loLate, hiLate] = stats(t.size() - 500);
    EXPECT_NEAR(meanLate, p.Simuldf, 0.02 * p.Simuldf);
    EXPECT_NEAR(meanLate, meanEarly, 0.01 * p.Simuldf);
    EXPECT_NEAR(loLate, loEarly, 0.01 * p.Simuldf);
    EXPECT_NEAR(hiLate, hiEarly, 0.01 * p.Simuldf);
}

}  // namespace
}  // namespace pw
