// The lock meter on phase-error sequences whose lock time, slips, drift and spread are known
// in closed form: an exponential settling, a ramp through a whole turn, a steady frequency
// offset, an error that reaches its end value only at the last step, and white noise.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>

#include "core/design/Detectors.h"
#include "core/sim/LockMeter.h"

namespace pw {
namespace {

constexpr double kStep = 1.0e-6;  // seconds per value
constexpr std::uint32_t kPerPeriod = 10;

RunMeasures Measure(std::uint64_t steps, const std::function<double(double)>& error, double band,
                    bool noise = false, std::uint32_t perPeriod = kPerPeriod) {
    LockMeter meter;
    meter.Start(steps, perPeriod, kStep, error(0.0));
    for (std::uint64_t k = 1; k <= steps; ++k) {
        meter.Add(error(static_cast<double>(k) * kStep));
    }
    meter.End();
    return meter.Finish(band, noise);
}

struct SettleCase {
    std::string name;
    double start;  // degrees
    double end;    // degrees
    double tau;    // seconds
    double band;   // degrees
};

void PrintTo(const SettleCase& c, std::ostream* os) {
    *os << c.name;
}

class Settling : public ::testing::TestWithParam<SettleCase> {};

// e(t) = end + (start - end) exp(-t/tau) enters the band for good at t* = tau ln(|start-end| /
// band); the meter reports the end of the block in which that happens.
TEST_P(Settling, LockTimeIsTheBandEntryWithinOneBlock) {
    const SettleCase& c = GetParam();
    const std::uint64_t steps = 20000;
    const RunMeasures m = Measure(
        steps, [&](double t) { return c.end + (c.start - c.end) * std::exp(-t / c.tau); }, c.band);
    ASSERT_TRUE(m.measured);
    ASSERT_TRUE(m.locked);
    const double entry = c.tau * std::log(std::fabs(c.start - c.end) / c.band);
    const double block = kPerPeriod * kStep;
    EXPECT_GE(m.lockTime, entry - block);
    EXPECT_LE(m.lockTime, entry + block);
    EXPECT_EQ(m.netTurns, 0);
    EXPECT_NEAR(m.finalFrequencyError, 0.0, 1.0);  // the tail still creeps by < 1 Hz
    EXPECT_TRUE(std::isnan(m.phaseErrorRms));      // no noise asked for
}

INSTANTIATE_TEST_SUITE_P(Sequences, Settling,
                         ::testing::Values(SettleCase{"FallsFrom100To30", 100.0, 30.0, 1.0e-3, 5.0},
                                           SettleCase{"RisesFromMinus80To200", -80.0, 200.0, 2.0e-3,
                                                      9.0},
                                           SettleCase{"WideBand", 300.0, 0.0, 5.0e-4, 36.0}),
                         ::testing::PrintToStringParamName());

TEST(LockMeter, AnErrorInsideTheBandFromTheStartLocksAtZero) {
    const RunMeasures m = Measure(
        5000, [](double) { return 42.0; }, 1.0);
    ASSERT_TRUE(m.locked);
    EXPECT_EQ(m.lockTime, 0.0);
    EXPECT_EQ(m.cycleSlips, 0);
    EXPECT_EQ(m.finalFrequencyError, 0.0);
}

struct SlipCase {
    std::string name;
    double walk;  // degrees the error walks before it settles
    std::int64_t slips;
};

void PrintTo(const SlipCase& c, std::ostream* os) {
    *os << c.name;
}

class Slipping : public ::testing::TestWithParam<SlipCase> {};

// A linear walk of `walk` degrees over 5 ms, then held: floor(|walk| / 360) whole turns away
// from where it settles, and in lock from the end of the walk (less the band's width).
TEST_P(Slipping, WholeTurnsAwayFromTheSettledValueAreNetTurns) {
    const SlipCase& c = GetParam();
    const double ramp = 5.0e-3;
    const double band = 9.0;
    const RunMeasures m = Measure(
        20000, [&](double t) { return c.walk * std::min(t / ramp, 1.0); }, band);
    ASSERT_TRUE(m.locked);
    EXPECT_EQ(m.netTurns, c.slips);
    const double entry = ramp * (1.0 - band / std::fabs(c.walk));
    EXPECT_NEAR(m.lockTime, entry, kPerPeriod * kStep);
}

INSTANTIATE_TEST_SUITE_P(Sequences, Slipping,
                         ::testing::Values(SlipCase{"NoneBelowATurn", 300.0, 0},
                                           SlipCase{"OneForward", 400.0, 1},
                                           SlipCase{"OneBackward", -400.0, 1},
                                           SlipCase{"ThreeForward", 3.0 * 360.0 + 50.0, 3}),
                         ::testing::PrintToStringParamName());

// A steady frequency offset: the error grows without end, the run ends unlocked, and the
// drift gives the offset back with its sign (the error is reference minus oscillator).
TEST(LockMeter, ASteadyOffsetNeverLocksAndGivesTheOffsetBack) {
    for (const double offset : {230.0, -1234.5}) {
        const RunMeasures m = Measure(
            20000, [&](double t) { return -360.0 * offset * t; }, 9.0);
        ASSERT_TRUE(m.measured);
        EXPECT_FALSE(m.locked);
        EXPECT_TRUE(std::isnan(m.lockTime));
        EXPECT_NEAR(m.finalFrequencyError, offset, 1.0e-6 * std::fabs(offset));
        // 20 ms at the offset (4.6 and 24.7 turns): that many whole turns behind where it ended.
        EXPECT_EQ(m.netTurns,
                  static_cast<std::int64_t>(std::floor(std::fabs(offset) * 20000 * kStep)));
    }
}

// An error that only reaches its end value at the last step has not shown that it stays.
TEST(LockMeter, ReachingTheEndValueOnlyAtTheLastStepIsNotLock) {
    const std::uint64_t steps = 20000;
    const double end = steps * kStep;
    const RunMeasures m = Measure(
        steps, [&](double t) { return 100.0 * (end - t) / end; }, 1.0);
    ASSERT_TRUE(m.measured);
    EXPECT_FALSE(m.locked);
    EXPECT_TRUE(std::isnan(m.lockTime));
    EXPECT_TRUE(std::isnan(m.phaseErrorRms));
}

// White noise of standard deviation sigma about a steady value: locked throughout with a band
// of six sigma, and the rms in lock is sigma.
TEST(LockMeter, RmsInLockIsTheNoiseSpread) {
    std::mt19937 gen(7);
    for (const double sigma : {0.5, 3.0}) {
        std::normal_distribution<double> noise(0.0, sigma);
        const RunMeasures m = Measure(
            200000, [&](double) { return 75.0 + noise(gen); }, 6.0 * sigma, true);
        ASSERT_TRUE(m.locked);
        EXPECT_EQ(m.lockTime, 0.0);
        EXPECT_NEAR(m.phaseErrorRms, sigma, 0.02 * sigma);
        EXPECT_EQ(m.cycleSlips, 0);
    }
}

// The rms is taken over the locked stretch only: a large transient before lock is left out.
TEST(LockMeter, RmsLeavesOutTheTransient) {
    std::mt19937 gen(11);
    std::normal_distribution<double> noise(0.0, 1.0);
    const RunMeasures m = Measure(
        100000, [&](double t) { return (t < 0.02 ? 150.0 : 0.0) + noise(gen); }, 6.0, true);
    ASSERT_TRUE(m.locked);
    EXPECT_NEAR(m.lockTime, 0.02, kPerPeriod * kStep);
    EXPECT_NEAR(m.phaseErrorRms, 1.0, 0.03);
}

// A run longer than the side array takes several periods per block; the lock time keeps to
// one block.
TEST(LockMeter, ALongRunKeepsTheLockTimeToOneBlock) {
    const std::uint64_t steps = 4ull * LockMeter::kMaxBlocks * kPerPeriod + 7;
    LockMeter meter;
    meter.Start(steps, kPerPeriod, kStep, 520.0);
    const double lockAt = 0.1;
    for (std::uint64_t k = 1; k <= steps; ++k) {
        const double t = static_cast<double>(k) * kStep;
        meter.Add(t < lockAt ? 500.0 * (lockAt - t) / lockAt + 20.0 : 20.0);
    }
    meter.End();
    const RunMeasures m = meter.Finish(5.0, false);
    ASSERT_TRUE(m.locked);
    EXPECT_GE(meter.BlockSeconds(), 4.0 * kPerPeriod * kStep);
    EXPECT_LE(meter.BlockSeconds(), 5.0 * kPerPeriod * kStep);
    EXPECT_NEAR(m.lockTime, lockAt * (1.0 - 5.0 / 500.0), meter.BlockSeconds());
}

TEST(LockMeter, NothingAddedOrANonFiniteValueIsNotMeasured) {
    LockMeter meter;
    meter.Start(100, kPerPeriod, kStep, 0.0);
    meter.End();
    EXPECT_FALSE(meter.Finish(9.0, false).measured);
    const RunMeasures m = Measure(
        100, [](double t) { return t > 5.0e-5 ? std::numeric_limits<double>::quiet_NaN() : 0.0; },
        9.0);
    EXPECT_FALSE(m.measured);
    EXPECT_FALSE(m.locked);
}

// The meter is reused from run to run: a second Start forgets the first run.
TEST(LockMeter, StartForgetsTheEarlierRun) {
    LockMeter meter;
    meter.Start(1000, kPerPeriod, kStep, 0.0);
    for (int k = 0; k < 1000; ++k) {
        meter.Add(k * 10.0);
    }
    meter.End();
    meter.Start(1000, kPerPeriod, kStep, 5.0);
    for (int k = 0; k < 1000; ++k) {
        meter.Add(5.0);
    }
    meter.End();
    const RunMeasures m = meter.Finish(1.0, false);
    ASSERT_TRUE(m.locked);
    EXPECT_EQ(m.lockTime, 0.0);
    EXPECT_EQ(m.cycleSlips, 0);
}

struct BandCase {
    double degrees;
    bool acceptable;
};

TEST(LockMeter, BandsOutsideAHalfTurnOrNotPositiveAreRefused) {
    const BandCase cases[] = {
        {9.0, true},
        {180.0, true},
        {0.001, true},
        {0.0, false},
        {-5.0, false},
        {180.5, false},
        {std::numeric_limits<double>::quiet_NaN(), false},
        {std::numeric_limits<double>::infinity(), false},
    };
    for (const BandCase& c : cases) {
        EXPECT_EQ(LockBandAcceptable(c.degrees), c.acceptable) << c.degrees;
    }
}

// The default is a tenth of the half-width of each detector's linear range.
TEST(LockMeter, DefaultBandFollowsTheDetectorsRange) {
    EXPECT_DOUBLE_EQ(DefaultLockBand(PDModel::Multiplier), 90.0 / 10.0);
    EXPECT_DOUBLE_EQ(DefaultLockBand(PDModel::Exor), 90.0 / 10.0);
    EXPECT_DOUBLE_EQ(DefaultLockBand(PDModel::JK), 180.0 / 10.0);
    EXPECT_DOUBLE_EQ(DefaultLockBand(PDModel::PFD), 360.0 / 10.0);
}

}  // namespace
}  // namespace pw

