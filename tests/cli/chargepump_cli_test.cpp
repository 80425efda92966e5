// The charge-pump loop from the command line: its settings kept beside the parameter file, and
// design, components, bode, noise and report acting on it when it is the selected loop.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <string>

#include "CliRunner.h"
#include "core/chargepump/ChargePumpBuild.h"
#include "core/chargepump/ChargePumpFile.h"

namespace pw {
namespace {

using pw::test::CliResult;
using pw::test::CliTest;
using Json = nlohmann::json;

// Drives the charge-pump loop through the command-line program and checks its figures, parts,
// netlist, noise budget and settings files. The settings live in a file named after the parameter
// file with .chargepump added, and the key kind in it decides which loop the commands work on.
// Tests that need the loop at a given order call Select first, then read results through JsonOf or
// from the plain text. One group of tests repeats for the orders 2, 3 and 4 with the other
// settings mostly at their defaults, which is where expected values such as 10 kHz and 50 degrees
// come from. The remaining tests follow the settings through set, show, check and init.
class ChargePumpCli : public CliTest {
  protected:
    // A parameter file and the charge-pump loop selected at the order.
    void Select(int order) {
        ASSERT_EQ(Run("init").exitCode, 0);
        const CliResult r = Run("set kind=chargepump CPOrder=" + std::to_string(order));
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    // ASSERT_EQ works only in functions returning void, so a failure is recorded with EXPECT_EQ
    // and a null Json comes back. Output of a failed command is not parsed, since that could
    // throw; callers can tell by is_object().
    Json JsonOf(const std::string& args) {
        const CliResult r = Run(args);
        EXPECT_EQ(r.exitCode, 0) << args << ": " << r.err;
        return r.exitCode == 0 ? Json::parse(r.out) : Json();
    }
};

// The parameter is the loop order, handed to Select by each test.
class ChargePumpOrder : public ChargePumpCli, public ::testing::WithParamInterface<int> {};

// A value already in the series rounds to itself, apart from tiny errors that the relative 1e-9
// absorbs. For example 5100 is an E24 value and passes, while 5000 would move by at least 100 and
// fails. An empty rounding result counts as not in the series.
bool InSeries(double v, ESeries s) {
    const auto r = RoundToSeries(v, s);
    return r && std::abs(*r - v) <= 1e-9 * v;
}

TEST_P(ChargePumpOrder, DesignMeetsTheTargetsWithThePartsOfItsOrder) {
    const int order = GetParam();
    Select(order);
    const Json j = JsonOf("design --json");
    ASSERT_TRUE(j.is_object());
    EXPECT_EQ(j["loop"], "chargepump");
    EXPECT_EQ(j["settings"]["order"], order);
    EXPECT_NEAR(j["figures"]["fc_hz"].get<double>(), 10e3, 1e-3);
    EXPECT_NEAR(j["figures"]["phase_margin_deg"].get<double>(), 50.0, 1e-6);
    // The filter has one pole fewer than the order: one at order 2, three at order 4.
    EXPECT_EQ(j["figures"]["filter_poles_hz"].size(), static_cast<std::size_t>(order - 1));
    EXPECT_GT(j["figures"]["lock_time_s"].get<double>(), 0.0);
    // Sorted so that the parts of an order are the first entries; the loop below relies on this.
    const std::array<const char*, 7> parts = {"C1_f", "R2_ohm", "C2_f", "R3_ohm",
                                              "C3_f", "R4_ohm", "C4_f"};
    // Order 2 uses C1, R2 and C2, and each further order adds one resistor and one capacitor: 3, 5
    // and 7 parts. Comparing with i < used also demands that the parts of higher orders are
    // absent.
    const std::size_t used = 3 + 2 * static_cast<std::size_t>(order - 2);
    for (std::size_t i = 0; i < parts.size(); ++i)
        EXPECT_EQ(j["parts"].contains(parts[i]), i < used) << parts[i];
    // The total capacitance is the sum of the capacitors.
    double sum = 0.0;
    // The default of 0.0 lets capacitors that the order does not have drop out of the sum.
    for (const char* c : {"C1_f", "C2_f", "C3_f", "C4_f"})
        sum += j["parts"].value(c, 0.0);
    // The tolerance scales with the sum because the values are tiny fractions of a farad, for
    // which a fixed tolerance could hide a large relative error.
    EXPECT_NEAR(sum, j["time_constants"]["a0_f"].get<double>(), 1e-12 * sum);

    const CliResult text = Run("design");
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find("order " + std::to_string(order)), std::string::npos);
    EXPECT_NE(text.out.find("phase margin: 50 deg"), std::string::npos) << text.out;
}

TEST_P(ChargePumpOrder, ComponentsAreBuiltFromTheSeriesAndWriteTheNetlist) {
    const int order = GetParam();
    Select(order);
    // Two different series, so that using the resistor series for capacitors or the reverse can be
    // noticed.
    ASSERT_EQ(Run("set CPResistors=E24 CPCapacitors=E12").exitCode, 0);
    // Parsing also proves that --spice adds no text of its own to the JSON on stdout.
    const Json j = JsonOf("components --json --tolerance 1,5 --draws 50 --spice f.cir");
    ASSERT_TRUE(j.is_object());
    for (const auto& [name, value] : j["as_built"]["parts"].items()) {
        // The first letter of the part name selects the series: R2 is checked against E24, C1
        // against E12.
        const ESeries s = name[0] == 'R' ? ESeries::E24 : ESeries::E12;
        EXPECT_TRUE(InSeries(value.get<double>(), s)) << name << " " << value;
        const double designed = j["designed"]["parts"][name].get<double>();
        // A ratio fits ohms and farads alike; each part may move by less than 10 % from its
        // designed value.
        EXPECT_LT(std::abs(value.get<double>() / designed - 1.0), 0.1) << name;
    }
    EXPECT_NEAR(j["as_built"]["figures"]["fc_hz"].get<double>(), 10e3, 1e3);
    const Json& t = j["tolerance"];
    EXPECT_EQ(t["draws"], 50);
    // Two limits for each part: 8 corners at order 2, 32 at order 3 and 128 at order 4.
    EXPECT_EQ(t["corners"], 1 << (3 + 2 * (order - 2)));
    EXPECT_LE(t["fc_hz"]["min"].get<double>(), t["fc_hz"]["median"].get<double>());
    EXPECT_LE(t["fc_hz"]["median"].get<double>(), t["fc_hz"]["max"].get<double>());

    const std::string net = ReadFile(Path("f.cir"));
    EXPECT_NE(net.find("IPUMP"), std::string::npos);
    // The newline and the blank tie the match to a line that starts with this part name. Comparing
    // the two bools checks presence and absence at once.
    EXPECT_EQ(net.find("\nC3 ") != std::string::npos, order >= 3);
    EXPECT_EQ(net.find("\nC4 ") != std::string::npos, order >= 4);

    const CliResult text = Run("components");
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find("the loop as built"), std::string::npos);
}

// At the designed fc the open loop crosses 0 dB with the phase -180 + margin.
TEST_P(ChargePumpOrder, BodeCrossesZeroDecibelsAtFcWithTheMargin) {
    Select(GetParam());
    const Json j = JsonOf("bode --json --fmin 100 --fmax 1e5 --points 10");
    ASSERT_TRUE(j.is_object());
    // Without this flag the test would pass unchecked if no point fell on 10 kHz.
    bool seen = false;
    for (const Json& p : j["points"]) {
        if (std::abs(p["f_hz"].get<double>() - 1e4) < 1e-6) {
            seen = true;
            EXPECT_NEAR(p["open_db"].get<double>(), 0.0, 1e-6);
            // -180 plus the margin of 50 degrees.
            EXPECT_NEAR(p["open_deg"].get<double>(), -130.0, 1e-6);
        }
    }
    EXPECT_TRUE(seen);
    // Three decades at 10 points each, plus the end point. This grid places a point on 1e4, as the
    // loop above needs.
    EXPECT_EQ(j["points"].size(), 31u);
    const CliResult csv = Run("bode --csv --points 5");
    ASSERT_EQ(csv.exitCode, 0) << csv.err;
    // rfind with position 0 tries only the start of the text, so this is a test for the first
    // line.
    EXPECT_EQ(csv.out.rfind("f_Hz,open_loop_dB,open_loop_deg,closed_loop_dB,closed_loop_deg\n", 0),
              0u)
        << csv.out;
}

TEST_P(ChargePumpOrder, NoiseBudgetHasEachResistorOfTheOrder) {
    const int order = GetParam();
    Select(order);
    const Json j = JsonOf("noise --json --ref -130 --vco-level -90 --vco-offset 1e4 --points 30");
    ASSERT_TRUE(j.is_object());
    EXPECT_DOUBLE_EQ(j["f_out_hz"].get<double>(), 200.0 * 1e6);
    // Joining the names into one string lets a single comparison check the set, the order and that
    // nothing extra is listed. Each name is followed by a blank, the last one too.
    std::string names;
    for (const Json& c : j["contributors"])
        names += c["name"].get<std::string>() + " ";
    EXPECT_EQ(names, std::string("pfd pfd_flicker ref vco R2 ") + (order >= 3 ? "R3 " : "") +
                         (order >= 4 ? "R4 " : ""));
    // The total is the power sum: no contributor exceeds it.
    const double total = j["total"]["phase_rms_deg"].get<double>();
    for (const Json& c : j["contributors"])
        EXPECT_LE(c["phase_rms_deg"].get<double>(), total);
}

TEST_P(ChargePumpOrder, ReportIsWritten) {
    Select(GetParam());
    const CliResult r = Run("report r.pdf --tolerance 1,5 --draws 20");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // A PDF file begins with this signature; the contents of the report are not examined here.
    EXPECT_EQ(ReadFile(Path("r.pdf")).rfind("%PDF", 0), 0u);
}

// These are the orders that set accepts; the refusal of 1 and 5 is tested further down.
INSTANTIATE_TEST_SUITE_P(ChargePumpCli, ChargePumpOrder, ::testing::Values(2, 3, 4),
                         [](const auto& info) { return "Order" + std::to_string(info.param); });

TEST_F(ChargePumpCli, SetAndShowRoundTripWithoutTouchingTheParameterFile) {
    ASSERT_EQ(Run("init").exitCode, 0);
    const std::string before = ReadFile(Path("PARAMS.TXT"));
    const CliResult plain = Run("show");
    EXPECT_EQ(plain.out.find("CPIcp"), std::string::npos);  // no file, nothing listed

    CliResult r =
        Run("set kind=chargepump CPIcp=2.5e-3 CPN=512 CPfc=2e4 CPLockTolUnit=ppm "
            "CPLockTol=2 CPResistors=E24");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadFile(Path("PARAMS.TXT")), before);
    const CliResult shown = Run("show");
    // The newline in each entry fixes the end of the value, so 512 does not match 5120. Numbers
    // are listed in plain form, 2.5e-3 as 0.0025, and CPOrder shows its default because the call
    // did not set it.
    for (const char* line :
         {"kind = chargepump\n", "CPIcp = 0.0025\n", "CPN = 512\n", "CPfc = 20000\n",
          "CPLockTolUnit = ppm\n", "CPLockTol = 2\n", "CPResistors = E24\n", "CPOrder = 3\n"})
        EXPECT_NE(shown.out.find(line), std::string::npos) << line;
    // What show lists, set takes back.
    std::string all;
    // The charge-pump settings begin at the kind line; what show prints before it is left out.
    const std::size_t from = shown.out.find("kind = ");
    std::istringstream lines(shown.out.substr(from));
    for (std::string l; std::getline(lines, l);) {
        // Turns "CPN = 512" into " CPN=512", an argument for set; the 3 is the length of " = ".
        const auto eq = l.find(" = ");
        all += " " + l.substr(0, eq) + "=" + l.substr(eq + 3);
    }
    const std::string file = ReadFile(Path("PARAMS.TXT.chargepump"));
    ASSERT_EQ(Run("set" + all).exitCode, 0);
    // An identical file means that show prints enough digits for each value to survive the round
    // trip.
    EXPECT_EQ(ReadFile(Path("PARAMS.TXT.chargepump")), file);

