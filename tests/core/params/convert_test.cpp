#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "CaseNames.h"
#include "core/params/Convert.h"

namespace pw {
namespace {

struct FloatCase {
    const char* text;
    bool ok;
    float value;
};

void PrintTo(const FloatCase& c, std::ostream* os) {
    *os << names::Word(c.text);
}

class TextToFloatTest : public ::testing::TestWithParam<FloatCase> {};

TEST_P(TextToFloatTest, FollowsTheEntryGrammar) {
    const FloatCase& c = GetParam();
    const auto v = TextToFloat(c.text);
    ASSERT_EQ(v.has_value(), c.ok) << '"' << c.text << '"';
    if (c.ok) {
        EXPECT_FLOAT_EQ(*v, c.value) << '"' << c.text << '"';
    }
}

INSTANTIATE_TEST_SUITE_P(
    Grammar, TextToFloatTest,
    ::testing::Values(FloatCase{"2000", true, 2000.f}, FloatCase{" 2000", true, 2000.f},
                      FloatCase{"2000  ", true, 2000.f}, FloatCase{"1e3", true, 1000.f},
                      FloatCase{"-4.5E-1", true, -0.45f}, FloatCase{"+.5", true, 0.5f},
                      FloatCase{"5.", true, 5.f}, FloatCase{"0.000001234", true, 0.000001234f},
                      FloatCase{"1e-60", true, 0.f}, FloatCase{"", false, 0},
                      FloatCase{"   ", false, 0}, FloatCase{"abc", false, 0},
                      FloatCase{"1e", false, 0}, FloatCase{"e5", false, 0},
                      FloatCase{"1.2.3", false, 0}, FloatCase{"12a", false, 0},
                      FloatCase{"- 5", false, 0}, FloatCase{"inf", false, 0},
                      FloatCase{"nan", false, 0}, FloatCase{"1e39", false, 0},
                      FloatCase{"0x10", false, 0}),
    ::testing::PrintToStringParamName());

struct IntCase {
    const char* text;
    bool ok;
    std::int32_t value;
};

void PrintTo(const IntCase& c, std::ostream* os) {
    *os << names::Word(c.text);
}

class TextToIntTest : public ::testing::TestWithParam<IntCase> {};

TEST_P(TextToIntTest, AcceptsSigned32BitDecimals) {
    const IntCase& c = GetParam();
    const auto v = TextToInt(c.text);
    ASSERT_EQ(v.has_value(), c.ok) << '"' << c.text << '"';
    if (c.ok) {
        EXPECT_EQ(*v, c.value);
    }
}

INSTANTIATE_TEST_SUITE_P(Grammar, TextToIntTest,
                         ::testing::Values(IntCase{"64", true, 64}, IntCase{"  16", true, 16},
                                           IntCase{"-1", true, -1}, IntCase{"+7", true, 7},
                                           IntCase{"2147483647", true, 2147483647},
                                           IntCase{"-2147483648", true, -2147483647 - 1},
                                           IntCase{"2147483648", false, 0},
                                           IntCase{"4.5", false, 0}, IntCase{"", false, 0},
                                           IntCase{"1e3", false, 0}, IntCase{"12 3", false, 0},
                                           IntCase{"99999999999999999999", false, 0}),
                         ::testing::PrintToStringParamName());

TEST(TextToTruncatedInt, TruncatesTowardZero) {
    EXPECT_EQ(TextToTruncatedInt("4.9"), 4);
    EXPECT_EQ(TextToTruncatedInt("-2.5"), -2);
    EXPECT_EQ(TextToTruncatedInt("1e3"), 1000);
    EXPECT_FALSE(TextToTruncatedInt("1e12").has_value());
    EXPECT_FALSE(TextToTruncatedInt("x").has_value());
}

class StoreEntryTest : public ::testing::Test {
  protected:
    StoreEntryTest() { std::strcpy(slot, "old"); }
    char slot[kParamTextSize];
};

TEST_F(StoreEntryTest, StoresValueAndTextAsTyped) {
    float v = 1.f;
    EXPECT_FALSE(StoreFloatEntry(" 2000", v, slot));
    EXPECT_FLOAT_EQ(v, 2000.f);
    EXPECT_STREQ(slot, " 2000");
    EXPECT_FALSE(StoreFloatEntry("1e3", v, slot));
    EXPECT_FLOAT_EQ(v, 1000.f);
    EXPECT_STREQ(slot, "1e3");
}

TEST_F(StoreEntryTest, CutsTheTextToElevenCharacters) {
    float v = 0.f;
    EXPECT_FALSE(StoreFloatEntry("0.0000012345", v, slot));
    EXPECT_STREQ(slot, "0.000001234");
    EXPECT_FLOAT_EQ(v, 0.000001234f);
}

TEST_F(StoreEntryTest, FailureChangesNothing) {
    float v = 7.f;
    EXPECT_TRUE(StoreFloatEntry("abc", v, slot));
    EXPECT_FLOAT_EQ(v, 7.f);
    EXPECT_STREQ(slot, "old");
    std::uint32_t u = 3;
    EXPECT_TRUE(StoreUnsignedEntry("4.5", u, slot));
    EXPECT_EQ(u, 3u);
    EXPECT_STREQ(slot, "old");
    EXPECT_STREQ(InvalidFormatMessage(v), "Invalid floating format");
    EXPECT_STREQ(InvalidFormatMessage(u), "Invalid integer format");
}

TEST_F(StoreEntryTest, NegativeIntegerIsStoredAsUnsigned) {
    std::uint32_t u = 0;
    EXPECT_FALSE(StoreEntry("-1", u, slot));
    EXPECT_EQ(u, 4294967295u);
    EXPECT_STREQ(slot, "-1");
}

struct ShownCase {
    const char* name;
    std::string text;
    std::size_t length;
    std::string shown;
};

void PrintTo(const ShownCase& c, std::ostream* os) {
    *os << c.name;
}

class ShownTextTest : public ::testing::TestWithParam<ShownCase> {};

TEST_P(ShownTextTest, EscapesControlCharactersAndCutsLongTexts) {
    EXPECT_EQ(ShownText(GetParam().text, GetParam().length), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShownTextTest,
    ::testing::Values(ShownCase{"Plain", "0.0005x", 0, "0.0005x"}, ShownCase{"Empty", "", 0, ""},
                      ShownCase{"FortyCharacters", std::string(40, 'a'), 0, std::string(40, 'a')},
                      ShownCase{"FortyOne", std::string(41, 'a'), 0, std::string(40, 'a') + "..."},
                      ShownCase{"KeptStartOfALongerText", "abc", 1000, "abc..."},
                      ShownCase{"ControlCharacters", std::string("a\nb\0c\x7f", 6), 0,
                                "a\\x0Ab\\x00c\\x7F"},
                      ShownCase{"HighBytesAsTheyAre", "\xc3\xa9t\xc3\xa9", 0, "\xc3\xa9t\xc3\xa9"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pw
