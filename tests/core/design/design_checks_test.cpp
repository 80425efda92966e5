/*
 * Checks the rules for the design entries, the entry lists that the windows read from, and the
 * summary texts. An entry leads through its slot to a row that names the member, its type and its
 * key; StoreDesignEntry uses this to parse a text and fill the value and its stored text together.
 * CheckDesignEntries then tests the values of one panel in table order and returns the first
 * broken rule. Parsing and checking are separate steps, so a text such as "-1" can be stored for a
 * counter and be refused afterwards by its rule.
 */
#include "core/design/DesignChecks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "DesignTestSupport.h"
#include "core/bode/BodeData.h"
#include "core/design/ConfigChecks.h"
#include "core/design/DesignSummary.h"
#include "core/schematic/Components.h"

namespace pw {
namespace {

using test::Config;
using test::DefaultParams;

// Sets an entry by its edit name as the dialog would read it.
void Enter(PLLParams& p, DesignPanel panel, const char* edit, const char* text) {
    // Works like the dialog for one entry: find it by name, parse the text, store it. A refused
    // text or an unknown name fails the test here, so the rows below may hold only texts that
    // parse, even where the value then breaks a rule.
    for (const DesignEntry& e : DesignEntries(panel)) {
        if (std::strcmp(e.editName, edit) == 0) {
            ASSERT_FALSE(StoreDesignEntry(p, e, text)) << edit << " = " << text;
            return;
        }
    }
    FAIL() << "no entry " << edit;
}

struct CheckCase {
    const char* name;
    DesignPanel panel;
    const char* edit;
    const char* text;
    std::uint32_t code;  // 0: passes
    const char* message;
    const char* focus;
};

void PrintTo(const CheckCase& c, std::ostream* os) {
    *os << c.name;
}

class CheckDesignEntriesTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckDesignEntriesTest, ReportsTheFirstBrokenRule) {
    const CheckCase& t = GetParam();
    PLLParams p = DefaultParams();
    // With both panels passing on the defaults, whatever is reported after the change below comes
    // from the one entry that was changed.
    ASSERT_FALSE(CheckDesignEntries(p, DesignPanel::ADPLL));
    ASSERT_FALSE(CheckDesignEntries(p, DesignPanel::LDPLL));
    Enter(p, t.panel, t.edit, t.text);
    const auto failure = CheckDesignEntries(p, t.panel);
    // Rows with code 0 hold values that must be accepted, such as the ends of a range; they carry
    // no message or focus to compare.
    if (t.code == 0) {
        EXPECT_FALSE(failure) << failure->message;
        return;
    }
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code, t.code);
    EXPECT_STREQ(failure->message, t.message);
    EXPECT_STREQ(failure->focus, t.focus);
    // The other panel's rules do not look at these entries.
    EXPECT_FALSE(CheckDesignEntries(
        p, t.panel == DesignPanel::ADPLL ? DesignPanel::LDPLL : DesignPanel::ADPLL));
}

// The range is 8 to 131072. The rows try 4 and 262144, the powers just outside it, the ends
// themselves, and 12 and 48, which lie inside but are no powers of 2.
constexpr const char* kPow2 = "K must be integer power of 2 in range 2^3..2^17";

