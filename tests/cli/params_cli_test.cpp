#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CaseNames.h"
#include "CliRunner.h"
#include "core/params/PLLParams.h"
#include "core/params/ParamFile.h"
#include "core/params/ParamTable.h"

#include <sstream>

namespace pw {
namespace {

using pw::testing::CliTest;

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
         {"Simulfstep = 1\n", "FiltDesignComplexPoles = 1\n", "Simulf0 = 100000\n",
          "slot9 = 5000\n", "slot20 = 10000\n", "fH = 10000\n", "M = 64\n", "ItemColor[1] = 255\n",
          "CustomColors[15] = 15790320\n", "AxisFontName = Arial\n", "PrinterFontStyle[3] = 0\n",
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
    EXPECT_NE(r.out.find("C1Unit = 2\n"), std::string::npos);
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

INSTANTIATE_TEST_SUITE_P(Cases, CliSetRefused,
                         ::testing::Values(RefusedSet{"Kd=abc", "Invalid floating format"},
                                           RefusedSet{"M=4.5", "Invalid integer format"},
                                           RefusedSet{"order=6", "unknown value \"6\" for order"},
                                           RefusedSet{"Nonsense=1", "unknown key"},
                                           RefusedSet{"slot9=1", "kept as loaded"},
                                           RefusedSet{"PenWidth[2]=1", "unknown key"},
                                           RefusedSet{"Kd", "expected KEY=VALUE"}),
                         ::testing::PrintToStringParamName());

// Every key that can be set, each with its own text in one call: each text lands on its slot's
// line of the saved file and `show` lists it under the key.
TEST_F(CliTest, SetPutsEveryKeyOnItsOwnLine) {
    ASSERT_EQ(Run("init").exitCode, 0);
    std::string args = "set";
    for (const ParamSlotRow& row : ParamSlotRows()) {
        if (row.entry != SlotEntry::None) {
            args += " " + std::string(row.key) + "=" + std::to_string(1000 + row.slot);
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
        const std::string text = std::to_string(1000 + row.slot);
        EXPECT_EQ(lines[SlotFileLine(row.slot) - 1], text + "\r") << row.key;
        EXPECT_NE(shown.find("\n" + std::string(row.key) + " = " + text + "\n"), std::string::npos)
            << row.key;
    }
}

TEST_F(CliTest, SetStoresMinusOneAsUnsigned) {
    ASSERT_EQ(Run("init").exitCode, 0);
    ASSERT_EQ(Run("set N=-1").exitCode, 0);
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
    for (const char* setting : {"detector=EXOR", "detector=JK", "detector=PFD",
                                "adpll-detector=EXOR", "adpll-detector=JK"}) {
        EXPECT_EQ(Run(std::string("set category=DPLL ") + setting).exitCode, 0) << setting;
    }
}

}  // namespace
}  // namespace pw
