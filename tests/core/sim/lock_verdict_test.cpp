// What the lock meter calls lock, on phase-error sequences whose answer is known in closed
// form: a rest on the detector's restoring slope or half a turn off it, a slow ramp through the
// band, a ringing that decays inside it, a small leftover frequency against a tolerance, and
// the frequency lock time of an exponentially decaying frequency error.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "core/sim/LockMeter.h"
#include "core/sim/Protocol.h"

namespace pw {
namespace {

constexpr double kStep = 1.0e-6;  // seconds per value, one value per reference period
constexpr std::uint64_t kSteps = 20000;
constexpr double kTwoPi = 6.283185307179586;

RunMeasures Measure(const std::function<double(double)>& error, const LockCriteria& c) {
    LockMeter meter;
    meter.Start(kSteps, 1, kStep, error(0.0));
    for (std::uint64_t k = 1; k <= kSteps; ++k) {
        meter.Add(error(static_cast<double>(k) * kStep));
    }
    meter.End();
    return meter.Finish(c);
}

struct VerdictCase {
    std::string name;
    std::function<double(double)> error;
    double restPhase;
    double halfRange;
    double tolerance;  // Hz, NaN: none
    LockVerdict verdict;
};

void PrintTo(const VerdictCase& c, std::ostream* os) {
    *os << c.name;
}

class Verdicts : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(Verdicts, LockMeansRestingOnTheRestoringSlopeWithTheFrequencySettled) {
    const VerdictCase& c = GetParam();
    LockCriteria criteria;
    criteria.band = 9.0;
    criteria.restPhase = c.restPhase;
    criteria.halfRange = c.halfRange;
    criteria.frequencyTolerance = c.tolerance;
    const RunMeasures m = Measure(c.error, criteria);
    ASSERT_TRUE(m.measured);
    EXPECT_EQ(static_cast<int>(m.verdict), static_cast<int>(c.verdict));
    const bool locked = c.verdict == LockVerdict::Locked || c.verdict == LockVerdict::NeverLeftBand;
    EXPECT_EQ(m.locked, locked);
    EXPECT_EQ(std::isnan(m.lockTime), !locked);
    if (c.verdict == LockVerdict::NeverLeftBand) {
        EXPECT_EQ(m.lockTime, 0.0);
        EXPECT_EQ(LockVerdictReason(m), "never left the band");
    }
}

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Sequences, Verdicts,
    ::testing::Values(
        // Held 1.25 deg from a half-turn off the rest point (an EXOR balanced the wrong way):
        // it never moved, so nothing pulls it back to show lock.
        VerdictCase{"RestingAtTheUnstableBalance", [](double) { return -178.75; }, 0.0, 90.0, kNone,
                    LockVerdict::Unstable},
        // The same value lies inside the JK flip-flop's half range of 180 deg, on the
        // restoring slope of its sawtooth.
        VerdictCase{"InsideTheJKsHalfRange", [](double) { return -178.75; }, 0.0, 180.0, kNone,
                    LockVerdict::NeverLeftBand},
        // The rest point is where the detector balances, whole turns apart alike.
        VerdictCase{"AtARestPointTwoTurnsOn", [](double) { return 725.0; }, 5.0, 90.0, kNone,
                    LockVerdict::NeverLeftBand},
        // From -20 to +5 deg over the run, straight: in the band for the last 56 %, and
        // crossing 14 deg of it there: a frequency error of 3.5 Hz the band does not hold.
        VerdictCase{"ASlowRampThroughTheBand", [](double t) { return -20.0 + 25.0 * t / 0.02; },
                    0.0, 90.0, kNone, LockVerdict::Drifting},
        // Ringing at 2 kHz decaying with 1 ms from 8 deg: inside the band from the start.
        VerdictCase{"RingingDownInsideTheBand",
                    [](double t) { return 8.0 * std::exp(-t / 1e-3) * std::cos(kTwoPi * 2e3 * t); },
                    0.0, 90.0, kNone, LockVerdict::NeverLeftBand},
        // Settling from 60 deg with 1 ms and a leftover 0.2 Hz (1.4 deg over the run): the
        // tolerance decides.
        VerdictCase{"LeftoverFrequencyBeyondTheTolerance",
                    [](double t) { return 60.0 * std::exp(-t / 1e-3) - 360.0 * 0.2 * t; }, 0.0,
                    90.0, 0.1, LockVerdict::FrequencyOff},
        VerdictCase{"LeftoverFrequencyWithinTheTolerance",
                    [](double t) { return 60.0 * std::exp(-t / 1e-3) - 360.0 * 0.2 * t; }, 0.0,
                    90.0, 0.3, LockVerdict::Locked}),
    ::testing::PrintToStringParamName());

// A frequency error F exp(-t / tau) (the phase error its integral, -360 F tau (1 - exp(-t /
// tau))) ends at its mean over the run's last tenth, f_end, and is within tol of it from
// t* = tau ln(F / (tol + f_end)) on; the meter gives the
// end of the last period outside, so within two periods of t* (the per-period mean of the
// frequency is its value half a period before the period's end).
TEST(FrequencyLock, AnExponentialFrequencyErrorIsWithinTheToleranceFromItsClosedFormTime) {
    const double f = 2000.0;
    const double tau = 1.5e-3;
    for (const double tol : {100.0, 10.0, 1.0}) {
        LockCriteria c;
        c.band = 9.0;
        c.frequencyTolerance = tol;
        const RunMeasures m =
            Measure([&](double t) { return -360.0 * f * tau * (1.0 - std::exp(-t / tau)); }, c);
        ASSERT_TRUE(std::isfinite(m.frequencyLockTime)) << tol;
        const double end = kSteps * kStep;
        const double fEnd =
            f * tau * (std::exp(-0.9 * end / tau) - std::exp(-end / tau)) / (0.1 * end);
        EXPECT_NEAR(m.frequencyLockTime, tau * std::log(f / (tol + fEnd)), 2.0 * kStep) << tol;
        EXPECT_FALSE(m.frequencyNeverLeft);
        EXPECT_EQ(m.frequencyTolerance, tol);
    }
}

TEST(FrequencyLock, ASteadyOffsetIsWithinFromTheStartAndAFrequencyRampNever) {
    LockCriteria c;
    c.band = 9.0;
    c.frequencyTolerance = 1.0;
    // 50 Hz throughout: its final value, so within 1 Hz of it from the start.
    const RunMeasures steady = Measure([](double t) { return -360.0 * 50.0 * t; }, c);
    EXPECT_TRUE(steady.frequencyNeverLeft);
    EXPECT_EQ(steady.frequencyLockTime, 0.0);
    EXPECT_NEAR(steady.finalFrequencyError, 50.0, 1e-6);
    // A frequency rising 1 Hz per 10 us: the last period is 1 Hz off the last tenth's mean.
    const RunMeasures ramp = Measure([](double t) { return -360.0 * 0.5 * 1e5 * t * t; }, c);
    EXPECT_TRUE(std::isnan(ramp.frequencyLockTime));
    EXPECT_FALSE(ramp.frequencyNeverLeft);
    EXPECT_NE(FrequencyLockText(ramp).find("not within +-1 Hz"), std::string::npos);
    // Without a tolerance nothing of the kind is measured.
    c.frequencyTolerance = kNone;
    const RunMeasures none = Measure([](double t) { return -360.0 * 50.0 * t; }, c);
    EXPECT_TRUE(std::isnan(none.frequencyLockTime));
    EXPECT_TRUE(FrequencyLockText(none).empty());
}

TEST(FrequencyLock, TolerancesMustBePositiveNumbers) {
    EXPECT_EQ(ParseLockTolerance("10"), 10.0);
    EXPECT_EQ(ParseLockTolerance("2.5e3"), 2500.0);
    for (const char* bad : {"", "0", "-1", "abc", "nan", "inf", "10Hz"}) {
        EXPECT_FALSE(ParseLockTolerance(bad)) << bad;
    }
}

}  // namespace
}  // namespace pw
