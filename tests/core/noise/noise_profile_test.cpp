// Noise profiles: interpolation in log-frequency and dB, the point checks, the numbers a user
// types and the profile file.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/noise/NoiseProfile.h"

namespace pw {
namespace {

const std::vector<std::string> kSources = {"ref", "vco", "pd"};

TEST(NoiseProfileTest, InterpolatesLinearlyInLogFrequencyAndDb) {
    const NoiseProfile p({{100.0, -80.0}, {1.0e4, -120.0}, {1.0e5, -130.0}});
    // At the points themselves.
    EXPECT_DOUBLE_EQ(p.LevelAt(100.0), -80.0);
    EXPECT_DOUBLE_EQ(p.LevelAt(1.0e4), -120.0);
    // One decade into a 40 dB-per-two-decades segment is 20 dB down; a quarter of a decade
    // into the last segment 2.5 dB down.
    EXPECT_NEAR(p.LevelAt(1000.0), -100.0, 1e-12);
    EXPECT_NEAR(p.LevelAt(1.0e4 * std::pow(10.0, 0.25)), -122.5, 1e-12);
    // Held flat beyond both ends.
    EXPECT_DOUBLE_EQ(p.LevelAt(1.0), -80.0);
    EXPECT_DOUBLE_EQ(p.LevelAt(1.0e9), -130.0);
}

TEST(NoiseProfileTest, OnePointIsFlat) {
    const NoiseProfile p({{1000.0, -140.0}});
    for (double f : {1e-3, 1.0, 1000.0, 1e12})
        EXPECT_DOUBLE_EQ(p.LevelAt(f), -140.0) << f;
}

struct BadPointsCase {
    const char* name;
    std::vector<NoisePoint> points;
    const char* message;  // a part of the message
};

void PrintTo(const BadPointsCase& c, std::ostream* os) {
    *os << c.name;
}

class BadPointsTest : public ::testing::TestWithParam<BadPointsCase> {};

TEST_P(BadPointsTest, IsRefusedWithAMessageNamingThePoint) {
    const BadPointsCase& c = GetParam();
    const auto why = CheckNoisePoints(c.points);
    ASSERT_TRUE(why.has_value());
    EXPECT_NE(why->find(c.message), std::string::npos) << *why;
    EXPECT_THROW(NoiseProfile{c.points}, std::invalid_argument);
}

INSTANTIATE_TEST_SUITE_P(
    Points, BadPointsTest,
    ::testing::Values(
        BadPointsCase{"Empty", {}, "at least one point"},
        BadPointsCase{"ZeroOffset", {{0.0, -100.0}}, "point 1: the offset must be a positive"},
        BadPointsCase{"NegativeOffset", {{10.0, -100.0}, {-5.0, -90.0}}, "point 2: the offset"},
        BadPointsCase{"InfiniteOffset", {{INFINITY, -100.0}}, "point 1: the offset"},
        BadPointsCase{"HugeOffset", {{1e16, -100.0}}, "point 1: the offset"},
        BadPointsCase{"DenormalOffset",
                      {{1e-310, -100.0}, {1e3, -120.0}},
                      "point 1: the offset must be at least 1e-06 Hz"},
        BadPointsCase{"EqualOffsets", {{10.0, -100.0}, {10.0, -90.0}}, "point 2: the offsets"},
        BadPointsCase{"Decreasing",
                      {{10.0, -100.0}, {20.0, -90.0}, {15.0, -95.0}},
                      "point 3: the offsets must increase"},
        BadPointsCase{"NaNLevel", {{10.0, NAN}}, "point 1: the level"},
        BadPointsCase{"LevelTooHigh", {{10.0, 50.5}}, "point 1: the level must lie"},
        BadPointsCase{"LevelTooLow", {{10.0, -100.0}, {20.0, -250.1}}, "point 2: the level"}),
    ::testing::PrintToStringParamName());

TEST(NoiseProfileTest, LevelsAtTheLimitsAreAccepted) {
    EXPECT_FALSE(CheckNoisePoints({{1e-3, -250.0}, {1e15, 50.0}}).has_value());
    // The widest span the offsets allow still interpolates to a finite level in between.
    const NoiseProfile wide({{kNoiseMinOffsetHz, -250.0}, {kNoiseMaxOffsetHz, 50.0}});
    EXPECT_NEAR(wide.LevelAt(1.0), -250.0 + 300.0 * 6.0 / 21.0, 1e-9);
}

struct NumberCase {
    const char* name;
    const char* text;
    bool ok;
    double value;
};

void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << c.name;
}

class NoiseNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NoiseNumberTest, ReadsExactlyOneFiniteNumber) {
    const NumberCase& c = GetParam();
    const auto v = ParseNoiseNumber(c.text);
    ASSERT_EQ(v.has_value(), c.ok) << c.text;
    if (c.ok) {
        EXPECT_DOUBLE_EQ(*v, c.value);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, NoiseNumberTest,
    ::testing::Values(
        NumberCase{"Plain", "1000", true, 1000.0}, NumberCase{"Exponent", "1e3", true, 1000.0},
        NumberCase{"Blanks", "  -120.5 ", true, -120.5}, NumberCase{"Plus", "+3", true, 3.0},
        NumberCase{"LeadingPoint", ".5", true, 0.5}, NumberCase{"Empty", "", false, 0.0},
        NumberCase{"Letters", "abc", false, 0.0}, NumberCase{"Trailing", "12abc", false, 0.0},
        NumberCase{"NaN", "nan", false, 0.0}, NumberCase{"Inf", "inf", false, 0.0},
        NumberCase{"MinusInf", "-inf", false, 0.0}, NumberCase{"Overflow", "1e400", false, 0.0},
        NumberCase{"TwoSigns", "+-1", false, 0.0}, NumberCase{"TwoNumbers", "1 2", false, 0.0}),
    ::testing::PrintToStringParamName());

TEST(ProfileFileTest, ReadsEachSourcesPointsInterleavedWithCrLfAndComments) {
    const auto r = ParseProfileFile(
        "# measured\r\noffset_hz,source,dbc_hz\r\n100,ref,-130\r\n1e3,vco,-80\r\n\r\n"
        "1e4, ref , -150\r\n1e5,vco,-120\r\n",
        kSources);
    ASSERT_TRUE(r.file.has_value()) << r.error;
    ASSERT_EQ(r.file->profiles.size(), 2u);
    const NoiseProfile& ref = r.file->profiles.at("ref");
    ASSERT_EQ(ref.Points().size(), 2u);
    EXPECT_DOUBLE_EQ(ref.Points()[1].offsetHz, 1e4);
    EXPECT_DOUBLE_EQ(ref.Points()[1].dbcHz, -150.0);
    EXPECT_NEAR(r.file->profiles.at("vco").LevelAt(1e4), -100.0, 1e-12);
    EXPECT_EQ(r.file->profiles.count("pd"), 0u);
}

struct BadFileCase {
    const char* name;
    std::string text;
    const char* message;
};

void PrintTo(const BadFileCase& c, std::ostream* os) {
    *os << c.name;
}

class BadProfileFileTest : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(BadProfileFileTest, IsRefusedWithTheLineAndTheReason) {
    const BadFileCase& c = GetParam();
    const auto r = ParseProfileFile(c.text, kSources);
    EXPECT_FALSE(r.file.has_value());
    EXPECT_NE(r.error.find(c.message), std::string::npos) << r.error;
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadProfileFileTest,
    ::testing::Values(
        BadFileCase{"Empty", "", "the file is empty"},
        BadFileCase{"OnlyBlankLines", "\n\n\r\n", "the file is empty"},
        BadFileCase{"HeaderOnly", "offset_hz,source,dbc_hz\n", "no points"},
        BadFileCase{"NoHeader", "100,ref,-130\n", "line 1: the first line must be the header"},
        BadFileCase{"Letters", "offset_hz,source,dbc_hz\nabc,ref,-130\n",
                    "line 2: the offset \"abc\" is not a number"},
        BadFileCase{"LevelLetters", "offset_hz,source,dbc_hz\n100,ref,low\n",
                    "line 2: the level \"low\""},
        BadFileCase{"Junk12", "offset_hz,source,dbc_hz\nx7#kQ!pZ2@wL\n",
                    "line 2: expected 3 fields"},
        BadFileCase{"CrOnlyLineBreaks", "offset_hz,source,dbc_hz\r100,ref,-130\r",
                    "line 1: a carriage return inside the line"},
        BadFileCase{"Negative", "offset_hz,source,dbc_hz\n-100,ref,-130\n",
                    "line 2: ref: the offset must be a positive"},
        BadFileCase{"NotIncreasing",
                    "offset_hz,source,dbc_hz\n100,ref,-130\n1000,vco,-90\n50,ref,-120\n",
                    "line 4: ref: the offsets must increase"},
        BadFileCase{"HugeLevel", "offset_hz,source,dbc_hz\n100,ref,1e300\n",
                    "line 2: ref: the level must lie"},
        BadFileCase{"OverflowingNumber", "offset_hz,source,dbc_hz\n1e999,ref,-130\n",
                    "line 2: the offset \"1e999\" is not a number"},
        BadFileCase{"UnknownSource", "offset_hz,source,dbc_hz\n100,xtal,-130\n",
                    "line 2: unknown source \"xtal\""},
        BadFileCase{"ZeroByte", std::string("offset_hz,source,dbc_hz\n1\0,ref,-1\n", 34),
                    "not text"},
        BadFileCase{"HugeFile", "offset_hz,source,dbc_hz\n" + std::string(2 << 20, '1'),
                    "larger than"}),
    ::testing::PrintToStringParamName());

TEST(ProfileFileTest, TooManyPointsIsRefused) {
    std::string text = "offset_hz,source,dbc_hz\n";
    for (std::size_t i = 1; i <= kNoiseMaxProfilePoints + 1; ++i)
        text += std::to_string(i) + ",ref,-100\n";
    const auto r = ParseProfileFile(text, kSources);
    EXPECT_FALSE(r.file.has_value());
    EXPECT_NE(r.error.find("line " + std::to_string(kNoiseMaxProfilePoints + 2) + ": more than"),
              std::string::npos)
        << r.error;
}

}  // namespace
}  // namespace pw
