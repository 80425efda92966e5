#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "CaseNames.h"
#include "CliRunner.h"
#include "LocaleSupport.h"
#include "core/params/PLLParams.h"
#include "core/params/ParamFile.h"
#include "core/params/ParamTable.h"

#include <sstream>

namespace pw {
namespace {

using pw::test::CliResult;
using pw::test::CliTest;

std::string DefaultFileText() {
    PLLParams p = ZeroParams();
    ApplyDefaults(p);
    std::ostringstream out;
    WriteParams(out, p);
    return out.str();
}

TEST_F(CliTest, InitWritesTheDefaultFileAndRefusesToOverwrite) {
    auto r = Run("init");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string text = ReadFile(Path("PARAMS.TXT"));
    EXPECT_EQ(text, DefaultFileText());
    int crlf = 0;
    for (std::size_t i = 0; (i = text.find("\r\n", i)) != std::string::npos; i += 2)
        ++crlf;
    EXPECT_EQ(crlf, 101);

    WriteFile("PARAMS.TXT", "mine");
    r = Run("init");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("--force"), std::string::npos);
    EXPECT_EQ(ReadFile(Path("PARAMS.TXT")), "mine");
    EXPECT_EQ(Run("init --force").exitCode, 0);
    EXPECT_EQ(ReadFile(Path("PARAMS.TXT")), DefaultFileText());
}

TEST_F(CliTest, ShowListsItemsAndConfiguration) {
    auto r = Run("show");  // no file: the defaults
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* line :
         {"Simulfstep = 1\n", "FiltDesignComplexPoles = 1\n", "Simulf0 = 100000\n", "C1Unit = nF\n",
          "fH = 10000\n", "M = 64\n", "ItemColor[1] = 255\n", "CustomColors[15] = 15790320\n",
          "AxisFontName = Arial\n", "PrinterFontStyle[3] = 0\n",
          "configuration = LPLL with multiplier phase detector, order 2, passive lead-lag "
          "filter, VCO\n"}) {
        EXPECT_NE(r.out.find(line), std::string::npos) << line;
    }
}

TEST_F(CliTest, SetChangesAndShowReflects) {
    ASSERT_EQ(Run("init").exitCode, 0);
    auto r =
        Run("set Kd=2.5 Tau1=1e-3 category=ADPLL adpll-detector=JK poles=real "
            "stimulus=phi-step C1Unit=2 'AxisFontName=MS Sans Serif'");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = Run("show");
    EXPECT_NE(r.out.find("Kd = 2.5\n"), std::string::npos);
    EXPECT_NE(r.out.find("Tau1 = 1e-3\n"), std::string::npos);
    EXPECT_NE(r.out.find("ConfigADPLL = 1\n"), std::string::npos);
    EXPECT_NE(r.out.find("ConfigLPLL = 0\n"), std::string::npos);
    EXPECT_NE(r.out.find("ConfigADPLLJK = 1\n"), std::string::npos);
    EXPECT_NE(r.out.find("FiltDesignRealPoles = 1\n"), std::string::npos);
    EXPECT_NE(r.out.find("FiltDesignComplexPoles = 0\n"), std::string::npos);
    EXPECT_NE(r.out.find("Simulphistep = 1\n"), std::string::npos);
    EXPECT_NE(r.out.find("C1Unit = uF\n"), std::string::npos);
    EXPECT_NE(r.out.find("AxisFontName = MS Sans Serif\n"), std::string::npos);
    EXPECT_NE(r.out.find("configuration = ADPLL with JK-flipflop"), std::string::npos);
    EXPECT_EQ(Run("check").out, "ok\n");
}

struct RefusedSet {
    const char* args;
    const char* message;
};

void PrintTo(const RefusedSet& c, std::ostream* os) {
    *os << names::Word(c.args);
}

class CliSetRefused : public CliTest, public ::testing::WithParamInterface<RefusedSet> {};

