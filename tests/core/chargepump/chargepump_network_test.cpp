// The charge-pump filter's network: the nodal solution against the test's own ladder reduction
// and against the coefficient form, and the netlist run through ngspice against both.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>

#include "ChargePumpTestSupport.h"
#include "core/chargepump/ChargePumpBode.h"
#include "core/chargepump/ChargePumpDesign.h"
#include "core/chargepump/ChargePumpSpice.h"

namespace pw {
namespace {

using test::Complex;
using test::LadderImpedance;
using test::LoopCase;
using test::Synthesiser;

// Parts of no design: values spread over decades, so that a mistaken stamp shows.
ChargePumpParts Spread(int order) {
    ChargePumpParts p;
    p.order = order;
    p.c1 = 2.2e-9;
    p.c2 = 47e-9;
    p.r2 = 3.3e3;
    if (order >= 3) {
        p.r3 = 10e3;
        p.c3 = 470e-12;
    }
    if (order >= 4) {
        p.r4 = 22e3;
        p.c4 = 150e-12;
    }
    return p;
}

class NetworkTest : public ::testing::TestWithParam<int> {};

TEST_P(NetworkTest, NodalSolutionIsTheLadderAndTheCoefficientForm) {
    const ChargePumpParts p = Spread(GetParam());
    const ImpedanceCoefficients k = CoefficientsOfParts(p);
    for (double f : {1.0, 100.0, 3.0e3, 47e3, 1.0e6, 3.0e7}) {
        const Complex s(0.0, 2.0 * std::numbers::pi * f);
        const auto z = ImpedanceOf(p, s);
        ASSERT_TRUE(z) << f;
        const Complex ladder = LadderImpedance(p, s);
        EXPECT_LT(std::abs(*z - ladder), 1e-10 * std::abs(ladder)) << "at " << f << " Hz";
        const Complex rational =
            (1.0 + s * k.t2) / (s * (k.a0 + s * (k.a1 + s * (k.a2 + s * k.a3))));
        EXPECT_LT(std::abs(*z - rational), 1e-10 * std::abs(ladder)) << "at " << f << " Hz";
    }
    // A real s off the axis too (a pole is a real negative frequency).
    const Complex s(-1.0e3, 2.0e4);
    EXPECT_LT(std::abs(*ImpedanceOf(p, s) - LadderImpedance(p, s)),
              1e-10 * std::abs(LadderImpedance(p, s)));
}

TEST_P(NetworkTest, PartsThatMakeNoFilterAreRefused) {
    ChargePumpParts p = Spread(GetParam());
    EXPECT_FALSE(CheckParts(p));
    // The last part of the order at zero.
    if (GetParam() == 2)
        p.r2 = 0.0;
    else if (GetParam() == 3)
        p.c3 = 0.0;
    else
        p.c4 = -1e-9;
    EXPECT_TRUE(CheckParts(p));
    EXPECT_FALSE(ImpedanceOf(p, Complex(0.0, 1.0)));
}

INSTANTIATE_TEST_SUITE_P(Orders, NetworkTest, ::testing::Values(2, 3, 4),
                         [](const auto& info) { return "Order" + std::to_string(info.param); });

TEST(ChargePumpBodeTest, DecadesContinuousPhaseAndTheCrossing) {
    const ChargePumpSettings s = Synthesiser(4);
    const ChargePumpDesign d = DesignChargePump(s);
    ASSERT_TRUE(d.ok) << d.error;
    const ChargePumpBode b = ChargePumpBodeOf(d.parts, s, {30.0, 2.0e6, 50});
    ASSERT_TRUE(b.ok) << b.error;
    EXPECT_DOUBLE_EQ(b.decadeStartHz, 10.0);
    EXPECT_DOUBLE_EQ(b.decadeEndHz, 1.0e7);
    ASSERT_EQ(b.logFreq.size(), 6u * 50u + 1u);
    // 10 kHz is a grid point: 0 dB and -180 + 50 degrees there.
    const std::size_t at = 3 * 50;
    EXPECT_NEAR(b.logFreq[at], 4.0, 1e-12);
    EXPECT_NEAR(b.openDb[at], 0.0, 1e-6);
    EXPECT_NEAR(b.openPhaseDeg[at], -130.0, 1e-6);
    // Far below: two integrators; far above: order 4 adds three poles to the -90 of the zero.
    EXPECT_NEAR(b.openPhaseDeg.front(), -180.0, 2.0);
    EXPECT_NEAR(b.openPhaseDeg.back(), -360.0, 5.0);
    EXPECT_NEAR(b.closedDb.front(), 0.0, 0.01);
    for (std::size_t k = 1; k < b.logFreq.size(); ++k) {
        EXPECT_LT(std::abs(b.openPhaseDeg[k] - b.openPhaseDeg[k - 1]), 10.0) << k;
        EXPECT_LT(std::abs(b.closedPhaseDeg[k] - b.closedPhaseDeg[k - 1]), 10.0) << k;
        EXPECT_LT(b.openDb[k], b.openDb[k - 1]) << k;
    }
    EXPECT_FALSE(ChargePumpBodeOf(d.parts, s, {0.0, 1e6, 10}).ok);
    EXPECT_FALSE(ChargePumpBodeOf(d.parts, s, {1.0, 1e6, 0}).ok);
}

// The netlist through ngspice: the tuning node's AC voltage is (Icp / 2 pi) Z of the test's own
// ladder, and the printed open loop G is the program's, at every point of the sweep. ngspice
// missing, or a netlist it rejects, fails.
class NgspiceTest : public ::testing::TestWithParam<LoopCase> {};

TEST_P(NgspiceTest, AgreesWithTheLadderAndTheOpenLoop) {
    const ChargePumpSettings& s = GetParam().settings;
    const ChargePumpDesign d = DesignChargePump(s);
    ASSERT_TRUE(d.ok) << d.error;
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("pw_chargepump_" + std::to_string(::getpid()) + "_" + GetParam().name);
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "loop.cir") << ChargePumpNetlistText(d.parts, s, {10.0, 1.0e7, 10});
    const std::string command =
        "cd '" + dir.string() + "' && ngspice -b loop.cir > ngspice.out 2> ngspice.err";
    // The deck's control block ends with quit, so a script that runs it sees exit code 0.
    const int status = std::system((command + " < /dev/null").c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream out(dir / "ngspice.out"), err(dir / "ngspice.err");
    std::stringstream all, errors;
    all << out.rdbuf();
    errors << err.rdbuf();
    const std::string said = all.str() + errors.str();
    for (const char* bad : {"rror", "not found", "unknown", "nrecognized", "singular"})
        EXPECT_EQ(said.find(bad), std::string::npos) << said;
    const double perRad = s.icpA / (2.0 * std::numbers::pi);
    std::istringstream lines(all.str());
    int points = 0;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        int index = 0;
        double f = 0, vDb = 0, vDeg = 0, gDb = 0, gDeg = 0;
        if (!(words >> index >> f >> vDb >> vDeg >> gDb >> gDeg))
            continue;
        const Complex v =
            perRad * LadderImpedance(d.parts, Complex(0.0, 2.0 * std::numbers::pi * f));
        EXPECT_NEAR(vDb, 20.0 * std::log10(std::abs(v)), 0.01) << "at " << f << " Hz";
        EXPECT_LT(std::abs(std::remainder(vDeg - std::arg(v) * 180.0 / std::numbers::pi, 360.0)),
                  0.05)
            << "at " << f << " Hz";
        const auto g = OpenLoopAt(d.parts, s, Complex(0.0, 2.0 * std::numbers::pi * f));
        ASSERT_TRUE(g);
        EXPECT_NEAR(gDb, 20.0 * std::log10(std::abs(*g)), 0.01) << "at " << f << " Hz";
        EXPECT_LT(std::abs(std::remainder(gDeg - std::arg(*g) * 180.0 / std::numbers::pi, 360.0)),
                  0.05)
            << "at " << f << " Hz";
        ++points;
    }
    EXPECT_EQ(points, 61) << all.str();
    std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Designs, NgspiceTest,
                         ::testing::Values(LoopCase{"Order2", Synthesiser(2)},
                                           LoopCase{"Order3", Synthesiser(3)},
                                           LoopCase{"Order4", Synthesiser(4)}),
                         [](const auto& info) { return info.param.name; });

TEST(ChargePumpSpiceTest, NamesTheSourcePartsAndNodes) {
    const ChargePumpDesign d = DesignChargePump(Synthesiser(4));
    ASSERT_TRUE(d.ok) << d.error;
    const std::string t = ChargePumpNetlistText(d.parts, Synthesiser(4), {1.0, 1e6, 20});
    for (const char* part :
         {"\nIPUMP 0 cp DC 0 AC 0.000795774715459\n", "\nC1 cp 0 ", "\nR2 cp z2 ", "\nC2 z2 0 ",
          "\nR3 cp n3 ", "\nC3 n3 0 ", "\nR4 n3 vtune ", "\nC4 vtune 0 ", ".ac dec 20 1 1000000\n",
          "let vt = v(vtune)"}) {
        EXPECT_NE(t.find(part), std::string::npos) << part;
    }
    const std::string second = ChargePumpNetlistText(DesignChargePump(Synthesiser(2)).parts,
                                                     Synthesiser(2), {1.0, 1e6, 20});
    EXPECT_NE(second.find("\nIPUMP 0 vtune "), std::string::npos);
    EXPECT_EQ(second.find("R3"), std::string::npos);
}

}  // namespace
}  // namespace pw
