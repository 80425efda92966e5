// The reference spurs: the simulated steady state's spectrum against the frequency-domain
// estimate where its approximations hold (leakage far below Icp, fc far below fPFD), and the
// estimate for leakage alone against the familiar closed form with this file's own impedance of
// the ladder: spur(k) = 20 log10(IL Kvco |Z(j 2 pi k fPFD)| / (k fPFD)).

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "ChargePumpTestSupport.h"
#include "core/chargepump/ChargePumpDesign.h"
#include "core/chargepump/ChargePumpSpur.h"

namespace pw {
namespace {

using test::LadderImpedance;
using test::Synthesiser;

struct SpurCase {
    std::string name;
    int order;
    double leakageA;
    double mismatchPercent;
    double resetS;
};

std::ostream& operator<<(std::ostream& os, const SpurCase& c) {
    return os << c.name;
}

class SpurTest : public ::testing::TestWithParam<SpurCase> {};

TEST_P(SpurTest, SimulatedSpectrumMatchesTheEstimate) {
    const SpurCase& c = GetParam();
    ChargePumpSpurRequest q;
    q.settings = Synthesiser(c.order);
    q.options.leakageA = c.leakageA;
    q.options.mismatchPercent = c.mismatchPercent;
    q.options.resetDelayS = c.resetS;
    q.harmonics = 5;
    const ChargePumpSpurResult r = MeasureChargePumpSpurs(q);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.lines.size(), 5u);
    EXPECT_GT(r.settlePeriods, 100);
    for (const ChargePumpSpurLine& l : r.lines) {
        EXPECT_DOUBLE_EQ(l.offsetHz, l.harmonic * 1e6);
        EXPECT_NEAR(l.upperDbc, l.estimateDbc, 0.05) << "harmonic " << l.harmonic;
        EXPECT_NEAR(l.lowerDbc, l.estimateDbc, 0.05) << "harmonic " << l.harmonic;
        EXPECT_NEAR(l.rippleV, l.estimateRippleV, 0.005 * l.estimateRippleV)
            << "harmonic " << l.harmonic;
        EXPECT_LT(l.estimateDbc, -60.0) << "the case must stay narrowband";
    }
    // A spur that falls with the harmonic: the filter's poles.
    EXPECT_GT(r.lines[0].upperDbc, r.lines[4].upperDbc);
}

INSTANTIATE_TEST_SUITE_P(
    Pumps, SpurTest,
    ::testing::Values(SpurCase{"Order2_Leak1nA", 2, 1e-9, 0.0, 1e-9},
                      SpurCase{"Order3_Leak1nA", 3, 1e-9, 0.0, 1e-9},
                      SpurCase{"Order4_Leak1nA", 4, 1e-9, 0.0, 1e-9},
                      SpurCase{"Order3_Leak1uA", 3, 1e-6, 0.0, 1e-9},
                      SpurCase{"Order2_Mismatch5pct_Reset2ns", 2, 0.0, 5.0, 2e-9},
                      SpurCase{"Order4_MismatchMinus10pct_Reset5ns", 4, 0.0, -10.0, 5e-9},
                      SpurCase{"Order3_Leak100nA_Mismatch3pct", 3, 100e-9, 3.0, 2e-9}),
    [](const auto& info) { return info.param.name; });

// With leakage alone and a pulse of a few femtoseconds, every harmonic of the current is the
// leakage itself, and the loop's gain at the harmonics is far below 1.
TEST(SpurTest, LeakageEstimateIsTheClosedForm) {
    for (int order = 2; order <= 4; ++order) {
        const ChargePumpSettings s = Synthesiser(order);
        const ChargePumpDesign d = DesignChargePump(s);
        ASSERT_TRUE(d.ok) << d.error;
        ChargePumpSimOptions o;
        o.leakageA = 1e-9;
        o.resetDelayS = 0.0;
        const ChargePumpSpurEstimate e = EstimateChargePumpSpurs(d.parts, s, o, 4);
        ASSERT_TRUE(e.ok) << e.error;
        for (const ChargePumpSpurLine& l : e.lines) {
            const double f = l.harmonic * s.fPfdHz;
            const double z = std::abs(LadderImpedance(d.parts, {0.0, 2.0 * std::numbers::pi * f}));
            const double closed = 20.0 * std::log10(1e-9 * s.kvcoHzPerV * z / f);
            EXPECT_NEAR(l.estimateDbc, closed, 0.01) << "order " << order << " k " << l.harmonic;
            EXPECT_NEAR(l.estimateRippleV, 2.0 * 1e-9 * z, 1e-3 * 2.0 * 1e-9 * z);
        }
        // Ten times the leakage, 20 dB more.
        o.leakageA = 1e-8;
        const ChargePumpSpurEstimate ten = EstimateChargePumpSpurs(d.parts, s, o, 1);
        ASSERT_TRUE(ten.ok);
        EXPECT_NEAR(ten.lines[0].estimateDbc - e.lines[0].estimateDbc, 20.0, 1e-6);
    }
}

TEST(SpurTest, RequestsAreCheckedInWords) {
    ChargePumpSpurRequest q;
    q.settings = Synthesiser(3);
    q.recordPeriods = 12;
    EXPECT_FALSE(MeasureChargePumpSpurs(q).ok);
    q.recordPeriods = 16;
    q.samplesPerPeriod = 8;
    q.harmonics = 5;
    const ChargePumpSpurResult few = MeasureChargePumpSpurs(q);
    EXPECT_FALSE(few.ok);
    EXPECT_NE(few.error.find("harmonics"), std::string::npos) << few.error;
    q.samplesPerPeriod = 64;
    q.options.mismatchPercent = 80.0;
    const ChargePumpSpurResult bad = MeasureChargePumpSpurs(q);
    EXPECT_FALSE(bad.ok);
    EXPECT_NE(bad.error.find("mismatch"), std::string::npos) << bad.error;
}

}  // namespace
}  // namespace pw
