// The charge-pump loop's noise budget: each resistor's thermal noise at the tuning node against
// a nodal analysis worked by hand for each order, the detector's figures of merit in band, and
// the budget's sums and figures.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

#include "../chargepump/ChargePumpTestSupport.h"
#include "core/chargepump/ChargePumpDesign.h"
#include "core/noise/ChargePumpNoise.h"
#include "core/noise/FilterNoise.h"

namespace pw {
namespace {

using test::Complex;
using test::Synthesiser;

Complex Par(Complex a, Complex b) {
    return a * b / (a + b);
}

// The tuning node's voltage per volt in series with each resistor, the pump open: for each
// source the network is a chain of Thevenin equivalents and dividers.
std::vector<Complex> HandGains(const ChargePumpParts& p, Complex s) {
    const Complex zc1 = 1.0 / (s * p.c1), zc2 = 1.0 / (s * p.c2);
    if (p.order == 2) {
        // e2 in the R2-C2 branch drives C1: the divider C1 / (C1 + R2 + C2).
        return {zc1 / (zc1 + p.r2 + zc2)};
    }
    const Complex zc3 = 1.0 / (s * p.c3);
    const Complex zShunt = Par(zc1, p.r2 + zc2);  // what the pump node puts to ground
    if (p.order == 3) {
        const Complex g2 =
            Par(zc1, p.r3 + zc3) / (Par(zc1, p.r3 + zc3) + p.r2 + zc2) * zc3 / (p.r3 + zc3);
        const Complex g3 = zc3 / (zShunt + p.r3 + zc3);
        return {g2, g3};
    }
    const Complex zc4 = 1.0 / (s * p.c4);
    const Complex zRight = Par(zc3, p.r4 + zc4);  // node 3 to ground, to the right of R3
    const Complex last = zc4 / (p.r4 + zc4);      // node 3 to the tuning node
    const Complex zRest = Par(zc1, p.r3 + zRight);
    const Complex g2 = zRest / (zRest + p.r2 + zc2) * zRight / (p.r3 + zRight) * last;
    const Complex g3 = zRight / (zShunt + p.r3 + zRight) * last;
    const Complex zBack = Par(zc3, p.r3 + zShunt);  // node 3 to ground, to the left of R4
    const Complex g4 = zc4 / (zBack + p.r4 + zc4);
    return {g2, g3, g4};
}

class ResistorNoiseTest : public ::testing::TestWithParam<int> {};

TEST_P(ResistorNoiseTest, TuningNodeAndOutputAgainstHandAnalysis) {
    const ChargePumpSettings s = Synthesiser(GetParam());
    const ChargePumpDesign d = DesignChargePump(s);
    ASSERT_TRUE(d.ok) << d.error;
    const double kelvin = 300.0;
    ChargePumpNoiseSources sources;
    sources.temperatureK = kelvin;
    sources.pfdFlickerDbc.reset();
    const std::vector<NoiseContributor> list = ChargePumpNoiseContributors(d.parts, s, sources);
    const double ohms[] = {d.parts.r2, d.parts.r3, d.parts.r4};
    for (double f : {100.0, 3e3, 10e3, 40e3, 1e6}) {
        const Complex jw(0.0, 2.0 * std::numbers::pi * f);
        const std::vector<Complex> hand = HandGains(d.parts, jw);
        const auto v = ResistorNoiseAtTune(d.parts, kelvin, f);
        ASSERT_TRUE(v);
        ASSERT_EQ(v->size(), hand.size());
        const Complex g = test::HandOpenLoop(d.parts, s, jw.imag());
        NoiseTransfer t;
        t.n = s.n;
        t.closedMag2 = std::norm(g / (1.0 + g));
        t.errorMag2 = 1.0 / std::norm(1.0 + g);
        t.ok = true;
        for (std::size_t i = 0; i < hand.size(); ++i) {
            const double want = 4.0 * kBoltzmannJPerK * kelvin * ohms[i] * std::norm(hand[i]);
            EXPECT_NEAR((*v)[i].v2PerHz, want, 1e-9 * want) << (*v)[i].name << " at " << f;
            EXPECT_EQ((*v)[i].name, "R" + std::to_string(i + 2));
            // At the output: K0^2 S_v / w^2 |1 - H|^2, halved to the single sideband.
            const double k0 = 2.0 * std::numbers::pi * s.kvcoHzPerV;
            const double out = k0 * k0 * want / std::norm(jw) * t.errorMag2 / 2.0;
            const NoiseContributor& c = list[1 + i];  // after "pfd"
            ASSERT_EQ(c.name, (*v)[i].name);
            EXPECT_NEAR(c.outputDensity(f, t), out, 1e-9 * out) << c.name << " at " << f;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, ResistorNoiseTest, ::testing::Values(2, 3, 4),
                         [](const auto& info) { return "Order" + std::to_string(info.param); });

// In band (|H| -> 1) the floor reaches the output at L_norm + 10 log fPFD + 20 log N and the
// flicker term at L_1/f + 20 log fout - 10 log f; far out the VCO's own level passes unchanged.
TEST(ChargePumpNoiseTest, DetectorFiguresOfMeritInBandAndTheVcoOutside) {
    const ChargePumpSettings s = Synthesiser(3);
    const ChargePumpDesign d = DesignChargePump(s);
    ASSERT_TRUE(d.ok) << d.error;
    ChargePumpNoiseSources n;
    n.pfdFloorDbc = -222.0;
    n.pfdFlickerDbc = -262.0;
    n.reference = [](double) { return -150.0; };
    n.vco = [](double f) { return -120.0 - 20.0 * std::log10(f / 1e5); };
    n.temperatureK = 0.0;
    const std::vector<NoiseContributor> list = ChargePumpNoiseContributors(d.parts, s, n);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].name, "pfd");
    EXPECT_EQ(list[1].name, "pfd_flicker");
    EXPECT_EQ(list[2].name, "ref");
    EXPECT_EQ(list[3].name, "vco");
    auto db = [&](std::size_t i, double f) {
        return 10.0 *
               std::log10(list[i].outputDensity(f, ChargePumpNoiseTransferAt(d.parts, s, f)));
    };
    const double inBand = 10.0;  // a thousandth of fc
    EXPECT_NEAR(db(0, inBand), -222.0 + 60.0 + 20.0 * std::log10(200.0), 0.01);
    EXPECT_NEAR(db(1, inBand), -262.0 + 20.0 * std::log10(200e6) - 10.0, 0.01);
    EXPECT_NEAR(db(2, inBand), -150.0 + 20.0 * std::log10(200.0), 0.01);
    EXPECT_NEAR(db(3, 10e6), -120.0 - 40.0, 0.01);
}

TEST(ChargePumpNoiseTest, BudgetSumsAndFigures) {
    const ChargePumpSettings s = Synthesiser(4);
    const ChargePumpDesign d = DesignChargePump(s);
    ASSERT_TRUE(d.ok) << d.error;
    ChargePumpNoiseSources n;
    n.vco = [](double f) { return -110.0 - 20.0 * std::log10(f / 1e5); };
    const NoiseAnalysis a = AnalyseChargePumpNoise(d.parts, s, n, {10.0, 1e7, 301}, {1e3, 1e6});
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_DOUBLE_EQ(a.fOutHz, 200e6);
    ASSERT_EQ(a.contributors.size(), 6u);  // pfd, pfd_flicker, vco, R2, R3, R4
    EXPECT_EQ(a.contributors[5].name, "R4");
    for (std::size_t k = 0; k < a.offsetsHz.size(); ++k) {
        double sum = 0.0;
        for (const NoiseCurve& c : a.contributors) {
            EXPECT_LE(c.dbcHz[k], a.total.dbcHz[k] + 1e-9);
            sum += std::pow(10.0, c.dbcHz[k] / 10.0);
        }
        EXPECT_NEAR(a.total.dbcHz[k], 10.0 * std::log10(sum), 1e-9);
    }
    EXPECT_EQ(a.dominance.front().fromHz, 10.0);
    EXPECT_EQ(a.dominance.back().toHz, 1e7);
    const double rad = a.figures.phaseRmsDeg * std::numbers::pi / 180.0;
    EXPECT_NEAR(a.figures.jitterRmsS, rad / (2.0 * std::numbers::pi * 200e6), 1e-20);
    double squares = 0.0;
    for (const NoiseFigures& f : a.contributorFigures)
        squares += f.phaseRmsDeg * f.phaseRmsDeg;
    EXPECT_NEAR(a.figures.phaseRmsDeg, std::sqrt(squares), 1e-6 * a.figures.phaseRmsDeg);
    EXPECT_GT(a.figures.residualFmHz, 0.0);

    n.temperatureK = -1.0;
    EXPECT_FALSE(AnalyseChargePumpNoise(d.parts, s, n, {10.0, 1e7, 301}, {1e3, 1e6}).ok);
}

}  // namespace
}  // namespace pw
