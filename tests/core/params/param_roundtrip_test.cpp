// Every file that loads saves to a file that loads to the same record: damaged and odd files
// from a table, the saved files of every configuration, and the inputs the fuzz target once
// failed on (tests/fuzz/regressions-params).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CaseNames.h"
#include "core/params/ParamsRoundTrip.h"

namespace pw {
namespace {

namespace fs = std::filesystem;
using roundtrip::LoadBytes;
using roundtrip::RoundTripFault;
using roundtrip::Written;

std::vector<std::string> DefaultLines() {
    PLLParams p = ZeroParams();
    ApplyDefaults(p);
    std::vector<std::string> lines;
    std::istringstream in(Written(p));
    for (std::string l; std::getline(in, l);) {
        l.pop_back();  // the CR
        lines.push_back(l);
    }
    return lines;
}

std::string Join(const std::vector<std::string>& lines, const std::string& eol = "\r\n") {
    std::string s;
    for (const auto& l : lines) {
        s += l + eol;
    }
    return s;
}

// The default file with line `line` (1-based) replaced.
std::string WithLine(int line, const std::string& text) {
    auto lines = DefaultLines();
    lines[static_cast<std::size_t>(line - 1)] = text;
    return Join(lines);
}

enum class Expect { Loads, Refused };

struct FileCase {
    const char* name;
    std::string bytes;
    Expect expect;
};

void PrintTo(const FileCase& c, std::ostream* os) {
    *os << c.name;
}

const std::string kNul(1, '\0');

std::vector<FileCase> FileCases() {
    const int slot9 = SlotFileLine(SlotKept9);
    const int slot20 = SlotFileLine(SlotKept20);
    const int kd = SlotFileLine(SlotKd);
    const int simulT = SlotFileLine(SlotSimulT);
    std::vector<FileCase> cases = {
        {"Defaults", Join(DefaultLines()), Expect::Loads},
        {"LfLineEnds", Join(DefaultLines(), "\n"), Expect::Loads},
        {"ItemColourAllBitsSet", WithLine(66, "4294967295"), Expect::Loads},
        {"ItemColourTwoToThe31", WithLine(70, "2147483648"), Expect::Loads},
        {"CustomColourAbove24Bits", WithLine(80, "16777216"), Expect::Loads},
        {"ColourTooLarge", WithLine(66, "4294967296"), Expect::Refused},
        {"KeptSlot9StartsWithNul", WithLine(slot9, kNul + "abc"), Expect::Refused},
        {"KeptSlot20IsOneNul", WithLine(slot20, kNul), Expect::Refused},
        {"KeptSlot20NulInside", WithLine(slot20, "10" + kNul + "x"), Expect::Loads},
        {"ValueNulInside", WithLine(kd, "1" + kNul + "x"), Expect::Loads},
        {"ValueCutTo11", WithLine(simulT, "0.0010000000000"), Expect::Loads},
        {"ValueOneMegabyte", WithLine(simulT, "0.001" + std::string(1 << 20, '0')), Expect::Loads},
        {"KeptSlotOneMegabyte", WithLine(slot9, std::string(1 << 20, 'x')), Expect::Loads},
        {"ControlCharactersInAKeptSlot", WithLine(slot9, "\x01\x02\x7f"), Expect::Loads},
        {"HighBytesInAKeptSlot", WithLine(slot20, "\xff\xfe\xa0"), Expect::Loads},
        {"FlagOneMegabyteOfDigits", WithLine(1, std::string(1 << 20, '1')), Expect::Refused},
        {"FlagWithLeadingZeros", WithLine(1, "0001"), Expect::Loads},
        {"PenWidthNegative", WithLine(88, "-5"), Expect::Loads},
        {"FontSizeLowest", WithLine(89, "-2147483648"), Expect::Loads},
        {"FontSizeWithPlus", WithLine(90, "+12"), Expect::Loads},
        {"FaceNameEmpty", WithLine(92, ""), Expect::Loads},
        {"FaceNameWithTab", WithLine(92, "MS\tSans"), Expect::Loads},
        {"FaceNameWithCrInside", WithLine(92, "MS\rSans"), Expect::Loads},
        {"FaceNameEndsInCr", WithLine(93, "Arial\r"), Expect::Loads},
        {"FaceNameNulInside", WithLine(92, "Ar" + kNul + "ial"), Expect::Loads},
        {"FaceNameStartsWithNul", WithLine(92, kNul + "Arial"), Expect::Loads},
        {"FaceName31Characters", WithLine(92, std::string(30, 'W') + "\r"), Expect::Loads},
        {"FaceName32Characters", WithLine(92, std::string(32, 'W')), Expect::Refused},
        {"FaceNameOneMegabyte", WithLine(93, std::string(1 << 20, 'W')), Expect::Refused},
        {"TextAfterTheLastLine", Join(DefaultLines()) + "more\r\n", Expect::Loads},
        {"CommaInAValue", WithLine(kd, "0,5"), Expect::Refused},
        {"OnlyNuls", std::string(4096, '\0'), Expect::Refused},
        {"Empty", "", Expect::Refused},
    };
    // Every text on one line, words apart by blanks, tabs, vertical tabs and form feeds.
    {
        auto lines = DefaultLines();
        std::string texts;
        const char separators[] = {' ', '\t', '\v', '\f'};
        for (int l = 23; l <= 65; ++l) {
            texts += lines[static_cast<std::size_t>(l - 1)];
            texts += separators[l % 4];
        }
        lines.erase(lines.begin() + 22, lines.begin() + 65);
        lines.insert(lines.begin() + 22, texts);
        cases.push_back({"TextsOnOneLine", Join(lines), Expect::Loads});
    }
    // Blank lines between the texts.
    {
        auto lines = DefaultLines();
        for (int l = 54; l >= 23; --l) {
            lines.insert(lines.begin() + l, "");
        }
        cases.push_back({"BlankLinesBetweenTexts", Join(lines), Expect::Loads});
    }
    return cases;
}

class RoundTripFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(RoundTripFile, LoadsOrNotAsExpectedAndEveryLoadedFileSavesToTheSameRecord) {
    const FileCase& c = GetParam();
    PLLParams p;
    const LoadResult r = LoadBytes(p, c.bytes);
    EXPECT_EQ(r.error.has_value(), c.expect == Expect::Refused)
        << (r.error ? r.error->message : std::string("it loads"));
    EXPECT_EQ(RoundTripFault(c.bytes), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, RoundTripFile, ::testing::ValuesIn(FileCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The files of the fuzz target's folders: the saved files it starts from and what it found.
std::vector<fs::path> FuzzFiles() {
    std::vector<fs::path> files;
    for (const char* folder : {"seeds-params", "regressions-params"}) {
        // Named by the build: __FILE__ can be a path relative to wherever the compiler ran.
        const fs::path dir = fs::path(PW_FUZZ_DIR) / folder;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(dir, ec)) {
            if (e.is_regular_file()) {
                files.push_back(e.path());
            }
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

class RoundTripFuzzInput : public ::testing::TestWithParam<fs::path> {};

TEST_P(RoundTripFuzzInput, SavesToTheSameRecord) {
    std::ifstream in(GetParam(), std::ios::binary);
    ASSERT_TRUE(in.is_open()) << GetParam();
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(RoundTripFault(bytes), "") << GetParam();
}

INSTANTIATE_TEST_SUITE_P(
    Files, RoundTripFuzzInput, ::testing::ValuesIn(FuzzFiles()), [](const auto& info) {
        std::string stem = info.param.stem().string();
        std::replace(stem.begin(), stem.end(), '-', '_');
        return (info.param.parent_path().filename() == "seeds-params" ? "Seed_" : "Found_") +
               names::Word(stem);
    });

TEST(RoundTripFuzzFolders, TheSavedFilesOfEveryConfigurationAreThere) {
    const auto files = FuzzFiles();
    EXPECT_GE(std::count_if(
                  files.begin(), files.end(),
                  [](const fs::path& f) { return f.parent_path().filename() == "seeds-params"; }),
              13);
}

}  // namespace
}  // namespace pw