namespace pw {
namespace {

struct SlipEventCase {
    std::string name;
    // The error at t in [0, 1] of the run, degrees; the run holds 20000 values.
    std::function<double(double)> error;
    std::int64_t events;
    std::int64_t netTurns;
};

void PrintTo(const SlipEventCase& c, std::ostream* os) {
    *os << c.name;
}

class SlipEvents : public ::testing::TestWithParam<SlipEventCase> {};

// Slips counted as events as the error goes, against net turns counted from its extremes.
TEST_P(SlipEvents, EachPassageToANeighbouringTurnCountsOnce) {
    const SlipEventCase& c = GetParam();
    const std::uint64_t steps = 20000;
    const double span = static_cast<double>(steps) * kStep;
    const RunMeasures m = Measure(
        steps, [&](double t) { return c.error(t / span); }, 9.0);
    ASSERT_TRUE(m.measured);
    EXPECT_EQ(m.cycleSlips, c.events);
    EXPECT_EQ(m.netTurns, c.netTurns);
}

const double kTwoPi = 2.0 * std::acos(-1.0);

// A ramp from a to b over [t0, t1] of the run, held either side.
double Ramp(double t, double t0, double t1, double a, double b) {
    return a + (b - a) * std::clamp((t - t0) / (t1 - t0), 0.0, 1.0);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, SlipEvents,
    ::testing::Values(
        SlipEventCase{"CleanSingleSlip", [](double t) { return Ramp(t, 0.1, 0.3, 0.0, 360.0); }, 1,
                      1},
        // Out to the next turn and back: two events, and no net turn from where it settled.
        SlipEventCase{"ThereAndBack",
                      [](double t) {
                          return t < 0.4 ? Ramp(t, 0.1, 0.2, 0.0, 360.0)
                                         : Ramp(t, 0.4, 0.5, 360.0, 0.0);
                      },
                      2, 1},
        // Out to the boundary at +180, 400 swings of +-40 deg across it, and back to 0: no
        // passage counts, where each crossing of 180 would count without the hysteresis.
        SlipEventCase{"DitherAtTheBoundary",
                      [](double t) {
                          return t < 0.5 ? Ramp(t, 0.0, 0.05, 0.0, 180.0) +
                                               40.0 * std::sin(kTwoPi * 400.0 * t)
                                         : Ramp(t, 0.5, 0.55, 180.0, 0.0);
                      },
                      0, 0},
        SlipEventCase{"TwoTheSameWay", [](double t) { return Ramp(t, 0.1, 0.4, 0.0, -720.0); }, 2,
                      2},
        SlipEventCase{"BelowTheBoundaryNone",
                      [](double t) { return 170.0 * std::sin(kTwoPi * 3.0 * t); }, 0, 0}),
    ::testing::PrintToStringParamName());

}  // namespace
}  // namespace pw
