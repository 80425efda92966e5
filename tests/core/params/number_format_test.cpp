#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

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
                      FixedCase{1234567.0, 3, 1, "1.23E+6"},  // integer part too long
                      // Values the windows hold as floats, rounded once from their binary value:
                      // 2.344544887... is Ka, 0.8945017457... a damping, 32.65480041... a phase
                      // margin, 2.58550000190... Ka again.
                      FixedCase{2.34454489f, 4, 2, "2.34"}, FixedCase{0.894501746f, 5, 3, "0.895"},
                      FixedCase{32.6548f, 4, 1, "32.7"}, FixedCase{2.5855f, 4, 2, "2.59"},
                      // Just below a half of the last decimal, with the first digit one place
                      // beyond it, and as the largest double below 0.125.
                      FixedCase{0.004999, 3, 2, "0.00"}, FixedCase{0.0049999, 3, 3, "0.005"},
                      FixedCase{0.12499999999999999, 2, 2, "0.12"}, FixedCase{-2.5, 3, 0, "-3"},
                      FixedCase{9.996, 3, 2, "10.00"}, FixedCase{0.09996, 3, 3, "0.100"}),
    ::testing::PrintToStringParamName());

// An independent rounding of a float for the property test: the float is m * 2^k exactly, so
// value / 10^p is a fraction of 128-bit integers, rounded up when twice its remainder reaches
// the divisor. Nothing of it goes through a decimal text.
class ExactFloat {
  public:
    explicit ExactFloat(float v) : negative_(std::signbit(v)) {
        int exponent = 0;
        const float fraction = std::frexp(std::fabs(v), &exponent);
        mantissa_ = static_cast<Int>(std::ldexp(fraction, 24));
        twoPower_ = exponent - 24;
    }

    // The largest e with 10^e <= |v| (|v| > 0).
    int DecimalExponent() const {
        int e = static_cast<int>(std::floor(std::log10(Approx())));
        while (Compare(e + 1) >= 0)
            ++e;
        while (Compare(e) < 0)
            --e;
        return e;
    }

    // |v| / 10^p rounded to an integer, halves away from zero.
    __int128 RoundedAt(int p) const {
        Int num = mantissa_, den = 1;
        Scale(num, den, twoPower_, p);
        Int n = num / den;
        if (2 * (num % den) >= den)
            ++n;
        return static_cast<__int128>(n);
    }

    bool Negative() const { return negative_; }

  private:
    using Int = unsigned __int128;

    static Int Pow(Int base, int n) {
        Int r = 1;
        for (int i = 0; i < n; ++i)
            r *= base;
        return r;
    }

    // num/den *= 2^k / 10^p
    static void Scale(Int& num, Int& den, int k, int p) {
        num *= Pow(2, std::max(k, 0)) * Pow(10, std::max(-p, 0));
        den *= Pow(2, std::max(-k, 0)) * Pow(10, std::max(p, 0));
    }

    double Approx() const { return std::ldexp(static_cast<double>(mantissa_), twoPower_); }

    // The sign of |v| - 10^e.
    int Compare(int e) const {
        Int num = mantissa_, den = 1;
        Scale(num, den, twoPower_, e);
        return num > den ? 1 : (num < den ? -1 : 0);
    }

    bool negative_;
    Int mantissa_ = 0;
    int twoPower_ = 0;
};

// What FormatFixed must show for a float whose integer part fits its digits: the value rounded
// once at the last significant digit or the last decimal, whichever comes first.
std::string ExpectedFixed(float v, int digits, int decimals) {
    const ExactFloat x(v);
    const int p = std::max(x.DecimalExponent() - digits + 1, -decimals);
    __int128 scaled = x.RoundedAt(p);
    for (int i = 0; i < p + decimals; ++i)
        scaled *= 10;
    std::string text;
    for (; scaled > 0; scaled /= 10)
        text.insert(text.begin(), static_cast<char>('0' + static_cast<int>(scaled % 10)));
    if (text.size() < static_cast<std::size_t>(decimals) + 1)
        text.insert(0, static_cast<std::size_t>(decimals) + 1 - text.size(), '0');
    if (decimals > 0)
        text.insert(text.size() - static_cast<std::size_t>(decimals), ".");
    const bool zero = text.find_first_not_of("0.") == std::string::npos;
    return (x.Negative() && !zero ? "-" : "") + text;
}