TEST_P(CliSetRefused, PrintsTheMessageAndLeavesTheFile) {
    ASSERT_EQ(Run("init").exitCode, 0);
    const std::string before = ReadFile(Path("PARAMS.TXT"));
    const auto r = Run(std::string("set Kd=3 ") + GetParam().args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(Path("PARAMS.TXT")), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliSetRefused,
    ::testing::Values(
        RefusedSet{"Kd=abc", "Invalid floating format"},
        RefusedSet{"M=4.5", "Invalid integer format"},
        RefusedSet{"order=6", "unknown value \"6\" for order"},
        RefusedSet{"Nonsense=1", "unknown key"}, RefusedSet{"slot9=1", "kept as loaded"},
        RefusedSet{"PenWidth[2]=1", "unknown key"}, RefusedSet{"Kd", "expected KEY=VALUE"},
        RefusedSet{"C1Unit=kF", "\"kF\" is not a unit: one of F, mF, uF, nF, pF"},
        RefusedSet{"Kd=0.000000000000000000012345678912",
                   "shortest text of this one, 12345679e-27, "
                   "has 12"},
        RefusedSet{"Kd=123456789012abc", "Invalid floating format"},
        RefusedSet{"N=123456789012", "Invalid integer format"},
        RefusedSet{"order=1234567890123456789012345678901234567890"
                   "123456789",
                   "unknown value \"1234567890123456789012345678"
                   "901234567890...\" for order (one of "},
        RefusedSet{"\"AxisFontName=a$(printf '\\nb')\"", "cannot hold a control character"},
        RefusedSet{"\"PrinterFontName=$(printf 'A\\tB')\"", "(\"A\\x09B\")"},
        RefusedSet{"\"AxisFontName=$(printf 'A\\rB')\"", "control character"}),
    ::testing::PrintToStringParamName());

// Every key that can be set, each with its own text in one call: each text lands on its slot's
// line of the saved file and `show` lists it under the key.
TEST_F(CliTest, SetPutsEveryKeyOnItsOwnLine) {
    ASSERT_EQ(Run("init").exitCode, 0);
    // A value of its own for every key, chosen so that the supply lies around the saturation
    // limits as the configuration rules want it.
    const auto valueOf = [](const ParamSlotRow& row) {
        const std::string key = row.key;
        int base = 1000;
        if (key == "USupP")
            base = 9000;
        else if (key == "USupN")
            base = 10;
        else if (key.size() > 4 && key.compare(key.size() - 4, 4, "SatN") == 0)
            base = 500;
        return std::to_string(base + row.slot);
    };
    std::string args = "set";
    for (const ParamSlotRow& row : ParamSlotRows()) {
        if (row.entry != SlotEntry::None) {
            args += " " + std::string(row.key) + "=" + valueOf(row);
        }
    }
    const auto r = Run(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> lines;
    std::istringstream file(ReadFile(Path("PARAMS.TXT")));
    for (std::string l; std::getline(file, l);) {
        lines.push_back(l);
    }
    ASSERT_EQ(lines.size(), 101u);
    const std::string shown = Run("show").out;
    for (const ParamSlotRow& row : ParamSlotRows()) {
        if (row.entry == SlotEntry::None) {
            continue;
        }
        const std::string text = valueOf(row);
        EXPECT_EQ(lines[SlotFileLine(row.slot) - 1], text + "\r") << row.key;
        EXPECT_NE(shown.find("\n" + std::string(row.key) + " = " + text + "\n"), std::string::npos)
            << row.key;
    }
}

TEST_F(CliTest, ShowsAMinusOneStoredAsUnsigned) {
    ASSERT_EQ(Run("init").exitCode, 0);
    // The configuration takes N as a signed number and refuses it...
    const CliResult set = Run("set N=-1");
    EXPECT_EQ(set.exitCode, 2);
    EXPECT_NE(set.err.find("N must be positive (N = -1)"), std::string::npos) << set.err;
    // ...but a file edited by hand may hold it, and show says what the record makes of it.
    StoreByHand("N=-1");
    const auto r = Run("show");
    EXPECT_NE(r.out.find("N = -1 (stored as 4294967295)\n"), std::string::npos) << r.out;
}

TEST_F(CliTest, CheckReportsLineAndTextOfADamagedFile) {
    std::string text = DefaultFileText();
    const std::string needle = "\r\n0.000500\r\n";  // slot 25 on line 48
    text.replace(text.find(needle), needle.size(), "\r\n0.0005x\r\n");
    WriteFile("PARAMS.TXT", text);
    auto r = Run("check");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("PARAMS.TXT:48:"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("0.0005x"), std::string::npos);
    // The other commands refuse to work on it rather than silently use the defaults.
    r = Run("show");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find(":48:"), std::string::npos);
}

TEST_F(CliTest, CheckWarnsAboutACutWordAndUsesParamsOption) {
    std::string text = DefaultFileText();
    const std::string needle = "\r\n130000\r\n";
    text.replace(text.find(needle), needle.size(), "\r\n130000.000000001\r\n");
    WriteFile("other.txt", text);
    const auto r = Run("--params other.txt check");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("other.txt:38: warning:"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("ok\n"), std::string::npos);
}

TEST_F(CliTest, UsageErrorsExitWithTwoAndHelpWithZero) {
    EXPECT_EQ(Run("").exitCode, 2);
    EXPECT_EQ(Run("frobnicate").exitCode, 2);
    const auto h = Run("--help");
    EXPECT_EQ(h.exitCode, 0);
    EXPECT_NE(h.out.find("show"), std::string::npos);
    EXPECT_EQ(Run("set --help").exitCode, 0);
}

TEST_F(CliTest, SetHelpNamesEveryDetectorAsSetAccepts) {
    const auto h = Run("set --help");
    ASSERT_EQ(h.exitCode, 0);
    EXPECT_NE(h.out.find("configuration keys: category=LPLL|DPLL|ADPLL, order=1..5, "
                         "detector=EXOR|JK|PFD, adpll-detector=EXOR|JK, "
                         "filter=passive-lead-lag|active-lead-lag|active-pi, "),
              std::string::npos)
        << h.out;
    ASSERT_EQ(Run("init").exitCode, 0);  // set changes an existing file only
    for (const char* setting : {"detector=EXOR", "detector=JK", "detector=PFD",
                                "adpll-detector=EXOR", "adpll-detector=JK"}) {
        EXPECT_EQ(Run(std::string("set category=DPLL ") + setting).exitCode, 0) << setting;
    }
}

// Only init creates a parameter file: a command that saves refuses a missing one and says how
// to make it, and creates nothing; a command that only reads uses the defaults.
struct MissingFileCase {
    const char* name;
    const char* args;
    const char* file;
    int exitCode;
    const char* message;  // on stderr, or for check on stdout
};

void PrintTo(const MissingFileCase& c, std::ostream* os) {
    *os << c.name;
}

class CliMissingFile : public CliTest, public ::testing::WithParamInterface<MissingFileCase> {};

TEST_P(CliMissingFile, OnlyInitCreatesTheFile) {
    const MissingFileCase& c = GetParam();
    const auto r = Run(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    EXPECT_NE((r.err + r.out).find(c.message), std::string::npos) << r.out << r.err;
    EXPECT_FALSE(std::filesystem::exists(Path(c.file)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliMissingFile,
    ::testing::Values(
        MissingFileCase{"Set", "set Kd=2", "PARAMS.TXT", 2,
                        "PARAMS.TXT does not exist; run \"phasewright-cli init\" first"},
        MissingFileCase{"SetWithParams", "--params P2.TXT set order=3", "P2.TXT", 2,
                        "P2.TXT does not exist; run \"phasewright-cli --params P2.TXT init\""},
        MissingFileCase{"DesignSave", "design --calc-filter --save", "PARAMS.TXT", 2,
                        "PARAMS.TXT does not exist"},
        MissingFileCase{"DesignSaveWithParams", "--params D.TXT design --calc-filter --save",
                        "D.TXT", 2, "D.TXT does not exist"},
        MissingFileCase{"CheckUsesTheDefaults", "check", "PARAMS.TXT", 0,
                        "ok (PARAMS.TXT does not exist; the defaults are used)"},
        MissingFileCase{"ShowUsesTheDefaults", "show", "PARAMS.TXT", 0, "Kd = 1\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A number longer than a slot's 11 characters is stored as the shortest text of its value, and
// the command says so; the file then loads and shows that text.
struct LongNumberCase {
    const char* name;
    const char* assignment;
    const char* shown;  // the line of show
    const char* note;   // on stderr
};

void PrintTo(const LongNumberCase& c, std::ostream* os) {
    *os << c.name;
}

class CliLongNumber : public CliTest, public ::testing::WithParamInterface<LongNumberCase> {};

TEST_P(CliLongNumber, IsStoredAsItsShortestText) {
    const LongNumberCase& c = GetParam();
    ASSERT_EQ(Run("init").exitCode, 0);
    const auto r = Run(std::string("set ") + c.assignment);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, std::string(c.note) + "\n");
    EXPECT_EQ(Run("check").out, "ok\n");
    const auto show = Run("show");
    EXPECT_NE(show.out.find(std::string("\n") + c.shown + "\n"), std::string::npos) << show.out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliLongNumber,
    ::testing::Values(LongNumberCase{"TinyFloat", "Kd=0.00000000015", "Kd = 1.5e-10",
                                     "Kd: stored as 1.5e-10 (a value holds at most 11 characters)"},
                      LongNumberCase{
                          "TwelveDigits", "Kd=123456789012", "Kd = 12345679e4",
                          "Kd: stored as 12345679e4 (a value holds at most 11 characters)"},
                      LongNumberCase{"UnsignedLeadingZeros", "M=0000000000064", "M = 64",
                                     "M: stored as 64 (a value holds at most 11 characters)"},
                      LongNumberCase{"SignedWithBlanks", "'C1Unit=      2     '", "C1Unit = uF",
                                     "C1Unit: stored as 2 (a value holds at most 11 characters)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliTest, SetPrintsNoNoteWhenTheSaveFails) {
    ASSERT_EQ(Run("init").exitCode, 0);
    const auto r = Run("set Kd=0.00000000015 Kd=abc");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "Kd: Invalid floating format\n");
}

struct TimeCase {
    const char* name;
    const char* time;
    int exitCode;
    const char* err;  // part of stderr
    const char* out;  // part of stdout
};

void PrintTo(const TimeCase& c, std::ostream* os) {
    *os << c.name;
}

class CliSimulateTime : public CliTest, public ::testing::WithParamInterface<TimeCase> {};

TEST_P(CliSimulateTime, LongTimesKeepTheirValueOrAreRefused) {
    const TimeCase& c = GetParam();
    ASSERT_EQ(Run("init").exitCode, 0);
    const auto r = Run(std::string("simulate --time ") + c.time);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliSimulateTime,
    ::testing::Values(
        TimeCase{"Tiny", "0.0000000001", 0,
                 "--time: taken as 1e-10 (a value holds at most 11 characters)",
                 "T = 1e-10 s, periods 0"},
        TimeCase{"TrailingZeros", "0.00020000000", 0, "--time: taken as 2e-4", "T = 2e-4 s"},
        TimeCase{"LongAndNotANumber", "0.001000000x", 2,
                 "Format error: Invalid floating format in T (s) (\"0.001000000x\")", ""},
        TimeCase{"NoTextFits", "0.000000000000000000012345678912", 2,
                 "--time: \"0.000000000000000000012345678912\" cannot be used", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A CSV that cannot be written says why and leaves nothing behind.
struct CsvFailure {
    const char* name;
    const char* setup;  // shell commands run in the folder first
    const char* csv;
    const char* message;
};

void PrintTo(const CsvFailure& c, std::ostream* os) {
    *os << c.name;
}

class CliCsvFailure : public CliTest, public ::testing::WithParamInterface<CsvFailure> {};

TEST_P(CliCsvFailure, SaysWhyAndLeavesNoFile) {
    const CsvFailure& c = GetParam();
    ASSERT_EQ(Run("init").exitCode, 0);
    if (*c.setup) {
        ASSERT_EQ(std::system(("cd '" + dir_.string() + "' && " + c.setup).c_str()), 0);
    }
    const auto names = [this] {
        std::vector<std::string> list;
        for (const auto& e : std::filesystem::directory_iterator(dir_)) {
            const std::string name = e.path().filename().string();
            if (name != ".stdout" && name != ".stderr") {
                list.push_back(name);
            }
        }
        std::sort(list.begin(), list.end());
        return list;
    };
    const std::vector<std::string> before = names();
    const auto r = Run(std::string("simulate --csv ") + c.csv);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find(std::string(c.csv) + ": cannot be written: " + c.message),
              std::string::npos)
        << r.err;
    EXPECT_EQ(names(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliCsvFailure,
    ::testing::Values(
        CsvFailure{"FullDevice", "", "/dev/full", "No space left on device"},
        CsvFailure{"LinkToAFullDevice", "ln -s /dev/full run.csv", "run.csv",
                   "No space left on device"},
        CsvFailure{"FolderDoesNotExist", "", "no-such-folder/run.csv", "No such file or directory"},
        CsvFailure{"FolderInItsPlace", "mkdir -p run.csv/x", "run.csv", "Is a directory"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliTest, ColourAbove2To31ShowsAndSavesAsTheFileHoldsIt) {
    std::string text = DefaultFileText();
    const std::string needle = "\r\n16711680\r\n";  // line 66: ItemColor[0]
    text.replace(text.find(needle), needle.size(), "\r\n4294967295\r\n");
    WriteFile("PARAMS.TXT", text);
    EXPECT_NE(Run("show").out.find("ItemColor[0] = 4294967295\n"), std::string::npos);
    ASSERT_EQ(Run("set Kd=2").exitCode, 0);
    EXPECT_EQ(Run("check").out, "ok\n");
    EXPECT_NE(ReadFile(Path("PARAMS.TXT")).find("\r\n4294967295\r\n"), std::string::npos);
}

TEST_F(CliTest, CheckQuotesAHugeWordBriefly) {
    std::string text = DefaultFileText();
    const std::string needle = "\r\n130000\r\n";  // line 38: K0
    text.replace(text.find(needle), needle.size(), "\r\n" + std::string(5'000'000, '7') + "\r\n");
    WriteFile("PARAMS.TXT", text);
    const auto r = Run("check");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "PARAMS.TXT:38: warning: the text \"" + std::string(40, '7') +
                         "...\" is longer than 11 characters and was cut to \"77777777777\"\nok\n");
}

TEST_F(CliTest, CheckOfAFolderSaysSo) {
    std::filesystem::create_directories(Path("PARAMS.TXT"));
    const auto r = Run("check");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("PARAMS.TXT: it is a folder, not a parameter file"), std::string::npos)
        << r.out << r.err;
}

}  // namespace
}  // namespace pw

namespace pw {
namespace {

using pw::test::CliResult;
using pw::test::CliTest;

// `set` keeps nothing that a dialog would refuse: the configuration's and the design's rules
// for the configured loop, with the dialog's message, and the file stays as it was.
struct SetRefusalCase {
    const char* name;
    const char* assignments;
    const char* message;
};

void PrintTo(const SetRefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class SetRefusal : public CliTest, public ::testing::WithParamInterface<SetRefusalCase> {};

TEST_P(SetRefusal, RefusesWithTheRuleAndKeepsTheFile) {
    const SetRefusalCase& c = GetParam();
    ASSERT_EQ(Run("init").exitCode, 0);
    const std::string before = ReadFile(Path("PARAMS.TXT"));
    const CliResult r = Run(std::string("set ") + c.assignments);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find(std::string("Illegal entry: ") + c.message + "; nothing was saved"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(ReadFile(Path("PARAMS.TXT")), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetRefusal,
    ::testing::Values(
        SetRefusalCase{"KdNegative", "Kd=-1", "Kd must be positive (Kd = -1)"},
        SetRefusalCase{"KdHuge", "Kd=1e38", "Kd must be in range 1e-15..1e15 (Kd = 1e38)"},
        SetRefusalCase{"K0Zero", "K0=0", "K0 must be positive (K0 = 0)"},
        SetRefusalCase{"Supply", "USupP=-10", "U+ must be larger than U- (USupP = -10)"},
        SetRefusalCase{"SaturationAboveSupply", "VCOSatP=6",
                       "USat+ must be smaller than U+ (VCOSatP = 6)"},
        SetRefusalCase{"NNegative", "N=-3", "N must be positive (N = -3)"},
        SetRefusalCase{"Tau1Huge", "Tau1=1e38", "Tau1 must be in range 1e-15..1e15 (Tau1 = 1e38)"},
        SetRefusalCase{"Tau3Zero", "Tau3=0", "Tau3 must be positive (Tau3 = 0)"},
        SetRefusalCase{"KaTiny", "Ka=1e-40", "Ka must be in range 1e-15..1e15 (Ka = 1e-40)"},
        SetRefusalCase{"AdpllK", "category=ADPLL K=48",
                       "K must be integer power of 2 in range 2^3..2^17 (K = 48)"},
        SetRefusalCase{"AdpllF0", "category=ADPLL ADPLLf0=0", "f0 must be positive (ADPLLf0 = 0)"},
        // Two keys at once are checked together: the second mends what the first broke.
        SetRefusalCase{"OrderFourPassiveByName", "order=4 filter=passive-lead-lag",
                       "A loop of order 4 or 5 needs an active filter: choose the active lead-lag "
                       "or the active PI filter"}),
    [](const ::testing::TestParamInfo<SetRefusalCase>& i) { return std::string(i.param.name); });

TEST_F(CliTest, SetChecksAllAssignmentsTogether) {
    ASSERT_EQ(Run("init").exitCode, 0);
    // U+ below the saturation limits alone breaks a rule; with them lowered too it holds.
    EXPECT_EQ(Run("set USupP=3").exitCode, 2);
    const CliResult r = Run("set USupP=3 PDSatP=2.5 LFSatP=2.5 VCOSatP=2.5");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(Run("show").out.find("\nUSupP = 3\n"), std::string::npos);
}

TEST_F(CliTest, SetNamesARuleTheFileBrokeAlready) {
    ASSERT_EQ(Run("init").exitCode, 0);
    StoreByHand("Kd=-1");
    CliResult r = Run("set Tau1=0.001");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("Kd must be positive (Kd = -1), already so in PARAMS.TXT; nothing was "
                         "saved"),
              std::string::npos)
        << r.err;
    r = Run("set Kd=2 Tau1=0.001");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Run("check").out, "ok\n");
}

TEST_F(CliTest, SetOrderFourOrFiveTakesTheActiveLeadLagFilterAndSaysSo) {
    ASSERT_EQ(Run("init").exitCode, 0);
    const CliResult r = Run("set order=4");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "order 4 has no passive lead-lag filter: the filter is now active-lead-lag\n");
    const std::string shown = Run("show").out;
    EXPECT_NE(shown.find("\nConfigPassiveLL = 0\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\nConfigActiveLL = 1\n"), std::string::npos) << shown;
    // The schematic is the one of the loop that was designed.
    const CliResult c = Run("components");
    EXPECT_EQ(c.exitCode, 0) << c.err;
    const CliResult s = Run("show");
    EXPECT_NE(s.out.find("ConfigPLLOrder4 = 1"), std::string::npos);
    // An active filter stays as chosen, without a note.
    const CliResult pi = Run("set filter=active-pi order=5");
    EXPECT_EQ(pi.exitCode, 0) << pi.err;
    EXPECT_EQ(pi.err, "");
}

// A file edited by hand: check names the rule it breaks, the commands refuse to compute.
struct BrokenFileCase {
    const char* name;
    const char* stored;  // StoreByHand
    const char* command;
    int exitCode;
    const char* text;  // in stdout for check, in stderr otherwise
};

void PrintTo(const BrokenFileCase& c, std::ostream* os) {
    *os << c.name;
}

class BrokenFile : public CliTest, public ::testing::WithParamInterface<BrokenFileCase> {};

TEST_P(BrokenFile, IsReportedAndNotComputedFrom) {
    const BrokenFileCase& c = GetParam();
    ASSERT_EQ(Run("init").exitCode, 0);
    StoreByHand(c.stored);
    const CliResult r = Run(c.command);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    const std::string& where = std::string(c.command) == "check" ? r.out : r.err;
    EXPECT_NE(where.find(c.text), std::string::npos) << where;
    EXPECT_EQ((r.out + r.err).find("nan"), std::string::npos);
    EXPECT_EQ((r.out + r.err).find("NAN"), std::string::npos);
}

constexpr const char* kKdInFile = "Illegal entry: Kd must be positive (Kd = -1) in PARAMS.TXT";

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenFile,
    ::testing::Values(
        BrokenFileCase{"Check", "Kd=-1", "check", 1, "PARAMS.TXT: Kd must be positive (Kd = -1)"},
        BrokenFileCase{"CheckDesignRule", "Tau2=1e38", "check", 1,
                       "PARAMS.TXT: Tau2 must be in range 1e-15..1e15 (Tau2 = 1e38)"},
        BrokenFileCase{"Design", "Kd=-1", "design", 2, kKdInFile},
        BrokenFileCase{"DesignCalc", "Kd=-1", "design --calc-filter", 2, kKdInFile},
        BrokenFileCase{"Bode", "Kd=-1", "bode", 2, kKdInFile},
        BrokenFileCase{"Components", "Kd=-1", "components", 2, kKdInFile},
        BrokenFileCase{"ComponentsDesignRule", "Tau1=1e38", "components", 2,
                       "Illegal entry: Tau1 must be in range 1e-15..1e15 (Tau1 = 1e38) in "
                       "PARAMS.TXT"},
        BrokenFileCase{"AdpllF0", "category=ADPLL ADPLLf0=-5", "adpll", 2,
                       "Illegal entry: f0 must be positive (ADPLLf0 = -5) in PARAMS.TXT"}),
    [](const ::testing::TestParamInfo<BrokenFileCase>& i) { return std::string(i.param.name); });

TEST_F(CliTest, CheckReportsAnOrderFourPassiveLoopOfAHandEditedFile) {
    ASSERT_EQ(Run("init").exitCode, 0);
    ASSERT_EQ(Run("set order=4").exitCode, 0);
    // Back to the passive filter by hand: the flags are the file's first 22 lines.
    std::string text = ReadFile(Path("PARAMS.TXT"));
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    const auto flags = ParamFlagRows();
    for (std::size_t i = 0; i < flags.size(); ++i) {
        const std::string name = flags[i].name;
        if (name == "ConfigPassiveLL")
            lines[i] = "1\r";
        if (name == "ConfigActiveLL")
            lines[i] = "0\r";
    }
    text.clear();
    for (const std::string& l : lines)
        text += l + "\n";
    WriteFile("PARAMS.TXT", text);
    const CliResult r = Run("check");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("PARAMS.TXT: A loop of order 4 or 5 needs an active filter"),
              std::string::npos)
        << r.out;
    const CliResult c = Run("components");
    EXPECT_EQ(c.exitCode, 2);
    EXPECT_NE(c.err.find("needs an active filter"), std::string::npos) << c.err;
}

// The user's decimal separator on the command line and in a file edited by hand, under a real
// de_DE locale and under "C": the comma reads only where the locale writes it, and whatever
// `set` saves holds points, so that the file loads under every locale.
struct LocaleSet {
    const char* name;
    const char* locale;
    const char* assignment;
    int exitCode;
    const char* key;
    const char* saved;  // the key's line in the file afterwards; the default when refused
};

void PrintTo(const LocaleSet& c, std::ostream* os) {
    *os << c.name;
}

class CliLocaleSet : public CliTest, public ::testing::WithParamInterface<LocaleSet> {};

TEST_P(CliLocaleSet, ReadsTheUsersSeparatorAndSavesPoints) {
    if (const std::string why = test::ProvideCommaLocale(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const LocaleSet& c = GetParam();
    ASSERT_EQ(Run("init").exitCode, 0);
    const std::string before = ReadFile(Path("PARAMS.TXT"));
    const test::ScopedLocale locale(c.locale);
    const CliResult r = Run(std::string("set ") + c.assignment);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    const ParamSlotRow* row = FindStoredSlot(c.key);
    ASSERT_NE(row, nullptr);
    std::vector<std::string> lines;
    std::istringstream file(ReadFile(Path("PARAMS.TXT")));
    for (std::string l; std::getline(file, l);) {
        lines.push_back(l);
    }
    ASSERT_EQ(lines.size(), 101u);
    EXPECT_EQ(lines[SlotFileLine(row->slot) - 1], std::string(c.saved) + "\r");
    if (c.exitCode != 0) {
        EXPECT_NE(r.err.find("Invalid"), std::string::npos) << r.err;
        EXPECT_EQ(ReadFile(Path("PARAMS.TXT")), before);
        return;
    }
    const test::ScopedLocale plain("C");
    const CliResult shown = Run("show");
    EXPECT_NE(shown.out.find(std::string("\n") + c.key + " = " + c.saved + "\n"), std::string::npos)
        << shown.out << shown.err;
    EXPECT_EQ(Run("check").out, "ok\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliLocaleSet,
    ::testing::Values(
        LocaleSet{"CommaUnderGerman", test::kCommaLocale, "Kd=0,5", 0, "Kd", "0.5"},
        LocaleSet{"PointUnderGerman", test::kCommaLocale, "Kd=0.5", 0, "Kd", "0.5"},
        LocaleSet{"ExponentUnderGerman", test::kCommaLocale, "Tau1=1,5e-3", 0, "Tau1", "1.5e-3"},
        LocaleSet{"CommaUnderC", "C", "Kd=0,5", 2, "Kd", "1"},
        LocaleSet{"TwoCommasUnderGerman", test::kCommaLocale, "Kd=0,5,1", 2, "Kd", "1"},
        LocaleSet{"CommaInAWholeNumber", test::kCommaLocale, "M=64,5", 2, "M", "64"}),
    [](const auto& info) { return std::string(info.param.name); });

// A file edited by hand under de_DE: `check` takes it there and refuses it under "C"; a `set`
// there saves the edited line with a point.
TEST_F(CliTest, FileWithTheUsersSeparatorLoadsThereAndIsSavedWithPoints) {
    if (const std::string why = test::ProvideCommaLocale(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    StoreByHand("Tau2=2,5e-4");
    const int line = SlotFileLine(FindStoredSlot("Tau2")->slot);
    {
        const test::ScopedLocale plain("C");
        const CliResult r = Run("check");
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.out.find("PARAMS.TXT:" + std::to_string(line) + ":"), std::string::npos)
            << r.out;
    }
    const test::ScopedLocale locale(test::kCommaLocale);
    EXPECT_EQ(Run("check").out, "ok\n");
    ASSERT_EQ(Run("set Kd=2").exitCode, 0);
    std::vector<std::string> lines;
    std::istringstream file(ReadFile(Path("PARAMS.TXT")));
    for (std::string l; std::getline(file, l);) {
        lines.push_back(l);
    }
    ASSERT_EQ(lines.size(), 101u);
    EXPECT_EQ(lines[line - 1], "2.5e-4\r");
    const test::ScopedLocale plain("C");
    EXPECT_EQ(Run("check").out, "ok\n");
}

// Which file a command reads, as a script meets it: a named file must exist (a mistyped name is
// never the defaults with exit 0), the default one missing is said, the global options come
// before or after the command, and a mistyped command is named with the one it resembles.
struct ParamsFileCase {
    const char* name;
    bool withFile;  // P.TXT written by init first
    const char* args;
    int exitCode;
    const char* outText;  // must appear on stdout ("" for nothing at all)
    const char* errText;  // must appear on stderr ("" for nothing at all)
};

void PrintTo(const ParamsFileCase& c, std::ostream* os) {
    *os << c.name;
}

class ParamsFileTest : public CliTest, public ::testing::WithParamInterface<ParamsFileCase> {};

TEST_P(ParamsFileTest, ReadsTheNamedFileOrSaysWhy) {
    const ParamsFileCase& k = GetParam();
    if (k.withFile) {
        ASSERT_EQ(Run("--params P.TXT init").exitCode, 0);
        ASSERT_EQ(Run("--params P.TXT set f3db=2000").exitCode, 0);
    }
    const CliResult r = Run(k.args);
    EXPECT_EQ(r.exitCode, k.exitCode) << r.out << r.err;
    if (*k.outText)
        EXPECT_NE(r.out.find(k.outText), std::string::npos) << r.out;
    else
        EXPECT_EQ(r.out, "");
    if (*k.errText)
        EXPECT_NE(r.err.find(k.errText), std::string::npos) << r.err;
    else
        EXPECT_EQ(r.err, "");
    // Only init creates a file.
    EXPECT_FALSE(std::filesystem::exists(Path("typo.TXT")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParamsFileTest,
    ::testing::Values(
        ParamsFileCase{"MistypedFileBeforeTheCommand", false, "--params typo.TXT design", 2, "",
                       "typo.TXT does not exist; run \"phasewright-cli --params typo.TXT init\""},
        ParamsFileCase{"MistypedFileAfterTheCommand", false, "design --params typo.TXT", 2, "",
                       "typo.TXT does not exist"},
        ParamsFileCase{"MistypedFileOfShow", false, "show --params typo.TXT", 2, "",
                       "typo.TXT does not exist"},
        ParamsFileCase{"MistypedFileOfCheck", false, "check --params typo.TXT", 2, "",
                       "typo.TXT does not exist"},
        ParamsFileCase{"MistypedFileOfSet", false, "set Kd=1 --params typo.TXT", 2, "",
                       "typo.TXT does not exist"},
        ParamsFileCase{"FileAfterTheCommand", true, "design --params P.TXT --calc-filter", 0,
                       "wanted 2000 Hz", ""},
        ParamsFileCase{"FileBeforeTheCommand", true, "--params P.TXT show", 0, "f3db = 2000", ""},
        ParamsFileCase{"DefaultFileMissing", false, "design", 0,
                       "f3db: ", "PARAMS.TXT does not exist: the default loop is used"},
        ParamsFileCase{"DefaultFileMissingCheck", false, "check", 0,
                       "ok (PARAMS.TXT does not exist; the defaults are used)", ""},
        ParamsFileCase{"MistypedCommand", false, "desing", 2, "",
                       "\"desing\" is not a command; did you mean \"design\"?"},
        ParamsFileCase{"MistypedCommandAfterParams", true, "--params P.TXT simulat", 2, "",
                       "did you mean \"simulate\"?"},
        ParamsFileCase{"UnknownCommand", false, "frobnicate", 2, "",
                       "\"frobnicate\" is not a command\n"},
        ParamsFileCase{"NoCommand", false, "--params P.TXT", 2, "", "A subcommand is required"}),
    [](const auto& info) { return std::string(info.param.name); });

// A capacitor's unit is typed and shown by its name; the file keeps the unit list's index, and
// the index is still taken. show names no slot that only keeps a loaded text.
TEST_F(CliTest, CapacitorUnitsAreTypedAndShownByName) {
    ASSERT_EQ(Run("init").exitCode, 0);
    struct Unit {
        const char* typed;
        const char* shown;
        const char* stored;  // the line of the file
    };
    for (const Unit& u : {Unit{"pF", "pF", "4"}, Unit{"\u00b5F", "uF", "2"}, Unit{"1", "mF", "1"},
                          Unit{"nF", "nF", "3"}}) {
        const CliResult r = Run(std::string("set C1Unit=") + u.typed + " C4Unit=" + u.typed);
        ASSERT_EQ(r.exitCode, 0) << u.typed << ": " << r.err;
        const std::string shown = Run("show").out;
        EXPECT_NE(shown.find(std::string("C1Unit = ") + u.shown + "\n"), std::string::npos)
            << shown;
        EXPECT_NE(shown.find(std::string("C4Unit = ") + u.shown + "\n"), std::string::npos);
        PLLParams p = ZeroParams();
        ASSERT_FALSE(LoadParams(p, true, Path("PARAMS.TXT")).error);
        EXPECT_EQ(std::string(p.ParamTexts[SlotC1Unit]), u.stored) << u.typed;
        EXPECT_EQ(std::string(p.ParamTexts[SlotC4Unit]), u.stored) << u.typed;
        for (const char* internal : {"slot9 ", "slot20 ", "slot32 "})
            EXPECT_EQ(shown.find(internal), std::string::npos) << internal;
    }
    // The components take the unit as set.
    ASSERT_EQ(Run("set C1Val=10 C1Unit=nF").exitCode, 0);
    EXPECT_NE(Run("components").out.find("C1: 10 nF\n"), std::string::npos);
}

}  // namespace
}  // namespace pw
