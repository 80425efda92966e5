// What the engine's runs call lock, held to models of the loops outside the code: the default
// LPLL's frequency after a frequency step from the closed-form second-order response, the
// EXOR's balance points, and a static phase error far inside the band.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "TestRecords.h"
#include "core/sim/Protocol.h"
#include "core/sim/SimulRun.h"
#include "core/sim/SimulSetup.h"

namespace pw {
namespace {

using test::Config;
using test::DefaultParams;

// The default LPLL (multiplier, passive lead-lag, K0 Kd = 130000 1/s, tau1 0.5 ms, tau2 0.05
// ms) after a reference step of df: the reference-minus-oscillator frequency is
//   df e^{-sigma t} [cos(wd t) + (a - sigma) / wd sin(wd t)],  a = 1 / (tau1 + tau2),
// with wn^2 = K / (tau1 + tau2), 2 zeta wn = (1 + K tau2) / (tau1 + tau2). Its mean over each
// reference period, held against the mean over the run's last tenth, leaves +-tol for good at
// the end of the last period outside.
double ModelFrequencyLockTime(double df, double f1, double T, double tol) {
    const double K = 130000.0, t1 = 0.5e-3, t2 = 0.05e-3;
    const double tp = t1 + t2;
    const double wn = std::sqrt(K / tp);
    const double sigma = (1.0 + K * t2) / (2.0 * tp);
    const double wd = std::sqrt(wn * wn - sigma * sigma);
    const double c = (1.0 / tp - sigma) / wd;
    // The integral of the bracket times e^{-sigma t} from 0 to t.
    auto phase = [&](double t) {
        auto at = [&](double x) {
            const double e = std::exp(-sigma * x) / (sigma * sigma + wd * wd);
            return e * (-sigma * std::cos(wd * x) + wd * std::sin(wd * x)) +
                   c * e * (-sigma * std::sin(wd * x) - wd * std::cos(wd * x));
        };
        return df * (at(t) - at(0.0));
    };
    const double P = 1.0 / f1;
    const int n = static_cast<int>(T * f1);
    const int tenth = std::max(1, n / 10);
    const double end = (phase(n * P) - phase((n - tenth - 1) * P)) / ((tenth + 1) * P);
    for (int k = n - 1; k >= 0; --k) {
        const double f = (phase((k + 1) * P) - phase(k * P)) / P;
        if (std::fabs(f - end) > tol) {
            return (k + 1) * P;
        }
    }
    return 0.0;
}

TEST(LockRun, FrequencyLockTimeOfTheDefaultLoopFollowsTheClosedFormResponse) {
    PLLParams p = DefaultParams();
    ASSERT_FALSE(ReadSimulEntriesFromSlots(p, false).has_value());
    p.SimulT = 0.005f;
    const LoopConfig c = Config(LoopCategory::LPLL);
    const double f1 = static_cast<double>(p.Simulf0) + static_cast<double>(p.Simuldf);
    for (const double tol : {200.0, 50.0, 20.0, 5.0}) {
        SimulEngine engine(&p);
        SimulOptions o;
        o.lockTolerance = tol;
        ASSERT_TRUE(engine.Run(c, o).ok());
        const RunMeasures& m = engine.Measures();
        ASSERT_TRUE(std::isfinite(m.frequencyLockTime)) << tol;
        // The engine samples four times a period through the multiplier's sine: within three
        // reference periods of the continuous linear loop.
        EXPECT_NEAR(m.frequencyLockTime, ModelFrequencyLockTime(p.Simuldf, f1, p.SimulT, tol),
                    3.5 / f1)
            << tol;
        EXPECT_TRUE(m.locked) << tol;
    }
}

TEST(LockRun, AnAdpllExorRestingAtItsUnstableBalanceIsNotLocked) {
    PLLParams p = DefaultParams();
    ASSERT_FALSE(ReadSimulEntriesFromSlots(p, true).has_value());
    const LoopConfig c = Config(LoopCategory::ADPLL, ADPLLDetector::Exor);
    SimulOptions o;
    o.phiStep = true;
    struct Case {
        float dphi;
        LockVerdict verdict;
    };
    // 170 deg: the EXOR's output at 170..190 deg is near its other balance, half a turn from
    // the rest point, where the loop sits without being pulled back. -170 deg settles at rest.
    for (const Case k : {Case{170.0f, LockVerdict::Unstable}, Case{-170.0f, LockVerdict::Locked},
                         Case{10.0f, LockVerdict::NeverLeftBand}}) {
        p.Simuldphi = k.dphi;
        SimulEngine engine(&p);
        ASSERT_TRUE(engine.Run(c, o).ok());
        const RunMeasures& m = engine.Measures();
        EXPECT_EQ(static_cast<int>(m.verdict), static_cast<int>(k.verdict)) << k.dphi;
        if (k.verdict == LockVerdict::Unstable) {
            EXPECT_LT(std::fabs(std::fabs(m.settledPhase) - 180.0), 90.0) << m.settledPhase;
            EXPECT_NE(LockVerdictReason(m).find("unstable balance"), std::string::npos);
        }
    }
}

// A 10 Hz step on the default loop leaves a static error of 2 pi 10 / 130000 rad (0.03 deg):
// the error never leaves the +-9 deg band, and the run says so instead of a lock time.
TEST(LockRun, ASmallStepNeverLeavesTheBand) {
    PLLParams p = DefaultParams();
    ASSERT_FALSE(ReadSimulEntriesFromSlots(p, false).has_value());
    p.Simuldf = 10.0f;
    SimulEngine engine(&p);
    SimulOptions o;
    ASSERT_TRUE(engine.Run(Config(LoopCategory::LPLL), o).ok());
    const RunMeasures& m = engine.Measures();
    EXPECT_EQ(static_cast<int>(m.verdict), static_cast<int>(LockVerdict::NeverLeftBand));
    EXPECT_TRUE(m.locked);
    const std::vector<std::string> lines = ProtocolMeasureLines(m, engine.LockBand(), false);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Never left the band (band +-9 deg)");
}

}  // namespace
}  // namespace pw
