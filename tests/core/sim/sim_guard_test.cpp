// What keeps a run from hanging or showing a number that is not finite: the oscillator's
// half-turns per sample refused up front and counted into the work, the SNR range with noise,
// the guards of the detectors' half-turn walks and of the ADPLL event loop, the check of the
// records, and stopping a run through its progress callback.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "CaseNames.h"
#include "SimTestSupport.h"
#include "core/params/NumberFormat.h"
#include "core/sim/Reference.h"

namespace pw {
namespace {

using test::Config;
using test::DefaultParams;

constexpr double kTwoPi = 6.283185307179586;

bool AllRecordsFinite(const FloatVectorType& t) {
    for (const FloatVector& v : t) {
        if (!std::isfinite(v.first) || !std::isfinite(v.second))
            return false;
    }
    return true;
}

bool Contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

// A message never shows a number that is not finite.
void ExpectNoNonFiniteFigure(const std::string& text) {
    for (const char* word : {"nan", "NaN", "NAN", "inf", "Inf", "INF"}) {
        EXPECT_FALSE(Contains(text, word)) << text;
    }
}

// The stages one by one, without the checks, as a caller that interleaves its own steps runs
// them; `tamper` may spoil the engine's state between the reference and the loop.
SimulStageEnd RunUnchecked(SimulEngine& engine, const LoopConfig& c, SimulOptions o,
                           const std::function<void(LoopState&)>& tamper = {}) {
    engine.SetUpRun(c, o);
    const SimulStageEnd reference = engine.GenerateReference();
    EXPECT_TRUE(reference.completed());
    engine.InitDetector();
    if (tamper)
        tamper(engine.State());
    return engine.RunLoop();
}

// ---- Half-turns per sample ----

// K0 for which the oscillator at the top of its control swing makes `halfTurns` half-turns
// per sample: it then runs at f = halfTurns * nSamp * f1 / 2 (of the divided output with the
// prescaler), which is N f0 + K0 (VCOSatP - USupMid) / (2 pi) before the divider.
float K0ForHalfTurns(const PLLParams& p, double halfTurns, double n) {
    const double f1 = static_cast<double>(p.Simulf0) + p.Simuldf;
    const double mid = (static_cast<double>(p.USupP) + p.USupN) / 2.0;
    const double fVco = halfTurns * p.SimulnSamp * f1 / 2.0 * n;
    return static_cast<float>((fVco - n * p.Simulf0) * kTwoPi / (p.VCOSatP - mid));
}

struct ReachCase {
    const char* name;
    LoopConfig config;
    double halfTurns;  // wanted at the top of the swing
    bool refused;
};

void PrintTo(const ReachCase& c, std::ostream* os) {
    *os << c.name;
}

class OscReach : public ::testing::TestWithParam<ReachCase> {};

TEST_P(OscReach, HalfTurnsPerSampleAboveTheLimitAreRefusedNamingTheCause) {
    const ReachCase& c = GetParam();
    PLLParams p = DefaultParams();
    p.N = 8;
    const double n = c.config.oscillator == OscillatorType::VCOScaler ? p.N : 1.0;
    p.K0 = K0ForHalfTurns(p, c.halfTurns, n);
    p.SimulT = 10.0f / (p.Simulf0 + p.Simuldf);  // ten periods
    if (!c.refused) {
        // The control held at the top of the swing: every sample walks that many half-turns.
        p.VCOSatN = p.VCOSatP;
    }
    SimulOptions o;
    const SimulOscReach reach = EstimateOscReach(p, c.config, o);
    EXPECT_NEAR(reach.halfTurnsPerSample, c.halfTurns, c.halfTurns * 1e-5);
    EXPECT_NEAR(reach.maxFreq, c.halfTurns * p.SimulnSamp * (p.Simulf0 + p.Simuldf) / 2.0 * n,
                reach.maxFreq * 1e-5);

    SimulEngine engine(&p);
    const SimulOutcome out = engine.Run(c.config, o);
    if (!c.refused) {
        ASSERT_TRUE(out.completed()) << (out.refusal ? out.refusal->message : out.failure);
        EXPECT_TRUE(AllRecordsFinite(engine.Trace()));
        const double steps = engine.Setup().steps;
        EXPECT_NEAR(engine.State().sampled.Theta2End / (kTwoPi / 2.0), c.halfTurns * steps,
                    c.halfTurns * steps * 0.01);
        return;
    }
    ASSERT_FALSE(out.ok());
    const std::string& m = out.refusal->message;
    EXPECT_TRUE(Contains(m, "half-turns per sample")) << m;
    EXPECT_TRUE(Contains(m, "at most 1E4")) << m;
    EXPECT_TRUE(Contains(m, ("K0 = " + FormatGeneral(p.K0, 4)).c_str())) << m;
    EXPECT_TRUE(Contains(m, "VCOSatN..VCOSatP = 0.5..4.5 V")) << m;
    EXPECT_TRUE(Contains(m, "USupMid = 2.5 V")) << m;
    EXPECT_TRUE(Contains(m, (FormatGeneral(reach.maxFreq, 3) + " Hz").c_str())) << m;
    EXPECT_TRUE(Contains(m, n == 1.0 ? "(f0 = 1E5 Hz" : "(N * f0 = 8E5 Hz")) << m;
    EXPECT_TRUE(Contains(m, "lower K0 or f0")) << m;
    EXPECT_EQ(engine.Trace().capacity(), 0u);
}

const LoopConfig kMul = Config(LoopCategory::LPLL);
const LoopConfig kMulScaler =
    Config(LoopCategory::LPLL, 2, LoopFilterType::PassiveLL, OscillatorType::VCOScaler);
const LoopConfig kExor = Config(LoopCategory::DPLL);
const LoopConfig kJK =
    Config(LoopCategory::DPLL, 2, LoopFilterType::ActivePI, OscillatorType::VCO, DPLLDetector::JK);
const LoopConfig kPFD =
    Config(LoopCategory::DPLL, 2, LoopFilterType::ActivePI, OscillatorType::VCO, DPLLDetector::PFD);

INSTANTIATE_TEST_SUITE_P(Cases, OscReach,
                         ::testing::Values(ReachCase{"MulJustBelow", kMul, 9900.0, false},
                                           ReachCase{"MulJustAbove", kMul, 10100.0, true},
                                           ReachCase{"ExorJustBelow", kExor, 9900.0, false},
                                           ReachCase{"ExorJustAbove", kExor, 10100.0, true},
                                           ReachCase{"ScalerJustBelow", kMulScaler, 9900.0, false},
                                           ReachCase{"ScalerJustAbove", kMulScaler, 10100.0, true},
                                           ReachCase{"JKFarAbove", kJK, 1e9, true},
                                           ReachCase{"PFDFarAbove", kPFD, 1e12, true}),
                         [](const ::testing::TestParamInfo<ReachCase>& i) {
                             return std::string(i.param.name);
                         });

// The stored values that once made the walk spin, refused before anything is allocated, with
// a message that never shows a number that is not finite.
TEST(OscReach, RecordValuesThatOnceHungAreRefused) {
    struct Case {
        const char* what;
        std::function<void(PLLParams&)> set;
    };
    const Case cases[] = {
        {"K0 = 1e16", [](PLLParams& p) { p.K0 = 1e16f; }},
        {"K0 = 1e38", [](PLLParams& p) { p.K0 = 1e38f; }},
        {"VCOSatN = 1e9", [](PLLParams& p) { p.VCOSatN = 1e9f; }},
        {"USupP = -1e38", [](PLLParams& p) { p.USupP = -1e38f; }},
        {"USupN = -1e38", [](PLLParams& p) { p.USupN = -1e38f; }},
        {"USupMid beyond float", [](PLLParams& p) { p.USupP = p.USupN = -3e38f; }},
        {"K0 0 and USupMid beyond float",
         [](PLLParams& p) {
             p.USupP = p.USupN = 3e38f;
             p.K0 = 0.0f;
         }},
    };
    for (const LoopConfig& config : {kMul, kExor, kJK, kPFD}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(names::Join(config.category, config.detector) + " " + c.what);
            PLLParams p = DefaultParams();
            c.set(p);
            SimulOptions o;
            const auto r = CheckSimulRunnable(p, config, o);
            ASSERT_TRUE(r.has_value());
            EXPECT_TRUE(Contains(r->message, "half-turns per sample")) << r->message;
            ExpectNoNonFiniteFigure(r->message);
        }
    }
}

// The multiplier and the EXOR walk every half-turn, so their runs count the half-turns of
// a sample that makes more than one into the model steps; a loop that makes at most one, or
// an edge-triggered detector, keeps its count of samples.
TEST(OscReach, WalkedHalfTurnsCountIntoTheModelSteps) {
    struct Case {
        LoopConfig config;
        double halfTurns;
        bool counted;
    };
    const Case cases[] = {
        {kMul, 5000.0, true},  {kExor, 5000.0, true}, {kJK, 5000.0, false},
        {kPFD, 5000.0, false}, {kMul, 0.9, false},    {kExor, 0.9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(names::Join(c.config.category, c.config.detector, c.halfTurns));
        PLLParams p = DefaultParams();
        p.K0 = K0ForHalfTurns(p, c.halfTurns, 1.0);
        p.SimulT = 2.5f;  // about a million samples: 5e9 half-turns at 5000 each
        SimulOptions o;
        const SimulSize s = EstimateSimulSize(p, c.config, o);
        EXPECT_EQ(s.samples, s.periods * p.SimulnSamp);
        const double expected = c.counted ? s.samples * c.halfTurns : s.samples;
        EXPECT_NEAR(s.events, expected, expected * 1e-5);
        const auto r = CheckSimulRunnable(p, c.config, o);
        EXPECT_EQ(r.has_value(), expected > kSimulMaxEvents);
        if (r) {
            EXPECT_TRUE(Contains(r->message, "model steps (")) << r->message;
            EXPECT_TRUE(Contains(r->message, "oscillator half-turns each")) << r->message;
            EXPECT_STREQ(r->focusEdit, "EditSimulT");
        }
    }
    // The defaults make less than one half-turn per sample: their step count is the samples'.
    PLLParams p = DefaultParams();
    EXPECT_LT(EstimateOscReach(p, kExor, SimulOptions{}).halfTurnsPerSample, 1.0);
}

// ---- SNR ----

struct SnrCase {
    float snr;
    bool refused;
};

void PrintTo(const SnrCase& c, std::ostream* os) {
    *os << names::Number(c.snr);
}

class NoiseSnr : public ::testing::TestWithParam<SnrCase> {};

TEST_P(NoiseSnr, OutsideTheFiniteRangeIsRefusedInsideEveryRecordIsFinite) {
    const SnrCase& c = GetParam();
    for (const LoopConfig& config :
         {kMul, kExor, kPFD, Config(LoopCategory::ADPLL),
          Config(LoopCategory::ADPLL, 2, LoopFilterType::PassiveLL, OscillatorType::VCO,
                 DPLLDetector::Exor, ADPLLDetector::JK)}) {
        SCOPED_TRACE(names::Join(config.category, config.detector, config.adpllDetector));
        PLLParams p = DefaultParams();
        const bool adpll = config.category == LoopCategory::ADPLL;
        if (adpll) {
            ASSERT_FALSE(ReadSimulEntriesFromSlots(p, true).has_value());
        }
        p.SimulSNR = c.snr;
        p.SimulNoiseBW = 0.1f;  // the narrowest band has the largest noise amplitude
        SimulEngine engine(&p);
        SimulOptions o;
        o.addNoise = true;
        const SimulOutcome out = engine.Run(config, o);
        if (c.refused) {
            ASSERT_FALSE(out.ok());
            EXPECT_EQ(out.refusal->message, "SNR must be in range -360..380 dB");
            EXPECT_STREQ(out.refusal->focusEdit, "EditSimulSNR");
            EXPECT_EQ(out.refusal->focusSlot, SlotSimulSNR);
            // Without noise the SNR is not used and not checked.
            o.addNoise = false;
            EXPECT_FALSE(CheckSimulRunnable(p, config, o).has_value());
        } else {
            ASSERT_TRUE(out.completed()) << (out.refusal ? out.refusal->message : out.failure);
            EXPECT_GT(engine.Trace().size(), 50u);
            EXPECT_TRUE(AllRecordsFinite(engine.Trace()));
            EXPECT_TRUE(std::isfinite(engine.Setup().snrLin));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Range, NoiseSnr,
                         ::testing::Values(SnrCase{-360.0f, false}, SnrCase{380.0f, false},
                                           SnrCase{-360.5f, true}, SnrCase{380.5f, true},
                                           SnrCase{-450.0f, true}, SnrCase{1e30f, true},
                                           SnrCase{-1e38f, true}),
                         ::testing::PrintToStringParamName());

// What the SNR refusal keeps out: below the range the noise itself is no longer finite. The
// LPLL's multiplier adds it to its output, and the run fails instead of showing it. (The
// digital detectors only look for zero crossings, which such noise has none of.)
TEST(NoiseSnr, BelowTheRangeTheRunFailsInsteadOfShowingIt) {
    for (const LoopConfig& config :
         {kMul, Config(LoopCategory::LPLL, 2, LoopFilterType::ActivePI)}) {
        SCOPED_TRACE(names::Join(config.filter));
        PLLParams p = DefaultParams();
        p.SimulSNR = -460.0f;
        SimulEngine engine(&p);
        SimulOptions o;
        o.addNoise = true;
        const SimulStageEnd end = RunUnchecked(engine, config, o);
        EXPECT_FALSE(end.cancelled);
        EXPECT_TRUE(Contains(end.failure,
                             "Ud is no longer a finite number at t = 9.804E-6 s "
                             "(record 1)"))
            << end.failure;
        ExpectNoNonFiniteFigure(end.failure);
        EXPECT_TRUE(engine.Trace().empty());
    }
}

// ---- Guards and the check of the records ----

struct FailureCase {
    const char* name;
    LoopConfig config;
    std::function<void(PLLParams&)> set;  // before the run
    const char* message;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class RunFailure : public ::testing::TestWithParam<FailureCase> {};

// Values the checks would refuse, run without them: the run ends, reports what failed and
// when, and keeps no trace.
TEST_P(RunFailure, EndsWithAMessageAndNoTrace) {
    const FailureCase& c = GetParam();
    PLLParams p = DefaultParams();
    c.set(p);
    SimulEngine engine(&p);
    SimulOptions o;
    const SimulStageEnd end = RunUnchecked(engine, c.config, o);
    EXPECT_FALSE(end.cancelled);
    EXPECT_FALSE(end.completed());
    EXPECT_TRUE(Contains(end.failure, c.message)) << end.failure;
    ExpectNoNonFiniteFigure(end.failure);
    EXPECT_TRUE(engine.Trace().empty());

    // The engine runs a sound loop afterwards as a fresh one does.
    PLLParams q = DefaultParams();
    p = q;
    SimulEngine fresh(&q);
    ASSERT_TRUE(RunUnchecked(engine, kExor, o).completed());
    ASSERT_TRUE(RunUnchecked(fresh, kExor, o).completed());
    ASSERT_EQ(engine.Trace().size(), fresh.Trace().size());
    for (std::size_t i = 0; i < fresh.Trace().size(); ++i) {
        ASSERT_EQ(engine.Trace()[i].first, fresh.Trace()[i].first) << i;
        ASSERT_EQ(engine.Trace()[i].second, fresh.Trace()[i].second) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunFailure,
    ::testing::Values(
        // The phase grows so fast that adding pi no longer changes it.
        FailureCase{"MulPhaseStalls", kMul, [](PLLParams& p) { p.K0 = 1e38f; },
                    "The oscillator phase stopped advancing at t = "},
        FailureCase{"ExorPhaseStalls", kExor, [](PLLParams& p) { p.K0 = 1e38f; },
                    "The oscillator phase stopped advancing at t = "},
        // The frequency overflows the float: the phase becomes infinite.
        FailureCase{"MulPhaseInfinite", kMul, [](PLLParams& p) { p.USupN = -1e38f; },
                    "(sample 2): more than 65536 half-turns in one part of a sample"},
        FailureCase{"ExorPhaseInfinite", kExor, [](PLLParams& p) { p.USupP = -1e38f; },
                    "(sample 2): more than 65536 half-turns"},
        FailureCase{"ExorControlFarAbove", kExor, [](PLLParams& p) { p.VCOSatN = 1e9f; },
                    "check f0, N, K0 and VCOSatN..VCOSatP"},
        // A time constant so large that the filter's coefficients are no longer finite.
        FailureCase{"PassiveTau1", kMul, [](PLLParams& p) { p.Tau1 = 1e38f; },
                    "Uf is no longer a finite number at t = "},
        FailureCase{"PassiveTau1Hint", kExor, [](PLLParams& p) { p.Tau1 = 1e38f; },
                    "check the loop constants Tau1, Tau2, Ka, K0, Kd"},
        // A supply beyond the float: the records start at USupMid.
        FailureCase{"SupplyMidBeyondFloat", kJK, [](PLLParams& p) { p.USupP = p.USupN = 3e38f; },
                    "Ud is no longer a finite number at t = 0 s (record 0)"}),
    [](const ::testing::TestParamInfo<FailureCase>& i) { return std::string(i.param.name); });

// A NaN edge or clock time serves no event at all, so the event loop would never leave its
// period.
TEST(RunFailure, AdpllEventLoopStopsAtANanTime) {
    struct Case {
        const char* what;
        float EventSignals::*time;
    };
    const Case cases[] = {{"TNextRefEdge", &EventSignals::TNextRefEdge},
                          {"TNextKClock", &EventSignals::TNextKClock},
                          {"TNextIDClock", &EventSignals::TNextIDClock}};
    for (const LoopConfig& config :
         {Config(LoopCategory::ADPLL),
          Config(LoopCategory::ADPLL, 2, LoopFilterType::PassiveLL, OscillatorType::VCO,
                 DPLLDetector::Exor, ADPLLDetector::JK)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(names::Join(config.adpllDetector, c.what));
            PLLParams p = DefaultParams();
            ASSERT_FALSE(ReadSimulEntriesFromSlots(p, true).has_value());
            SimulEngine engine(&p);
            const SimulStageEnd end =
                RunUnchecked(engine, config, SimulOptions{},
                             [&c](LoopState& s) { s.events.*c.time = std::nanf(""); });
            EXPECT_TRUE(Contains(end.failure, "stopped advancing in reference period 1 (t = 0 s)"))
                << end.failure;
            EXPECT_TRUE(Contains(end.failure, "more than 1600000 events in one period"));
            EXPECT_TRUE(Contains(end.failure, "check f0, df and the counters K, M and N"));
            EXPECT_TRUE(engine.Trace().empty());
        }
    }
}

// ---- Memory ----

TEST(SoundRun, SizeBeyondCountingIsSaidInWords) {
    PLLParams p = DefaultParams();
    p.SimulT = 1e38f;  // T * f1 overflows the float
    for (const LoopConfig& config : {kMul, kExor, Config(LoopCategory::ADPLL)}) {
        const auto r = CheckSimulRunnable(p, config, SimulOptions{});
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->message,
                  "The simulated time T = 1E38 s needs more memory than can be counted; a run may "
                  "use at most 2 GiB");
        EXPECT_STREQ(r->focusEdit, "EditSimulT");
    }
}

// ---- Stopping a run ----

struct CancelCase {
    LoopConfig config;
    bool noise;
};

void PrintTo(const CancelCase& c, std::ostream* os) {
    const char* noise = c.noise ? "Noise" : "NoNoise";
    switch (c.config.category) {
        case LoopCategory::LPLL:
            *os << names::Join(c.config.category, noise);
            break;
        case LoopCategory::DPLL:
            *os << names::Join(c.config.category, c.config.detector, noise);
            break;
        case LoopCategory::ADPLL:
            *os << names::Join(c.config.category, c.config.adpllDetector, noise);
            break;
    }
}

class RunCancel : public ::testing::TestWithParam<CancelCase> {
  protected:
    void SetUp() override {
        p_ = DefaultParams();
        if (GetParam().config.category == LoopCategory::ADPLL) {
            ASSERT_FALSE(ReadSimulEntriesFromSlots(p_, true).has_value());
            p_.SimulT = 2.0f;  // 200000 periods
        } else {
            p_.SimulT = 0.2f;  // 20400 periods, 81600 samples
        }
        o_.addNoise = GetParam().noise;
    }

    // A run from the noise generator's first state, so that noisy runs can be compared.
    SimulOutcome RunFromStart(SimulEngine& engine, const SimulProgress& progress = {}) {
        engine.Noise().SetState(1);
        SimulOptions o = o_;
        return engine.Run(GetParam().config, o, {}, progress);
    }

    PLLParams p_;
    SimulOptions o_;
};

TEST_P(RunCancel, StopKeepsTheRecordsSoFarAndTheNextRunIsAsFresh) {
    // The whole run, with its calls of the progress callback.
    PLLParams full = p_;
    SimulEngine whole(&full);
    std::vector<std::uint64_t> done;
    std::uint64_t total = 0;
    ASSERT_TRUE(RunFromStart(whole, [&](std::uint64_t d, std::uint64_t t) {
                    done.push_back(d);
                    total = t;
                    return true;
                }).completed());
    ASSERT_GT(done.size(), 4u);
    for (std::size_t i = 1; i < done.size(); ++i) {
        EXPECT_GT(done[i], done[i - 1]);
    }
    EXPECT_EQ(done.back(), total);
    const std::uint64_t steps = static_cast<std::uint64_t>(whole.Setup().steps);
    const std::uint64_t noise =
        o_.addNoise ? RefSampleCount(static_cast<std::size_t>(whole.Setup().periods)) : 0;
    EXPECT_EQ(total, steps + noise);

    // Stopped at the first call past half the loop.
    PLLParams p = p_;
    SimulEngine engine(&p);
    int calls = 0;
    const SimulOutcome stopped = RunFromStart(engine, [&](std::uint64_t d, std::uint64_t) {
        ++calls;
        return d <= noise + steps / 2;
    });
    EXPECT_TRUE(stopped.ok());
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_FALSE(stopped.completed());
    EXPECT_TRUE(stopped.failure.empty());
    EXPECT_LT(calls, static_cast<int>(done.size()));
    const FloatVectorType& part = engine.Trace();
    ASSERT_GT(part.size(), 1u);
    ASSERT_LT(part.size(), whole.Trace().size());
    for (std::size_t i = 0; i < part.size(); ++i) {
        ASSERT_EQ(part[i].first, whole.Trace()[i].first) << i;
        ASSERT_EQ(part[i].second, whole.Trace()[i].second) << i;
    }
    const TraceExtremes e = engine.Extremes();
    for (const FloatVector& v : part) {
        EXPECT_LE(e.Trace1Min, v.first);
        EXPECT_GE(e.Trace1Max, v.first);
        EXPECT_LE(e.Trace2Min, v.second);
        EXPECT_GE(e.Trace2Max, v.second);
    }

    // The same engine runs on as a fresh one.
    ASSERT_TRUE(RunFromStart(engine).completed());
    ASSERT_EQ(engine.Trace().size(), whole.Trace().size());
    for (std::size_t i = 0; i < whole.Trace().size(); ++i) {
        ASSERT_EQ(engine.Trace()[i].first, whole.Trace()[i].first) << i;
        ASSERT_EQ(engine.Trace()[i].second, whole.Trace()[i].second) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Loops, RunCancel,
    ::testing::Values(CancelCase{kMul, false}, CancelCase{kMul, true}, CancelCase{kExor, false},
                      CancelCase{kExor, true}, CancelCase{kJK, false}, CancelCase{kPFD, true},
                      CancelCase{Config(LoopCategory::ADPLL), false},
                      CancelCase{Config(LoopCategory::ADPLL), true},
                      CancelCase{Config(LoopCategory::ADPLL, 2, LoopFilterType::PassiveLL,
                                        OscillatorType::VCO, DPLLDetector::Exor, ADPLLDetector::JK),
                                 false}),
    ::testing::PrintToStringParamName());

// A stop while the noisy reference is built runs no loop and leaves no trace; the loop of that
// reference stops at once, and the next run is whole.
TEST(RunCancel, StopWhileTheReferenceIsBuiltLeavesNoTrace) {
    for (const LoopConfig& config : {kMul, kExor, Config(LoopCategory::ADPLL)}) {
        SCOPED_TRACE(names::Join(config.category));
        PLLParams p = DefaultParams();
        if (config.category == LoopCategory::ADPLL) {
            ASSERT_FALSE(ReadSimulEntriesFromSlots(p, true).has_value());
        }
        p.SimulT = 0.2f;
        SimulEngine engine(&p);
        SimulOptions o;
        o.addNoise = true;
        std::uint64_t firstDone = 0;
        const SimulOutcome out = engine.Run(config, o, {}, [&](std::uint64_t d, std::uint64_t) {
            firstDone = d;
            return false;
        });
        EXPECT_TRUE(out.cancelled);
        EXPECT_FALSE(out.warned);
        EXPECT_GT(firstDone, 0u);
        EXPECT_LT(firstDone, RefSampleCount(static_cast<std::size_t>(engine.Setup().periods)));
        EXPECT_TRUE(engine.Trace().empty());
        EXPECT_TRUE(engine.RunLoop().cancelled);
        EXPECT_TRUE(engine.Trace().empty());
        o.addNoise = true;
        ASSERT_TRUE(engine.Run(config, o).completed());
        EXPECT_EQ(
            engine.Trace().size(),
            static_cast<std::size_t>(engine.Setup().steps) / (engine.Filtered() ? 4u : 1u) + 1u);
    }
}

}  // namespace
}  // namespace pw