    // A mixed set changes both files.
    r = Run("set CPN=300 order=3");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // order belongs to the parameter file and CPN to the file beside it, so one call has to write
    // both.
    EXPECT_NE(ReadFile(Path("PARAMS.TXT")), before);
    EXPECT_NE(Run("show").out.find("CPN = 300\n"), std::string::npos);

    // Each parameter file has its own.
    ASSERT_EQ(Run("--params other.TXT init").exitCode, 0);
    ASSERT_EQ(Run("--params other.TXT set CPN=7").exitCode, 0);
    EXPECT_NE(ReadFile(Path("other.TXT.chargepump")).find("CPN=7\n"), std::string::npos);
    // Setting CPN=7 for other.TXT must leave the 300 of the first parameter file alone.
    EXPECT_NE(Run("show").out.find("CPN = 300\n"), std::string::npos);
}

// One row of the table below: args goes to Run, says must appear on stderr, and name labels a
// failure.
struct RefusedSet {
    const char* name;
    const char* args;
    const char* says;
};

TEST_F(ChargePumpCli, SetRefusesWhatCannotBeDesignedAndSavesNothing) {
    ASSERT_EQ(Run("init").exitCode, 0);
    // Creates the side file, so that the copy taken below has contents to compare with.
    ASSERT_EQ(Run("set kind=chargepump").exitCode, 0);
    const std::string params = ReadFile(Path("PARAMS.TXT"));
    const std::string file = ReadFile(Path("PARAMS.TXT.chargepump"));
    // The rows share one folder and one pair of file copies, which works because no row may save
    // anything. The mixed rows need both files compared: all keys of a call have to be accepted
    // before either file is written.
    const RefusedSet cases[] = {
        {"OrderFive", "set CPOrder=5", "order must be 2, 3 or 4"},
        {"ZeroCurrent", "set CPIcp=0", "Icp must be positive"},
        {"NotANumber", "set CPKvco=fast", "CPKvco: expected a number"},
        {"BandwidthTooWide", "set CPfc=2e5", "tenth of fPFD"},
        {"FractionalN", "set CPN=2.5", "whole number"},
        {"BadKind", "set kind=digital", "chargepump or voltage"},
        // A refused voltage-loop key keeps the charge-pump keys of the same call unsaved too.
        {"MixedWithBadKey", "set CPN=400 order=9", "order"},
        // And a refused charge-pump key keeps the parameter file unsaved.
        {"MixedWithBadCpKey", "set order=3 CPOrder=1", "order must be 2, 3 or 4"},
    };
    for (const RefusedSet& c : cases) {
        const CliResult r = Run(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.name;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << ": " << r.err;
        EXPECT_EQ(ReadFile(Path("PARAMS.TXT")), params) << c.name;
        EXPECT_EQ(ReadFile(Path("PARAMS.TXT.chargepump")), file) << c.name;
    }
}

TEST_F(ChargePumpCli, DamagedFileIsReportedWithItsLineByEveryCommand) {
    ASSERT_EQ(Run("init").exitCode, 0);
    // The bad value stands on the third line, which is the number expected in the messages.
    WriteFile("PARAMS.TXT.chargepump", "kind=chargepump\nCPOrder=3\nCPT31=1.5\n");
    // Even set CPN=10, which does not name CPT31, is refused, since the stored settings have to be
    // readable before one of them can change.
    for (const char* cmd :
         {"design", "components", "bode", "noise", "report r.pdf", "show", "set CPN=10"}) {
        const CliResult r = Run(cmd);
        EXPECT_EQ(r.exitCode, 2) << cmd;
        EXPECT_NE(r.err.find("PARAMS.TXT.chargepump:3: CPT31"), std::string::npos)
            << cmd << ": " << r.err;
    }
    // The report has to fail before it creates its output.
    EXPECT_FALSE(std::filesystem::exists(Path("r.pdf")));
    const CliResult check = Run("check");
    // For check the damage is a finding and not a refusal, so it exits with 1 instead of 2 and
    // reports on stdout.
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_NE(check.out.find("PARAMS.TXT.chargepump:3: CPT31"), std::string::npos) << check.out;
    // Two keys are enough for a valid file; settings that are left out do not count as damage.
    WriteFile("PARAMS.TXT.chargepump", "kind=chargepump\nCPOrder=3\n");
    EXPECT_EQ(Run("check").exitCode, 0);
}

TEST_F(ChargePumpCli, InitForceResetsTheSettingsBesideTheParameterFile) {
    Select(4);
    ASSERT_EQ(Run("set CPN=321").exitCode, 0);
    // Holds the design output while the charge-pump loop is still selected, at order 4 with
    // CPN=321. After the reset the output has to differ from it.
    const std::string voltageDesign = [&] {
        const CliResult probe = Run("design --json");
        return probe.out;
    }();
    // Without --force nothing is touched, the side file neither.
    EXPECT_EQ(Run("init").exitCode, 2);
    EXPECT_TRUE(std::filesystem::exists(Path("PARAMS.TXT.chargepump")));
    const CliResult forced = Run("init --force");
    ASSERT_EQ(forced.exitCode, 0) << forced.err;
    EXPECT_NE(forced.out.find("removed PARAMS.TXT.chargepump"), std::string::npos) << forced.out;
    EXPECT_FALSE(std::filesystem::exists(Path("PARAMS.TXT.chargepump")));
    // The fresh file works on the voltage loop again, and the charge-pump settings start from
    // their defaults when chosen anew.
    const Json design = JsonOf("design --json");
    // contains comes first because operator[] on a const Json must not be used with a missing key.
    EXPECT_FALSE(design.contains("loop") && design["loop"] == "chargepump") << design.dump();
    EXPECT_NE(Run("design --json").out, voltageDesign);
    ASSERT_EQ(Run("set kind=chargepump").exitCode, 0);
    // Without the reset N would still be 321, so the default shows that nothing of the removed
    // file came back.
    EXPECT_EQ(JsonOf("design --json")["settings"]["n"].get<double>(),
              DefaultChargePumpRecord().settings.n);
    // A second --force with no side file says nothing of one.
    ASSERT_EQ(Run("init --force").exitCode, 0);
    // The call before this one removed the file that set had created again, so this one finds
    // none.
    const CliResult again = Run("init --force");
    EXPECT_EQ(again.out.find("removed"), std::string::npos) << again.out;
}

TEST_F(ChargePumpCli, VoltageKindKeepsTheConfiguredLoopsOutput) {
    ASSERT_EQ(Run("init").exitCode, 0);
    const CliResult before = Run("design");
    const CliResult bodeBefore = Run("bode --points 5");
    // Writes charge-pump settings but leaves the voltage loop selected, so design and bode must
    // print exactly what they printed before.
    ASSERT_EQ(Run("set kind=voltage CPOrder=4").exitCode, 0);
    const CliResult after = Run("design");
    EXPECT_EQ(after.out, before.out);
    EXPECT_EQ(after.exitCode, before.exitCode);
    EXPECT_EQ(Run("bode --points 5").out, bodeBefore.out);
    // The voltage loops' own options are refused on the charge-pump loop.
    ASSERT_EQ(Run("set kind=chargepump").exitCode, 0);
    const CliResult r = Run("design --calc-filter");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("not for the charge-pump loop"), std::string::npos);
}

}  // namespace
}  // namespace pw