// Zero breaks both the sign rule and the range rule of Ka or a time constant, and the sign rule is
// reported: Tau1 = 0 gives 7 and not 16. 1e-40 is still greater than zero as a float, so it passes
// the sign rule and gets the range code. M = -5 is stored as 4294967291 and is still refused as
// not positive. The names feed the generator at the end, so they must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Rules, CheckDesignEntriesTest,
    ::testing::Values(
        CheckCase{"fHZero", DesignPanel::ADPLL, "EditFiltDesignADPLLfH", "0", 1,
                  "fH must be positive", "EditFiltDesignADPLLfH"},
        CheckCase{"MZero", DesignPanel::ADPLL, "EditFiltDesignM", "0", 2, "M must be positive",
                  "EditFiltDesignM"},
        CheckCase{"MNegative", DesignPanel::ADPLL, "EditFiltDesignM", "-5", 2, "M must be positive",
                  "EditFiltDesignM"},
        CheckCase{"KZero", DesignPanel::ADPLL, "EditFiltDesignK", "0", 3, "K must be positive",
                  "EditFiltDesignK"},
        CheckCase{"K4", DesignPanel::ADPLL, "EditFiltDesignK", "4", 14, kPow2, "EditFiltDesignK"},
        CheckCase{"K12", DesignPanel::ADPLL, "EditFiltDesignK", "12", 14, kPow2, "EditFiltDesignK"},
        CheckCase{"K48", DesignPanel::ADPLL, "EditFiltDesignK", "48", 14, kPow2, "EditFiltDesignK"},
        CheckCase{"K262144", DesignPanel::ADPLL, "EditFiltDesignK", "262144", 14, kPow2,
                  "EditFiltDesignK"},
        CheckCase{"K8", DesignPanel::ADPLL, "EditFiltDesignK", "8", 0, "", ""},
        CheckCase{"K131072", DesignPanel::ADPLL, "EditFiltDesignK", "131072", 0, "", ""},
        CheckCase{"NZero", DesignPanel::ADPLL, "EditFiltDesignN", "0", 4, "N must be positive",
                  "EditFiltDesignN"},
        CheckCase{"f3dbNegative", DesignPanel::LDPLL, "EditFiltDesignLDPLLf3db", "-1", 5,
                  "f3db must be positive", "EditFiltDesignLDPLLf3db"},
        CheckCase{"KaZero", DesignPanel::LDPLL, "EditFiltDesignKa", "0", 6, "Ka must be positive",
                  "EditFiltDesignKa"},
        CheckCase{"Tau1Zero", DesignPanel::LDPLL, "EditFiltDesignTau1", "0", 7,
                  "Tau1 must be positive", "EditFiltDesignTau1"},
        CheckCase{"Tau2Zero", DesignPanel::LDPLL, "EditFiltDesignTau2", "0.000000000", 8,
                  "Tau2 must be positive", "EditFiltDesignTau2"},
        CheckCase{"Tau3Zero", DesignPanel::LDPLL, "EditFiltDesignTau3", "0", 9,
                  "Tau3 must be positive", "EditFiltDesignTau3"},
        CheckCase{"Tau4Zero", DesignPanel::LDPLL, "EditFiltDesignTau4", "0", 10,
                  "Tau4 must be positive", "EditFiltDesignTau4"},
        CheckCase{"Tau5Zero", DesignPanel::LDPLL, "EditFiltDesignTau5", "0", 11,
                  "Tau5 must be positive", "EditFiltDesignTau5"},
        CheckCase{"fsZero", DesignPanel::LDPLL, "EditFiltDesignfs", "0", 12, "fs must be positive",
                  "EditFiltDesignfs"},
        CheckCase{"zetaZero", DesignPanel::LDPLL, "EditFiltDesignzeta", "0", 13,
                  "zeta must be positive", "EditFiltDesignzeta"},
        // The gain and the time constants stay where their squares and products are floats;
        // the range ends are inclusive.
        CheckCase{"KaHuge", DesignPanel::LDPLL, "EditFiltDesignKa", "1e38", 15,
                  "Ka must be in range 1e-15..1e15", "EditFiltDesignKa"},
        CheckCase{"KaTiny", DesignPanel::LDPLL, "EditFiltDesignKa", "1e-40", 15,
                  "Ka must be in range 1e-15..1e15", "EditFiltDesignKa"},
        CheckCase{"KaTop", DesignPanel::LDPLL, "EditFiltDesignKa", "1e15", 0, "", ""},
        CheckCase{"Tau1Huge", DesignPanel::LDPLL, "EditFiltDesignTau1", "1e38", 16,
                  "Tau1 must be in range 1e-15..1e15", "EditFiltDesignTau1"},
        CheckCase{"Tau1Tiny", DesignPanel::LDPLL, "EditFiltDesignTau1", "1e-40", 16,
                  "Tau1 must be in range 1e-15..1e15", "EditFiltDesignTau1"},
        CheckCase{"Tau1Bottom", DesignPanel::LDPLL, "EditFiltDesignTau1", "1e-15", 0, "", ""},
        CheckCase{"Tau2JustAbove", DesignPanel::LDPLL, "EditFiltDesignTau2", "1.1e15", 17,
                  "Tau2 must be in range 1e-15..1e15", "EditFiltDesignTau2"},
        CheckCase{"Tau3Huge", DesignPanel::LDPLL, "EditFiltDesignTau3", "1e20", 18,
                  "Tau3 must be in range 1e-15..1e15", "EditFiltDesignTau3"},
        CheckCase{"Tau4JustBelow", DesignPanel::LDPLL, "EditFiltDesignTau4", "9e-16", 19,
                  "Tau4 must be in range 1e-15..1e15", "EditFiltDesignTau4"},
        CheckCase{"Tau5Huge", DesignPanel::LDPLL, "EditFiltDesignTau5", "3e38", 20,
                  "Tau5 must be in range 1e-15..1e15", "EditFiltDesignTau5"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CheckDesignEntriesTest, StopsAtTheFirstRuleInTableOrder) {
    PLLParams p = DefaultParams();
    // Tau4 is spoiled before Tau2, yet code 8 is expected and not 10: the order of the table
    // counts, not the order in which the values were set.
    p.Tau4 = 0.0f;
    p.Tau2 = 0.0f;
    EXPECT_EQ(CheckDesignEntries(p, DesignPanel::LDPLL)->code, 8u);
    PLLParams q = DefaultParams();
    q.K = 12;  // code 14 comes before code 4
    q.ADPLLN = 0;
    EXPECT_EQ(CheckDesignEntries(q, DesignPanel::ADPLL)->code, 14u);
    // K = 12 and N = 0 are still in place; M is checked before both of them, so the reported code
    // changes from 14 to 2.
    q.M = 0;
    EXPECT_EQ(CheckDesignEntries(q, DesignPanel::ADPLL)->code, 2u);
}

TEST(DesignEntriesTest, ReadingOrderAndFormatErrors) {
    const auto adpll = DesignEntries(DesignPanel::ADPLL);
    // Callers index these lists, and so does this test: element 1 of the ADPLL panel is M and
    // element 2 of the LDPLL panel is Tau1.
    ASSERT_EQ(adpll.size(), 4u);
    EXPECT_STREQ(adpll[0].editName, "EditFiltDesignADPLLfH");
    EXPECT_STREQ(adpll[3].editName, "EditFiltDesignN");
    const auto ldpll = DesignEntries(DesignPanel::LDPLL);
    ASSERT_EQ(ldpll.size(), 9u);
    EXPECT_STREQ(ldpll[0].editName, "EditFiltDesignLDPLLf3db");
    EXPECT_STREQ(ldpll[8].editName, "EditFiltDesignzeta");

    PLLParams p = DefaultParams();
    const float before = p.Tau1;
    // The whole text must be a number; the valid start "1e-4" is not taken. On a refusal both the
    // value and the stored text stay as they were, so the two cannot drift apart.
    EXPECT_TRUE(StoreDesignEntry(p, ldpll[2], "1e-4x"));
    EXPECT_EQ(p.Tau1, before);
    EXPECT_STREQ(p.ParamTexts[SlotTau1], "0.000500");
    // The same entry refuses a fraction and then takes a whole number, so a refusal leaves nothing
    // behind that blocks the next attempt.
    EXPECT_TRUE(StoreDesignEntry(p, adpll[1], "2.5"));  // an integer entry
    EXPECT_FALSE(StoreDesignEntry(p, adpll[1], "31"));
    EXPECT_EQ(p.M, 31u);
    EXPECT_STREQ(p.ParamTexts[SlotM], "31");
}

TEST(DesignEntriesTest, EveryRuleIsFoundByItsCode) {
    for (const DesignCheckRule& r : DesignCheckRules()) {
        // If two rules had the same code, at least one of them would come back with the wrong
        // message here.
        const auto again = DesignCheckRuleByCode(r.code);
        ASSERT_TRUE(again);
        EXPECT_STREQ(again->message, r.message);
    }
    // One past the highest code the rules above use, 20.
    EXPECT_FALSE(DesignCheckRuleByCode(21));
}

// --- The entry lists of every window -------------------------------------------------------

struct EntryList {
    const char* window;
    // A view that owns nothing, so the entries it refers to have to outlive the list.
    std::span<const DesignEntry> entries;
};

// Every list a window reads its entries from; the schematic's for the order that has both
// capacitors.
std::vector<EntryList> AllEntryLists() {
    // A window with a new entry list has to be added here, or its entries escape the tests below.
    return {
        {"design ADPLL", DesignEntries(DesignPanel::ADPLL)},
        {"design LPLL/DPLL", DesignEntries(DesignPanel::LDPLL)},
        {"configuration ADPLL", ConfigEntries(DesignPanel::ADPLL)},
        {"configuration LPLL/DPLL", ConfigEntries(DesignPanel::LDPLL)},
        {"Bode", BodeEntries()},
        {"schematic", SchemaEntries(Config(4, LoopFilterType::ActivePI))},
    };
}

// The counters; every other entry is a float. Reading a counter through the float routine, or
// a float through the integer one, would accept or refuse other texts and store other values.
const std::set<std::string> kCounterEntries = {
    "EditFiltDesignM", "EditFiltDesignK", "EditFiltDesignN", "EditConfigN", "EditBodeNumPoints"};

// For each entry the expected kind comes from the names above and is compared with the slot's row,
// and then the entry is used: one text that its routine must accept, and for counters also one
// that it must refuse. A wrong kind in the row is thus caught by the comparison and a wrong parse
// by the stored value.
TEST(EntryListsTest, EachEntryReadsWithTheRoutineOfItsType) {
    std::size_t counters = 0;
    for (const EntryList& list : AllEntryLists()) {
        for (const DesignEntry& e : list.entries) {
            SCOPED_TRACE(std::string(list.window) + ": " + e.editName);
            const bool counter = kCounterEntries.count(e.editName) == 1;
            // Counts the names actually met in the lists, which is compared with the size of the
            // set after the loops. Without that, a counter dropped or renamed in its list would go
            // unnoticed, since the loops see just what the lists contain.
            counters += counter ? 1 : 0;
            const ParamSlotRow& row = EntryRow(e);
            EXPECT_EQ(row.slot, e.slot);
            // This has to stop the test on a mismatch, because the kind chooses the branch below.
            // There std::get throws std::bad_variant_access if the row holds a pointer to a member
            // of the other type, so a row whose kind and member disagree fails as well.
            ASSERT_EQ(row.entry, counter ? SlotEntry::Unsigned : SlotEntry::Float);
            EXPECT_STREQ(InvalidEntryMessage(row.entry),
                         counter ? "Invalid integer format" : "Invalid floating format");

            // A fraction goes into a float and is refused by a counter; -1 wraps in a counter.
            PLLParams p = DefaultParams();
            if (counter) {
                const std::uint32_t before = p.*std::get<std::uint32_t PLLParams::*>(row.member);
                // Copied into a string, since the buffer in the record is what the next call might
                // overwrite.
                const std::string beforeText = p.ParamTexts[e.slot];
                EXPECT_TRUE(StoreDesignEntry(p, e, "2.5"));
                EXPECT_EQ(p.*std::get<std::uint32_t PLLParams::*>(row.member), before);
                EXPECT_EQ(p.ParamTexts[e.slot], beforeText);
                // The sign is accepted and the value wraps to 2^32 - 1, while the text keeps what
                // was typed. It is the rules, which read counters as signed numbers, that turn
                // such an entry down later.
                ASSERT_FALSE(StoreDesignEntry(p, e, "-1"));
                EXPECT_EQ(p.*std::get<std::uint32_t PLLParams::*>(row.member), 4294967295u);
                EXPECT_STREQ(p.ParamTexts[e.slot], "-1");
            } else {
                ASSERT_FALSE(StoreDesignEntry(p, e, "2.5"));
                // 2.5 is exact in binary, so the stored float can be compared for equality.
                EXPECT_EQ(p.*std::get<float PLLParams::*>(row.member), 2.5f);
                EXPECT_STREQ(p.ParamTexts[e.slot], "2.5");
            }
        }
    }
    EXPECT_EQ(counters, kCounterEntries.size()) << "a counter has left its list";
}

// An entry is named for the member it fills; the ADPLL's divider N is the one edit named short.
TEST(EntryListsTest, EachEditFillsTheMemberItIsNamedFor) {
    // Shared by the lists of all the windows, so an entry in one window that fills the same slot
    // as an entry in another is found too.
    std::set<int> slots;
    for (const EntryList& list : AllEntryLists()) {
        for (const DesignEntry& e : list.entries) {
            SCOPED_TRACE(std::string(list.window) + ": " + e.editName);
            // insert reports false in second when the slot was already there.
            EXPECT_TRUE(slots.insert(e.slot).second) << "a slot read by two entries";
            const std::string edit = e.editName;
            const std::string key = EntryRow(e).key;
            // Going by its name, this edit would fill N, which belongs to EditConfigN on the
            // configuration page. Its key ADPLLN is no ending of the edit's name, so the general
            // test below cannot cover it.
            if (edit == "EditFiltDesignN") {
                EXPECT_EQ(key, "ADPLLN");
            } else {
                // Catches swapped slots: an edit ending in Tau3 that was given the slot of Tau4
                // would still read and store a number without complaint, but its key would not
                // match.
                EXPECT_TRUE(edit.ends_with(key)) << key;
            }
        }
    }
}

// --- Summaries -------------------------------------------------------------------------------

struct SummaryCase {
    const char* name;
    LoopConfig config;
    const char* memo1;
    const char* memo2;
};

void PrintTo(const SummaryCase& c, std::ostream* os) {
    *os << c.name;
}

class SummaryTest : public ::testing::TestWithParam<SummaryCase> {};

// The texts are compared whole, including the line breaks. A line at the end of a summary may or
// may not close with a break: "Oscillator type: VCO" does, "Oscillator with down counter" does
// not.
TEST_P(SummaryTest, DescribesTheConfiguration) {
    PLLParams p = DefaultParams();
    // A value unlike the default makes it visible where N is used. It appears in the frequency
    // text of the case with the scaler, is left out for a plain VCO, and does not reach the ADPLL,
    // whose text shows its own divider, 16.
    p.N = 8;
    EXPECT_EQ(ConfigSummaryText(p, GetParam().config), GetParam().memo1);
    EXPECT_EQ(FrequencySummaryText(p, GetParam().config), GetParam().memo2);
}

// The cases take one configuration each through the branches of the two texts: the three detectors
// of the LPLL and DPLL rows, the three filters, the oscillator with and without the counter, and
// the ADPLL. For the ADPLL the filter line names the K counter, the oscillator line gives way to
// the divider ratio, and the frequency text has no line for the order.
INSTANTIATE_TEST_SUITE_P(
    Texts, SummaryTest,
    ::testing::Values(
        SummaryCase{"Lpll", Config(2, LoopFilterType::PassiveLL),
                    "PLL type: LPLL\r\nPD type: Multiplier\r\nLF type: passive lead-lag\r\n"
                    "Oscillator type: VCO\r\n",
                    "Center frequency: 100000.0 Hz\r\nPLL order: 2\r\n"},
        SummaryCase{"DpllJKScaler",
                    Config(5, LoopFilterType::ActivePI, LoopCategory::DPLL, DPLLDetector::JK,
                           OscillatorType::VCOScaler),
                    "PLL type: DPLL\r\nPD type: JK-Flipflop\r\nLF type: active PI\r\n"
                    "Oscillator with down counter",
                    "Center frequency: 100000.0 Hz\r\nPLL order: 5\r\n"
                    "Divide-by-N counter scale factor N = 8"},
        SummaryCase{"DpllPFD",
                    Config(3, LoopFilterType::ActiveLL, LoopCategory::DPLL, DPLLDetector::PFD),
                    "PLL type: DPLL\r\nPD type: PFD\r\nLF type: active lead-lag\r\n"
                    "Oscillator type: VCO\r\n",
                    "Center frequency: 100000.0 Hz\r\nPLL order: 3\r\n"},
        SummaryCase{"AdpllJK", Config(LoopCategory::ADPLL, ADPLLDetector::JK),
                    "PLL type: ADPLL\r\nPD type: JK-Flipflop\r\nLoop filter: K counter\r\n"
                    "Divide-by-N ratio N: 16",
                    "Center frequency: 100000.0 Hz\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pw
