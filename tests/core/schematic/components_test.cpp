#include "core/schematic/Components.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "../design/DesignTestSupport.h"
#include "CaseNames.h"

namespace pw {
namespace {

using test::Config;
using test::DefaultParams;

struct TextCase {
    char kind;
    float value;
    const char* text;
};

void PrintTo(const TextCase& c, std::ostream* os) {
    *os << names::Join(c.kind, c.value);
}

class ComponentTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(ComponentTextTest, RoundsToE24WithUnit) {
    EXPECT_EQ(ComponentValueText(GetParam().kind, GetParam().value), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Values, ComponentTextTest,
    ::testing::Values(TextCase{'R', 50000.0f, "51.0 kOhm"}, TextCase{'R', 5000.0f, "5.1 kOhm"},
                      TextCase{'R', 995.0f, "1.0 kOhm"},  // rounds to 10 x 10^2
                      TextCase{'R', 2.65f, "2.7 Ohm"},    // the log step decides, not the table
                      TextCase{'R', 470.0f, "470.0 Ohm"}, TextCase{'R', 4.7f, "4.7 Ohm"},
                      TextCase{'R', 10.0f, "10.0 Ohm"}, TextCase{'R', 3.3e6f, "3.3 MOhm"},
                      TextCase{'R', 2.2e11f, "220.0 GOhm"},
                      TextCase{'R', 1.5e13f, "1.5E13 Ohm"},  // beyond GOhm: exponent form
                      TextCase{'C', 1.0e-9f, "1000.0 pF"},   // just below the double 1e-9
                      TextCase{'C', 1.0e-6f, "1.0 uF"}, TextCase{'C', 4.7e-8f, "47.0 nF"},
                      TextCase{'C', 2.0e-12f, "2.0 pF"}, TextCase{'C', 0.33f, "330.0 mF"},
                      TextCase{'C', 2.0f, "2.0 F"},
                      // Below 1 Ohm and below 1 pF a prefix keeps the digits; below 1 mOhm and
                      // 1 fF no prefix is offered and the value stands in exponent form.
                      TextCase{'R', 1.0f, "1.0 Ohm"}, TextCase{'R', 0.51f, "510.0 mOhm"},
                      TextCase{'R', 0.0047f, "4.7 mOhm"}, TextCase{'R', 0.001f, "1.0 mOhm"},
                      TextCase{'R', 5.0e-5f, "5.1E-5 Ohm"}, TextCase{'R', 5.0e-4f, "5.1E-4 Ohm"},
                      TextCase{'R', 1.0e-4f, "1E-4 Ohm"}, TextCase{'C', 1.0e-12f, "1.0 pF"},
                      TextCase{'C', 4.7e-13f, "470.0 fF"}, TextCase{'C', 1.0e-15f, "1.0 fF"},
                      TextCase{'C', 2.2e-16f, "2.2E-16 F"}, TextCase{'R', 0.0f, "not positive"},
                      TextCase{'C', -1.0e-9f, "not positive"},
                      TextCase{'R', std::numeric_limits<float>::infinity(), "not finite"},
                      TextCase{'C', std::numeric_limits<float>::quiet_NaN(), "not finite"}),
    ::testing::PrintToStringParamName());

// Every positive finite value reads as a number that is not zero, whatever its scale.
TEST(ComponentTextScaleTest, SmallValuesNeverReadZero) {
    for (const char kind : {'R', 'C'}) {
        for (double e = -40.0; e <= 15.0; e += 0.05) {
            const float v = static_cast<float>(std::pow(10.0, e));
            const std::string text = ComponentValueText(kind, v);
            SCOPED_TRACE(text);
            ASSERT_FALSE(text.empty());
            EXPECT_NE(text.find_first_of("123456789"), std::string::npos) << kind << " " << v;
            // Without an exponent, the prefix keeps the number below 10000.
            if (text.find('E') == std::string::npos) {
                EXPECT_LT(std::stod(text), 10000.0) << kind << " " << v;
            }
        }
    }
}

TEST(RoundE24Test, EveryTableValueMapsToItself) {
    for (std::size_t i = 0; i < 24; ++i) {
        for (int q : {-9, 0, 3}) {
            const float x = static_cast<float>(kE24[i] * std::pow(10.0, q));
            const auto v = RoundE24(x);
            ASSERT_TRUE(v);
            EXPECT_NEAR(*v / x, 1.0, 1e-6) << kE24[i] << "e" << q;
        }
    }
    EXPECT_FALSE(RoundE24(0.0f));
    EXPECT_FALSE(RoundE24(-3.0f));
    EXPECT_FALSE(RoundE24(std::numeric_limits<float>::infinity()));
}

// Which fields each configuration writes, in the order it writes them.
struct FieldsCase {
    int order;
    LoopFilterType filter;
    std::vector<ComponentField> fields;
};

void PrintTo(const FieldsCase& c, std::ostream* os) {
    *os << "Order" << c.order << names::Part(c.filter);
}

class ComponentFieldsTest : public ::testing::TestWithParam<FieldsCase> {};

using F = ComponentField;

TEST_P(ComponentFieldsTest, WritesExactlyTheShownFields) {
    const FieldsCase& t = GetParam();
    const PLLParams p = DefaultParams();
    const ComponentsResult r =
        CalculateComponents(p, Config(t.order, t.filter), PoleChoice::Real, 1.0e-8f, 1.0e-9f);
    std::vector<ComponentField> got;
    for (const auto& v : r.values)
        got.push_back(v.field);
    EXPECT_EQ(got, t.fields);
    const SchematicLayout layout = SchematicFor(Config(t.order, t.filter));
    // The rows shown are exactly those computed.
    auto has = [&](ComponentField f) { return std::find(got.begin(), got.end(), f) != got.end(); };
    EXPECT_EQ(layout.c2Row, has(F::C2));
    EXPECT_EQ(layout.c3Row, has(F::C3));
    EXPECT_EQ(layout.section2, has(F::R4));
}

INSTANTIATE_TEST_SUITE_P(
    Configurations, ComponentFieldsTest,
    ::testing::Values(
        FieldsCase{1, LoopFilterType::PassiveLL, {}},
        FieldsCase{2, LoopFilterType::PassiveLL, {F::R1, F::R2}},
        FieldsCase{2, LoopFilterType::ActiveLL, {F::R1, F::R2, F::C2}},
        FieldsCase{2, LoopFilterType::ActivePI, {F::R1, F::R2}},
        FieldsCase{3, LoopFilterType::PassiveLL, {F::R1, F::R2, F::C2}},
        FieldsCase{3, LoopFilterType::ActiveLL, {F::R1, F::R2, F::C2, F::C3}},
        FieldsCase{3, LoopFilterType::ActivePI, {F::R1, F::R2, F::C2}},
        FieldsCase{4, LoopFilterType::ActiveLL, {F::R1, F::R2, F::R4, F::R5, F::C5, F::C2}},
        FieldsCase{4, LoopFilterType::ActivePI, {F::R1, F::R2, F::R4, F::R5, F::C5}},
        FieldsCase{4, LoopFilterType::PassiveLL, {F::R1, F::R2, F::R4, F::R5, F::C5}},
        FieldsCase{5, LoopFilterType::ActiveLL, {F::R1, F::R2, F::R4, F::R5, F::C5, F::C2, F::C3}},
        FieldsCase{5, LoopFilterType::ActivePI, {F::R1, F::R2, F::R4, F::R5, F::C5, F::C2}}),
    ::testing::PrintToStringParamName());

std::map<ComponentField, ComponentValue> ByField(const ComponentsResult& r) {
    std::map<ComponentField, ComponentValue> m;
    for (const auto& v : r.values)
        m.emplace(v.field, v);
    return m;
}

TEST(CalculateComponentsTest, DefaultPassiveFilterWithTenNanofarad) {
    const PLLParams p = DefaultParams();
    const float c1 = *CapacitorFarads(p.C1Val, p.C1Unit);
    EXPECT_FLOAT_EQ(c1, 1.0e-8f);
    const auto v = ByField(
        CalculateComponents(p, Config(2, LoopFilterType::PassiveLL), PoleChoice::Real, c1, 0.0f));
    EXPECT_EQ(v.at(F::R1).text, "51.0 kOhm");
    EXPECT_EQ(v.at(F::R2).text, "5.1 kOhm");
    EXPECT_NEAR(v.at(F::R1).value, 50000.0f, 0.5f);
}

// The active lead-lag of order 5: each formula checked against the filter it must build.
TEST(CalculateComponentsTest, ActiveLeadLagRealizesItsTimeConstants) {
    PLLParams p = DefaultParams();
    p.Ka = 4.0f;
    p.Tau1 = 1.0e-3f;
    p.Tau2 = 1.0e-4f;
    p.Tau3 = 1.0e-5f;
    p.fs = 25000.0f;
    p.zeta = 0.5f;
    const float c1 = 1.0e-8f, c4 = 2.0e-9f;
    const auto v = ByField(
        CalculateComponents(p, Config(5, LoopFilterType::ActiveLL), PoleChoice::Complex, c1, c4));
    const double r1 = v.at(F::R1).value, r2 = v.at(F::R2).value, c2 = v.at(F::C2).value,
                 c3 = v.at(F::C3).value;
    EXPECT_NEAR(c1 / c2, 4.0, 1e-5);
    EXPECT_NEAR(r1 * c1, 1.0e-3, 1e-9);
    EXPECT_NEAR(r2 * c2, 1.0e-4, 1e-10);
    EXPECT_NEAR(r2 * c3, 1.0e-5, 1e-11);
    const double r4 = v.at(F::R4).value, r5 = v.at(F::R5).value, c5 = v.at(F::C5).value;
    const double w = 2 * M_PI * 25000.0;
    EXPECT_NEAR(w * w * r4 * r5 * c4 * c5, 1.0, 1e-5);
    EXPECT_NEAR(r5 / r4, 0.5, 1e-7);
    EXPECT_NEAR(c5 / c4, 9.0 / (8.0 * 0.5 * 0.5), 1e-5);
    EXPECT_NEAR(c4 * (r4 + r5) * w / 2.0, 0.5, 1e-5);  // the damping the section realises
}

TEST(CalculateComponentsTest, EqualRealPolesGiveDampingOne) {
    PLLParams p = DefaultParams();
    p.Tau4 = 2.0e-6f;
    p.Tau5 = 2.0e-6f;
    const float c4 = 1.0e-9f;
    const ComponentsResult r =
        CalculateComponents(p, Config(4, LoopFilterType::ActivePI), PoleChoice::Real, 1e-8f, c4);
    EXPECT_NEAR(r.zetaUsed, 1.0f, 1e-6f);
    EXPECT_NEAR(r.omegaUsed, 5.0e5f, 1.0f);
    EXPECT_NEAR(ByField(r).at(F::C5).value, 9.0f / 8.0f * c4, 1e-15f);
    EXPECT_EQ(p.zeta, DefaultParams().zeta);  // the record keeps its zeta
}

// The second section as drawn, solved node by node: R4 from the input to the junction x, R5
// from x to the follower's input p, C5 from x to the output, C4 from p to ground, the output
// equal to p. Kirchhoff's current law at x and at p, solved for V(p) with the input at 1 V.
std::complex<double> SallenKeyNodal(double r4, double r5, double c4, double c5, double omega) {
    const std::complex<double> s(0.0, omega);
    // a11 Vx + a12 Vp = b1, a21 Vx + a22 Vp = 0
    const std::complex<double> a11 = -(1.0 / r4 + 1.0 / r5 + s * c5);
    const std::complex<double> a12 = 1.0 / r5 + s * c5;
    const std::complex<double> b1 = -1.0 / r4;
    const std::complex<double> a21 = 1.0 / r5;
    const std::complex<double> a22 = -(1.0 / r5 + s * c4);
    return (a11 * 0.0 - a21 * b1) / (a11 * a22 - a12 * a21);
}

struct SecondSectionCase {
    const char* name;
    int order;
    LoopFilterType filter;
    PoleChoice poles;
    float zeta, fs, tau4, tau5, c4;
};

void PrintTo(const SecondSectionCase& c, std::ostream* os) {
    *os << c.name;
}

class SecondSectionTest : public ::testing::TestWithParam<SecondSectionCase> {
  protected:
    // The section the filter design asks for: 1/(s^2/w^2 + 2 zeta s/w + 1) for complex poles,
    // 1/((1 + s tau4)(1 + s tau5)) for real ones.
    std::complex<double> Designed(double omega) const {
        const SecondSectionCase& c = GetParam();
        const std::complex<double> s(0.0, omega);
        if (c.poles == PoleChoice::Real)
            return 1.0 / ((1.0 + s * double(c.tau4)) * (1.0 + s * double(c.tau5)));
        const double w0 = 2.0 * M_PI * double(c.fs);
        return 1.0 / (s * s / (w0 * w0) + 2.0 * double(c.zeta) * s / w0 + 1.0);
    }

