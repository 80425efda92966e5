// Theory and simulation of the same loop side by side: for every detector a frequency step
// inside the estimated lock-in range locks without a slip in about the estimated lock-in
// time, a step between the lock-in and the pull-in range slips and then locks, and a step
// beyond the hold range the limits set never locks. The estimate comes from the textbook
// forms (Acquisition.h), the figures from the engine's own lock meter.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "CaseNames.h"
#include "SimTestSupport.h"
#include "core/design/Acquisition.h"
#include "core/design/FilterDesign.h"
#include "core/design/LoopModel.h"

namespace pw {
namespace {

using test::Config;
using test::DefaultParams;

struct AcqCase {
    const char* name;
    LoopCategory category;
    DPLLDetector detector;
    LoopFilterType filter;
    // The band the lock-in time is read with: narrow, as T_L is the time for the transient to
    // die out; wider for the JK flip-flop, whose half-period output swing leaves the VCO a
    // phase ripple of a few degrees within each period.
    double lockInBand;
};

void PrintTo(const AcqCase& c, std::ostream* os) {
    *os << c.name;
}

struct Loop {
    PLLParams p;
    LoopConfig c;
    AcquisitionEstimate theory;
};

// The loop designed for f3db = 2 kHz at f0 = 100 kHz, its filter rails wide enough that the
// VCO's range (K0 * 2 V either side) sets the hold range of the active filters.
Loop Designed(const AcqCase& ac, double offset) {
    Loop l{
        DefaultParams(), Config(ac.category, 2, ac.filter, OscillatorType::VCO, ac.detector), {}};
    l.p.f3db = 2000.0f;
    LoopModel m = LoadLoopModel(l.p, l.c);
    const FilterParamsResult design = CalcFilterParams(m, l.p, l.c, PoleChoice::Real);
    EXPECT_EQ(design.outcome, FilterDesignOutcome::Designed) << design.error;
    l.theory = EstimateAcquisition(l.p, l.c, m, offset);
    EXPECT_TRUE(l.theory.ok) << l.theory.error;
    return l;
}

RunMeasures Simulate(Loop& l, double offset, double seconds, double band) {
    l.p.Simuldf = static_cast<float>(offset);
    l.p.SimulnSamp = 16;
    l.p.SimulT = static_cast<float>(seconds);
    SimulOptions o;
    o.filter = false;
    o.lockBand = band;
    SimulEngine engine(&l.p);
    const SimulOutcome out = engine.Run(l.c, o);
    EXPECT_TRUE(out.completed()) << (out.refusal ? out.refusal->message : out.failure);
    return engine.Measures();
}

class Acquisition : public ::testing::TestWithParam<AcqCase> {};

// 0.8 of the lock-in range: locks within one beat, no slip, in about T_L = 2 pi / wn.
TEST_P(Acquisition, StepInsideLockInLocksWithoutSlipNearTheLockInTime) {
    Loop probe = Designed(GetParam(), 0.0);
    ASSERT_TRUE(probe.theory.lockIn.bounded);
    const double df = 0.8 * probe.theory.lockIn.value;
    Loop l = Designed(GetParam(), df);
    EXPECT_EQ(l.theory.offsetRegion, "lock-in");
    const double tl = l.theory.lockInTime.value;
    const RunMeasures m = Simulate(l, df, 10.0 * tl, GetParam().lockInBand);
    ASSERT_TRUE(m.measured);
    ASSERT_TRUE(m.locked);
    EXPECT_EQ(m.cycleSlips, 0);
    EXPECT_GT(m.lockTime, tl / 2.0) << "T_L " << tl;
    EXPECT_LT(m.lockTime, tl * 2.0) << "T_L " << tl;
    EXPECT_NEAR(m.finalFrequencyError, 0.0, 0.01 * df);
}

// Between lock-in and pull-in (their geometric mean): the loop slips cycles before it locks.
TEST_P(Acquisition, StepBetweenLockInAndPullInSlipsThenLocks) {
    Loop probe = Designed(GetParam(), 0.0);
    ASSERT_TRUE(probe.theory.lockIn.bounded);
    const double pullIn = probe.theory.pullIn.bounded
                              ? probe.theory.pullIn.value
                              : std::min(probe.theory.holdUp, probe.theory.holdDown);
    ASSERT_GT(pullIn, 1.5 * probe.theory.lockIn.value);
    const double df = std::sqrt(pullIn * probe.theory.lockIn.value);
    Loop l = Designed(GetParam(), df);
    EXPECT_EQ(l.theory.offsetRegion, "pull-in");
    const double tp = l.theory.pullInTime.bounded ? l.theory.pullInTime.value : 0.0;
    const double seconds = std::min(0.2, std::max(20.0 * l.theory.lockInTime.value, 4.0 * tp));
    const RunMeasures m = Simulate(l, df, seconds, 0.0);
    ASSERT_TRUE(m.measured);
    ASSERT_TRUE(m.locked) << "pull-in " << pullIn << " Hz, df " << df << " Hz";
    EXPECT_GE(m.cycleSlips, 1);
    // The quasi-stationary pull-in time is a rough estimate: within a factor of 3.
    ASSERT_TRUE(l.theory.pullInTime.bounded);
    EXPECT_GT(m.lockTime, tp / 3.0) << "T_P " << tp;
    EXPECT_LT(m.lockTime, tp * 3.0) << "T_P " << tp;
    EXPECT_NEAR(m.finalFrequencyError, 0.0, 0.01 * df);
}

// 1.3 times the hold range: the beat never stops; the oscillator stays off by about the part
// of the offset it cannot follow.
TEST_P(Acquisition, StepBeyondTheHoldRangeNeverLocks) {
    Loop probe = Designed(GetParam(), 0.0);
    const double df = 1.3 * probe.theory.holdUp;
    Loop l = Designed(GetParam(), df);
    EXPECT_EQ(l.theory.offsetRegion, "beyond hold");
    const RunMeasures m = Simulate(l, df, 20.0 * l.theory.lockInTime.value, 0.0);
    ASSERT_TRUE(m.measured);
    EXPECT_FALSE(m.locked);
    EXPECT_TRUE(std::isnan(m.lockTime));
    EXPECT_GT(m.cycleSlips, 0);
    EXPECT_LT(m.finalFrequencyError, -0.1 * df);
}

INSTANTIATE_TEST_SUITE_P(
    Detectors, Acquisition,
    ::testing::Values(AcqCase{"MultiplierPassiveLag", LoopCategory::LPLL, DPLLDetector::Exor,
                              LoopFilterType::PassiveLL, 2.0},
                      AcqCase{"ExorPassiveLag", LoopCategory::DPLL, DPLLDetector::Exor,
                              LoopFilterType::PassiveLL, 2.0},
                      AcqCase{"JKPassiveLag", LoopCategory::DPLL, DPLLDetector::JK,
                              LoopFilterType::PassiveLL, 6.0},
                      AcqCase{"PFDPassiveLag", LoopCategory::DPLL, DPLLDetector::PFD,
                              LoopFilterType::PassiveLL, 2.0},
                      AcqCase{"PFDActivePI", LoopCategory::DPLL, DPLLDetector::PFD,
                              LoopFilterType::ActivePI, 2.0}),
    ::testing::PrintToStringParamName());

// The ADPLL's hold range from its counters, +-M f0 / (2 K N): half of it locks, and the
// oscillator then runs at the reference; 1.3 times it never locks.
class AdpllHold : public ::testing::TestWithParam<ADPLLDetector> {};

TEST_P(AdpllHold, HalfTheHoldRangeLocksAndBeyondItNever) {
    for (const double sign : {1.0, -1.0}) {
        for (const double part : {0.5, 1.3}) {
            PLLParams p = DefaultParams();
            const LoopConfig c = Config(LoopCategory::ADPLL, 1, LoopFilterType::PassiveLL,
                                        OscillatorType::VCO, DPLLDetector::Exor, GetParam());
            ASSERT_FALSE(ReadSimulEntriesFromSlots(p, true).has_value());
            const AcquisitionEstimate e = EstimateADPLLAcquisition(p, c, 0.0);
            ASSERT_TRUE(e.ok);
            EXPECT_DOUBLE_EQ(e.holdUp, double(p.M) * p.ADPLLf0 / (2.0 * p.K * p.ADPLLN));
            p.Simuldf = static_cast<float>(sign * part * e.holdUp);
            p.SimulT = 0.02f;
            SimulEngine engine(&p);
            SimulOptions o;
            ASSERT_TRUE(engine.Run(c, o).completed());
            const RunMeasures& m = engine.Measures();
            ASSERT_TRUE(m.measured);
            EXPECT_EQ(m.locked, part < 1.0) << "df " << p.Simuldf << " Hz";
            if (part < 1.0) {
                EXPECT_NEAR(m.finalFrequencyError, 0.0, 0.01 * e.holdUp);
            } else {
                EXPECT_GT(m.cycleSlips, 0);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Detectors, AdpllHold,
                         ::testing::Values(ADPLLDetector::Exor, ADPLLDetector::JK),
                         ::testing::PrintToStringParamName());

}  // namespace
}  // namespace pw
