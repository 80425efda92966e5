/*
 * Checks the text form of a charge pump record and the wording of part values. A record is written
 * as KEY=VALUE lines, parsed back and compared field by field, first in memory and then through a
 * file on disk. Damaged texts must come back with a line number, a telling message and the default
 * record. The last tests feed plain numbers and a hand-filled parts list to the summary functions
 * and compare the exact strings.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "CaseNames.h"
#include "core/chargepump/ChargePumpChecks.h"
#include "core/chargepump/ChargePumpFile.h"
#include "core/chargepump/ChargePumpSummary.h"

namespace pw {
namespace {

// A record for the round trips, with values set field by field so that an item lost in writing or
// reading shows up as a difference. It still has to satisfy the rules, because the parser applies
// them too: n is whole, vMaxV lies above vMinV, and fcHz at 1234.5678 is below a tenth of fPfdHz,
// 25000.
ChargePumpRecord Unusual() {
    ChargePumpRecord r = DefaultChargePumpRecord();
    r.selected = true;
    r.settings.icpA = 1.25e-3;
    r.settings.kvcoHzPerV = 33.3e6;
    r.settings.n = 1234;
    r.settings.fPfdHz = 2.5e5;
    r.settings.vMinV = -1.5;
    r.settings.vMaxV = 12.0;
    r.settings.order = 4;
    r.settings.fcHz = 1234.5678;
    r.settings.phaseMarginDeg = 47.25;
    r.settings.gamma = 1.1;
    // As a double the sum is 0.30000000000000004, so a writer that rounded to 15 digits would read
    // back 0.3 and fail the exact comparison.
    r.settings.t31 = 0.1 + 0.2;  // a value with no short decimal form
    r.settings.t43 = 0.4;
    r.settings.lockJumpHz = 5e6;
    r.settings.lockTolerance = 3.5;
    r.settings.lockToleranceInPpm = true;
    r.resistors = ESeries::E24;
    r.capacitors = ESeries::E96;
    return r;
}

// Doubles are compared with EXPECT_EQ, without a tolerance, because the text must restore the same
// bits. The checks are non-fatal, so one run reports each field that differs. A field added to the
// record needs a line here, or the round trips will not notice its loss.
void ExpectSame(const ChargePumpRecord& a, const ChargePumpRecord& b) {
    EXPECT_EQ(a.selected, b.selected);
    EXPECT_EQ(a.settings.icpA, b.settings.icpA);
    EXPECT_EQ(a.settings.kvcoHzPerV, b.settings.kvcoHzPerV);
    EXPECT_EQ(a.settings.n, b.settings.n);
    EXPECT_EQ(a.settings.fPfdHz, b.settings.fPfdHz);
    EXPECT_EQ(a.settings.vMinV, b.settings.vMinV);
    EXPECT_EQ(a.settings.vMaxV, b.settings.vMaxV);
    EXPECT_EQ(a.settings.order, b.settings.order);
    EXPECT_EQ(a.settings.fcHz, b.settings.fcHz);
    EXPECT_EQ(a.settings.phaseMarginDeg, b.settings.phaseMarginDeg);
    EXPECT_EQ(a.settings.gamma, b.settings.gamma);
    EXPECT_EQ(a.settings.t31, b.settings.t31);
    EXPECT_EQ(a.settings.t43, b.settings.t43);
    EXPECT_EQ(a.settings.lockJumpHz, b.settings.lockJumpHz);
    EXPECT_EQ(a.settings.lockTolerance, b.settings.lockTolerance);
    EXPECT_EQ(a.settings.lockToleranceInPpm, b.settings.lockToleranceInPpm);
    EXPECT_EQ(a.resistors, b.resistors);
    EXPECT_EQ(a.capacitors, b.capacitors);
}

TEST(ChargePumpFile, TextReadsBackBitForBitWithCrLfToo) {
    const ChargePumpRecord r = Unusual();
    ASSERT_FALSE(CheckChargePumpRecord(r));
    const std::string text = ChargePumpFileText(r);
    const ChargePumpLoad lf = ParseChargePumpFile(text);
    ASSERT_FALSE(lf.problem) << lf.problem->message;
    ExpectSame(lf.record, r);

    // The same text with each "\n" turned into "\r\n". A "\r" left on the end of a value would
    // make the number or series name unreadable.
    std::string crlf;
    for (char c : text)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const ChargePumpLoad l2 = ParseChargePumpFile(crlf);
    ASSERT_FALSE(l2.problem) << l2.problem->message;
    ExpectSame(l2.record, r);
}

TEST(ChargePumpFile, EveryItemIsWrittenOnceAndMissingItemsKeepTheirDefaults) {
    const std::string text = ChargePumpFileText(DefaultChargePumpRecord());
    for (const ChargePumpItem& item : ChargePumpItems()) {
        // The leading newline ties the match to the start of a line, so a key that is the tail of
        // a longer one is not counted. It also means that some line must come before the first
        // item.
        const std::string line = "\n" + std::string(item.key) + "=";
        EXPECT_EQ(text.find(line), text.rfind(line)) << item.key;
        // Needed beside the check above, which also holds when the key is absent, as find and
        // rfind then both give npos.
        EXPECT_NE(text.find(line), std::string::npos) << item.key;
        EXPECT_STRNE(item.help, "") << item.key;
    }
    const ChargePumpLoad l = ParseChargePumpFile("# only the order\nCPOrder=2\n");
    ASSERT_FALSE(l.problem);
    ChargePumpRecord expected = DefaultChargePumpRecord();
    expected.settings.order = 2;
    ExpectSame(l.record, expected);
    // The defaults are a loop that can be designed, the voltage loop selected.
    EXPECT_FALSE(CheckChargePumpRecord(DefaultChargePumpRecord()));
    EXPECT_FALSE(DefaultChargePumpRecord().selected);
}

// Every rule key of the settings is an item of the file, so that each rule can be met by `set`.
TEST(ChargePumpFile, EveryRuleKeyIsAnItem) {
    for (const ChargePumpRule& rule : ChargePumpRules())
        EXPECT_NE(FindChargePumpItem(rule.key), nullptr) << rule.key;
}

// `line` counts from 1, blank and comment lines included; 0 means that no line of the text is to
// blame. `says` is a fragment the message must contain, not the whole message.
struct DamagedCase {
    const char* name;
    const char* text;
    int line;
    const char* says;
};
// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the bytes
// of the struct.
void PrintTo(const DamagedCase& c, std::ostream* os) {
    *os << c.name;
}

class DamagedFile : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedFile, IsRefusedWithItsLineAndGivesTheDefaults) {
    const DamagedCase& c = GetParam();
    const ChargePumpLoad l = ParseChargePumpFile(c.text);
    ASSERT_TRUE(l.problem);
    EXPECT_EQ(l.problem->line, c.line);
    EXPECT_NE(l.problem->message.find(c.says), std::string::npos) << l.problem->message;
    // Items read before the fault must not survive: "CPN=10" ahead of its repeat leaves no trace
    // in the record.
    ExpectSame(l.record, DefaultChargePumpRecord());
}

// Where two lines are involved, the expected number tells which one is blamed: the second CPN for
// a repeat, and CPVmax rather than CPVmin for reversed rails.
INSTANTIATE_TEST_SUITE_P(
    ChargePumpFile, DamagedFile,
    ::testing::Values(DamagedCase{"NoEqualsSign", "kind=chargepump\nCPIcp 0.001\n", 2, "KEY=VALUE"},
                      DamagedCase{"UnknownKey", "\n\nCPFoo=1\n", 3, "unknown key"},
                      DamagedCase{"RepeatedKey", "CPN=10\nCPN=20\n", 2, "twice"},
                      DamagedCase{"NumberWithText", "CPIcp=5mA\n", 1, "CPIcp"},
                      DamagedCase{"CommaDecimal", "CPfc=1,5\n", 1, "CPfc"},
                      DamagedCase{"EmptyValue", "CPKvco=\n", 1, "CPKvco"},
                      DamagedCase{"NotANumber", "CPGamma=nan\n", 1, "CPGamma"},
                      DamagedCase{"BadKind", "kind=digital\n", 1, "kind"},
                      DamagedCase{"BadSeries", "CPResistors=E48\n", 1, "E12, E24 or E96"},
                      DamagedCase{"OrderOutOfRange", "# x\nCPOrder=5\n", 2,
                                  "order must be 2, 3 or 4"},
                      DamagedCase{"FractionalN", "CPOrder=3\nCPN=100.5\n", 2, "whole number"},
                      DamagedCase{"RailsReversed", "CPVmin=3\nCPVmax=1\n", 2, "larger than Vmin"},
                      // fc above a tenth of fPFD: the rule is fc's, so its line is fc's.
                      DamagedCase{"BandwidthTooWide", "CPfc=2e5\nCPfPFD=1e6\n", 1, "tenth of fPFD"},
                      // A rule broken by a default: no line of the file holds it.
                      DamagedCase{"RuleOfADefault", "CPfPFD=5e4\n", 0, "CPfc"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChargePumpFile, SavesBesideItsParameterFileAndLoadsMissingAsDefaults) {
    const auto dir =
        std::filesystem::temp_directory_path() /
        ("pw-cpfile-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    // The seed can be the same in two runs, so a directory left by a run that stopped at a failed
    // ASSERT is cleared first. The missing-file check below relies on an empty directory.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto params = dir / "other.TXT";
    // The suffix is added to the whole name, extension and case kept, so parameter files that
    // differ just in extension get separate files.
    EXPECT_EQ(ChargePumpFileOf(params), dir / "other.TXT.chargepump");

    const ChargePumpLoad missing = LoadChargePumpFile(params);
    // A file that isn't there is no problem to report; `exists` is what tells it from a file that
    // holds the defaults.
    EXPECT_FALSE(missing.exists);
    EXPECT_FALSE(missing.problem);
    ExpectSame(missing.record, DefaultChargePumpRecord());

    ASSERT_FALSE(SaveChargePumpFile(Unusual(), params));
    EXPECT_FALSE(std::filesystem::exists(params));  // the parameter file is not touched
    const ChargePumpLoad back = LoadChargePumpFile(params);
    EXPECT_TRUE(back.exists);
    ASSERT_FALSE(back.problem);
    ExpectSame(back.record, Unusual());
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace pw

namespace pw {
namespace {

struct ValueCase {
    const char* name;
    double value;
    bool resistor;
    const char* text;
};
void PrintTo(const ValueCase& c, std::ostream* os) {
    *os << c.name;
}

class ChargePumpValueTextTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ChargePumpValueTextTest, TakesThePrefixThatKeepsFourDigitsBelowAThousand) {
    EXPECT_EQ(ChargePumpValueText(GetParam().value, GetParam().resistor), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    ChargePumpSummary, ChargePumpValueTextTest,
    ::testing::Values(ValueCase{"Nanofarads", 1.78313e-8, false, "17.83 nF"},
                      ValueCase{"PlainOhms", 133.0, true, "133 ohm"},
                      ValueCase{"Kiloohms", 1200.0, true, "1.2 kohm"},
                      ValueCase{"RoundsUpIntoTheNextPrefix", 999.97, true, "1 kohm"},
                      ValueCase{"StaysBelowTheNextPrefix", 999.9, true, "999.9 ohm"},
                      ValueCase{"HundredsOfNanofarads", 3.3e-7, false, "330 nF"},
                      ValueCase{"Picofarads", 1e-12, false, "1 pF"},
                      ValueCase{"Megaohms", 4.7e6, true, "4.7 Mohm"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChargePumpSummary, CaptionNamesThePartsOfTheOrderInTheNetworksOrder) {
    ChargePumpParts p;
    p.order = 3;
    p.c1 = 18e-9;
    p.r2 = 133;
    p.c2 = 330e-9;
    p.r3 = 237;
    p.c3 = 10e-9;
    // With order 3 the caption must end at C3. Choosing the parts by non-zero value instead of by
    // order would add R4 here.
    p.r4 = 1;  // not of the order
    EXPECT_EQ(ChargePumpPartsCaption(p),
              "C1 = 18 nF, R2 = 133 ohm, C2 = 330 nF, R3 = 237 ohm, C3 = 10 nF");
}

}  // namespace
}  // namespace pw