    ComponentsResult Calculate() const {
        const SecondSectionCase& c = GetParam();
        PLLParams p = DefaultParams();
        p.zeta = c.zeta;
        p.fs = c.fs;
        p.Tau4 = c.tau4;
        p.Tau5 = c.tau5;
        return CalculateComponents(p, Config(c.order, c.filter), c.poles, 1.0e-8f, c.c4);
    }
};

TEST_P(SecondSectionTest, DrawnCircuitHasTheDesignedResponse) {
    const ComponentsResult r = Calculate();
    const auto v = ByField(r);
    const double r4 = v.at(F::R4).value, r5 = v.at(F::R5).value, c5 = v.at(F::C5).value;
    const double c4 = GetParam().c4;
    EXPECT_NEAR(r5 / r4, 0.5, 1e-7);
    for (const double ratio : {0.01, 0.1, 0.5, 0.9, 1.0, 1.1, 2.0, 10.0}) {
        const double omega = ratio * double(r.omegaUsed);
        const std::complex<double> built = SallenKeyNodal(r4, r5, c4, c5, omega);
        const std::complex<double> wanted = Designed(omega);
        EXPECT_LT(std::abs(built - wanted) / std::abs(wanted), 2e-5)
            << "at " << ratio << " omega: built " << built << ", designed " << wanted;
    }
}

// The same circuit in a circuit simulator, when ngspice is installed: an AC sweep over two
// decades either side of the section's frequency, each point against the designed response.
TEST_P(SecondSectionTest, CircuitSimulatorAgreesWithTheDesign) {
    if (std::system("command -v ngspice > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "ngspice is not installed";
    const ComponentsResult r = Calculate();
    const auto v = ByField(r);
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("pw_sallen_key_" + std::to_string(::getpid()) + "_" + GetParam().name);
    std::filesystem::create_directories(dir);
    const double f0 = double(r.omegaUsed) / (2.0 * M_PI);
    {
        std::ofstream net(dir / "section.cir");
        net.precision(17);
        net << "second section\n"
            << "V1 in 0 DC 0 AC 1\n"
            << "R4 in x " << double(v.at(F::R4).value) << "\n"
            << "R5 x p " << double(v.at(F::R5).value) << "\n"
            << "C5 x out " << double(v.at(F::C5).value) << "\n"
            << "C4 p 0 " << double(GetParam().c4) << "\n"
            << "E1 out 0 p 0 1\n"
            << ".control\n"
            << "ac dec 5 " << f0 / 100.0 << " " << f0 * 100.0 << "\n"
            << "let re = real(v(out))\nlet im = imag(v(out))\n"
            << "wrdata " << (dir / "response.txt").string() << " re im\n"
            << ".endc\n.end\n";
    }
    const std::string command =
        "cd '" + dir.string() + "' && ngspice -b section.cir > ngspice.log 2>&1";
    (void)std::system(command.c_str());  // its exit code says nothing; the data file does
    std::ifstream data(dir / "response.txt");
    int points = 0;
    double f = 0.0, re = 0.0, f2 = 0.0, im = 0.0;
    while (data >> f >> re >> f2 >> im) {
        const std::complex<double> wanted = Designed(2.0 * M_PI * f);
        EXPECT_LT(std::abs(std::complex<double>(re, im) - wanted) / std::abs(wanted), 1e-4)
            << "at " << f << " Hz";
        ++points;
    }
    EXPECT_GE(points, 20);
    std::filesystem::remove_all(dir);
}

// With the E24 parts the window shows, the damping stays within the parts' steps (about 5 %
// each) of the designed one.
TEST_P(SecondSectionTest, PartsShownKeepTheDamping) {
    const ComponentsResult r = Calculate();
    const auto v = ByField(r);
    const double r4 = *RoundE24(v.at(F::R4).value), r5 = *RoundE24(v.at(F::R5).value),
                 c5 = *RoundE24(v.at(F::C5).value), c4 = GetParam().c4;
    const double omega = 1.0 / std::sqrt(r4 * r5 * c4 * c5);
    const double zeta = c4 * (r4 + r5) * omega / 2.0;
    EXPECT_NEAR(omega / double(r.omegaUsed), 1.0, 0.08);
    EXPECT_NEAR(zeta / double(r.zetaUsed), 1.0, 0.08);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SecondSectionTest,
    ::testing::Values(SecondSectionCase{"ComplexButterworth", 4, LoopFilterType::ActivePI,
                                        PoleChoice::Complex, 0.707f, 20000.0f, 0.0f, 0.0f, 1.0e-8f},
                      SecondSectionCase{"ComplexLightlyDamped", 5, LoopFilterType::ActiveLL,
                                        PoleChoice::Complex, 0.3f, 50000.0f, 0.0f, 0.0f, 2.2e-9f},
                      SecondSectionCase{"ComplexDamped", 4, LoopFilterType::PassiveLL,
                                        PoleChoice::Complex, 0.95f, 3000.0f, 0.0f, 0.0f, 4.7e-8f},
                      SecondSectionCase{"RealApart", 4, LoopFilterType::ActivePI, PoleChoice::Real,
                                        0.707f, 20000.0f, 1.0e-5f, 2.0e-6f, 1.0e-9f},
                      SecondSectionCase{"RealEqual", 5, LoopFilterType::ActivePI, PoleChoice::Real,
                                        0.707f, 20000.0f, 3.0e-6f, 3.0e-6f, 1.0e-8f},
                      SecondSectionCase{"RealFarApart", 5, LoopFilterType::ActiveLL,
                                        PoleChoice::Real, 0.707f, 20000.0f, 1.0e-4f, 1.0e-6f,
                                        1.0e-8f}),
    ::testing::PrintToStringParamName());

TEST(CalculateComponentsTest, UnitsScaleIndependently) {
    EXPECT_FLOAT_EQ(*CapacitorFarads(10.0f, 3), 1.0e-8f);
    EXPECT_FLOAT_EQ(*CapacitorFarads(10.0f, 4), 1.0e-11f);
    EXPECT_FLOAT_EQ(*CapacitorFarads(2.0f, 0), 2.0f);
    EXPECT_FALSE(CapacitorFarads(10.0f, 5));
    EXPECT_FALSE(CapacitorFarads(10.0f, -1));
    EXPECT_EQ(CapacitorUnitIndex("uF"), 2);
    EXPECT_FALSE(CapacitorUnitIndex("nf"));
}

TEST(CalculateComponentsTest, BrokenDesignValuesShowAClearText) {
    PLLParams p = DefaultParams();
    p.Tau2 = 0.0f;
    p.Ka = 0.0f;  // C2 = C1/Ka is infinite
    const auto v = ByField(
        CalculateComponents(p, Config(3, LoopFilterType::ActiveLL), PoleChoice::Real, 1e-8f, 0.0f));
    EXPECT_EQ(v.at(F::C2).text, "not finite");
    EXPECT_EQ(v.at(F::R2).text, "not positive");
    EXPECT_EQ(v.at(F::R1).text, "51.0 kOhm");
}

TEST(CalculateComponentsTest, ValuesNoPartCanBuildAreNamed) {
    const PLLParams p = DefaultParams();
    const struct {
        float c1;
        const char* unbuildable;  // nullptr: every value has its part
    } cases[] = {
        {1.0e-8f, nullptr},
        // R1 = Tau1 / C1 far below 1 mOhm: a bare exponent form, no part.
        {1.0e30f, "R1, R2"},
        // A 10 F capacitor: R1 about 51 uOhm, R2 about 12 uOhm.
        {10.0f, "R1, R2"},
        // 10 mF: R1 51 mOhm and R2 5.1 mOhm are still parts.
        {0.01f, nullptr},
        // 0.1 F: R1 5.1 mOhm is, R2 0.51 mOhm is not.
        {0.1f, "R2"},
        // Still a part: 5.1 GOhm and more are written in exponent form.
        {1.0e-15f, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.c1);
        const ComponentsResult r =
            CalculateComponents(p, Config(2, LoopFilterType::PassiveLL), PoleChoice::Real, c.c1, 0);
        const std::optional<std::string> message = UnbuildableComponentsMessage(r);
        if (!c.unbuildable) {
            EXPECT_FALSE(message) << *message;
            continue;
        }
        ASSERT_TRUE(message);
        EXPECT_EQ(message->substr(0, message->find(':')), c.unbuildable);
    }
    // Not finite and not positive values too.
    PLLParams broken = DefaultParams();
    broken.Tau2 = 0.0f;
    broken.Ka = 0.0f;
    const ComponentsResult r = CalculateComponents(broken, Config(3, LoopFilterType::ActiveLL),
                                                   PoleChoice::Real, 1e-8f, 0.0f);
    const std::optional<std::string> message = UnbuildableComponentsMessage(r);
    ASSERT_TRUE(message);
    EXPECT_NE(message->find("C2"), std::string::npos) << *message;
    EXPECT_NE(message->find("R2"), std::string::npos) << *message;
    EXPECT_EQ(message->find("R1"), std::string::npos) << *message;
}

struct LayoutCase {
    int order;
    LoopFilterType filter;
    const char* file;
    const char* caption;
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << "Order" << c.order << names::Part(c.filter);
}

class SchematicLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(SchematicLayoutTest, DrawingAndCaption) {
    const SchematicLayout l = SchematicFor(Config(GetParam().order, GetParam().filter));
    if (GetParam().file) {
        ASSERT_NE(l.drawingFile, nullptr);
        EXPECT_STREQ(l.drawingFile, GetParam().file);
        EXPECT_TRUE(l.section1);
    } else {
        EXPECT_EQ(l.drawingFile, nullptr);
        EXPECT_FALSE(l.section1);
        EXPECT_FALSE(l.section2);
    }
    EXPECT_STREQ(l.caption, GetParam().caption);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SchematicLayoutTest,
    ::testing::Values(
        LayoutCase{1, LoopFilterType::ActiveLL, nullptr, "No filter"},
        LayoutCase{2, LoopFilterType::PassiveLL, "PassiveLL1.wmf",
                   "First-order passive lead-lag filter"},
        LayoutCase{2, LoopFilterType::ActiveLL, "ActiveLL1.wmf",
                   "First-order active lead-lag filter"},
        LayoutCase{2, LoopFilterType::ActivePI, "ActivePI1.wmf", "First-order active PI filter"},
        LayoutCase{3, LoopFilterType::PassiveLL, "PassiveLL2.wmf",
                   "Second-order passive lead-lag filter"},
        LayoutCase{3, LoopFilterType::ActiveLL, "ActiveLL2.wmf",
                   "Second-order active lead-lag filter"},
        LayoutCase{3, LoopFilterType::ActivePI, "ActivePI2.wmf", "Second-order active PI filter"},
        LayoutCase{4, LoopFilterType::ActiveLL, "ActiveLL3.wmf",
                   "Third-order active lead-lag filter"},
        LayoutCase{4, LoopFilterType::PassiveLL, "ActivePI3.wmf", "Third-order active PI filter"},
        LayoutCase{5, LoopFilterType::ActiveLL, "ActiveLL4.wmf",
                   "Fourth-order active lead-lag filter"},
        LayoutCase{5, LoopFilterType::ActivePI, "ActivePI4.wmf", "Fourth-order active PI filter"}),
    ::testing::PrintToStringParamName());

TEST(SchemaEntriesTest, RulesAndReadingOrder) {
    PLLParams p = DefaultParams();
    const LoopConfig order3 = Config(3, LoopFilterType::ActiveLL);
    const LoopConfig order4 = Config(4, LoopFilterType::ActiveLL);
    EXPECT_EQ(SchemaEntries(order3).size(), 1u);
    ASSERT_EQ(SchemaEntries(order4).size(), 2u);
    EXPECT_STREQ(SchemaEntries(order4)[1].editName, "EditSchemaC4Val");
    EXPECT_FALSE(CheckSchemaEntries(p, order4, 3, 3));

    p.C4Val = -1.0f;
    EXPECT_FALSE(CheckSchemaEntries(p, order3, 3, 3));  // C4 unused below order 4
    auto rule = CheckSchemaEntries(p, order4, 3, 3);
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->code, 2u);
    EXPECT_STREQ(rule->message, "C4 must be positive");
    EXPECT_STREQ(rule->focus, "EditSchemaC4Val");

    p.C1Val = 0.0f;
    rule = CheckSchemaEntries(p, order4, 3, 3);
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->code, 1u);
    EXPECT_STREQ(rule->message, "C1 must be positive");

    p = DefaultParams();
    rule = CheckSchemaEntries(p, order3, 7, -1);
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->code, 3u);
    EXPECT_FALSE(CheckSchemaEntries(p, order3, 0, -1));
    EXPECT_EQ(CheckSchemaEntries(p, order4, 0, -1)->code, 4u);
}

}  // namespace
}  // namespace pw
