// Bad option values are refused with the option's name, never passed over: a C4 the loop does
// not use, an empty value, a number longer than an entry's 11 characters.

#include <gtest/gtest.h>

#include <string>

#include "cli/CliRunner.h"

namespace pw::test {
namespace {

struct OptionCase {
    const char* name;
    const char* args;
    int exitCode;
    const char* message;  // on stderr
};

void PrintTo(const OptionCase& c, std::ostream* os) {
    *os << c.name;
}

class OptionValueTest : public CliTest, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(OptionValueTest, IsReadOrRefusedWithItsName) {
    const OptionCase& c = GetParam();
    ASSERT_EQ(Run("init").exitCode, 0);  // a third-order loop: C4 unused
    const CliResult r = Run(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Options, OptionValueTest,
    ::testing::Values(
        OptionCase{"UnusedC4NaN", "components --c4 nan", 2, "(EditSchemaC4Val: \"nan\")"},
        OptionCase{"UnusedC4Letters", "components --c4 abc", 2, "(EditSchemaC4Val: \"abc\")"},
        OptionCase{"UnusedC4Empty", "components --c4 ''", 2, "(EditSchemaC4Val: \"\")"},
        OptionCase{"C1Letters", "components --c1 abc", 2, "(EditSchemaC1Val: \"abc\")"},
        OptionCase{"EmptyTime", "simulate --time ''", 2, "--time: an empty value"},
        OptionCase{"EmptyCsvFile", "components --spice ''", 2, "--spice"},
        OptionCase{"EmptyParams", "--params '' show", 2, "--params: an empty value"},
        // Read whole, as `set` reads it, where it was cut to 1E11 Hz.
        OptionCase{"LongFmax", "bode --fmax 1234567890123", 0,
                   "--fmax: read as 1.234568e12 (an entry holds at most 11 characters)"},
        OptionCase{"LongFmaxLetters", "bode --fmax 123456789012x", 2, "Format error"}),
    ::testing::PrintToStringParamName());

TEST_F(CliTest, ALongFmaxSetsTheRangeItsValueGives) {
    ASSERT_EQ(Run("init").exitCode, 0);
    const CliResult r = Run("bode --fmax 1234567890123");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Hz to 1E13 Hz"), std::string::npos) << r.out.substr(0, 200);
}

}  // namespace
}  // namespace pw::test
