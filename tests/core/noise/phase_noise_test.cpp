// The phase-noise budget against loop theory and closed-form integrals.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include "core/design/LoopModel.h"
#include "core/noise/PhaseNoise.h"

namespace pw {
namespace {

constexpr double kPi = std::numbers::pi;

double Power(double db) {
    return std::pow(10.0, db / 10.0);
}
double Db(double s) {
    return 10.0 * std::log10(s);
}

// A first-order loop (no filter): G = K/(N s), so H = 1/(1 + s N/K) with its corner at
// fb = K/(2 pi N); |H|^2 = 1/(1 + (f/fb)^2), |1 - H|^2 = (f/fb)^2/(1 + (f/fb)^2).
struct FirstOrderLoop {
    LoopModel m;
    LoopConfig c;
    double k = 0.0;
    double n = 1.0;
    double fb = 0.0;
};
FirstOrderLoop MakeFirstOrder(float k0, std::uint32_t n) {
    FirstOrderLoop l;
    l.c.order = 1;
    l.c.oscillator = n == 1 ? OscillatorType::VCO : OscillatorType::VCOScaler;
    l.m.K0 = k0;
    l.m.KdEff = 1.0f;
    l.m.filter.Ka = 1.0f;
    l.m.NEff = n;
    l.k = k0;
    l.n = n;
    l.fb = l.k / (2.0 * kPi * l.n);
    return l;
}

// A second-order passive lead-lag loop: G = K (1 + s T2)/(N s (1 + s (T1 + T2))).
std::complex<double> PassiveLeadLagH(double k, double n, double t1, double t2, double f) {
    const std::complex<double> s(0.0, 2.0 * kPi * f);
    const std::complex<double> g = k * (1.0 + s * t2) / (n * s * (1.0 + s * (t1 + t2)));
    return g / (1.0 + g);
}

NoiseAnalysis Analyse(const FirstOrderLoop& l, const std::vector<NoiseContributor>& cs,
                      NoiseRange range = {1.0, 1e7, 141}, NoiseBand band = {10.0, 1e6}) {
    return AnalysePhaseNoise(l.m, l.c, PoleChoice::Real, 1e5, cs, range, band);
}

NoiseLevel Flat(double db) {
    return [db](double) { return db; };
}

struct FirstOrderCase {
    const char* name;
    float k0;
    std::uint32_t n;
};

void PrintTo(const FirstOrderCase& c, std::ostream* os) {
    *os << c.name;
}

class FirstOrderNoiseTest : public ::testing::TestWithParam<FirstOrderCase> {};

TEST_P(FirstOrderNoiseTest, FlatReferenceRisesByTheDividerInsideAndFollowsNHOutside) {
    const FirstOrderLoop l = MakeFirstOrder(GetParam().k0, GetParam().n);
    const double level = -140.0;
    const NoiseAnalysis a = Analyse(l, {InputReferredContributor("ref", Flat(level))});
    ASSERT_TRUE(a.ok) << a.error;
    ASSERT_EQ(a.contributors.size(), 1u);
    EXPECT_EQ(a.contributors[0].name, "ref");
    for (std::size_t k = 0; k < a.offsetsHz.size(); ++k) {
        const double x = a.offsetsHz[k] / l.fb;
        const double expected = level + 20.0 * std::log10(l.n) - Db(1.0 + x * x);
        EXPECT_NEAR(a.contributors[0].dbcHz[k], expected, 1e-4) << a.offsetsHz[k];
        if (x < 1e-3) {
            EXPECT_NEAR(a.contributors[0].dbcHz[k], level + 20.0 * std::log10(l.n), 1e-4);
        }
    }
}

TEST_P(FirstOrderNoiseTest, VcoNoiseIsSuppressedByTheErrorTransferInsideAndPassesOutside) {
    const FirstOrderLoop l = MakeFirstOrder(GetParam().k0, GetParam().n);
    const double level = -120.0;
    const NoiseAnalysis a = Analyse(l, {VcoContributor("vco", Flat(level))});
    ASSERT_TRUE(a.ok) << a.error;
    for (std::size_t k = 0; k < a.offsetsHz.size(); ++k) {
        const double x = a.offsetsHz[k] / l.fb;
        const double expected = level + Db(x * x / (1.0 + x * x));
        EXPECT_NEAR(a.contributors[0].dbcHz[k], expected, 1e-4) << a.offsetsHz[k];
        if (x > 1e3) {
            EXPECT_NEAR(a.contributors[0].dbcHz[k], level, 1e-4);
        }
        if (x < 1e-2) {
            EXPECT_LT(a.contributors[0].dbcHz[k], level - 40.0);
        }
    }
}

TEST_P(FirstOrderNoiseTest, IntegratedInBandReferenceNoiseEqualsItsClosedForm) {
    // The integral of N^2 S/(1 + (f/fb)^2) over f1..f2 is N^2 S fb (atan(f2/fb) - atan(f1/fb)).
    const FirstOrderLoop l = MakeFirstOrder(GetParam().k0, GetParam().n);
    const double s = Power(-130.0);
    const NoiseBand band{100.0, 3.0 * l.fb};
    const NoiseAnalysis a =
        Analyse(l, {InputReferredContributor("ref", Flat(-130.0))}, {1.0, 1e7, 71}, band);
    ASSERT_TRUE(a.ok) << a.error;
    const double integral =
        l.n * l.n * s * l.fb * (std::atan(band.toHz / l.fb) - std::atan(band.fromHz / l.fb));
    const double phi = std::sqrt(2.0 * integral);
    EXPECT_NEAR(a.figures.phaseRmsDeg / (phi * 180.0 / kPi), 1.0, 1e-5);
    const double fOut = 1e5 * l.n;
    EXPECT_DOUBLE_EQ(a.fOutHz, fOut);
    EXPECT_NEAR(a.figures.jitterRmsS / (phi / (2.0 * kPi * fOut)), 1.0, 1e-5);
    // f^2 N^2 S/(1 + (f/fb)^2) integrates to N^2 S fb^2 (f - fb atan(f/fb)).
    auto fm = [&](double f) { return f - l.fb * std::atan(f / l.fb); };
    const double fmIntegral = l.n * l.n * s * l.fb * l.fb * (fm(band.toHz) - fm(band.fromHz));
    EXPECT_NEAR(a.figures.residualFmHz / std::sqrt(2.0 * fmIntegral), 1.0, 1e-5);
}

TEST_P(FirstOrderNoiseTest, TotalIsThePowerSumAndDominanceChangesWhereTheCurvesCross) {
    const FirstOrderLoop l = MakeFirstOrder(GetParam().k0, GetParam().n);
    const double ref = -150.0;
    const double vco = -130.0;
    const NoiseAnalysis a =
        Analyse(l, {InputReferredContributor("ref", Flat(ref)), VcoContributor("vco", Flat(vco))});
    ASSERT_TRUE(a.ok) << a.error;
    ASSERT_EQ(a.contributors.size(), 2u);
    for (std::size_t k = 0; k < a.offsetsHz.size(); ++k) {
        const double sum = Power(a.contributors[0].dbcHz[k]) + Power(a.contributors[1].dbcHz[k]);
        EXPECT_NEAR(a.total.dbcHz[k], Db(sum), 1e-9);
        EXPECT_GE(a.total.dbcHz[k],
                  std::max(a.contributors[0].dbcHz[k], a.contributors[1].dbcHz[k]));
    }
    // N^2 Sr |H|^2 = Sv |1 - H|^2 where (f/fb)^2 = N^2 Sr/Sv.
    const double cross = l.fb * l.n * std::sqrt(Power(ref) / Power(vco));
    ASSERT_EQ(a.dominance.size(), 2u);
    EXPECT_EQ(a.dominance[0].name, "ref");
    EXPECT_EQ(a.dominance[1].name, "vco");
    EXPECT_DOUBLE_EQ(a.dominance[0].fromHz, 1.0);
    EXPECT_DOUBLE_EQ(a.dominance[1].toHz, 1e7);
    EXPECT_DOUBLE_EQ(a.dominance[0].toHz, a.dominance[1].fromHz);
    // The grid has 20 points per decade: the change lies within half a step of the crossing.
    EXPECT_NEAR(std::log10(a.dominance[0].toHz), std::log10(cross), 0.5 / 20.0 + 1e-9);
    // Each contributor's figures add up in power to the total's (to the integration's own
    // accuracy: a sum of power laws between two grid points is not quite a power law).
    const double sumDeg2 = std::pow(a.contributorFigures[0].phaseRmsDeg, 2) +
                           std::pow(a.contributorFigures[1].phaseRmsDeg, 2);
    EXPECT_NEAR(a.figures.phaseRmsDeg, std::sqrt(sumDeg2), 1e-6 * a.figures.phaseRmsDeg);
}

INSTANTIATE_TEST_SUITE_P(Loops, FirstOrderNoiseTest,
                         ::testing::Values(FirstOrderCase{"K130000_N1", 130000.0f, 1},
                                           FirstOrderCase{"K1e6_N10", 1.0e6f, 10},
                                           FirstOrderCase{"K5e7_N1000", 5.0e7f, 1000}),
                         ::testing::PrintToStringParamName());

TEST(PhaseNoiseTest, SecondOrderLoopCarriesTheSourcesThroughItsOwnH) {
    PLLParams p{};
    p.K0 = 130000.0f;
    p.Kd = 1.0f;
    p.Tau1 = 5.0e-4f;
    p.Tau2 = 5.0e-5f;
    LoopConfig c;  // LPLL, order 2, passive lead-lag
    c.oscillator = OscillatorType::VCOScaler;
    p.N = 8;
    const LoopModel m = LoadLoopModel(p, c);
    const NoiseAnalysis a = AnalysePhaseNoise(
        m, c, PoleChoice::Real, 1e5,
        {InputReferredContributor("ref", Flat(-140.0)), VcoContributor("vco", Flat(-110.0))},
        {10.0, 1e6, 51}, {100.0, 1e5});
    ASSERT_TRUE(a.ok) << a.error;
    const double k = static_cast<double>(p.K0) * p.Kd;
    for (std::size_t i = 0; i < a.offsetsHz.size(); ++i) {
        // The model's frequency is a float: evaluate the closed form there too.
        const double f = static_cast<float>(a.offsetsHz[i]);
        const std::complex<double> h = PassiveLeadLagH(k, 8.0, p.Tau1, p.Tau2, f);
        EXPECT_NEAR(a.contributors[0].dbcHz[i], -140.0 + Db(64.0 * std::norm(h)), 1e-3) << f;
        EXPECT_NEAR(a.contributors[1].dbcHz[i], -110.0 + Db(std::norm(1.0 - h)), 1e-3) << f;
    }
}

TEST(IntegrateDensityTest, FlatDensityOverABandIsItsClosedForm) {
    const double s = Power(-100.0);
    const NoiseBand band{1e3, 1e6};
    EXPECT_NEAR(IntegrateDensity([&](double) { return s; }, band) / (s * (1e6 - 1e3)), 1.0, 1e-12);
    // Weighted by f^2: S (f2^3 - f1^3)/3.
    EXPECT_NEAR(IntegrateDensity([&](double) { return s; }, band, 2) / (s * (1e18 - 1e9) / 3.0),
                1.0, 1e-12);
}

struct PowerLawCase {
    const char* name;
    double exponent;  // S = s1 (f/f1)^exponent
};

void PrintTo(const PowerLawCase& c, std::ostream* os) {
    *os << c.name;
}

class PowerLawIntegralTest : public ::testing::TestWithParam<PowerLawCase> {};

TEST_P(PowerLawIntegralTest, EqualsItsClosedForm) {
    const double a = GetParam().exponent;
    const double s1 = Power(-80.0);
    const double f1 = 1e3;
    auto density = [&](double f) { return s1 * std::pow(f / f1, a); };
    const NoiseBand band{20.0, 3e5};
    const double expected =
        a == -1.0 ? s1 * f1 * std::log(band.toHz / band.fromHz)
                  : s1 * f1 / (a + 1.0) *
                        (std::pow(band.toHz / f1, a + 1.0) - std::pow(band.fromHz / f1, a + 1.0));
    EXPECT_NEAR(IntegrateDensity(density, band) / expected, 1.0, 1e-10);
}

INSTANTIATE_TEST_SUITE_P(Slopes, PowerLawIntegralTest,
                         ::testing::Values(PowerLawCase{"InverseSquare", -2.0},
                                           PowerLawCase{"InverseCube", -3.0},
                                           PowerLawCase{"InverseF", -1.0},
                                           PowerLawCase{"Rising", 1.5}),
                         ::testing::PrintToStringParamName());

TEST(LeesonTest, SlopesCornerAndFloor) {
    const LeesonVco v{-100.0, 1e5, 1e3, -160.0};
    EXPECT_FALSE(CheckLeeson(v).has_value());
    // Far below the corner 30 dB per decade, between corner and floor 20 dB per decade.
    EXPECT_NEAR(LeesonLevelAt(v, 1.0) - LeesonLevelAt(v, 10.0), 30.0, 0.05);
    EXPECT_NEAR(LeesonLevelAt(v, 1e4) - LeesonLevelAt(v, 1e5), 20.0, 0.5);
    EXPECT_NEAR(LeesonLevelAt(v, 1e10), -160.0, 1e-3);
    // At the corner the flicker term doubles the 1/f^2 part.
    const LeesonVco noFloor{-100.0, 1e5, 1e3, std::nullopt};
    EXPECT_NEAR(LeesonLevelAt(noFloor, 1e3), -100.0 + 40.0 + Db(2.0), 1e-9);
    const LeesonVco pure{-100.0, 1e5, 0.0, std::nullopt};
    EXPECT_NEAR(LeesonLevelAt(pure, 1e5), -100.0, 1e-12);
    EXPECT_NEAR(LeesonLevelAt(pure, 1e6), -120.0, 1e-12);
}

TEST(LeesonTest, BadParametersAreNamed) {
    EXPECT_NE(CheckLeeson({NAN, 1e5, 0.0, {}})->find("VCO level"), std::string::npos);
    EXPECT_NE(CheckLeeson({-100.0, 0.0, 0.0, {}})->find("offset"), std::string::npos);
    EXPECT_NE(CheckLeeson({-100.0, 1e5, -1.0, {}})->find("corner"), std::string::npos);
    EXPECT_NE(CheckLeeson({-100.0, 1e5, 0.0, 60.0})->find("floor"), std::string::npos);
}

TEST(DetectorFloorTest, FigureOfMeritAddsTheComparisonFrequency) {
    EXPECT_NEAR(DetectorFloorFromFom(-220.0, 1e6), -160.0, 1e-12);
    EXPECT_NEAR(DetectorFloorFromFom(-210.0, 2e5), -210.0 + 10.0 * std::log10(2e5), 1e-12);
}

TEST(PhaseNoiseTest, RefusesTheAdpllAndBadRangesWithAMessage) {
    const FirstOrderLoop l = MakeFirstOrder(130000.0f, 1);
    const std::vector<NoiseContributor> cs = {InputReferredContributor("ref", Flat(-140.0))};
    LoopConfig adpll = l.c;
    adpll.category = LoopCategory::ADPLL;
    struct Bad {
        LoopConfig c;
        NoiseRange r;
        NoiseBand b;
        double fRef;
        const char* message;
    };
    const Bad bad[] = {
        {adpll, {1, 1e6, 10}, {10, 1e5}, 1e5, "LPLL or a DPLL"},
        {l.c, {0, 1e6, 10}, {10, 1e5}, 1e5, "offsets of the range"},
        {l.c, {1e6, 1e3, 10}, {10, 1e5}, 1e5, "range must end above"},
        {l.c, {1, 1e6, 1}, {10, 1e5}, 1e5, "number of points"},
        {l.c, {1, 1e6, kNoiseMaxPoints + 1}, {10, 1e5}, 1e5, "number of points"},
        {l.c, {1, 1e6, 10}, {NAN, 1e5}, 1e5, "band's offsets"},
        {l.c, {1, 1e6, 10}, {1e5, 1e5}, 1e5, "band must end above"},
        {l.c, {1, 1e6, 10}, {10, 1e5}, 0.0, "reference frequency"},
        {l.c, {1, 1e6, 10}, {10, 1e5}, 1e300, "reference frequency"},
    };
    for (const Bad& b : bad) {
        const NoiseAnalysis a = AnalysePhaseNoise(l.m, b.c, PoleChoice::Real, b.fRef, cs, b.r, b.b);
        EXPECT_FALSE(a.ok) << b.message;
        EXPECT_NE(a.error.find(b.message), std::string::npos) << a.error;
    }
    const NoiseAnalysis none =
        AnalysePhaseNoise(l.m, l.c, PoleChoice::Real, 1e5, {}, {1, 1e6, 10}, {10, 1e5});
    EXPECT_FALSE(none.ok);
}

TEST(PhaseNoiseTest, ADegenerateLoopFailsInsteadOfShowingNaN) {
    FirstOrderLoop l = MakeFirstOrder(130000.0f, 1);
    l.m.K0 = NAN;
    const NoiseAnalysis a =
        AnalysePhaseNoise(l.m, l.c, PoleChoice::Real, 1e5, {VcoContributor("vco", Flat(-100.0))},
                          {1, 1e6, 10}, {10, 1e5});
    EXPECT_FALSE(a.ok);
    EXPECT_NE(a.error.find("not a number at"), std::string::npos) << a.error;
}

}  // namespace
}  // namespace pw
