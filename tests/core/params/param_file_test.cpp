/*
 * Checks how a parameter record travels between memory and its text file of 101 lines: writing,
 * reading, falling back to defaults, saving, and keeping a copy of a damaged file. Most tests take
 * the default lines, change one by its index, join them and feed the result to ReadParams or
 * LoadParams, then look at the record or at the reported line. ReadParams signals trouble through
 * the stream's fail state, while LoadParams returns errors and warnings with line numbers and also
 * fills the numbers derived from the texts. Tests on real files share a fixture with a temporary
 * folder; the last two check colour texts and font preferences in memory.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/params/ParamFile.h"

namespace pw {
namespace {

namespace fs = std::filesystem;

// The default file, line by line: 22 flags, 43 texts, 6 item colours, 16 custom colours, two pen
// widths, two font sizes, two font names and 8 font styles.
std::vector<std::string> DefaultFileLines() {
    std::vector<std::string> l = {"1", "0", "1", "0", "0", "0", "1", "0", "0", "0", "1",
                                  "0", "0", "1", "0", "0", "1", "0", "1", "0", "0", "1"};
    for (const char* s :
         {"100000",   "2000",     "90",      "4",        "0.001",    "1",        "20",
          "0.5",      "100000",   "5000",    "1",        "4.5",      "0.5",      "4.5",
          "0.5",      "130000",   "1",       "4.5",      "0.5",      "100000",   "10000",
          "5.0",      "0",        "5000",    "10",       "0.000500", "0.000050", "0.000005",
          "0.000001", "0.000001", "20000",   "0.707",    "10000",    "64",       "8",
          "16",       "1000",     "1000000", "50",       "10",       "3",        "10",
          "3",        "16711680", "255",     "32768",    "65535",    "8421504",  "0",
          "0",        "1052688",  "2105376", "3158064",  "4210752",  "5263440",  "6316128",
          "7368816",  "8421504",  "9474192", "10526880", "11579568", "12632256", "13684944",
          "14737632", "15790320", "2",       "2",        "10",       "12",       "Arial",
          "Arial"}) {
        l.push_back(s);
    }
    for (int i = 0; i < 8; ++i) {
        l.push_back("0");
    }
    return l;
}

// The last line gets its line end too, so the result can be compared byte for byte with what
// WriteParams puts out.
std::string Join(const std::vector<std::string>& lines, const char* eol) {
    std::string s;
    for (const auto& l : lines) {
        s += l + eol;
    }
    return s;
}

// ZeroParams has to come first: ApplyDefaults leaves the text of slot 32 as it finds it, so a
// record that was not cleared would keep stray bytes there.
PLLParams Defaults() {
    PLLParams p = ZeroParams();
    ApplyDefaults(p);
    return p;
}

// Also serves as a comparison of two records: equal texts mean equal persisted members, whatever
// the derived numbers hold.
std::string Written(const PLLParams& p) {
    std::ostringstream out;
    WriteParams(out, p);
    return out.str();
}

TEST(WriteParams, DefaultsGive101CrLfLinesWithFhOnLine55ByteForByte) {
    const std::string text = Written(Defaults());
    EXPECT_EQ(text, Join(DefaultFileLines(), "\r\n"));
    const auto lines = DefaultFileLines();
    ASSERT_EQ(lines.size(), 101u);
    // 22 flags and 32 texts come before fH, which puts it at index 54.
    EXPECT_EQ(lines[54], "10000");  // line 55: the fH text
    EXPECT_EQ(lines[55], "64");     // line 56: the M text
}

// A record with random words in every slot and random values everywhere else.
PLLParams RandomRecord(std::mt19937& rng) {
    PLLParams p = Defaults();
    const std::string alphabet = "0123456789abcdefXYZ.-+e_";
    // A word has at least one character, because an empty text cannot be stored in the file, and
    // the alphabet has no blank, because a blank would split the text in two.
    auto word = [&](std::size_t maxLen) {
        std::uniform_int_distribution<std::size_t> len(1, maxLen);
        std::uniform_int_distribution<std::size_t> ch(0, alphabet.size() - 1);
        std::string s;
        for (std::size_t n = len(rng); n > 0; --n) {
            s += alphabet[ch(rng)];
        }
        return s;
    };
    for (int s = 0; s < kParamSlotCount; ++s) {
        if (s != SlotUnused32) {
            // Eleven characters and the closing NUL fill the 12 bytes of a slot, so the longest
            // words test its full width.
            SetSlotText(p, s, word(11).c_str());
        }
    }
    std::uniform_int_distribution<int> bit(0, 1);
    p.Simulfstep = bit(rng);
    p.ConfigDPLLJK = bit(rng);
    std::uniform_int_distribution<std::int32_t> colour(0, 0xFFFFFF);
    for (auto& c : p.ItemColor)
        c = colour(rng);
    for (auto& c : p.CustomColors)
        c = colour(rng);
    std::uniform_int_distribution<std::int32_t> any(-100000, 100000);
    p.PenWidth[0] = any(rng);
    p.PenWidth[1] = any(rng);
    p.AxisFontSize = any(rng);
    p.PrinterFontSize = any(rng);
    // Face names may hold blanks, unlike slot texts, so this one has two. With at most 8 + 20 = 28
    // characters it stays under the limit of 31, which the printer name below reaches exactly.
    SetFaceName(p.AxisFontName, ("MS Sans " + word(20)).c_str());
    SetFaceName(p.PrinterFontName, std::string(31, 'W').c_str());
    for (auto& s : p.AxisFontStyle)
        s = bit(rng);
    for (auto& s : p.PrinterFontStyle)
        s = bit(rng);
    return p;
}

TEST(ReadParams, RoundTripsAnyRecordExceptSlot32) {
    // The fixed seed repeats the same sequence of records, so a failure can be reproduced.
    std::mt19937 rng(7);
    for (int round = 0; round < 50; ++round) {
        const PLLParams original = RandomRecord(rng);
        PLLParams back = ZeroParams();
        // A marker that reading must leave alone, which shows that no line of the file is stored
        // in slot 32.
        std::strcpy(back.ParamTexts[SlotUnused32], "keep");
        std::istringstream in(Written(original));
        ReadParams(in, back);
        ASSERT_FALSE(in.fail());
        PLLParams expected = original;
        // Slot 32 is made equal on both sides so that the memcmp below can cover the whole array.
        // That comparison includes the bytes behind each closing NUL, so leftovers of a longer
        // text would show up as well.
        std::memcpy(expected.ParamTexts[SlotUnused32], back.ParamTexts[SlotUnused32],
                    kParamTextSize);
        EXPECT_STREQ(back.ParamTexts[SlotUnused32], "keep");
        // Only persisted members are compared: the derived numbers are not in the file.
        EXPECT_EQ(Written(back), Written(expected));
        EXPECT_EQ(std::memcmp(back.ParamTexts, expected.ParamTexts, sizeof back.ParamTexts), 0);
        EXPECT_STREQ(back.AxisFontName, original.AxisFontName);
    }
}

TEST(ReadParams, ReadsLfFilesPaddedNumbersAndNamesWithBlanks) {
    auto lines = DefaultFileLines();
    // A slot is read as a word, so the blanks in front are dropped and "2000" is stored. The two
    // font names further down are read as whole lines and keep their inner blanks.
    lines[23] = "  2000";           // slot 1 with two blanks in front
    lines[91] = "MS Sans Serif";    // axis font name
    lines[92] = "Liberation Sans";  // printer font name
    PLLParams p = ZeroParams();
    std::istringstream in(Join(lines, "\n"));
    ReadParams(in, p);
    EXPECT_FALSE(in.fail());
    EXPECT_STREQ(p.ParamTexts[1], "2000");
    EXPECT_STREQ(p.AxisFontName, "MS Sans Serif");
    EXPECT_STREQ(p.PrinterFontName, "Liberation Sans");
    EXPECT_EQ(p.PrinterFontStyle[3], 0u);
    EXPECT_EQ(p.PrinterFontSize, 12);
}

TEST(ReadParams, FileCutAfterLine80LeavesTheRestUntouched) {
    auto lines = DefaultFileLines();
    lines.resize(80);
    PLLParams p = ZeroParams();
    for (auto& c : p.CustomColors)
        c = -5;
    p.PenWidth[0] = 9;
    std::strcpy(p.AxisFontName, "Before");
    std::istringstream in(Join(lines, "\r\n"));
    ReadParams(in, p);
    EXPECT_TRUE(in.fail());
    EXPECT_EQ(p.CustomColors[8], 8421504);  // line 80
    for (int i = 9; i < 16; ++i) {
        EXPECT_EQ(p.CustomColors[i], -5) << i;
    }
    EXPECT_EQ(p.PenWidth[0], 9);
    EXPECT_STREQ(p.AxisFontName, "Before");
}

TEST(ReadParams, NegativeNumberForAFlagFailsTheStream) {
    auto lines = DefaultFileLines();
    // Standard stream extraction into an unsigned number accepts "-1" and wraps it to a huge
    // value, so the refusal needs a check of its own in ReadParams.
    lines[1] = "-1";
    PLLParams p = ZeroParams();
    std::istringstream in(Join(lines, "\r\n"));
    ReadParams(in, p);
    EXPECT_TRUE(in.fail());
    EXPECT_EQ(p.Simulfstep, 1u);
    EXPECT_EQ(p.ConfigLPLL, 0u);  // after the failure nothing more is read
}

TEST(ReadParams, FaceNameLongerThan31CharactersFailsTheStream) {
    auto lines = DefaultFileLines();
    // One character more than a face name can hold beside its closing NUL. A name that is too long
    // is an error, whereas a slot text that is too long is cut with a warning.
    lines[91] = std::string(32, 'A');
    PLLParams p = ZeroParams();
    std::istringstream in(Join(lines, "\r\n"));
    ReadParams(in, p);
    EXPECT_TRUE(in.fail());
}

// Gives each test an empty folder of its own and the path of a parameter file that does not exist
// until the test writes it. The parameterized suites below derive from it, so they share its
// helpers.
class LoadParamsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("pw-params-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // In a parameterized test the name from GoogleTest contains a slash, as in
        // "CopiesUnderTheFirstFreeName/First", so dir_ can be two levels deep and both have to be
        // created.
        fs::create_directories(dir_);
        file_ = dir_ / "PARAMS.TXT";
    }
    void TearDown() override { fs::remove_all(dir_); }
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the test goes on to load it. Writing a std::string also carries NUL bytes through.
    void WriteFile(const std::string& text) { std::ofstream(file_, std::ios::binary) << text; }
    std::string ReadFile() {
        std::ifstream in(file_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path dir_;
    fs::path file_;
};

TEST_F(LoadParamsTest, MissingFileGivesTheDefaultsAndDerivedValues) {
    PLLParams p = ZeroParams();
    const LoadResult r = LoadParams(p, true, file_);
    // A missing file is no error: readFile alone tells the caller that the values are the
    // defaults.
    EXPECT_FALSE(r.readFile);
    EXPECT_FALSE(r.error);
    EXPECT_EQ(p.ConfigLPLL, 1u);
    EXPECT_EQ(p.ConfigPLLOrder2, 1u);
    EXPECT_FLOAT_EQ(p.Simulf0, 100000.f);
    EXPECT_EQ(p.SimulnSamp, 4u);
    EXPECT_FLOAT_EQ(p.SimulT, 0.001f);
    EXPECT_FLOAT_EQ(p.K0, 130000.f);
    EXPECT_FLOAT_EQ(p.Tau1, 0.0005f);
    EXPECT_EQ(p.M, 64u);
    EXPECT_FLOAT_EQ(p.fH, 10000.f);
    EXPECT_EQ(p.C4Unit, 3);
}

TEST_F(LoadParamsTest, TruncatesSimulnSampReadsNAndNeverParsesSlots9And20) {
    auto lines = DefaultFileLines();
    // Rounding would give 5, so the expected 4 tells truncation from rounding.
    lines[22 + 3] = "4.9";   // slot 3: SimulnSamp by truncation
    lines[22 + 16] = "3";    // slot 16: N
    lines[22 + 9] = "7000";  // slot 9: kept, never parsed
    // "x" is no number, so parsing this slot would end in an error and the fallback to the
    // defaults.
    lines[22 + 20] = "x";    // slot 20: kept, never parsed
    WriteFile(Join(lines, "\r\n"));
    PLLParams p = ZeroParams();
    const LoadResult r = LoadParams(p, true, file_);
    ASSERT_FALSE(r.error) << r.error->message;
    EXPECT_EQ(p.SimulnSamp, 4u);
    EXPECT_EQ(p.N, 3u);
    EXPECT_STREQ(p.ParamTexts[9], "7000");
    EXPECT_STREQ(p.ParamTexts[20], "x");
    std::ostringstream out;
    WriteParams(out, p);
    // The text has to come back out as it was read, on a line of its own.
    EXPECT_NE(out.str().find("\r\n7000\r\n"), std::string::npos);
}

TEST_F(LoadParamsTest, FromFileFalseIgnoresTheFileAndKeepsSlot32) {
    auto lines = DefaultFileLines();
    // If the file were read in spite of the false argument, Simulf0 would be 5 and not 100000.
    lines[22] = "5";
    WriteFile(Join(lines, "\r\n"));
    PLLParams p = ZeroParams();
    // The values set from here on differ from the defaults, so the checks show that ApplyDefaults
    // really overwrites them and spares slot 32.
    std::strcpy(p.ParamTexts[SlotUnused32], "mine");
    p.ItemColor[1] = 1;
    p.AxisFontStyle[0] = 1;
    p.Simulfstep = 0;
    p.Simulphistep = 1;
    LoadParams(p, false, file_);
    EXPECT_FLOAT_EQ(p.Simulf0, 100000.f);
    EXPECT_STREQ(p.ParamTexts[SlotUnused32], "mine");
    EXPECT_EQ(p.ItemColor[1], 0x0000FF);
    EXPECT_EQ(p.AxisFontStyle[0], 0u);
    EXPECT_EQ(p.Simulfstep, 1u);
}

struct DamageCase {
    const char* name;
    int line;          // 1-based line to replace, or 0 to cut the file
    const char* text;  // replacement, or the number of lines to keep when cutting
    // Can differ from the replaced line: a cut file is reported at its first missing line, and a
    // clash between two flags at the earlier one.
    int reportedLine;
};

// GoogleTest finds this overload through the namespace of its argument and prints the name in
// failure messages in place of the raw bytes of the struct.
void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.name;
}

// LoadParamsTest already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class DamagedFileTest : public LoadParamsTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedFileTest, ReportsTheLineAndFallsBackToTheDefaults) {
    const DamageCase& c = GetParam();
    auto lines = DefaultFileLines();
    if (c.line == 0) {
        lines.resize(std::stoi(c.text));
    } else {
        lines[c.line - 1] = c.text;
    }
    lines[22 + 1] = "1234";  // a changed value that must not survive the fallback
    WriteFile(Join(lines, "\r\n"));
    PLLParams p = ZeroParams();
    const LoadResult r = LoadParams(p, true, file_);
    ASSERT_TRUE(r.error) << c.name;
    EXPECT_EQ(r.error->line, c.reportedLine) << c.name << ": " << r.error->message;
    EXPECT_NE(r.error->message.find("defaults"), std::string::npos);
    // No case damages slot 1 itself, yet both its number and its text must be the default: one bad
    // line discards what was read from the others too.
    EXPECT_FLOAT_EQ(p.Simuldf, 2000.f) << c.name;
    EXPECT_STREQ(p.ParamTexts[1], "2000");
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedFileTest,
                         ::testing::Values(DamageCase{"FlagNotANumber", 3, "yes", 3},
                                           DamageCase{"FlagTwo", 4, "2", 4},
                                           DamageCase{"TwoCategories", 4, "1", 3},
                                           DamageCase{"SlotDoesNotConvert", 34, "abc", 34},
                                           DamageCase{"IntegerSlotHoldsFloat", 56, "6.5", 56},
                                           DamageCase{"ColourNotANumber", 70, "grey", 70},
                                           DamageCase{"ShortFile", 0, "80", 81},
                                           DamageCase{"EmptyFile", 0, "0", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoadParamsTest, LongWordIsCutWithAWarning) {
    auto lines = DefaultFileLines();
    lines[22 + 4] = "0.0010000000000";  // slot 4, 15 characters
    WriteFile(Join(lines, "\n"));
    PLLParams p = ZeroParams();
    const LoadResult r = LoadParams(p, true, file_);
    ASSERT_FALSE(r.error);
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_EQ(r.warnings[0].line, 27);
    EXPECT_STREQ(p.ParamTexts[4], "0.001000000");
    EXPECT_FLOAT_EQ(p.SimulT, 0.001f);
}

TEST_F(LoadParamsTest, SaveReplacesTheFileAndFailureKeepsTheOldOne) {
    PLLParams p = Defaults();
    ASSERT_FALSE(SaveParams(p, file_));
    EXPECT_EQ(ReadFile(), Join(DefaultFileLines(), "\r\n"));
    SetSlotText(p, SlotKd, "2");
    ASSERT_FALSE(SaveParams(p, file_));
    // Kd is slot 10 and is followed by "4.5" in slot 11, so this sequence is found only if the new
    // Kd was written in its place.
    EXPECT_NE(ReadFile().find("\r\n2\r\n4.5\r\n"), std::string::npos);

    const std::string before = ReadFile();
    const auto err = SaveParams(p, dir_ / "no-such-folder" / "PARAMS.TXT");
    ASSERT_TRUE(err);
    EXPECT_EQ(err->find("previous file"), std::string::npos) << "there was none";
    EXPECT_EQ(ReadFile(), before);
    // Replacing a file by rename depends on the rights of its folder, not on those of the file, so
    // a read-only file is protected only if SaveParams looks at the file itself.
    chmod(file_.c_str(), 0444);
    const auto readOnly = SaveParams(p, file_);
    // Write permission returns before the first ASSERT, which would leave the test on failure.
    chmod(file_.c_str(), 0644);
    ASSERT_TRUE(readOnly);
    EXPECT_NE(readOnly->find("previous file is unchanged"), std::string::npos) << *readOnly;
    EXPECT_EQ(ReadFile(), before);
    // A failed save must clean up after itself, so the parameter file is the only entry allowed in
    // the folder.
    for (const auto& e : fs::directory_iterator(dir_)) {
        EXPECT_EQ(e.path().filename(), "PARAMS.TXT") << "temporary file left behind";
    }
}

TEST_F(LoadParamsTest, ReadOnlyFileIsNotReplaced) {
    PLLParams p = Defaults();
    ASSERT_FALSE(SaveParams(p, file_));
    const std::string before = ReadFile();
    fs::permissions(file_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    SetSlotText(p, SlotKd, "2");
    const auto err = SaveParams(p, file_);
    fs::permissions(file_, fs::perms::owner_write, fs::perm_options::add);
    ASSERT_TRUE(err);
    EXPECT_NE(err->find("read-only"), std::string::npos) << *err;
    EXPECT_EQ(ReadFile(), before);
    for (const auto& e : fs::directory_iterator(dir_)) {
        EXPECT_EQ(e.path().filename(), "PARAMS.TXT") << "temporary file left behind";
    }
    // The earlier refusal must not linger: the same record with the changed Kd is now saved, so
    // the content differs from before.
    ASSERT_FALSE(SaveParams(p, file_)) << "writable again, it is saved";
    EXPECT_NE(ReadFile(), before);
}

TEST_F(LoadParamsTest, SaveKeepsPermissionsAndLinks) {
    PLLParams p = Defaults();
    const fs::path real = dir_ / "real.txt";
    ASSERT_FALSE(SaveParams(p, real));
    // Owner-only access differs from what a new file gets under a usual umask, so a replacement
    // that did not copy the permissions would be noticed.
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink(real, file_);
    SetSlotText(p, SlotKd, "3");
    ASSERT_FALSE(SaveParams(p, file_));
    // A rename onto the link's own name would turn it into a plain file and leave real.txt with
    // the old content. The save has to go to the link's target; ReadFile below follows the link
    // and sees the new Kd there.
    EXPECT_TRUE(fs::is_symlink(file_));
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_NE(ReadFile().find("\r\n3\r\n4.5\r\n"), std::string::npos);
}

// A damaged file with one enormous word: the word is cut, the warning quotes its start, and
// neither the warning nor the record grows with it.
struct HugeWordCase {
    const char* name;
    int line;
    std::string text;
    // True if the cut word still loads with one warning, false if it is an error and the defaults
    // are used.
    bool loads;
    const char* message;  // part of the warning or the error
};

void PrintTo(const HugeWordCase& c, std::ostream* os) {
    *os << c.name;
}

class HugeWordTest : public LoadParamsTest, public ::testing::WithParamInterface<HugeWordCase> {};

TEST_P(HugeWordTest, IsQuotedBrieflyWithThreeDots) {
    const HugeWordCase& c = GetParam();
    auto lines = DefaultFileLines();
    lines[static_cast<std::size_t>(c.line - 1)] = c.text;
    WriteFile(Join(lines, "\r\n"));
    PLLParams p = ZeroParams();
    const LoadResult r = LoadParams(p, true, file_);
    const ParamProblem* problem = nullptr;
    if (c.loads) {
        ASSERT_FALSE(r.error) << r.error->message;
        ASSERT_EQ(r.warnings.size(), 1u);
        problem = &r.warnings[0];
    } else {
        ASSERT_TRUE(r.error);
        // Points into r, which outlives each use of the pointer below.
        problem = &*r.error;
    }
    EXPECT_EQ(problem->line, c.line);
    EXPECT_NE(problem->message.find(c.message), std::string::npos) << problem->message;
    // The quote is the first 40 characters and three dots, which keeps the message under 200
    // characters even for a word of 20 million.
    EXPECT_EQ(problem->found, c.text.substr(0, 40) + "...");
    EXPECT_LT(problem->message.size(), 200u) << problem->message;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HugeWordTest,
    ::testing::Values(
        HugeWordCase{"Value", 27, "0.001" + std::string(20'000'000, '0'), true,
                     "was cut to \"0.001000000\""},
        HugeWordCase{"KeptSlot", 32, std::string(5'000'000, 'k'), true, "longer than 11"},
        HugeWordCase{"Flag", 1, std::string(5'000'000, '7'), false, "a whole number"},
        HugeWordCase{"NotANumber", 66, std::string(5'000'000, 'z'), false, "whole number"},
        HugeWordCase{"FaceName", 92, std::string(5'000'000, 'F'), false, "longer than 31"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoadParamsTest, ColourAbove2To31IsKeptAndWrittenAsItWasRead) {
    auto lines = DefaultFileLines();
    // The largest 32-bit value is stored in a signed member with the same bits, that is as -1. The
    // writer has to put it out as unsigned, or the file would change from "4294967295" to "-1" on
    // the next save.
    lines[65] = "4294967295";  // line 66: ItemColor[0]
    lines[71] = "2147483648";  // line 72: CustomColors[0]
    WriteFile(Join(lines, "\r\n"));
    PLLParams p = ZeroParams();
    const LoadResult r = LoadParams(p, true, file_);
    ASSERT_FALSE(r.error) << r.error->message;
    EXPECT_EQ(static_cast<std::uint32_t>(p.ItemColor[0]), 4294967295u);
    EXPECT_EQ(static_cast<std::uint32_t>(p.CustomColors[0]), 2147483648u);
    EXPECT_EQ(Written(p), Join(lines, "\r\n"));
}

TEST_F(LoadParamsTest, NulInAWordEndsItsTextAndANulFirstIsRefused) {
    auto lines = DefaultFileLines();
    lines[31] = std::string("70") + '\0' + "00";  // line 32: slot 9
    WriteFile(Join(lines, "\r\n"));
    PLLParams p = ZeroParams();
    LoadResult r = LoadParams(p, true, file_);
    ASSERT_FALSE(r.error) << r.error->message;
    // Building the string with an explicit length compares all 12 bytes, so the "00" behind the
    // NUL must not have reached the slot.
    EXPECT_EQ(std::string(p.ParamTexts[9], kParamTextSize),
              std::string("70") + std::string(10, '\0'));
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_EQ(r.warnings[0].line, 32);
    // The quote shows the NUL as the escape \x00, followed by the two zeros that came after it in
    // the file.
    EXPECT_EQ(r.warnings[0].found, "70\\x0000");

    // With the NUL in front the text would end before its first character, and an empty text is
    // not a valid slot, so this is an error and not a cut with a warning.
    lines[31] = std::string(1, '\0') + "5000";
    WriteFile(Join(lines, "\r\n"));
    r = LoadParams(p, true, file_);
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error->line, 32);
    EXPECT_NE(r.error->message.find("NUL"), std::string::npos) << r.error->message;
    EXPECT_STREQ(p.ParamTexts[9], "5000");  // the defaults
}

TEST_F(LoadParamsTest, LoadingFromAStreamIsLoadingTheFile) {
    auto lines = DefaultFileLines();
    lines[22 + 10] = "7.5";
    const std::string text = Join(lines, "\n");
    WriteFile(text);
    PLLParams fromFile = ZeroParams();
    PLLParams fromStream = ZeroParams();
    const LoadResult a = LoadParams(fromFile, true, file_);
    std::istringstream in(text);
    const LoadResult b = LoadParams(fromStream, in);
    EXPECT_TRUE(a.readFile);
    EXPECT_TRUE(b.readFile);
    EXPECT_FALSE(a.error || b.error);
    // Kd is checked by itself because the comparison of written texts does not cover derived
    // numbers.
    EXPECT_FLOAT_EQ(fromStream.Kd, 7.5f);
    EXPECT_EQ(Written(fromFile), Written(fromStream));
}

struct UnwritableCase {
    const char* name;
    // Applied to a default record, so the changed item is the one thing that can make it
    // unwritable.
    std::function<void(PLLParams&)> damage;
    const char* message;  // empty: the record can be written
};

void PrintTo(const UnwritableCase& c, std::ostream* os) {
    *os << c.name;
}

class UnwritableTest : public ::testing::TestWithParam<UnwritableCase> {};

TEST_P(UnwritableTest, NamesWhatTheFileCannotHold) {
    PLLParams p = Defaults();
    GetParam().damage(p);
    const auto why = UnwritableItem(p);
    if (*GetParam().message == '\0') {
        EXPECT_FALSE(why) << *why;
        // Nothing is left to check for a writable record: there is no message to search.
        return;
    }
    ASSERT_TRUE(why);
    EXPECT_NE(why->find(GetParam().message), std::string::npos) << *why;
}

// Blanks around a word are harmless because reading skips them, but "1 2" would be read as two
// slots, and an empty text or a lone tab gives no word at all. A face name takes its whole line,
// so a CR inside it is accepted while a line feed would split it over two lines. Messages show
// control characters as escapes, such as \x0A.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnwritableTest,
    ::testing::Values(
        UnwritableCase{"Defaults", [](PLLParams&) {}, ""},
        UnwritableCase{"BlanksAroundAValue", [](PLLParams& p) { SetSlotText(p, SlotKd, " 2 "); },
                       ""},
        UnwritableCase{"EmptyText", [](PLLParams& p) { SetSlotText(p, SlotKept9, ""); },
                       "the text of slot9"},
        UnwritableCase{"TwoWords", [](PLLParams& p) { SetSlotText(p, SlotKd, "1 2"); },
                       "the text of Kd"},
        UnwritableCase{"LineBreakInAText", [](PLLParams& p) { SetSlotText(p, SlotN, "1\n2"); },
                       "the text of N (\"1\\x0A2\")"},
        UnwritableCase{"OnlyATab", [](PLLParams& p) { SetSlotText(p, SlotC4Unit, "\t"); },
                       "the text of C4Unit"},
        UnwritableCase{"CrInAFontName", [](PLLParams& p) { SetFaceName(p.AxisFontName, "A\rB"); },
                       ""},
        UnwritableCase{"LineBreakInTheAxisFontName",
                       [](PLLParams& p) { SetFaceName(p.AxisFontName, "a\nb"); },
                       "the axis font name holds a line break"},
        UnwritableCase{"LineBreakInThePrinterFontName",
                       [](PLLParams& p) { SetFaceName(p.PrinterFontName, "\n"); },
                       "the printer font name holds a line break"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoadParamsTest, SaveRefusesARecordTheFileCannotHoldAndKeepsTheOldFile) {
    PLLParams p = Defaults();
    ASSERT_FALSE(SaveParams(p, file_));
    const std::string before = ReadFile();
    // The record is checked before the old file is touched, and the reason names the line break
    // just as UnwritableItem does.
    SetFaceName(p.AxisFontName, "a\nb");
    const auto err = SaveParams(p, file_);
    ASSERT_TRUE(err);
    EXPECT_NE(err->find("line break"), std::string::npos) << *err;
    EXPECT_EQ(ReadFile(), before);
}

TEST_F(LoadParamsTest, FailedSaveGivesTheSystemsReason) {
    const auto err = SaveParams(Defaults(), dir_ / "no-such-folder" / "PARAMS.TXT");
    ASSERT_TRUE(err);
    // There was no file there, so nothing "previous" to keep.
    EXPECT_NE(err->find(": No such file or directory."), std::string::npos) << *err;
    EXPECT_EQ(err->find("previous file"), std::string::npos) << *err;
    // On Linux /dev/full can be opened but its writes fail for lack of space, so this error is
    // seen only if the result of writing or flushing is checked.
    const auto full = SaveParams(Defaults(), "/dev/full");
    ASSERT_TRUE(full);
    EXPECT_NE(full->find("No space left on device"), std::string::npos) << *full;
}

// Copies of a damaged file: each beside it under the first free name, never over an earlier
// copy, byte for byte and with the file's permissions.
struct KeepCase {
    const char* name;
    std::vector<std::string> taken;  // names beside the file before the copy
    const char* copy;                // the copy's name
};

void PrintTo(const KeepCase& c, std::ostream* os) {
    *os << c.name;
}

class KeepDamagedTest : public LoadParamsTest, public ::testing::WithParamInterface<KeepCase> {};

TEST_P(KeepDamagedTest, CopiesUnderTheFirstFreeName) {
    const KeepCase& c = GetParam();
    // The NUL and the byte 0xFF would expose a copy made through C strings or some text
    // conversion.
    const std::string damaged = std::string("1\r\n0\r\nnot a number\r\n") + '\0' + "\xff";
    WriteFile(damaged);
    // Group read without access for others differs from the usual permissions of a new file, so
    // the check below proves that they were copied.
    fs::permissions(file_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    for (const std::string& name : c.taken) {
        // Each earlier copy holds its own name, so one that was overwritten or swapped is
        // recognised afterwards.
        std::ofstream(dir_ / name, std::ios::binary) << "earlier " << name;
    }
    const KeptCopy kept = KeepDamagedFile(file_);
    ASSERT_EQ(kept.error, "");
    EXPECT_EQ(kept.path, dir_ / c.copy);
    std::ifstream in(kept.path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), damaged);
    EXPECT_EQ(fs::status(kept.path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    for (const std::string& name : c.taken) {
        std::ifstream earlier(dir_ / name, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(earlier), {}), "earlier " + name);
    }
    EXPECT_EQ(ReadFile(), damaged) << "the file itself stays";
}

// The first copy has no number, and later ones count from 1. The search takes the lowest free
// name, not one past the highest: with .damaged and .damaged.2 taken, the next copy is .damaged.1.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeepDamagedTest,
    ::testing::Values(KeepCase{"First", {}, "PARAMS.TXT.damaged"},
                      KeepCase{"Second", {"PARAMS.TXT.damaged"}, "PARAMS.TXT.damaged.1"},
                      KeepCase{"AfterTwo",
                               {"PARAMS.TXT.damaged", "PARAMS.TXT.damaged.1"},
                               "PARAMS.TXT.damaged.2"},
                      KeepCase{"AGapIsFilled",
                               {"PARAMS.TXT.damaged", "PARAMS.TXT.damaged.2"},
                               "PARAMS.TXT.damaged.1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoadParamsTest, KeepDamagedFileSaysWhyNoCopyWasMade) {
    EXPECT_EQ(KeepDamagedFile(file_).error, "No such file or directory");
    // A folder now stands where the file should be. It exists, so the failure differs from the one
    // above, and no empty copy may stay behind.
    fs::create_directories(file_);
    const KeptCopy kept = KeepDamagedFile(file_);
    EXPECT_EQ(kept.error, "Is a directory");
    EXPECT_TRUE(kept.path.empty());
    EXPECT_FALSE(fs::exists(dir_ / "PARAMS.TXT.damaged"));
}

TEST(CustomColors, TextsRunFromColorAToColorP) {
    const auto texts = CustomColorTexts(Defaults());
    ASSERT_EQ(texts.size(), 16u);
    EXPECT_EQ(texts[0], "ColorA=000000");
    // The default 1052688 is 0x101010, written as six hex digits with leading zeros; the letter is
    // the index counted from A, so index 15 gives P.
    EXPECT_EQ(texts[1], "ColorB=101010");
    EXPECT_EQ(texts[15], "ColorP=F0F0F0");
    EXPECT_EQ(CustomColorText(2, 0xABCDEF), "ColorC=ABCDEF");
    EXPECT_EQ(ParseCustomColorText("ColorC=ABCDEF"), 0xABCDEF);
    // Lower-case digits are read too, although the writer uses upper case.
    EXPECT_EQ(ParseCustomColorText("ColorP=f0f0f0"), 0xF0F0F0);
    EXPECT_FALSE(ParseCustomColorText("ColorA=").has_value());
    EXPECT_FALSE(ParseCustomColorText("ColorA=12G456").has_value());
}

TEST(FontPrefs, StoreTakesStylesNamesAndSizes) {
    PLLParams p = Defaults();
    FontPrefs axis = AxisFontPrefs(p);
    EXPECT_EQ(axis.faceName, "Arial");
    EXPECT_EQ(axis.size, 10);
    // AxisFontPrefs hands out a separate value, so edits reach the record only through
    // StoreFontPrefs. Bold is stored as style 0 and strike-out as style 3, each as the number 1.
    axis.styles[StyleBold] = true;
    axis.faceName = "MS Sans Serif";
    FontPrefs printer = PrinterFontPrefs(p);
    printer.styles[StyleStrikeOut] = true;
    printer.size = 14;
    StoreFontPrefs(p, axis, printer);
    EXPECT_EQ(p.AxisFontStyle[0], 1u);
    EXPECT_EQ(p.AxisFontStyle[1], 0u);
    EXPECT_EQ(p.PrinterFontStyle[3], 1u);
    EXPECT_STREQ(p.AxisFontName, "MS Sans Serif");
    EXPECT_EQ(p.PrinterFontSize, 14);
    ApplyDefaultDisplayPrefs(p);
    EXPECT_EQ(p.AxisFontStyle[0], 0u);
    EXPECT_STREQ(p.AxisFontName, "Arial");
}

}  // namespace
}  // namespace pw
