// The lock-time estimate against an independent integration: the linearised loop written as the
// circuit it is (the pump's current into the drawn capacitors and resistors, the VCO's phase,
// the divided phase against the reference's) and integrated by fourth-order Runge-Kutta with a
// fine fixed step; the last time its output frequency lies outside the tolerance must be the
// program's lock time.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>

#include "ChargePumpTestSupport.h"
#include "core/chargepump/ChargePumpBuild.h"
#include "core/chargepump/ChargePumpDesign.h"

namespace pw {
namespace {

using test::LoopCase;
using test::Synthesiser;

// State: the capacitor voltages C1 (pump node), C2, C3, C4, the VCO's phase deviation (rad).
using State = std::array<double, 5>;

// The reference's frequency steps by jump / N at t = 0, so the output's target steps by `jump`.
State Derivative(const ChargePumpParts& p, const ChargePumpSettings& s, double jumpHz, double t,
                 const State& x) {
    const double refPhase = 2.0 * std::numbers::pi * (jumpHz / s.n) * t;
    const double pump = s.icpA / (2.0 * std::numbers::pi) * (refPhase - x[4] / s.n);
    const double v1 = x[0];
    const double i2 = (v1 - x[1]) / p.r2;
    const double i3 = p.order >= 3 ? (v1 - x[2]) / p.r3 : 0.0;
    const double i4 = p.order >= 4 ? (x[2] - x[3]) / p.r4 : 0.0;
    const double tune = p.order == 2 ? v1 : (p.order == 3 ? x[2] : x[3]);
    State d{};
    d[0] = (pump - i2 - i3) / p.c1;
    d[1] = i2 / p.c2;
    d[2] = p.order >= 3 ? (i3 - i4) / p.c3 : 0.0;
    d[3] = p.order >= 4 ? i4 / p.c4 : 0.0;
    d[4] = 2.0 * std::numbers::pi * s.kvcoHzPerV * tune;
    return d;
}

double TuneOf(const ChargePumpParts& p, const State& x) {
    return p.order == 2 ? x[0] : (p.order == 3 ? x[2] : x[3]);
}

// The last time |f - jump| > tol over `span` seconds, by RK4 with step h and linear
// interpolation of the crossing.
double IntegratedLockTime(const ChargePumpParts& p, const ChargePumpSettings& s, double jumpHz,
                          double tolHz, double span, double h) {
    State x{};
    double t = 0.0, last = 0.0;
    double prevError = jumpHz;
    const auto steps = static_cast<long>(span / h);
    for (long k = 0; k < steps; ++k) {
        auto add = [](const State& a, const State& b, double f) {
            State r;
            for (std::size_t i = 0; i < r.size(); ++i)
                r[i] = a[i] + f * b[i];
            return r;
        };
        const State k1 = Derivative(p, s, jumpHz, t, x);
        const State k2 = Derivative(p, s, jumpHz, t + h / 2, add(x, k1, h / 2));
        const State k3 = Derivative(p, s, jumpHz, t + h / 2, add(x, k2, h / 2));
        const State k4 = Derivative(p, s, jumpHz, t + h, add(x, k3, h));
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] += h / 6.0 * (k1[i] + 2.0 * k2[i] + 2.0 * k3[i] + k4[i]);
        t += h;
        const double error = std::abs(s.kvcoHzPerV * TuneOf(p, x) - jumpHz);
        if (prevError > tolHz && error <= tolHz)
            last = t - h + h * (prevError - tolHz) / (prevError - error);
        prevError = error;
    }
    EXPECT_LE(prevError, tolHz) << "the integration ended outside the tolerance";
    return last;
}

class LockTimeTest : public ::testing::TestWithParam<LoopCase> {};

TEST_P(LockTimeTest, AgreesWithTheIntegratedCircuit) {
    const ChargePumpSettings& s = GetParam().settings;
    const ChargePumpDesign d = DesignChargePump(s);
    ASSERT_TRUE(d.ok) << d.error;
    ASSERT_TRUE(d.figures.lock.seconds) << d.figures.lock.error;
    const double tol = LockToleranceHz(s);
    // A step of a thousandth of the crossing period; the filter's fastest time constant is
    // some tens of such steps.
    const double h = 1.0e-3 / s.fcHz;
    const double integrated = IntegratedLockTime(d.parts, s, s.lockJumpHz, tol, 60.0 / s.fcHz, h);
    EXPECT_NEAR(*d.figures.lock.seconds, integrated, 1e-4 * integrated);
    EXPECT_GT(integrated, 1.0 / s.fcHz);
}

ChargePumpSettings WithLock(ChargePumpSettings s, double jump, double tol, bool ppm) {
    s.lockJumpHz = jump;
    s.lockTolerance = tol;
    s.lockToleranceInPpm = ppm;
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Jumps, LockTimeTest,
    ::testing::Values(LoopCase{"Order2_1MHz_To_1kHz", WithLock(Synthesiser(2), 1e6, 1e3, false)},
                      LoopCase{"Order3_1MHz_To_1kHz", WithLock(Synthesiser(3), 1e6, 1e3, false)},
                      LoopCase{"Order4_1MHz_To_1kHz", WithLock(Synthesiser(4), 1e6, 1e3, false)},
                      LoopCase{"Order3_Pm35_5MHz_To_1ppm",
                               WithLock(Synthesiser(3, 35.0), 5e6, 1.0, true)},
                      LoopCase{"Order4_Pm65_2MHz_To_10Hz",
                               WithLock(Synthesiser(4, 65.0, 1.0, 0.1, 0.2), 2e6, 10.0, false)}),
    [](const auto& info) { return info.param.name; });

// A tighter tolerance takes longer; a jump the rails cannot tune is refused in words.
TEST(LockTimeTest, TighterTakesLongerAndTheRailsBound) {
    const ChargePumpSettings s = Synthesiser(3);
    const ChargePumpDesign d = DesignChargePump(s);
    ASSERT_TRUE(d.ok) << d.error;
    const ChargePumpTransfer t = TransferOf(d.parts, s);
    const LockTimeResult loose = LockTimeOf(t, s, 1e6, 1e4);
    const LockTimeResult tight = LockTimeOf(t, s, 1e6, 10.0);
    ASSERT_TRUE(loose.seconds && tight.seconds);
    EXPECT_LT(*loose.seconds, *tight.seconds);
    // 20 MHz/V over 5 V: 100 MHz of tuning.
    const LockTimeResult beyond = LockTimeOf(t, s, 150e6, 1e3);
    EXPECT_FALSE(beyond.seconds);
    EXPECT_NE(beyond.error.find("between the rails"), std::string::npos) << beyond.error;
}

}  // namespace
}  // namespace pw