struct FixedFormat {
    int digits;
    int decimals;
    const char* shows;
};

void PrintTo(const FixedFormat& f, std::ostream* os) {
    *os << names::Join(f.shows, f.digits, "Digits", f.decimals, "Decimals");
}

class FormatFixedPropertyTest : public ::testing::TestWithParam<FixedFormat> {};

// Random floats over the window's range, and floats next to the halves of the last shown
// digit, where a second rounding goes wrong.
TEST_P(FormatFixedPropertyTest, RoundsOnceFromTheBinaryValue) {
    const FixedFormat& f = GetParam();
    std::mt19937 rng(static_cast<unsigned>(f.digits * 100 + f.decimals));
    const double top = std::log10(std::min(1e7, std::pow(10.0, f.digits - 1)));
    std::uniform_real_distribution<double> logValue(-6.0, top);
    std::bernoulli_distribution negative(0.2);
    int checked = 0, wrong = 0;
    std::string examples;
    auto check = [&](float v) {
        if (!(std::fabs(v) >= 1e-6f) || std::fabs(v) >= std::pow(10.0, top))
            return;
        const std::string got = FormatFixed(v, f.digits, f.decimals);
        const std::string want = ExpectedFixed(v, f.digits, f.decimals);
        ++checked;
        if (got != want) {
            ++wrong;
            if (wrong <= 5)
                examples += " " + std::to_string(v) + ": " + got + " instead of " + want;
        }
    };
    for (int i = 0; i < 20000; ++i) {
        const double magnitude = std::pow(10.0, logValue(rng));
        const float v = static_cast<float>(negative(rng) ? -magnitude : magnitude);
        check(v);
        // The half of the last shown digit nearest to v, and the floats either side of it.
        const ExactFloat x(v);
        const double step =
            std::pow(10.0, std::max(x.DecimalExponent() - f.digits + 1, -f.decimals));
        const float half = static_cast<float>((std::floor(magnitude / step) + 0.5) * step);
        for (const float h : {half, std::nextafter(half, 0.0f), std::nextafter(half, 1e30f)})
            check(v < 0 ? -h : h);
    }
    EXPECT_GT(checked, 60000);
    EXPECT_EQ(wrong, 0) << wrong << " of " << checked << " wrong:" << examples;
}

INSTANTIATE_TEST_SUITE_P(WindowFormats, FormatFixedPropertyTest,
                         ::testing::Values(FixedFormat{3, 9, "Tau"}, FixedFormat{4, 1, "Phase"},
                                           FixedFormat{5, 3, "Zeta"}, FixedFormat{4, 2, "Ka"},
                                           FixedFormat{9, 1, "Frequency"},
                                           FixedFormat{3, 1, "Component"}, FixedFormat{6, 2, "Fs"},
                                           FixedFormat{3, 0, "Grid"}),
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

class FormatExponentTest : public ::testing::TestWithParam<GeneralCase> {};

TEST_P(FormatExponentTest, AlwaysExponentForm) {
    const GeneralCase& c = GetParam();
    EXPECT_EQ(FormatExponent(c.value, c.digits), c.text) << c.value << " (" << c.digits << ")";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormatExponentTest,
    ::testing::Values(GeneralCase{5.1e-4, 3, "5.1E-4"}, GeneralCase{1.5e13, 3, "1.5E13"},
                      GeneralCase{9.9999997e-5, 3, "1E-4"},  // a carry raises the exponent
                      GeneralCase{-2.25e-7, 3, "-2.25E-7"}, GeneralCase{12.0, 3, "1.2E1"},
                      GeneralCase{0.0, 3, "0"}),
    ::testing::PrintToStringParamName());

}  // namespace
}  // namespace pw
