#include <gtest/gtest.h>

#include "CaseNames.h"
#include "core/params/NumberFormat.h"

namespace pw {
namespace {

struct FixedCase {
    double value;
    int digits;
    int decimals;
    const char* text;
};

void PrintTo(const FixedCase& c, std::ostream* os) {
    *os << names::Join(c.value, c.digits, "Digits", c.decimals, "Decimals");
}

class FormatFixedTest : public ::testing::TestWithParam<FixedCase> {};

TEST_P(FormatFixedTest, ShowsTheTextOfTheWindows) {
    const FixedCase& c = GetParam();
    EXPECT_EQ(FormatFixed(c.value, c.digits, c.decimals), c.text)
        << c.value << " (" << c.digits << ", " << c.decimals << ")";
}

INSTANTIATE_TEST_SUITE_P(
    WindowTexts, FormatFixedTest,
    ::testing::Values(FixedCase{0.000515049, 3, 9, "0.000515000"},  // designed Tau1
                      FixedCase{0.000125, 3, 9, "0.000125000"},     // designed Tau2
                      FixedCase{76.4987, 4, 1, "76.5"},             // phase margin
                      FixedCase{0.94412, 5, 3, "0.944"},            // damping
                      FixedCase{1.0, 4, 2, "1.00"},                 // Ka of a passive filter
                      FixedCase{25000.0, 9, 1, "25000.0"},          // ADPLL fH
                      FixedCase{15915.494, 9, 1, "15915.5"},        // ADPLL f3db
                      FixedCase{33333.332, 9, 1, "33333.3"}, FixedCase{12109.375, 9, 1, "12109.4"},
                      FixedCase{50.99, 3, 1, "51.0"},                // a resistor in kOhm
                      FixedCase{1000.0, 6, 1, "1000.0"},             // a capacitor in pF
                      FixedCase{-39.9, 3, 0, "-40"},                 // Bode grid label
                      FixedCase{0.000987, 3, 9, "0.000987000"},      // proposed simulated time
                      FixedCase{0.0000000004, 3, 9, "0.000000000"},  // below half a nanosecond
                      FixedCase{20000.0, 6, 2, "20000.00"},          // fs
                      FixedCase{100000.0, 6, 1, "100000.0"},         // centre frequency
                      FixedCase{-0.0001, 3, 1, "0.0"},               // no negative zero
                      FixedCase{2.5, 3, 0, "3"},                     // halves away from zero
                      FixedCase{0.0005, 3, 3, "0.001"}, FixedCase{0.0004, 3, 3, "0.000"},
                      FixedCase{1234567.0, 3, 1, "1.23E+6"}),  // integer part too long
    ::testing::PrintToStringParamName());

struct GeneralCase {
    double value;
    int digits;
    const char* text;
};

void PrintTo(const GeneralCase& c, std::ostream* os) {
    *os << names::Join(c.value, c.digits, "Digits");
}

class FormatGeneralTest : public ::testing::TestWithParam<GeneralCase> {};

TEST_P(FormatGeneralTest, FixedUnlessTheExponentIsOutOfRange) {
    const GeneralCase& c = GetParam();
    EXPECT_EQ(FormatGeneral(c.value, c.digits), c.text) << c.value << " (" << c.digits << ")";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormatGeneralTest,
    ::testing::Values(GeneralCase{4055.1234, 6, "4055.12"}, GeneralCase{5000.0, 6, "5000"},
                      GeneralCase{20690.142, 6, "20690.1"}, GeneralCase{0.0, 6, "0"},
                      GeneralCase{0.0001, 3, "0.0001"}, GeneralCase{0.00001, 3, "1E-5"},
                      GeneralCase{0.000015, 3, "1.5E-5"}, GeneralCase{999.0, 3, "999"},
                      GeneralCase{1000.0, 3, "1E3"}, GeneralCase{1234.0, 4, "1234"},
                      GeneralCase{12345.0, 4, "1.235E4"}, GeneralCase{-2.5, 4, "-2.5"},
                      GeneralCase{0.5, 4, "0.5"}, GeneralCase{99999.96, 6, "100000"},
                      GeneralCase{999999.6, 6, "1E6"}),
    ::testing::PrintToStringParamName());

}  // namespace
}  // namespace pw
