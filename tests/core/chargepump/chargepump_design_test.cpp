// The charge-pump loop's design held to first principles: the worked second-order example, and
// for every order the designed parts' own open loop (the ladder's impedance evaluated by hand)
// crossing 0 dB at fc with the margin asked for, its peak at fc for gamma = 1, the parts
// realising the designed coefficients, and clear refusals where no design exists.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "ChargePumpTestSupport.h"
#include "core/chargepump/ChargePumpChecks.h"
#include "core/chargepump/ChargePumpDesign.h"

namespace pw {
namespace {

using test::HandCrossing;
using test::HandMarginAt;
using test::LoopCase;
using test::Synthesiser;

// fc = 10 kHz, 45 degrees, gamma = 1: T1 = (sec phi - tan phi) / wc = 6.592 us,
// T2 = 1 / (wc^2 T1) = 38.42 us, and atan(wc T2) - atan(wc T1) = 45 degrees.
TEST(ChargePumpDesignTest, SecondOrderWorkedExample) {
    ChargePumpSettings s = Synthesiser(2, 45.0);
    const TimeConstantsResult r = DesignTimeConstants(s);
    ASSERT_TRUE(r.constants) << r.error;
    EXPECT_NEAR(r.constants->t1 * 1e6, 6.592, 0.0005);
    EXPECT_NEAR(r.constants->t2 * 1e6, 38.42, 0.005);
    const double wc = 2.0 * std::numbers::pi * 10e3;
    EXPECT_NEAR((std::atan(wc * r.constants->t2) - std::atan(wc * r.constants->t1)) * 180.0 /
                    std::numbers::pi,
                45.0, 1e-9);
    // The closed forms themselves.
    const double phi = std::numbers::pi / 4.0;
    EXPECT_NEAR(r.constants->t1, (1.0 / std::cos(phi) - std::tan(phi)) / wc, 1e-15);
    EXPECT_NEAR(r.constants->t2, 1.0 / (wc * wc * r.constants->t1), 1e-15);
    // And the parts: T1 = R2 C1 C2 / (C1 + C2), T2 = R2 C2.
    const PartsResult p = PartsOf(*r.constants);
    ASSERT_TRUE(p.parts) << p.error;
    EXPECT_NEAR(p.parts->r2 * p.parts->c2, r.constants->t2, 1e-12 * r.constants->t2);
    EXPECT_NEAR(p.parts->r2 * p.parts->c1 * p.parts->c2 / (p.parts->c1 + p.parts->c2),
                r.constants->t1, 1e-12 * r.constants->t1);
}

const LoopCase kLoops[] = {
    {"Order2_Pm50", Synthesiser(2)},
    {"Order2_Pm30_Gamma0p7", Synthesiser(2, 30.0, 0.7)},
    {"Order2_Pm70_Gamma1p5", Synthesiser(2, 70.0, 1.5)},
    {"Order3_Pm50", Synthesiser(3)},
    {"Order3_Pm45_T31_0p5", Synthesiser(3, 45.0, 1.0, 0.5)},
    {"Order3_Pm65_T31_0p1_Gamma1p2", Synthesiser(3, 65.0, 1.2, 0.1)},
    {"Order4_Pm50", Synthesiser(4)},
    {"Order4_Pm45_T31_0p4_T43_0p5", Synthesiser(4, 45.0, 1.0, 0.4, 0.5)},
    {"Order4_Pm60_T31_0p1_T43_0p1_Gamma0p8", Synthesiser(4, 60.0, 0.8, 0.1, 0.1)},
};

class DesignedLoopTest : public ::testing::TestWithParam<LoopCase> {};

// The designed parts, evaluated as a circuit by the test's own ladder reduction, cross 0 dB at
// fc within 0.5 % with the margin within 0.1 degree; the program's figures say the same.
TEST_P(DesignedLoopTest, CrossesAtFcWithTheMargin) {
    const ChargePumpSettings& s = GetParam().settings;
    const ChargePumpDesign d = DesignChargePump(s);
    ASSERT_TRUE(d.ok) << d.error;
    const test::Crossing c = HandCrossing(d.parts, s);
    EXPECT_NEAR(c.fcHz, s.fcHz, 0.005 * s.fcHz);
    EXPECT_NEAR(c.marginDeg, s.phaseMarginDeg, 0.1);
    EXPECT_NEAR(d.figures.fcHz, c.fcHz, 1e-6 * c.fcHz);
    EXPECT_NEAR(d.figures.phaseMarginDeg, c.marginDeg, 1e-6);
}

// The parts realise the designed impedance: their coefficients are the design's.
TEST_P(DesignedLoopTest, PartsRealiseTheCoefficients) {
    const ChargePumpDesign d = DesignChargePump(GetParam().settings);
    ASSERT_TRUE(d.ok) << d.error;
    const ImpedanceCoefficients want = d.coefficients;
    const ImpedanceCoefficients got = CoefficientsOfParts(d.parts);
    EXPECT_NEAR(got.t2, want.t2, 1e-9 * want.t2);
    EXPECT_NEAR(got.a0, want.a0, 1e-9 * want.a0);
    EXPECT_NEAR(got.a1, want.a1, 1e-8 * want.a1);
    if (d.parts.order >= 3) {
        EXPECT_NEAR(got.a2, want.a2, 1e-8 * want.a2);
    }
    if (d.parts.order >= 4) {
        EXPECT_NEAR(got.a3, want.a3, 1e-8 * want.a3);
    }
    // The filter's poles are the designed T1, T3, T4.
    const ChargePumpTimeConstants& t = d.constants;
    std::vector<double> want_hz;
    for (double tau : {t.t1, t.t3, t.t4}) {
        if (tau > 0.0)
            want_hz.push_back(1.0 / (2.0 * std::numbers::pi * tau));
    }
    std::sort(want_hz.begin(), want_hz.end());
    ASSERT_EQ(d.figures.filterPolesHz.size(), want_hz.size());
    for (std::size_t i = 0; i < want_hz.size(); ++i)
        EXPECT_NEAR(d.figures.filterPolesHz[i], want_hz[i], 1e-6 * want_hz[i]);
    EXPECT_NEAR(d.figures.zeroHz, 1.0 / (2.0 * std::numbers::pi * t.t2), 1e-9 * d.figures.zeroHz);
}

// Order 3 leaves C1 free; the design takes the C1 at which C3 is largest. Along the family of
// parts with the same impedance (C3 as the coefficient equations give it for another C1:
// A0 = C1 + C2 + C3, A1 = T2 (C1 + C3) + R3 C3 (C1 + C2), A2 = C1 C3 R3 T2, eliminated by hand)
// C3 is smaller on either side of the chosen C1.
TEST(ChargePumpDesignTest, ThirdOrderTakesTheLargestC3) {
    for (const ChargePumpSettings& s : {Synthesiser(3), Synthesiser(3, 40.0, 1.0, 0.6)}) {
        const ChargePumpDesign d = DesignChargePump(s);
        ASSERT_TRUE(d.ok) << d.error;
        const ImpedanceCoefficients k = d.coefficients;
        auto c3Of = [&](double c1) {
            return (k.a1 * k.t2 * c1 - k.t2 * k.t2 * c1 * c1 - k.a2 * k.a0) /
                   (k.t2 * k.t2 * c1 - k.a2);
        };
        EXPECT_NEAR(c3Of(d.parts.c1), d.parts.c3, 1e-9 * d.parts.c3);
        for (double f : {0.9, 0.99, 1.01, 1.1})
            EXPECT_LT(c3Of(d.parts.c1 * f), d.parts.c3) << f;
    }
}

// Order 4 leaves two parts free; the design takes the realisation with the largest C4. Held to
// a search of the test's own over another parametrisation: for a given C4, every C3 on a grid
// and every C1 on a finer one, R3 and R4 from the A1 and A2 equations (linear in them once
// R3 R4 = A3 / (C1 T2 C3 C4) is put in) and a realisation where that product comes out right.
// Slightly below the design's C4 one is found; slightly above none is.
TEST(ChargePumpDesignTest, FourthOrderTakesTheLargestC4) {
    const ChargePumpDesign d = DesignChargePump(Synthesiser(4));
    ASSERT_TRUE(d.ok) << d.error;
    const ImpedanceCoefficients k = d.coefficients;
    auto realisable = [&](double c4) {
        for (int i = 0; i <= 300; ++i) {
            const double c3 = k.a0 * std::pow(10.0, -5.0 + 5.0 * i / 300.0);
            double previous = 0.0;
            bool havePrevious = false;
            for (int j = 0; j <= 3000; ++j) {
                const double c1 = k.a0 * std::pow(10.0, -5.0 + 5.0 * j / 3000.0);
                const double c2 = k.a0 - c1 - c3 - c4;
                if (!(c2 > 0.0)) {
                    havePrevious = false;
                    continue;
                }
                const double product = k.a3 / (c1 * k.t2 * c3 * c4);
                const double a = (c1 + c2) * (c3 + c4), b = c4 * (c1 + c2 + c3);
                const double e = k.a1 - k.t2 * (c1 + c3 + c4);
                const double g = c1 * k.t2 * (c3 + c4), h = c1 * k.t2 * c4 + k.t2 * c3 * c4;
                const double f = k.a2 - (c1 + c2) * c3 * c4 * product;
                const double det = a * h - b * g;
                const double r3 = (e * h - b * f) / det, r4 = (a * f - g * e) / det;
                if (!(r3 > 0.0 && r4 > 0.0)) {
                    havePrevious = false;
                    continue;
                }
                const double residual = r3 * r4 - product;
                if (havePrevious && (residual > 0.0) != (previous > 0.0))
                    return true;
                previous = residual;
                havePrevious = true;
            }
        }
        return false;
    };
    EXPECT_TRUE(realisable(0.98 * d.parts.c4));
    EXPECT_FALSE(realisable(1.02 * d.parts.c4));
}

// With gamma = 1 the margin peaks at fc: it is lower a little to either side, and its slope
// there vanishes. With another gamma the peak moves off fc (the zero moves), so the test would
// see a design that ignored the rule.
TEST_P(DesignedLoopTest, MarginPeaksAtFcForGammaOne) {
    ChargePumpSettings s = GetParam().settings;
    const ChargePumpDesign d = DesignChargePump(s);
    ASSERT_TRUE(d.ok) << d.error;
    const double at = HandMarginAt(d.parts, s, s.fcHz);
    const double below = HandMarginAt(d.parts, s, s.fcHz * 0.98);
    const double above = HandMarginAt(d.parts, s, s.fcHz * 1.02);
    const double slope =
        (HandMarginAt(d.parts, s, s.fcHz * 1.001) - HandMarginAt(d.parts, s, s.fcHz / 1.001)) /
        (2.0 * std::log(1.001));  // degrees per neper of frequency
    if (s.gamma == 1.0) {
        EXPECT_GT(at, below);
        EXPECT_GT(at, above);
        EXPECT_NEAR(slope, 0.0, 1e-3);
    } else {
        // gamma > 1 puts the zero lower, the peak below fc: the margin falls through fc.
        EXPECT_GT(std::abs(slope), 0.5);
        EXPECT_EQ(slope<0.0, s.gamma> 1.0);
    }
}

// The closed loop's figures from first principles: at the 3-dB frequency |H| = 1/sqrt(2), and
// at the peak |H| is the largest of a fine scan.
TEST_P(DesignedLoopTest, ClosedLoopBandwidthAndPeaking) {
    const ChargePumpSettings& s = GetParam().settings;
    const ChargePumpDesign d = DesignChargePump(s);
    ASSERT_TRUE(d.ok) << d.error;
    auto closedDb = [&](double f) {
        const auto g = test::HandOpenLoop(d.parts, s, 2.0 * std::numbers::pi * f);
        return 20.0 * std::log10(std::abs(g / (1.0 + g)));
    };
    EXPECT_NEAR(closedDb(d.figures.f3dbHz), -10.0 * std::log10(2.0), 1e-6);
    EXPECT_GT(d.figures.f3dbHz, s.fcHz);
    double largest = -INFINITY;
    for (double f = s.fcHz / 100.0; f < s.fcHz * 100.0; f *= 1.0005)
        largest = std::max(largest, closedDb(f));
    EXPECT_NEAR(d.figures.peakingDb, largest, 1e-3);
    EXPECT_NEAR(closedDb(d.figures.peakHz), d.figures.peakingDb, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Designs, DesignedLoopTest, ::testing::ValuesIn(kLoops),
                         [](const auto& info) { return info.param.name; });

// Where no design exists the answer is a sentence, never NaN: a margin below what the pole
// ratios allow, and the entry rules first.
TEST(ChargePumpDesignTest, RefusalsAreSentences) {
    struct Case {
        const char* name;
        ChargePumpSettings s;
        const char* says;
    };
    ChargePumpSettings tooLow = Synthesiser(3, 5.0, 1.0, 0.9);
    // Order 2 with gamma = 3: the zero sits so low that the margin cannot fall below
    // atan(3) - 45 = 26.6 degrees.
    ChargePumpSettings lowZero = Synthesiser(2, 20.0, 3.0);
    ChargePumpSettings badOrder = Synthesiser(5);
    ChargePumpSettings fastLoop = Synthesiser(2);
    fastLoop.fcHz = 0.2e6;
    const Case cases[] = {
        {"MarginBelowThePoles", tooLow, "the lowest is"},
        {"MarginBelowTheZero", lowZero, "the lowest is 26.57"},
        {"OrderFive", badOrder, "order must be 2, 3 or 4"},
        {"BandwidthNearPfd", fastLoop, "a tenth of fPFD"},
    };
    for (const Case& c : cases) {
        const ChargePumpDesign d = DesignChargePump(c.s);
        EXPECT_FALSE(d.ok) << c.name << " designed a margin of " << d.figures.phaseMarginDeg;
        EXPECT_NE(d.error.find(c.says), std::string::npos) << c.name << ": " << d.error;
    }
    // A margin just above the lowest is designed.
    const TimeConstantsResult low = DesignTimeConstants(tooLow);
    ASSERT_FALSE(low.constants);
    const double lowest = std::stod(low.error.substr(low.error.find("the lowest is") + 14));
    ChargePumpSettings justAbove = tooLow;
    justAbove.phaseMarginDeg = lowest + 0.5;
    const ChargePumpDesign d = DesignChargePump(justAbove);
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_NEAR(HandCrossing(d.parts, justAbove).marginDeg, justAbove.phaseMarginDeg, 0.1);
}

// Time constants no passive filter realises: T2 below T1 for order 2.
TEST(ChargePumpDesignTest, UnrealisableTimeConstants) {
    ChargePumpTimeConstants t;
    t.order = 2;
    t.t1 = 10e-6;
    t.t2 = 5e-6;
    t.a0 = 1e-7;
    const PartsResult p = PartsOf(t);
    EXPECT_FALSE(p.parts);
    EXPECT_NE(p.error.find("T2 must exceed T1"), std::string::npos) << p.error;
}

// The rules, each broken alone from a valid loop, in table order; a NaN breaks its rule.
TEST(ChargePumpChecksTest, EachRuleRefusesItsEntry) {
    const ChargePumpSettings ok = Synthesiser(4);
    EXPECT_FALSE(CheckChargePumpSettings(ok));
    struct Case {
        const char* key;
        void (*change)(ChargePumpSettings&);
    };
    const Case cases[] = {
        {"CPIcp", [](ChargePumpSettings& s) { s.icpA = 0.2; }},
        {"CPIcp", [](ChargePumpSettings& s) { s.icpA = std::nan(""); }},
        {"CPKvco", [](ChargePumpSettings& s) { s.kvcoHzPerV = -1.0; }},
        {"CPN", [](ChargePumpSettings& s) { s.n = 100.5; }},
        {"CPN", [](ChargePumpSettings& s) { s.n = 16777217.0; }},
        {"CPN", [](ChargePumpSettings& s) { s.n = 0.0; }},
        {"CPfPFD", [](ChargePumpSettings& s) { s.fPfdHz = 0.0; }},
        {"CPVmin", [](ChargePumpSettings& s) { s.vMinV = -INFINITY; }},
        {"CPVmax", [](ChargePumpSettings& s) { s.vMaxV = s.vMinV; }},
        {"CPOrder", [](ChargePumpSettings& s) { s.order = 1; }},
        {"CPfc", [](ChargePumpSettings& s) { s.fcHz = 0.0; }},
        {"CPfc", [](ChargePumpSettings& s) { s.fcHz = 0.11 * s.fPfdHz; }},
        {"CPPhaseMargin", [](ChargePumpSettings& s) { s.phaseMarginDeg = 90.0; }},
        {"CPPhaseMargin", [](ChargePumpSettings& s) { s.phaseMarginDeg = std::nan(""); }},
        {"CPGamma", [](ChargePumpSettings& s) { s.gamma = 0.0; }},
        {"CPT31", [](ChargePumpSettings& s) { s.t31 = 1.0; }},
        {"CPT43", [](ChargePumpSettings& s) { s.t43 = 0.0; }},
        {"CPLockJump", [](ChargePumpSettings& s) { s.lockJumpHz = 0.0; }},
        {"CPLockTol", [](ChargePumpSettings& s) { s.lockTolerance = -1.0; }},
        {"CPLockTol",
         [](ChargePumpSettings& s) {
             s.lockToleranceInPpm = true;
             s.lockTolerance = 1e4;  // 1 % of 200 MHz: beyond the 1 MHz jump
         }},
    };
    for (const Case& c : cases) {
        ChargePumpSettings s = ok;
        c.change(s);
        const auto broken = CheckChargePumpSettings(s);
        ASSERT_TRUE(broken) << c.key;
        EXPECT_STREQ(broken->key, c.key);
    }
    // The pole ratios do not concern the orders that have no such pole.
    ChargePumpSettings second = Synthesiser(2);
    second.t31 = 5.0;
    second.t43 = -1.0;
    EXPECT_FALSE(CheckChargePumpSettings(second));
    ChargePumpSettings third = Synthesiser(3);
    third.t43 = -1.0;
    EXPECT_FALSE(CheckChargePumpSettings(third));
    // Every key is one of the settings' entries, every rule has a message.
    for (const ChargePumpRule& r : ChargePumpRules()) {
        EXPECT_EQ(std::string(r.key).rfind("CP", 0), 0u) << r.key;
        EXPECT_GT(std::string(r.message).size(), 10u) << r.key;
    }
}

TEST(ChargePumpChecksTest, PpmToleranceIsOfTheOutputFrequency) {
    ChargePumpSettings s = Synthesiser(3);
    s.lockToleranceInPpm = true;
    s.lockTolerance = 5.0;
    EXPECT_DOUBLE_EQ(LockToleranceHz(s), 5e-6 * 200e6);
}

}  // namespace
}  // namespace pw
