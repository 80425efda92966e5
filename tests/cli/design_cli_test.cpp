#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "CliRunner.h"

namespace pw {
namespace {

using pw::test::CliResult;
using pw::test::CliTest;

// One run of the real binary on a parameter file prepared with `set`.
struct CliCase {
    const char* name;
    const char* setup;  // arguments of "set", or "" for the defaults (no file)
    const char* command;
    int exitCode;
    std::vector<const char*> outLines;  // each must appear as a whole line of stdout
    const char* errText;                // must appear in stderr ("" for none expected)
};

void PrintTo(const CliCase& c, std::ostream* os) {
    *os << c.name;
}

class DesignCliTest : public CliTest, public ::testing::WithParamInterface<CliCase> {};

bool HasLine(const std::string& text, const std::string& line) {
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        if (l == line)
            return true;
    }
    return false;
}

TEST_P(DesignCliTest, PrintsWhatTheDialogShows) {
    const CliCase& t = GetParam();
    if (*t.setup) {
        // Stored as a hand-edited file holds them: some cases need values `set` refuses.
        const CliResult s = StoreByHand(t.setup);
        ASSERT_EQ(s.exitCode, 0) << s.err;
    }
    const CliResult r = Run(t.command);
    EXPECT_EQ(r.exitCode, t.exitCode) << r.out << r.err;
    for (const char* line : t.outLines) {
        EXPECT_TRUE(HasLine(r.out, line)) << "missing \"" << line << "\" in\n" << r.out;
    }
    if (*t.errText) {
        EXPECT_NE(r.err.find(t.errText), std::string::npos) << r.err;
    } else if (*t.setup) {
        EXPECT_EQ(r.err, "");
    } else {
        // Without a file the defaults are used, and said so.
        EXPECT_EQ(r.err, "PARAMS.TXT does not exist: the default loop is used\n");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, DesignCliTest,
    ::testing::Values(
        CliCase{"DesignDefaults",
                "",
                "design",
                0,
                {"f3db: 4055.08 Hz", "phase margin (deg): 47.4", "damp fact (zeta): 0.443"},
                ""},
        CliCase{"CalcFilterDefaults",
                "",
                "design --calc-filter",
                0,
                {"Tau1: 0.000515000", "Tau2: 0.000125000", "phase margin (deg): 76.5",
                 "damp fact (zeta): 0.944"},
                ""},
        CliCase{"FirstOrderHasNoDamping", "order=1", "design", 0, {"phase margin (deg): 90.0"}, ""},
        CliCase{"FirstOrderHasNoFilterToDesign",
                "order=1",
                "design --calc-filter",
                2,
                {},
                "no loop filter"},
        CliCase{
            "CheckFailsWithTheDialogMessage", "Tau3=0", "design", 2, {}, "Tau3 must be positive"},
        CliCase{"MaximumF3dbWarning",
                "f3db=30000",
                "design --calc-filter",
                2,
                {},
                "Maximum f3db frequency with this PLL is 20690.1 Hz."},
        // A loop without gain is refused by the configuration's rule before any search.
        CliCase{"DegenerateLoopIsRefused",
                "K0=0",
                "design",
                2,
                {},
                "Illegal entry: K0 must be positive (K0 = 0) in PARAMS.TXT"},
        CliCase{"DegenerateLoopCalcFilterIsRefused",
                "K0=0 filter=active-pi",
                "design --calc-filter",
                2,
                {},
                "Illegal entry: K0 must be positive (K0 = 0) in PARAMS.TXT"},
        CliCase{"DesignRefusesAnADPLL", "category=ADPLL", "design", 2, {}, "ADPLL"},
        CliCase{"AdpllDefaults",
                "category=ADPLL",
                "adpll",
                0,
                {"fH: 25000.0 Hz", "f3db: 15915.5 Hz"},
                ""},
        CliCase{"AdpllJK", "category=ADPLL adpll-detector=JK", "adpll", 0, {"f3db: 7957.7 Hz"}, ""},
        CliCase{"AdpllCapped", "category=ADPLL M=2000", "adpll", 0, {"fH: 33333.3 Hz"}, ""},
        CliCase{"AdpllCalcParams",
                "category=ADPLL fH=12000",
                "adpll --calc-params",
                0,
                {"M: 31", "K: 8", "N: 16", "fH: 12000.0 Hz", "f3db: 7709.1 Hz"},
                ""},
        CliCase{"AdpllPowerOfTwo",
                "category=ADPLL K=48",
                "adpll",
                2,
                {},
                "K must be integer power of 2 in range 2^3..2^17"},
        CliCase{"AdpllLargestK", "category=ADPLL K=131072", "adpll", 0, {}, ""},
        CliCase{"AdpllNegativeM", "category=ADPLL M=-3", "adpll", 2, {}, "M must be positive"},
        CliCase{"BodeDefaults",
                "",
                "bode --csv -",
                0,
                {"f_Hz,open_loop_dB,open_loop_deg,closed_loop_dB,closed_loop_deg"},
                "range: 1000 Hz to 1E6 Hz, 3 decades, 151 points"},
        CliCase{"BodeWidensToDecades",
                "",
                "bode --fmin 2000 --fmax 1.1e6 --points 10",
                0,
                {"range: 1000 Hz to 1E7 Hz, 4 decades, 41 points"},
                ""},
        CliCase{"BodeEqualLimits",
                "",
                "bode --fmin 1000 --fmax 1000",
                2,
                {},
                "fMax must be greater than fMin"},
        CliCase{"BodeZeroPoints", "", "bode --points 0", 2, {}, "NumPoints must be positive"},
        CliCase{"BodeNegativePoints", "", "bode --points -5", 2, {}, "NumPoints must be positive"},
        CliCase{"BodeBadNumber", "", "bode --fmax 1e6x", 2, {}, "Invalid floating format"},
        CliCase{"BodeChecksTheDesignFirst", "Tau1=0", "bode", 2, {}, "Tau1 must be positive"},
        CliCase{"BodeOfAnADPLL",
                "category=ADPLL",
                "bode --points 1",
                0,
                {"range: 1000 Hz to 1E6 Hz, 3 decades, 4 points"},
                ""},
        CliCase{
            "ComponentsDefaults",
            "",
            "components",
            0,
            {"First-order passive lead-lag filter", "C1: 10 nF", "R1: 51.0 kOhm", "R2: 5.1 kOhm"},
            ""},
        CliCase{"ComponentsActiveLeadLag",
                "order=3 filter=active-lead-lag Ka=10",
                "components --c1 100 --c1-unit nF",
                0,
                {"Second-order active lead-lag filter", "C1: 100 nF", "C2: 10.0 nF", "R1: 5.1 kOhm",
                 "R2: 5.1 kOhm", "C3: 1000.0 pF"},
                ""},
        CliCase{"ComponentsSecondSection",
                "order=4 filter=active-pi poles=real",
                "components --c4 10 --c4-unit pF",
                0,
                {"Third-order active PI filter", "C4: 10 pF", "C5: 11.0 pF"},
                ""},
        CliCase{"ComponentsC1Zero", "", "components --c1 0", 2, {}, "C1 must be positive"},
        CliCase{"ComponentsC4Zero",
                "order=5 filter=active-pi",
                "components --c4 0",
                2,
                {},
                "C4 must be positive"},
        CliCase{"ComponentsC4UnusedBelowOrder4", "order=3", "components --c4 0", 0, {}, ""},
        // The rows are shown, and the exit code says that they cannot be built.
        CliCase{"ComponentsWithoutParts",
                "",
                "components --c1 1e30 --c1-unit F",
                2,
                {"R1: 5.1E-34 Ohm", "R2: 5.1E-35 Ohm"},
                "R1, R2: no part can be chosen for the value computed from these capacitors"},
        CliCase{"ComponentsNoFilter", "order=1", "components", 0, {"No filter"}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliTest, CalcFilterSaveStoresTheShownEntries) {
    ASSERT_EQ(Run("init").exitCode, 0);  // --save changes an existing file only
    ASSERT_EQ(Run("design --calc-filter --save").exitCode, 0);
    const CliResult show = Run("show");
    EXPECT_TRUE(HasLine(show.out, "Tau1 = 0.000515000")) << show.out;
    EXPECT_TRUE(HasLine(show.out, "Tau2 = 0.000125000")) << show.out;
    EXPECT_TRUE(HasLine(show.out, "Ka = 1.00")) << show.out;
    EXPECT_TRUE(HasLine(show.out, "f3db = 5000")) << show.out;  // as entered
    // The stored design now gives about the wanted f3db.
    const CliResult d = Run("design");
    EXPECT_EQ(d.exitCode, 0);
    EXPECT_NE(d.out.find("f3db: 50"), std::string::npos) << d.out;
}

TEST_F(CliTest, FailedDesignSavesNothing) {
    ASSERT_EQ(Run("init").exitCode, 0);
    ASSERT_EQ(Run("set f3db=30000").exitCode, 0);
    const std::string before = ReadFile(Path("PARAMS.TXT"));
    EXPECT_EQ(Run("design --calc-filter --save").exitCode, 2);
    EXPECT_EQ(ReadFile(Path("PARAMS.TXT")), before);
}

TEST_F(CliTest, AdpllCalcParamsSaveThenFrequencyParams) {
    ASSERT_EQ(Run("init").exitCode, 0);
    ASSERT_EQ(Run("set category=ADPLL fH=12000").exitCode, 0);
    ASSERT_EQ(Run("adpll --calc-params --save").exitCode, 0);
    const CliResult r = Run("adpll");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(HasLine(r.out, "fH: 12109.4 Hz")) << r.out;
    EXPECT_TRUE(HasLine(Run("show").out, "M = 31"));
}

TEST_F(CliTest, BodeCsvHasOneRowPerPoint) {
    const CliResult r = Run("bode --csv -");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream in(r.out);
    int rows = 0;
    std::string first, last;
    for (std::string l; std::getline(in, l);) {
        if (l.empty() || l[0] == '#' || l[0] == 'f')
            continue;
        if (rows == 0)
            first = l;
        last = l;
        ++rows;
    }
    EXPECT_EQ(rows, 151);
    EXPECT_EQ(first.substr(0, 5), "1000,");
    EXPECT_EQ(std::count(last.begin(), last.end(), ','), 4);
}

TEST_F(CliTest, DesignCommandsAreListedInHelp) {
    const CliResult r = Run("--help");
    for (const char* c : {"design", "adpll", "bode", "components"}) {
        EXPECT_NE(r.out.find(c), std::string::npos) << c;
    }
}

// design --calc-filter prints the constants the configured loop uses, as the dialog shows them,
// and none other: a script reading "zeta:" never takes the unused second section's for the
// loop's damping. A constant too small for the entry's nine decimals is printed in exponent
// form, with a warning.
struct DesignedLinesCase {
    const char* name;
    const char* setup;
    std::vector<const char*> labels;  // the labels of the lines above "f3db:", in order
    const char* exponentLine;         // a line that must appear ("" for none)
    bool warns;
};

void PrintTo(const DesignedLinesCase& c, std::ostream* os) {
    *os << c.name;
}

class DesignedLinesTest : public CliTest,
                          public ::testing::WithParamInterface<DesignedLinesCase> {};

TEST_P(DesignedLinesTest, NameOnlyWhatTheLoopUses) {
    const DesignedLinesCase& k = GetParam();
    ASSERT_EQ(Run("init").exitCode, 0);
    ASSERT_EQ(Run(std::string("set ") + k.setup).exitCode, 0);
    const CliResult r = Run("design --calc-filter");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> labels;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line) && line.rfind("f3db:", 0) != 0;)
        labels.push_back(line.substr(0, line.find(": ")));
    EXPECT_EQ(labels, std::vector<std::string>(k.labels.begin(), k.labels.end())) << r.out;
    if (*k.exponentLine) {
        EXPECT_TRUE(HasLine(r.out, k.exponentLine)) << r.out;
    }
    EXPECT_EQ(r.out.find("0.000000000"), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find("exponent form") != std::string::npos, k.warns) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Loops, DesignedLinesTest,
    ::testing::Values(
        DesignedLinesCase{"PassiveOrder2", "order=2", {"Tau1", "Tau2"}, "", false},
        DesignedLinesCase{
            "ActiveLeadLag2", "order=2 filter=active-lead-lag", {"Ka", "Tau1", "Tau2"}, "", false},
        DesignedLinesCase{
            "ActivePI3", "order=3 filter=active-pi", {"Tau1", "Tau2", "Tau3"}, "", false},
        DesignedLinesCase{"ActivePI4Complex",
                          "order=4 filter=active-pi poles=complex",
                          {"Tau1", "Tau2", "fs (second section)", "zeta (second section)"},
                          "zeta (second section): 0.707",
                          false},
        DesignedLinesCase{"ActivePI5Real",
                          "order=5 filter=active-pi poles=real",
                          {"Tau1", "Tau2", "Tau3", "Tau4", "Tau5"},
                          "",
                          false},
        DesignedLinesCase{"BandwidthBeyondTheLoop",
                          "order=2 filter=active-pi f3db=1e9",
                          {"Tau1", "Tau2"},
                          "Tau1: 1.76029E-14",
                          true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pw
