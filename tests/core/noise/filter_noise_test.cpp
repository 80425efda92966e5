// The loop filter's own noise against circuit theory worked by hand: each resistor's Thevenin
// source through the divider it sees, Nyquist's theorem for the whole passive network, the
// non-inverting gain an op-amp's input noise sees, and the way from the VCO input to the
// output phase through a loop whose transfers are known in closed form.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include "TestRecords.h"
#include "core/design/LoopModel.h"
#include "core/noise/FilterNoise.h"
#include "core/noise/PhaseNoise.h"
#include "core/schematic/FilterNetlist.h"

namespace pw {
namespace {

using test::Config;

using Cx = std::complex<double>;
constexpr double kPi = std::numbers::pi;
constexpr double kK = 1.380649e-23;

Cx S(double f) {
    return {0.0, 2.0 * kPi * f};
}

double DensityOf(const std::vector<UfNoise>& v, const std::string& name) {
    for (const UfNoise& u : v)
        if (u.name == name)
            return u.v2PerHz;
    ADD_FAILURE() << "no source " << name;
    return 0.0;
}

const std::vector<double> kFrequencies = {0.1, 3.0, 47.0, 1e3, 8.2e3, 1e5, 3.3e6, 1e8};

struct PassiveCase {
    const char* name;
    double r1, r2, c1, kelvin;
};

void PrintTo(const PassiveCase& c, std::ostream* os) {
    *os << c.name;
}
const PassiveCase kPassive[] = {
    {"AsDesigned", 12e3, 1.5e3, 100e-9, 290.0},
    {"LargeR1", 1e6, 47.0, 1e-6, 290.0},
    {"Hot", 330.0, 3.3e3, 22e-12, 400.0},
};

class PassiveLeadLagNoise : public ::testing::TestWithParam<PassiveCase> {};

// R1 from Ud (held at 0 by the detector's source) to Uf; R2 and C1 in series from Uf to ground.
// R1's Thevenin source e1 (4kT R1) sees the divider Z2/(R1 + Z2), Z2 = R2 + 1/(sC1); R2's source
// e2 sees R1/(R1 + Z2).
TEST_P(PassiveLeadLagNoise, EachResistorEqualsItsTheveninSourceThroughTheDivider) {
    const PassiveCase& p = GetParam();
    BuiltParts parts;
    parts.R1 = p.r1;
    parts.R2 = p.r2;
    parts.C1 = p.c1;
    const auto net = BuildFilterNetlist(Config(2, LoopFilterType::PassiveLL), parts);
    ASSERT_TRUE(net);
    FilterNoiseSettings s;
    s.temperatureK = p.kelvin;
    for (double f : kFrequencies) {
        const auto v = FilterNoiseAtUf(*net, s, f);
        ASSERT_TRUE(v) << f;
        ASSERT_EQ(v->size(), 2u) << "a passive filter has no op-amp";
        const Cx z2 = p.r2 + 1.0 / (S(f) * p.c1);
        const double e1 = 4.0 * kK * p.kelvin * p.r1;
        const double e2 = 4.0 * kK * p.kelvin * p.r2;
        const double want1 = e1 * std::norm(z2 / (p.r1 + z2));
        const double want2 = e2 * std::norm(p.r1 / (p.r1 + z2));
        EXPECT_NEAR(DensityOf(*v, "R1") / want1, 1.0, 1e-9) << f;
        EXPECT_NEAR(DensityOf(*v, "R2") / want2, 1.0, 1e-9) << f;
        // Nyquist: the network's total noise at its port is 4kT Re(Z) of the port's impedance.
        const Cx zOut = 1.0 / (1.0 / p.r1 + 1.0 / z2);
        EXPECT_NEAR(
            (DensityOf(*v, "R1") + DensityOf(*v, "R2")) / (4.0 * kK * p.kelvin * zOut.real()), 1.0,
            1e-9)
            << f;
    }
}

INSTANTIATE_TEST_SUITE_P(FilterNoise, PassiveLeadLagNoise, ::testing::ValuesIn(kPassive),
                         ::testing::PrintToStringParamName());

// The third-order passive lead-lag (C2 across R2) against Nyquist: the sum of the resistors'
// densities at Uf is 4kT Re(Z_out).
TEST(FilterNoise, ThirdOrderPassiveSumsToNyquist) {
    BuiltParts p;
    p.R1 = 27e3;
    p.R2 = 2.2e3;
    p.C1 = 220e-9;
    p.C2 = 4.7e-9;
    const auto net = BuildFilterNetlist(Config(3, LoopFilterType::PassiveLL), p);
    ASSERT_TRUE(net);
    for (double f : kFrequencies) {
        const auto v = FilterNoiseAtUf(*net, {}, f);
        ASSERT_TRUE(v);
        const Cx z2 = 1.0 / (1.0 / p.R2 + S(f) * p.C2) + 1.0 / (S(f) * p.C1);
        const Cx zOut = 1.0 / (1.0 / p.R1 + 1.0 / z2);
        double sum = 0.0;
        for (const UfNoise& u : *v)
            sum += u.v2PerHz;
        EXPECT_NEAR(sum / (4.0 * kK * 290.0 * zOut.real()), 1.0, 1e-9) << f;
    }
}

// A purely resistive network: R1 from Ud to Uf and two resistors from Uf to ground. The
// resistors' densities sum to 4kT times their parallel resistance at every frequency.
TEST(FilterNoise, ResistiveDividerSumsToFourKTRParallel) {
    FilterNetlist n;
    n.nodes = {"0", "Ud", "Uf"};
    n.ud = 1;
    n.uf = 2;
    const double r1 = 10e3, r2 = 4.7e3, r3 = 100e3;
    n.elements = {{NetElementKind::Resistor, "R1", 1, 2, 0, 0, r1},
                  {NetElementKind::Resistor, "R2", 2, 0, 0, 0, r2},
                  {NetElementKind::Resistor, "R3", 0, 2, 0, 0, r3}};
    const double rp = 1.0 / (1.0 / r1 + 1.0 / r2 + 1.0 / r3);
    for (double kelvin : {1.0, 77.0, 290.0, 1000.0}) {
        FilterNoiseSettings s;
        s.temperatureK = kelvin;
        for (double f : kFrequencies) {
            const auto v = FilterNoiseAtUf(n, s, f);
            ASSERT_TRUE(v);
            ASSERT_EQ(v->size(), 3u);
            double sum = 0.0;
            for (const UfNoise& u : *v)
                sum += u.v2PerHz;
            EXPECT_NEAR(sum / (4.0 * kK * kelvin * rp), 1.0, 1e-12) << kelvin << " K, " << f;
            // And each one is its own current 4kT/R into the parallel resistance.
            EXPECT_NEAR(DensityOf(*v, "R2") / (4.0 * kK * kelvin / r2 * rp * rp), 1.0, 1e-12);
        }
    }
}

struct OpAmpCase {
    const char* name;
    int order;
    double nv;
    double cornerHz;
};

void PrintTo(const OpAmpCase& c, std::ostream* os) {
    *os << c.name;
}
const OpAmpCase kOpAmp[] = {
    {"SecondOrderFlat", 2, 10.0, 0.0},
    {"SecondOrderFlicker", 2, 4.5, 2e3},
    {"ThirdOrder", 3, 25.0, 0.0},
};

class ActivePiOpAmpNoise : public ::testing::TestWithParam<OpAmpCase> {};

// The inverting PI stage: R1 from Ud (at 0) into the summing junction, the feedback Z_f from it
// to Uf (R2 + 1/(sC1), or 1/(sC1) + (R2 || 1/(sC2)) at order 3). The input noise e_n at the plus
// input sees the non-inverting gain 1 + Z_f/R1.
TEST_P(ActivePiOpAmpNoise, InputNoiseSeesTheNonInvertingGain) {
    const OpAmpCase& k = GetParam();
    BuiltParts p;
    p.R1 = 5.6e3;
    p.R2 = 39e3;
    p.C1 = 47e-9;
    p.C2 = 1.2e-9;
    const auto net = BuildFilterNetlist(Config(k.order, LoopFilterType::ActivePI), p);
    ASSERT_TRUE(net);
    FilterNoiseSettings s;
    s.opAmpNv = k.nv;
    s.opAmpCornerHz = k.cornerHz;
    for (double f : kFrequencies) {
        const auto v = FilterNoiseAtUf(*net, s, f);
        ASSERT_TRUE(v);
        const Cx zf = k.order == 2 ? p.R2 + 1.0 / (S(f) * p.C1)
                                   : 1.0 / (S(f) * p.C1) + 1.0 / (1.0 / p.R2 + S(f) * p.C2);
        const double en2 = k.nv * 1e-9 * k.nv * 1e-9 * (1.0 + k.cornerHz / f);
        // The amplifier's finite gain of 1e9 sets the agreement with the ideal stage.
        EXPECT_NEAR(DensityOf(*v, "U1") / (en2 * std::norm(1.0 + zf / p.R1)), 1.0, 1e-6) << f;
        // R1's noise current 4kT/R1 flows into the virtual ground and on through Z_f.
        const double r1 = 4.0 * kK * 290.0 / p.R1 * std::norm(zf);
        EXPECT_NEAR(DensityOf(*v, "R1") / r1, 1.0, 1e-6) << f;
    }
}

INSTANTIATE_TEST_SUITE_P(FilterNoise, ActivePiOpAmpNoise, ::testing::ValuesIn(kOpAmp),
                         ::testing::PrintToStringParamName());

// The Sallen-Key follower of orders 4 and 5 is a second amplifier: both op-amps are sources, and
// an e_n of 0 leaves them out.
TEST(FilterNoise, SecondSectionAddsItsFollowerAndZeroLeavesOpAmpsOut) {
    BuiltParts p;
    p.R1 = 5.6e3;
    p.R2 = 39e3;
    p.C1 = 47e-9;
    p.R4 = 10e3;
    p.R5 = 10e3;
    p.C4 = 1e-9;
    p.C5 = 2.2e-9;
    const auto net = BuildFilterNetlist(Config(4, LoopFilterType::ActivePI), p);
    ASSERT_TRUE(net);
    const auto v = FilterNoiseAtUf(*net, {}, 1e3);
    ASSERT_TRUE(v);
    std::vector<std::string> names;
    for (const UfNoise& u : *v)
        names.push_back(u.name);
    EXPECT_EQ(names, (std::vector<std::string>{"R1", "R2", "R4", "R5", "U1", "U2"}));
    // Far below the section's corner the follower passes its input noise with gain 1.
    const auto low = FilterNoiseAtUf(*net, {}, 0.01);
    ASSERT_TRUE(low);
    EXPECT_NEAR(DensityOf(*low, "U2") / 1e-16, 1.0, 1e-4);

    FilterNoiseSettings none;
    none.opAmpNv = 0.0;
    const auto quiet = FilterNoiseAtUf(*net, none, 1e3);
    ASSERT_TRUE(quiet);
    EXPECT_EQ(quiet->size(), 4u);
    LoopModel m;
    m.K0 = 1e4f;
    const auto cs = FilterNoiseContributors(*net, m, none);
    ASSERT_EQ(cs.size(), 4u);
    EXPECT_EQ(FilterNoiseContributors(*net, m, {}).back().name, "Opamp");
}

// A first-order loop (G = K/(N s)) has |1 - H|^2 = (f/fb)^2 / (1 + (f/fb)^2), fb = K/(2 pi N).
// Each filter contributor's output level is K0^2 S_v / (2 pi f)^2 |1 - H|^2 / 2, with S_v worked
// by hand as above, and the total is the power sum of every contributor.
TEST(FilterNoise, OutputPhaseThroughTheVcoGainAndTheErrorTransfer) {
    LoopModel m;
    LoopConfig c;
    c.order = 1;
    c.oscillator = OscillatorType::VCOScaler;
    const double k0 = 2.0e5;
    const double n = 20.0;
    m.K0 = static_cast<float>(k0);
    m.KdEff = 1.0f;
    m.filter.Ka = 1.0f;
    m.NEff = 20;
    const double fb = k0 / (2.0 * kPi * n);

    BuiltParts p;
    p.R1 = 12e3;
    p.R2 = 1.5e3;
    p.C1 = 100e-9;
    const auto net = BuildFilterNetlist(Config(2, LoopFilterType::PassiveLL), p);
    ASSERT_TRUE(net);
    std::vector<NoiseContributor> cs = FilterNoiseContributors(*net, m, {});
    ASSERT_EQ(cs.size(), 2u);
    cs.push_back(InputReferredContributor("ref", [](double) { return -150.0; }));
    const NoiseAnalysis a =
        AnalysePhaseNoise(m, c, PoleChoice::Real, 1e5, cs, {1.0, 1e7, 57}, {10.0, 1e6});
    ASSERT_TRUE(a.ok) << a.error;
    ASSERT_EQ(a.contributors.size(), 3u);
    EXPECT_EQ(a.contributors[0].name, "R1");
    EXPECT_EQ(a.contributors[1].name, "R2");
    for (std::size_t k = 0; k < a.offsetsHz.size(); ++k) {
        const double f = a.offsetsHz[k];
        const Cx z2 = p.R2 + 1.0 / (S(f) * p.C1);
        const double sv1 = 4.0 * kK * 290.0 * p.R1 * std::norm(z2 / (p.R1 + z2));
        const double x = (f / fb) * (f / fb);
        const double err2 = x / (1.0 + x);
        const double want = k0 * k0 * sv1 / std::pow(2.0 * kPi * f, 2) * err2 / 2.0;
        // The loop's transfers come from the model's float constants.
        EXPECT_NEAR(a.contributors[0].dbcHz[k], 10.0 * std::log10(want), 1e-4) << f;
        double total = 0.0;
        for (const NoiseCurve& curve : a.contributors)
            total += std::pow(10.0, curve.dbcHz[k] / 10.0);
        EXPECT_NEAR(a.total.dbcHz[k], 10.0 * std::log10(total), 1e-9) << f;
    }
}

// The op-amp's contributor of the inverting PI stage through the same first-order loop:
// e_n^2 |1 + Z_f/R1|^2 at Uf, then K0^2 / (2 pi f)^2 |1 - H|^2 / 2.
TEST(FilterNoise, OpAmpOutputPhaseThroughTheVcoGainAndTheErrorTransfer) {
    LoopModel m;
    LoopConfig c;
    c.order = 1;
    const double k0 = 5.0e4;
    m.K0 = static_cast<float>(k0);
    m.KdEff = 1.0f;
    m.filter.Ka = 1.0f;
    m.NEff = 1;
    const double fb = k0 / (2.0 * kPi);
    BuiltParts p;
    p.R1 = 5.6e3;
    p.R2 = 39e3;
    p.C1 = 47e-9;
    const auto net = BuildFilterNetlist(Config(2, LoopFilterType::ActivePI), p);
    ASSERT_TRUE(net);
    FilterNoiseSettings s;
    s.opAmpNv = 7.0;
    const auto cs = FilterNoiseContributors(*net, m, s);
    ASSERT_EQ(cs.size(), 3u);
    ASSERT_EQ(cs[2].name, "Opamp");
    const NoiseAnalysis a =
        AnalysePhaseNoise(m, c, PoleChoice::Real, 1e5, cs, {1.0, 1e7, 29}, {10.0, 1e6});
    ASSERT_TRUE(a.ok) << a.error;
    for (std::size_t k = 0; k < a.offsetsHz.size(); ++k) {
        const double f = a.offsetsHz[k];
        const Cx zf = p.R2 + 1.0 / (S(f) * p.C1);
        const double sv = 49e-18 * std::norm(1.0 + zf / p.R1);
        const double x = (f / fb) * (f / fb);
        const double want = k0 * k0 * sv / std::pow(2.0 * kPi * f, 2) * (x / (1.0 + x)) / 2.0;
        EXPECT_NEAR(a.contributors[2].dbcHz[k], 10.0 * std::log10(want), 1e-4) << f;
    }
}

// A node that nothing connects makes the nodal equations singular: the noise at Uf has no value,
// and the budget says which contributor failed instead of showing NaN.
TEST(FilterNoise, SingularCircuitIsReportedNotShownAsNaN) {
    FilterNetlist n;
    n.nodes = {"0", "Ud", "Uf", "Loose"};
    n.ud = 1;
    n.uf = 2;
    n.elements = {{NetElementKind::Resistor, "R1", 1, 2, 0, 0, 1e3},
                  {NetElementKind::Resistor, "R2", 2, 0, 0, 0, 1e3}};
    EXPECT_FALSE(FilterNoiseAtUf(n, {}, 1e3));
    LoopModel m;
    m.K0 = 1e5f;
    m.KdEff = 1.0f;
    m.filter.Ka = 1.0f;
    LoopConfig c;
    c.order = 1;
    const NoiseAnalysis a =
        AnalysePhaseNoise(m, c, PoleChoice::Real, 1e5, FilterNoiseContributors(n, m, {}),
                          {10.0, 1e4, 11}, {10.0, 1e4});
    EXPECT_FALSE(a.ok);
    EXPECT_NE(a.error.find("R1 contribution is not a number"), std::string::npos) << a.error;
}

// Parts calculated for the passive drawing have no C2 or the op-amp's parts of another: the
// netlist for a drawing is refused while one of its parts is missing.
TEST(FilterNoise, PartsOfAnotherDrawingBuildNoNetlist) {
    BuiltParts p;
    p.R1 = 12e3;
    p.R2 = 1.5e3;
    p.C1 = 100e-9;
    std::string why;
    EXPECT_TRUE(FilterNoiseNetlist(Config(2, LoopFilterType::PassiveLL), p, why));
    EXPECT_FALSE(FilterNoiseNetlist(Config(3, LoopFilterType::PassiveLL), p, why));
    EXPECT_NE(why.find("C2 has no value"), std::string::npos) << why;
    EXPECT_FALSE(FilterNoiseNetlist(Config(4, LoopFilterType::ActivePI), p, why));
    EXPECT_NE(why.find("R4 has no value"), std::string::npos) << why;
    p.R1 = std::nan("");
    EXPECT_FALSE(FilterNoiseNetlist(Config(2, LoopFilterType::PassiveLL), p, why));
    EXPECT_FALSE(FilterNoiseNetlist(Config(1, LoopFilterType::PassiveLL), p, why));
    EXPECT_NE(why.find("no loop filter"), std::string::npos) << why;
}

struct BadSettings {
    const char* name;
    FilterNoiseSettings s;
    const char* says;
};

void PrintTo(const BadSettings& c, std::ostream* os) {
    *os << c.name;
}
const double kNaN = std::nan("");
const double kInf = HUGE_VAL;
const BadSettings kBad[] = {
    {"ZeroKelvin", {0.0, 10.0, 0.0}, "temperature"},
    {"NegativeKelvin", {-1.0, 10.0, 0.0}, "temperature"},
    {"NaNKelvin", {kNaN, 10.0, 0.0}, "temperature"},
    {"HugeKelvin", {1e5, 10.0, 0.0}, "temperature"},
    {"NegativeNoise", {290.0, -1.0, 0.0}, "noise density"},
    {"InfiniteNoise", {290.0, kInf, 0.0}, "noise density"},
    {"HugeNoise", {290.0, 2e6, 0.0}, "noise density"},
    {"NaNCorner", {290.0, 10.0, kNaN}, "flicker corner"},
    {"NegativeCorner", {290.0, 10.0, -5.0}, "flicker corner"},
};

class FilterNoiseSettingsCheck : public ::testing::TestWithParam<BadSettings> {};

TEST_P(FilterNoiseSettingsCheck, RejectsWithItsReason) {
    const auto why = CheckFilterNoiseSettings(GetParam().s);
    ASSERT_TRUE(why);
    EXPECT_NE(why->find(GetParam().says), std::string::npos) << *why;
}

INSTANTIATE_TEST_SUITE_P(FilterNoise, FilterNoiseSettingsCheck, ::testing::ValuesIn(kBad),
                         ::testing::PrintToStringParamName());

TEST(FilterNoise, AcceptsTheDefaultsAndTheEdges) {
    EXPECT_FALSE(CheckFilterNoiseSettings({}));
    EXPECT_FALSE(CheckFilterNoiseSettings({1e4, 0.0, 0.0}));
    EXPECT_FALSE(CheckFilterNoiseSettings({0.01, 1e6, 1e6}));
}

}  // namespace
}  // namespace pw
