#include "core/schematic/Components.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "../design/DesignTestSupport.h"
#include "CaseNames.h"

namespace pw {
namespace {

using testing::Config;
using testing::DefaultParams;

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
                      TextCase{'C', 2.0f, "2.0 F"}, TextCase{'R', 0.0f, "not positive"},
                      TextCase{'C', -1.0e-9f, "not positive"},
                      TextCase{'R', std::numeric_limits<float>::infinity(), "not finite"},
                      TextCase{'C', std::numeric_limits<float>::quiet_NaN(), "not finite"}),
    ::testing::PrintToStringParamName());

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
    EXPECT_NEAR(c5 / c4, 2.0 / (0.5 * 0.5), 1e-5);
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
    EXPECT_NEAR(ByField(r).at(F::C5).value, 2.0f * c4, 1e-15f);
    EXPECT_EQ(p.zeta, DefaultParams().zeta);  // the record keeps its zeta
}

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
        // R1 = Tau1 / C1 below 0.05 Ohm reads "0.0 Ohm".
        {1.0e30f, "R1, R2"},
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
