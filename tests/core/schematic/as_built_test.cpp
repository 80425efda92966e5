// The loop as built from its parts: the hand-worked analysis of each drawing against the nodal
// solution of its netlist and against ngspice, the comparison table, and the tolerance spread.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../design/DesignTestSupport.h"
#include "core/design/FilterDesign.h"
#include "core/design/TransferFunction.h"
#include "core/schematic/AsBuilt.h"
#include "core/schematic/Components.h"
#include "core/schematic/FilterNetlist.h"
#include "core/schematic/SpiceNetlist.h"
#include "core/schematic/Tolerance.h"

namespace pw {
namespace {

using test::Config;
using test::DefaultParams;
using Complex = std::complex<double>;

struct DrawingCase {
    std::string name;  // the drawing
    int order;
    LoopFilterType filter;
    PoleChoice poles;
};

std::ostream& operator<<(std::ostream& os, const DrawingCase& c) {
    return os << c.name;
}

// A designed loop whose schematic is the case's drawing, with its parts.
struct BuiltLoop {
    PLLParams p;
    LoopConfig c;
    PoleChoice poles;
    ComponentsResult components;
    BuiltParts parts;
};

BuiltLoop Build(const DrawingCase& d) {
    BuiltLoop b;
    b.p = DefaultParams();
    b.c = Config(d.order, d.filter);
    b.poles = d.poles;
    b.p.Ka = 3.0f;  // a gain that the active lead-lag filter has to realise with C2
    LoopModel m = LoadLoopModel(b.p, b.c);
    const FilterParamsResult r = CalcFilterParams(m, b.p, b.c, b.poles);
    EXPECT_EQ(r.outcome, FilterDesignOutcome::Designed) << r.error;
    const float c1 = 10e-9f, c4 = 1e-9f;
    b.components = CalculateComponents(b.p, b.c, b.poles, c1, c4);
    const auto parts = BuiltPartsOf(b.components, c1, SchematicFor(b.c).section2 ? c4 : 0.0f);
    EXPECT_TRUE(parts.has_value());
    if (parts)
        b.parts = *parts;
    return b;
}

// The filter of a loop model as the design's test support writes it, independently of the
// transfer-function code: G(s) N s / (K0 Kd).
Complex ModelFilter(const PLLParams& p, const LoopConfig& c, PoleChoice poles, double f) {
    const LoopModel m = LoadLoopModel(p, c);
    const Complex s(0.0, 2.0 * M_PI * f);
    return test::ReferenceOpenLoop(m, c, poles, f) * s * static_cast<double>(m.NEff) /
           (static_cast<double>(m.K0) * static_cast<double>(m.KdEff));
}

class DrawingTest : public ::testing::TestWithParam<DrawingCase> {};

// The netlist is an independent description of the drawing (parts and nodes, no algebra): its
// nodal solution must be the hand-worked transfer function, sign included.
TEST_P(DrawingTest, HandAnalysisMatchesTheNodalSolution) {
    const BuiltLoop b = Build(GetParam());
    const auto net = BuildFilterNetlist(b.c, b.parts);
    ASSERT_TRUE(net.has_value());
    EXPECT_EQ(net->drawing, GetParam().name);
    const auto f = AnalyseBuiltFilter(b.c, b.poles, b.parts, b.p);
    ASSERT_TRUE(f.has_value());
    const PLLParams built = BuiltRecord(b.p, *f);
    const double sign = f->inverting ? -1.0 : 1.0;
    for (double freq = 1.0; freq < 1.0e6; freq *= 1.2589254) {
        const Complex circuit = NetlistResponse(*net, Complex(0.0, 2.0 * M_PI * freq));
        const Complex model = sign * ModelFilter(built, b.c, f->poles, freq);
        EXPECT_LT(std::abs(circuit - model) / std::abs(model), 1e-5) << "at " << freq << " Hz";
    }
}

// Parts exactly at their computed values (no E24 step) realise the designed constants: the
// analysis and the component calculation agree, so the deviations of the rounded parts are the
// rounding's and nothing else.
TEST_P(DrawingTest, UnroundedPartsRealiseTheDesign) {
    const BuiltLoop b = Build(GetParam());
    BuiltParts exact = b.parts;
    for (const ComponentValue& v : b.components.values) {
        double* slot = nullptr;
        switch (v.field) {
            case ComponentField::R1:
                slot = &exact.R1;
                break;
            case ComponentField::R2:
                slot = &exact.R2;
                break;
            case ComponentField::R4:
                slot = &exact.R4;
                break;
            case ComponentField::R5:
                slot = &exact.R5;
                break;
            case ComponentField::C2:
                slot = &exact.C2;
                break;
            case ComponentField::C3:
                slot = &exact.C3;
                break;
            case ComponentField::C5:
                slot = &exact.C5;
                break;
        }
        *slot = v.value;
    }
    const AsBuiltReport r = CompareAsBuilt(b.p, b.c, b.poles, exact);
    ASSERT_TRUE(r.ok) << r.error;
    for (const AsBuiltRow& row : r.rows) {
        EXPECT_NEAR(row.built, row.designed, 1e-4 * std::abs(row.designed) + 1e-3) << row.name;
        EXPECT_FALSE(row.beyond) << row.name;
    }
}

TEST_P(DrawingTest, RoundedPartsGiveTheTableOfTheBuiltLoop) {
    const BuiltLoop b = Build(GetParam());
    const AsBuiltReport r = CompareAsBuilt(b.p, b.c, b.poles, b.parts);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_GE(r.rows.size(), 7u);
    EXPECT_EQ(r.rows[0].name, "f3db");
    EXPECT_EQ(r.rows[1].name, "Phase margin");
    // The built loop's f3db is the design's own search on the built constants.
    LoopModel m = LoadLoopModel(BuiltRecord(b.p, r.filter), b.c);
    EXPECT_EQ(r.rows[0].built, CalcF3db(m, b.c, r.filter.poles).f);
    for (const AsBuiltRow& row : r.rows) {
        const double dev = row.deviationInDegrees
                               ? row.built - row.designed
                               : (row.built - row.designed) / row.designed * 100.0;
        EXPECT_NEAR(row.deviation, dev, 1e-9) << row.name;
        EXPECT_EQ(row.beyond, std::abs(dev) > row.threshold) << row.name;
        // E24 steps are about 10 % apart, so no built value lies further than that from its
        // design for a time constant made of one rounded part and one chosen one.
        if (row.name == "Tau1" || row.name == "Tau2") {
            EXPECT_LT(std::abs(dev), 10.0) << row.name;
        }
    }
}

// The SPICE netlist run through ngspice gives the program's own filter response of the built
// values. ngspice missing or a netlist it rejects fails.
TEST_P(DrawingTest, NgspiceAgreesWithTheBuiltFilter) {
    const BuiltLoop b = Build(GetParam());
    const auto net = BuildFilterNetlist(b.c, b.parts);
    ASSERT_TRUE(net.has_value());
    const auto f = AnalyseBuiltFilter(b.c, b.poles, b.parts, b.p);
    ASSERT_TRUE(f.has_value());
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("pw_as_built_" + std::to_string(::getpid()) + "_" + GetParam().name);
    std::filesystem::create_directories(dir);
    SpiceBench bench{1.0, 1.0e6, 10};
    std::ofstream(dir / "filter.cir") << SpiceNetlistText(*net, "test", bench);
    const std::string command =
        "cd '" + dir.string() + "' && ngspice -b filter.cir > ngspice.out 2> ngspice.err";
    // Batch ngspice exits 1 after a control block's run even when all went well, so the exit
    // code says nothing: a missing program, a rejected line or a failed analysis shows in what
    // it prints (no data rows, or an error line).
    (void)std::system(command.c_str());
    std::ifstream out(dir / "ngspice.out"), err(dir / "ngspice.err");
    std::stringstream all, errors;
    all << out.rdbuf();
    errors << err.rdbuf();
    const std::string said = all.str() + errors.str();
    for (const char* bad : {"rror", "not found", "unknown", "nrecognized"})
        EXPECT_EQ(said.find(bad), std::string::npos) << said;
    const PLLParams built = BuiltRecord(b.p, *f);
    const double sign = f->inverting ? -1.0 : 1.0;
    std::istringstream lines(all.str());
    int points = 0;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        int index = 0;
        double freq = 0, db = 0, phase = 0;
        if (!(words >> index >> freq >> db >> phase))
            continue;
        const Complex own = sign * ModelFilter(built, b.c, f->poles, freq);
        EXPECT_NEAR(db, 20.0 * std::log10(std::abs(own)), 0.05) << "at " << freq << " Hz";
        double dphi = phase - std::arg(own) * 180.0 / M_PI;
        dphi = std::remainder(dphi, 360.0);
        EXPECT_LT(std::abs(dphi), 0.5) << "at " << freq << " Hz";
        ++points;
    }
    EXPECT_EQ(points, 61) << all.str();
    std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    TenDrawings, DrawingTest,
    ::testing::Values(DrawingCase{"PassiveLL1", 2, LoopFilterType::PassiveLL, PoleChoice::Real},
                      DrawingCase{"PassiveLL2", 3, LoopFilterType::PassiveLL, PoleChoice::Real},
                      DrawingCase{"ActiveLL1", 2, LoopFilterType::ActiveLL, PoleChoice::Real},
                      DrawingCase{"ActiveLL2", 3, LoopFilterType::ActiveLL, PoleChoice::Real},
                      DrawingCase{"ActiveLL3", 4, LoopFilterType::ActiveLL, PoleChoice::Complex},
                      DrawingCase{"ActiveLL4", 5, LoopFilterType::ActiveLL, PoleChoice::Real},
                      DrawingCase{"ActivePI1", 2, LoopFilterType::ActivePI, PoleChoice::Real},
                      DrawingCase{"ActivePI2", 3, LoopFilterType::ActivePI, PoleChoice::Real},
                      DrawingCase{"ActivePI3", 4, LoopFilterType::ActivePI, PoleChoice::Real},
                      DrawingCase{"ActivePI4", 5, LoopFilterType::ActivePI, PoleChoice::Complex}),
    [](const auto& info) { return info.param.name; });

// A current injected across a resistor: across R1 of the passive filter, with Ud held at zero,
// the output is the current times the parallel impedance of R1 and the shunt branch.
TEST(FilterNetlistTest, InjectedCurrentSeesTheNodeImpedance) {
    const LoopConfig c = Config(2, LoopFilterType::PassiveLL);
    BuiltParts p;
    p.R1 = 1000;
    p.R2 = 100;
    p.C1 = 1e-6;
    const auto net = BuildFilterNetlist(c, p);
    ASSERT_TRUE(net.has_value());
    const int ud = NodeIndex(*net, "Ud"), uf = NodeIndex(*net, "Uf");
    const Complex s(0.0, 2.0 * M_PI * 500.0);
    const CurrentInjection inj{ud, uf, Complex(1e-3)};
    const auto v = SolveNodeVoltages(*net, s, 0.0, std::span(&inj, 1));
    ASSERT_TRUE(v.has_value());
    const Complex shunt = p.R2 + 1.0 / (s * p.C1);
    const Complex z = p.R1 * shunt / (p.R1 + shunt);
    // 1 mA pushed into Uf from the held input.
    EXPECT_LT(std::abs((*v)[static_cast<std::size_t>(uf)] - 1e-3 * z) / std::abs(1e-3 * z), 1e-12);
}

// Orders 4 and 5 with the passive filter chosen are drawn (and so built) as the active PI filter.
TEST(FilterNetlistTest, PassiveChoiceAtOrderFourIsTheDrawnActivePI) {
    const BuiltLoop b = Build({"ActivePI3", 4, LoopFilterType::ActivePI, PoleChoice::Real});
    for (int order : {4, 5}) {
        const LoopConfig passive = Config(order, LoopFilterType::PassiveLL);
        const LoopConfig pi = Config(order, LoopFilterType::ActivePI);
        BuiltParts parts = b.parts;
        parts.C2 = 1e-9;
        const auto a = BuildFilterNetlist(passive, parts);
        const auto want = BuildFilterNetlist(pi, parts);
        ASSERT_TRUE(a && want);
        EXPECT_EQ(a->drawing, want->drawing);
        const Complex s(0.0, 2.0 * M_PI * 3000.0);
        EXPECT_EQ(NetlistResponse(*a, s), NetlistResponse(*want, s));
        EXPECT_TRUE(AnalyseBuiltFilter(passive, PoleChoice::Real, parts, b.p)->inverting);
    }
}

TEST(FilterNetlistTest, NoDrawingNoNetlist) {
    EXPECT_FALSE(BuildFilterNetlist(Config(1, LoopFilterType::PassiveLL), BuiltParts{}));
    EXPECT_FALSE(BuildFilterNetlist(Config(2, LoopFilterType::PassiveLL, LoopCategory::ADPLL),
                                    BuiltParts{}));
}

TEST(SpiceNetlistTest, NamesPartsNodesAndTheIdealAmplifier) {
    const BuiltLoop b = Build({"ActivePI3", 4, LoopFilterType::ActivePI, PoleChoice::Real});
    const auto net = BuildFilterNetlist(b.c, b.parts);
    ASSERT_TRUE(net);
    const std::string t = SpiceNetlistText(*net, "Third-order active PI filter", {10.0, 1e5, 20});
    for (const char* part : {"\nR1 Ud Sum ", "\nR4 Out1 N3 ", "\nC4 N4 0 ", "\nEU1 Out1 0 0 Sum ",
                             "\nEU2 Uf 0 N4 Uf ", ".ac dec 20 10 100000\n", "IDEAL OP-AMP U1",
                             "print db(h) ph(h)", "let h = v(Uf)/v(Ud)"}) {
        EXPECT_NE(t.find(part), std::string::npos) << part;
    }
}

TEST(ToleranceTest, ZeroToleranceGivesTheBuiltLoopEverywhere) {
    const BuiltLoop b = Build({"ActiveLL4", 5, LoopFilterType::ActiveLL, PoleChoice::Real});
    const AsBuiltReport built = CompareAsBuilt(b.p, b.c, b.poles, b.parts);
    ASSERT_TRUE(built.ok);
    const ToleranceResult t = AnalyseTolerances(b.p, b.c, b.poles, b.parts, {0.0, 0.0, 50, 1});
    ASSERT_TRUE(t.ok) << t.error;
    EXPECT_EQ(t.parts, 9);
    EXPECT_EQ(t.corners, 512);
    for (double v : {t.phaseMargin.cornerMin, t.phaseMargin.cornerMax, t.phaseMargin.min,
                     t.phaseMargin.median, t.phaseMargin.max})
        EXPECT_EQ(v, built.built.phaseMargin);
    EXPECT_EQ(t.f3db.median, built.built.f3db);
}

TEST(ToleranceTest, SpreadIsReproducibleAndGrowsWithTheTolerance) {
    const BuiltLoop b = Build({"ActivePI2", 3, LoopFilterType::ActivePI, PoleChoice::Real});
    const ToleranceResult a = AnalyseTolerances(b.p, b.c, b.poles, b.parts, {1, 5, 300, 7});
    const ToleranceResult again = AnalyseTolerances(b.p, b.c, b.poles, b.parts, {1, 5, 300, 7});
    const ToleranceResult other = AnalyseTolerances(b.p, b.c, b.poles, b.parts, {1, 5, 300, 8});
    const ToleranceResult wide = AnalyseTolerances(b.p, b.c, b.poles, b.parts, {10, 20, 300, 7});
    ASSERT_TRUE(a.ok && again.ok && other.ok && wide.ok);
    EXPECT_EQ(a.phaseMargins, again.phaseMargins);
    EXPECT_NE(a.phaseMargins, other.phaseMargins);
    EXPECT_EQ(a.corners, 16);
    EXPECT_LT(a.phaseMargin.min, a.phaseMargin.median);
    EXPECT_LT(a.phaseMargin.median, a.phaseMargin.max);
    EXPECT_GT(wide.f3db.max - wide.f3db.min, 2.0 * (a.f3db.max - a.f3db.min));
    // With this filter the figures are monotonic in every part, so every draw lies inside the
    // span of the corners.
    EXPECT_LE(a.f3db.cornerMin, a.f3db.min);
    EXPECT_GE(a.f3db.cornerMax, a.f3db.max);
}

TEST(ToleranceTest, BadSettingsAreRefused) {
    const ToleranceSettings bad[] = {{-1, 5, 10, 1},  {1, 100, 10, 1},
                                     {NAN, 5, 10, 1}, {1, INFINITY, 10, 1},
                                     {1, 5, 0, 1},    {1, 5, kMaxToleranceDraws + 1, 1}};
    for (const ToleranceSettings& s : bad)
        EXPECT_TRUE(CheckToleranceSettings(s).has_value());
    EXPECT_FALSE(CheckToleranceSettings({0, 99.9, kMaxToleranceDraws, 0}).has_value());
}

TEST(ToleranceTest, HistogramCountsEveryValueOnce) {
    const std::vector<double> v = {0.0, 0.5, 0.99, 1.0, 1.5, 2.0, -3.0, 9.0};
    const std::vector<int> h = Histogram(v, 0.0, 2.0, 2);
    ASSERT_EQ(h.size(), 2u);
    EXPECT_EQ(h[0], 4);  // -3 (clamped), 0, 0.5, 0.99
    EXPECT_EQ(h[1], 4);  // 1, 1.5, 2 and 9 (clamped)
}

}  // namespace
}  // namespace pw
