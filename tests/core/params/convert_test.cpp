/*
 * Pins down how typed and saved text becomes numbers, and how an entry is kept in its text slot.
 * Tables of cases drive the parsers directly, and the store functions are checked to change value
 * and slot together or not at all. The later groups depend on a decimal separator shared by the
 * whole process: they set the environment through scoped objects, adopt the separator from it, and
 * only then parse, so that order matters. The last group sends a whole parameter file through
 * load, save and reload.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <clocale>
#include <cstdio>
#include <optional>
#include <sstream>

#include "CaseNames.h"
#include "LocaleSupport.h"
#include "core/params/Convert.h"
#include "core/params/ParamsRoundTrip.h"

namespace pw {
namespace {

// value is not looked at when ok is false. The text also yields the test name through names::Word,
// and GoogleTest wants each name in a suite to be unique, so a repeated text cannot be added.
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

// Too small and too large differ: 1e-60 is taken as 0, while 1e39, beyond the float maximum of
// about 3.4e38, is refused. Blanks may surround the number but not split the sign from it, a digit
// on one side of the point is enough, and the inf, nan and hexadecimal forms that strtof would
// take are refused.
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

// Both ends of the 32-bit range are taken and the first value above it is refused. The minimum is
// written as a subtraction because 2147483648 does not fit in an int. Exponents are refused here,
// though TextToTruncatedInt takes 1e3.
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

// max is inclusive; maxDigits counts leading zeros too; an empty value means that the text is
// refused.
struct WholeCase {
    const char* name;
    const char* text;
    std::uint64_t max;
    std::size_t maxDigits;
    std::optional<std::uint64_t> value;
};

void PrintTo(const WholeCase& c, std::ostream* os) {
    *os << c.name;
}

class ParseWholeNumberTest : public ::testing::TestWithParam<WholeCase> {};

TEST_P(ParseWholeNumberTest, TakesDigitsUpToTheBound) {
    const WholeCase& c = GetParam();
    EXPECT_EQ(ParseWholeNumber(c.text, c.max, c.maxDigits), c.value) << '"' << c.text << '"';
}

constexpr std::uint64_t kU64 = ~std::uint64_t{0};

// The digit limit and the bound act separately. Twenty nines pass the limit of 20 digits, so the
// refusal must come from noticing the 64-bit overflow; a 1 behind many zeros is small enough but
// has too many digits, unless kAnyDigitCount lifts the limit. Unlike the signed parsers, this one
// takes no sign and no blanks.
INSTANTIATE_TEST_SUITE_P(
    Grammar, ParseWholeNumberTest,
    ::testing::Values(
        WholeCase{"Zero", "0", 10, 20, 0}, WholeCase{"AtTheBound", "4096", 4096, 20, 4096},
        WholeCase{"AboveTheBound", "4097", 4096, 20, std::nullopt},
        WholeCase{"BoundBelowTen", "7", 5, 20, std::nullopt},
        WholeCase{"BoundBelowTenTaken", "5", 5, 20, 5},
        WholeCase{"LargestOf64Bits", "18446744073709551615", kU64, 20, kU64},
        WholeCase{"Beyond64Bits", "18446744073709551616", kU64, 20, std::nullopt},
        WholeCase{"ManyDigitsBeyond64Bits", "99999999999999999999", kU64, 20, std::nullopt},
        WholeCase{"LeadingZerosCount", "000000000000000000001", kU64, 20, std::nullopt},
        WholeCase{"LeadingZerosWithoutADigitLimit", "000000000000000000001", kU64, kAnyDigitCount,
                  1},
        WholeCase{"TenDigits", "0000000042", 0xffffffffull, 10, 42},
        WholeCase{"ElevenDigits", "00000000042", 0xffffffffull, 10, std::nullopt},
        WholeCase{"Largest32Bit", "4294967295", 0xffffffffull, 10, 4294967295ull},
        WholeCase{"Beyond32Bits", "4294967296", 0xffffffffull, 10, std::nullopt},
        WholeCase{"Empty", "", kU64, 20, std::nullopt},
        WholeCase{"Plus", "+1", kU64, 20, std::nullopt},
        WholeCase{"Minus", "-1", kU64, 20, std::nullopt},
        WholeCase{"BlankBefore", " 1", kU64, 20, std::nullopt},
        WholeCase{"BlankAfter", "1 ", kU64, 20, std::nullopt},
        WholeCase{"Fraction", "1.0", kU64, 20, std::nullopt},
        WholeCase{"Exponent", "1e3", kU64, 20, std::nullopt}),
    ::testing::PrintToStringParamName());

TEST(TextToTruncatedInt, TruncatesTowardZero) {
    EXPECT_EQ(TextToTruncatedInt("4.9"), 4);
    // Toward zero, so -2 and not the -3 that rounding down would give.
    EXPECT_EQ(TextToTruncatedInt("-2.5"), -2);
    EXPECT_EQ(TextToTruncatedInt("1e3"), 1000);
    EXPECT_FALSE(TextToTruncatedInt("1e12").has_value());
    EXPECT_FALSE(TextToTruncatedInt("x").has_value());
}

// GoogleTest builds a new fixture for each test, so the slot starts as "old" each time and an
// untouched slot can be told from a written one.
class StoreEntryTest : public ::testing::Test {
  protected:
    StoreEntryTest() { std::strcpy(slot, "old"); }
    char slot[kParamTextSize];
};

TEST_F(StoreEntryTest, StoresValueAndTextAsTyped) {
    float v = 1.f;
    // The store functions return true when the entry is refused, so EXPECT_FALSE means success.
    EXPECT_FALSE(StoreFloatEntry(" 2000", v, slot));
    EXPECT_FLOAT_EQ(v, 2000.f);
    EXPECT_STREQ(slot, " 2000");
    EXPECT_FALSE(StoreFloatEntry("1e3", v, slot));
    EXPECT_FLOAT_EQ(v, 1000.f);
    EXPECT_STREQ(slot, "1e3");
}

TEST_F(StoreEntryTest, CutsTheTextToElevenCharacters) {
    float v = 0.f;
    // The typed text has twelve characters, and the last, the 5, is dropped. The value comes from
    // the cut text, not from the typed one, so the slot and the number stay in agreement.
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
    // The text is read as a signed number and then converted, which wraps modulo 2^32: -1 becomes
    // 4294967295. The slot keeps the sign as typed.
    EXPECT_FALSE(StoreEntry("-1", u, slot));
    EXPECT_EQ(u, 4294967295u);
    EXPECT_STREQ(slot, "-1");
}

struct ShownCase {
    const char* name;
    std::string text;
    // The full length when text is only the kept start of something longer: abc with length 1000
    // is shown with dots although it is short. Rows that pass their whole text give 0.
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

// Forty characters is the longest text shown whole. The control-character row gives its length of
// 6 because the embedded zero byte would otherwise end the string; the bytes of the UTF-8 row pass
// unchanged.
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

// The user's decimal separator, taken from the environment as both programs take it at start.

using test::kCommaLocale;
using test::ProvideCommaLocale;
using test::ScopedEnvironment;
using test::ScopedLocale;

// Takes the separator from the environment at the moment of the call, so it has to follow the
// ScopedLocale that sets the environment up.
void AdoptEnvironmentSeparator() {
    SetUserDecimalSeparator(EnvironmentDecimalSeparator());
}

struct EnvironmentCase {
    const char* name;
    const char* lcAll;
    const char* lcNumeric;
    const char* lang;
    char separator;
};

void PrintTo(const EnvironmentCase& c, std::ostream* os) {
    *os << c.name;
}

class EnvironmentSeparatorTest : public ::testing::TestWithParam<EnvironmentCase> {};

TEST_P(EnvironmentSeparatorTest, FollowsTheNumericLocaleAndKeepsTheCLocale) {
    if (const std::string why = ProvideCommaLocale(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const EnvironmentCase& c = GetParam();
    // All three variables are handled in every row, absent ones included, so that the settings of
    // the machine running the test do not leak in.
    const ScopedEnvironment all("LC_ALL", c.lcAll);
    const ScopedEnvironment numeric("LC_NUMERIC", c.lcNumeric);
    const ScopedEnvironment lang("LANG", c.lang);
    // Copied into a string because a later setlocale call may overwrite the buffer that the
    // pointer refers to.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    EXPECT_EQ(EnvironmentDecimalSeparator(), c.separator);
    EXPECT_EQ(std::setlocale(LC_NUMERIC, nullptr), before);
    char printed[16];
    std::snprintf(printed, sizeof printed, "%.1f", 1.5);
    EXPECT_STREQ(printed, "1.5");
}

// The rows follow the POSIX order: LC_ALL wins over LC_NUMERIC, which wins over LANG. A name that
// is not installed falls back to the point.
INSTANTIATE_TEST_SUITE_P(
    Environments, EnvironmentSeparatorTest,
    ::testing::Values(EnvironmentCase{"AllC", "C", nullptr, nullptr, '.'},
                      EnvironmentCase{"AllPosix", "POSIX", nullptr, nullptr, '.'},
                      EnvironmentCase{"NothingNamed", nullptr, nullptr, nullptr, '.'},
                      EnvironmentCase{"AllGerman", kCommaLocale, nullptr, nullptr, ','},
                      EnvironmentCase{"NumericGerman", nullptr, kCommaLocale, "C", ','},
                      EnvironmentCase{"LangGerman", nullptr, nullptr, kCommaLocale, ','},
                      EnvironmentCase{"AllCOverNumericGerman", "C", kCommaLocale, nullptr, '.'},
                      EnvironmentCase{"NotInstalled", "xx_XX.UTF-8", nullptr, nullptr, '.'}),
    [](const auto& info) { return std::string(info.param.name); });

struct SetSeparatorCase {
    char given;
    char taken;
};

// Prints the code and not the character, because a test name cannot hold a comma or a blank. Going
// through unsigned char keeps '\xd9' at 217; a negative number would bring in a minus sign.
void PrintTo(const SetSeparatorCase& c, std::ostream* os) {
    *os << "Given" << static_cast<int>(static_cast<unsigned char>(c.given));
}

class SetSeparatorTest : public ::testing::TestWithParam<SetSeparatorCase> {};

TEST_P(SetSeparatorTest, TakesOnlyACharacterThatCannotBePartOfANumber) {
    const ScopedEnvironment keep("LC_ALL", nullptr);  // puts the separator back
    // Starts from a comma so that a refused character is seen to reset the separator to a point,
    // not to keep the previous one.
    SetUserDecimalSeparator(',');
    SetUserDecimalSeparator(GetParam().given);
    EXPECT_EQ(UserDecimalSeparator(), GetParam().taken);
}

INSTANTIATE_TEST_SUITE_P(Characters, SetSeparatorTest,
                         ::testing::Values(SetSeparatorCase{',', ','}, SetSeparatorCase{'.', '.'},
                                           SetSeparatorCase{'\'', '\''}, SetSeparatorCase{'5', '.'},
                                           SetSeparatorCase{'-', '.'}, SetSeparatorCase{'+', '.'},
                                           SetSeparatorCase{'e', '.'}, SetSeparatorCase{'E', '.'},
                                           SetSeparatorCase{' ', '.'}, SetSeparatorCase{'\t', '.'},
                                           SetSeparatorCase{'\0', '.'},
                                           SetSeparatorCase{'\xd9', '.'}),
                         ::testing::PrintToStringParamName());

// One text under the "C" locale and under de_DE: nullopt where it is refused; the slot text is
// what an entry stores under de_DE.
struct SeparatorCase {
    const char* text;
    std::optional<float> underPoint;
    std::optional<float> underComma;
    const char* storedUnderComma;
};

void PrintTo(const SeparatorCase& c, std::ostream* os) {
    *os << names::Word(c.text);
}

class LocaleEntryTest : public ::testing::TestWithParam<SeparatorCase> {};

TEST_P(LocaleEntryTest, ReadsTheUsersSeparatorAndStoresAPoint) {
    if (const std::string why = ProvideCommaLocale(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const SeparatorCase& c = GetParam();
    {
        const ScopedLocale locale("C");
        AdoptEnvironmentSeparator();
        EXPECT_EQ(TextToFloat(c.text), c.underPoint) << '"' << c.text << "\" under C";
    }
    const ScopedLocale locale(kCommaLocale);
    AdoptEnvironmentSeparator();
    EXPECT_EQ(TextToFloat(c.text), c.underComma) << '"' << c.text << "\" under " << kCommaLocale;
    // No row expects -7, so value_or(-7.f) below shows that a refused text left the value alone.
    float value = -7.f;
    char slot[kParamTextSize] = "old";
    EXPECT_EQ(StoreFloatEntry(c.text, value, slot), !c.underComma.has_value());
    EXPECT_EQ(value, c.underComma.value_or(-7.f));
    EXPECT_STREQ(slot, c.storedUnderComma);
}

// Under the comma locale a point is still accepted, but one number may hold only one separator,
// and none in the exponent. Only the separator is rewritten in the slot: " 2,25 " keeps its blanks
// and becomes " 2.25 ".
INSTANTIATE_TEST_SUITE_P(
    Texts, LocaleEntryTest,
    ::testing::Values(SeparatorCase{"1,5", std::nullopt, 1.5f, "1.5"},
                      SeparatorCase{"1.5", 1.5f, 1.5f, "1.5"},
                      SeparatorCase{" 2,25 ", std::nullopt, 2.25f, " 2.25 "},
                      SeparatorCase{"-2,5e-3", std::nullopt, -2.5e-3f, "-2.5e-3"},
                      SeparatorCase{",5", std::nullopt, 0.5f, ".5"},
                      SeparatorCase{"5,", std::nullopt, 5.f, "5."},
                      SeparatorCase{"1000", 1000.f, 1000.f, "1000"},
                      SeparatorCase{"1,2,3", std::nullopt, std::nullopt, "old"},
                      SeparatorCase{"1,5.2", std::nullopt, std::nullopt, "old"},
                      SeparatorCase{"1.5,2", std::nullopt, std::nullopt, "old"},
                      SeparatorCase{"1e3,5", std::nullopt, std::nullopt, "old"},
                      SeparatorCase{",", std::nullopt, std::nullopt, "old"},
                      SeparatorCase{"1;5;", std::nullopt, std::nullopt, "old"}),
    ::testing::PrintToStringParamName());

// A file edited under de_DE loads there, and is saved with points, so that it loads under
// every locale to the same record.
struct FileSeparatorCase {
    const char* name;
    int slot;
    const char* text;
    const char* saved;
};

void PrintTo(const FileSeparatorCase& c, std::ostream* os) {
    *os << c.name;
}

class LocaleFileTest : public ::testing::TestWithParam<FileSeparatorCase> {};

TEST_P(LocaleFileTest, LoadsUnderTheLocaleAndSavesWithAPoint) {
    if (const std::string why = ProvideCommaLocale(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const FileSeparatorCase& c = GetParam();
    PLLParams defaults = ZeroParams();
    ApplyDefaults(defaults);
    SetSlotText(defaults, c.slot, c.text);
    const std::string edited = roundtrip::Written(defaults);

    PLLParams underC;
    {
        const ScopedLocale locale("C");
        AdoptEnvironmentSeparator();
        // The same bytes are refused while the separator is a point, which shows that the load
        // below succeeds because of the locale.
        EXPECT_TRUE(roundtrip::LoadBytes(underC, edited).error.has_value());
    }
    const ScopedLocale locale(kCommaLocale);
    AdoptEnvironmentSeparator();
    PLLParams loaded;
    const LoadResult r = roundtrip::LoadBytes(loaded, edited);
    ASSERT_FALSE(r.error.has_value()) << r.error->message;
    EXPECT_STREQ(loaded.ParamTexts[c.slot], c.saved);
    // Loads the comma bytes afresh, saves and reloads them, all with the comma still adopted; the
    // reload under a point comes further down.
    EXPECT_EQ(roundtrip::RoundTripFault(edited), "");
    const std::string saved = roundtrip::Written(loaded);
    std::istringstream lines(saved);
    std::string line;
    // Reads as many lines as the slot's line number, which leaves line holding the last one read.
    // getline drops the newline and keeps the carriage return, hence the "\r" below.
    for (int i = 0; i < SlotFileLine(c.slot); ++i) {
        std::getline(lines, line);
    }
    EXPECT_EQ(line, std::string(c.saved) + "\r");

    // From here on only a point separates decimals, so the reload succeeds only if the save wrote
    // points.
    SetUserDecimalSeparator('.');
    PLLParams reloaded;
    const LoadResult again = roundtrip::LoadBytes(reloaded, saved);
    ASSERT_FALSE(again.error.has_value()) << again.error->message;
    EXPECT_EQ(roundtrip::FirstDifference(loaded, reloaded), "");
}

INSTANTIATE_TEST_SUITE_P(
    Slots, LocaleFileTest,
    ::testing::Values(FileSeparatorCase{"FloatKd", SlotKd, "0,5", "0.5"},
                      FileSeparatorCase{"FloatWithExponent", SlotKd, "2,5e-1", "2.5e-1"},
                      FileSeparatorCase{"TruncatedSamples", SlotSimulnSamp, "4096,9", "4096.9"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pw
