/*
 * Exercises the setting of a PLL record from text: which keys are known, which values are refused
 * and in what words, and how numbers too long for a slot are stored. The tests start from a
 * default record, change it with SetItem for one key or AssignItems for a list of key=value
 * strings, and read it back as text through the PersistedItems table. Direct reads of fields such
 * as Kd confirm that the number changed along with its text. SetItem must leave the record alone
 * when it refuses, whereas AssignItems keeps what it applied before the failure.
 */
#include "core/design/RecordKeys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DesignTestSupport.h"
#include "core/design/LoopFlags.h"

namespace pw {
namespace {

using test::DefaultParams;

// Every persisted item as `show` lists it: what a refused assignment must leave alone.
std::vector<std::string> Shown(const PLLParams& p) {
    std::vector<std::string> lines;
    for (const PersistedItem& item : PersistedItems()) {
        lines.push_back(item.name + " = " + item.get(p));
    }
    return lines;
}

std::string ShownItem(const PLLParams& p, const std::string& name) {
    for (const PersistedItem& item : PersistedItems()) {
        if (item.name == name) {
            return item.get(p);
        }
    }
    // An ASSERT macro cannot be used in a function that returns a value, so a misspelt name is
    // recorded as a failure and the caller goes on with an empty string.
    ADD_FAILURE() << "no item " << name;
    return {};
}

// One assignment that SetItem must refuse. The name becomes part of the test's name through
// PrintTo, so it has to be unique and made of letters and digits.
struct RefusedCase {
    const char* name;
    const char* key;
    const char* value;
    const char* message;  // the whole message
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RefusedCase; PrintToStringParamName takes its output as the test's suffix.
void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class SetItemRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(SetItemRefused, SaysWhyAndLeavesTheRecord) {
    const RefusedCase& c = GetParam();
    PLLParams p = DefaultParams();
    const std::vector<std::string> before = Shown(p);
    // The text is not empty at the start, so a refusal that merely cleared the note would fail
    // too.
    std::string note = "untouched";
    const std::optional<std::string> e = SetItem(p, c.key, c.value, &note);
    // Stops the test here, since the next line dereferences the optional.
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(*e, c.message);
    EXPECT_EQ(Shown(p), before);
    EXPECT_EQ(note, "untouched");
}

// Several values lie one step past a limit: 16777216 is one above the highest colour, and the font
// name has 32 characters against 31. 12345679e-27 needs 8 digits and 4 characters of exponent, 12
// against 11. The text 123456789012abc is also too long for a slot, but the answer is the format
// message, so being a number is judged before length.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetItemRefused,
    ::testing::Values(
        RefusedCase{"UnknownKey", "Nonsense", "1", "unknown key \"Nonsense\""},
        RefusedCase{"KeptSlot", "slot20", "1", "\"slot20\" is kept as loaded and cannot be set"},
        RefusedCase{"FloatText", "Kd", "abc", "Invalid floating format"},
        RefusedCase{"FractionForAnInteger", "M", "4.5", "Invalid integer format"},
        RefusedCase{"LongTextNotANumber", "Tau1", "123456789012abc", "Invalid floating format"},
        RefusedCase{"LongIntegerBeyondRange", "N", "123456789012", "Invalid integer format"},
        RefusedCase{"NoShortTextOfTheValue", "Kd", "0.000000000000000000012345678912",
                    "\"0.000000000000000000012345678912\" cannot be stored: a value holds at "
                    "most 11 characters, and the shortest text of this one, 12345679e-27, has "
                    "12"},
        RefusedCase{"UnknownChoice", "order", "6",
                    "unknown value \"6\" for order (one of 1|2|3|4|5)"},
        RefusedCase{"IndexBeyondTheItems", "PenWidth[2]", "1", "unknown key \"PenWidth[2]\""},
        RefusedCase{"IndexNotANumber", "ItemColor[x]", "1", "unknown key \"ItemColor[x]\""},
        RefusedCase{"IndexedItemWithoutIndex", "AxisFontStyle", "1",
                    "unknown key \"AxisFontStyle\""},
        RefusedCase{"PlainItemWithIndex", "AxisFontSize[0]", "8",
                    "unknown key \"AxisFontSize[0]\""},
        RefusedCase{"ColourNotANumber", "CustomColors[3]", "red", "Invalid integer format"},
        RefusedCase{"ColourAboveWhite", "ItemColor[0]", "16777216",
                    "ItemColor[0] must lie between 0 and 16777215"},
        RefusedCase{"PenWidthZero", "PenWidth[1]", "0", "PenWidth[1] must lie between 1 and 1000"},
        RefusedCase{"StyleTwo", "PrinterFontStyle[3]", "2",
                    "PrinterFontStyle[3] must lie between 0 and 1"},
        RefusedCase{"FontNameTooLong", "AxisFontName", "12345678901234567890123456789012",
                    "a font name has at most 31 characters"},
        RefusedCase{"FontNameLineBreak", "PrinterFontName", "A\nB",
                    "a font name cannot hold a control character such as a line break "
                    "(\"A\\x0AB\")"}),
    ::testing::PrintToStringParamName());

// Each bounded display item takes both ends of its range, and `show` lists what was set.
TEST(SetItem, DisplayItemsTakeTheEndsOfTheirRanges) {
    struct Range {
        const char* key;
        const char* lo;
        const char* hi;
    };
    const Range ranges[] = {
        {"ItemColor[5]", "0", "16777215"}, {"CustomColors[15]", "0", "16777215"},
        {"PenWidth[0]", "1", "1000"},      {"AxisFontSize", "1", "1000"},
        {"PrinterFontSize", "1", "1000"},  {"AxisFontStyle[2]", "0", "1"},
        {"PrinterFontStyle[0]", "0", "1"},
    };
    for (const Range& r : ranges) {
        for (const char* v : {r.lo, r.hi}) {
            // A fresh record for each end, so the upper value cannot pass on something the lower
            // one left behind.
            PLLParams p = DefaultParams();
            EXPECT_EQ(SetItem(p, r.key, v), std::nullopt) << r.key << "=" << v;
            EXPECT_EQ(ShownItem(p, r.key), v) << r.key;
        }
    }
    PLLParams p = DefaultParams();
    ASSERT_EQ(SetItem(p, "AxisFontName", "DejaVu Sans Mono"), std::nullopt);
    EXPECT_EQ(ShownItem(p, "AxisFontName"), "DejaVu Sans Mono");
}

// A number longer than a slot holds is stored as the shortest text of the same value; the note
// says so only when one is asked for, and the value is stored either way.
TEST(SetItem, ALongNumberIsStoredShortAndNoted) {
    PLLParams p = DefaultParams();
    std::string note;
    // The text has 13 characters and its short form 7, so it fits a slot after rewriting.
    ASSERT_EQ(SetItem(p, "Kd", "0.00000000015", &note), std::nullopt);
    EXPECT_EQ(note, "stored as 1.5e-10 (a value holds at most 11 characters)");
    EXPECT_EQ(ShownItem(p, "Kd"), "1.5e-10");
    EXPECT_FLOAT_EQ(p.Kd, 1.5e-10f);

    PLLParams q = DefaultParams();
    // Leading zeros alone make this text too long; without a note argument it is still stored, as
    // 64.
    ASSERT_EQ(SetItem(q, "M", "0000000000064"), std::nullopt);
    EXPECT_EQ(ShownItem(q, "M"), "64");
    EXPECT_EQ(q.M, 64u);

    // The note still holds the text from Kd. Emptying it first shows that a value which fits, 5
    // characters here, adds no note.
    note.clear();
    ASSERT_EQ(SetItem(q, "Tau2", "0.002", &note), std::nullopt);
    EXPECT_EQ(note, "");
    EXPECT_FLOAT_EQ(q.Tau2, 0.002f);
}

TEST(IsPersistedItem, NamesWhatShowListsAndNothingElse) {
    for (const PersistedItem& item : PersistedItems()) {
        EXPECT_TRUE(IsPersistedItem(item.name)) << item.name;
    }
    // Being settable is not enough to be listed: SetItem knows order, as the refused value 6
    // shows, yet it is no persisted item. Case matters (kd), an indexed item needs its index
    // (ItemColor), and a plain one takes none (Kd[0]).
    for (const char* key : {"category", "order", "df", "Kd[0]", "ItemColor", "", "kd"}) {
        EXPECT_FALSE(IsPersistedItem(key)) << key;
    }
}

// `set`'s assignments: the first that fails ends them; order 4 takes the active lead-lag filter
// unless a filter is named; the rules are applied to the result, and a rule the record broke
// already is told apart.
TEST(AssignItems, StopsAtTheFirstFailureSwitchesTheFilterAndAppliesTheRules) {
    PLLParams p = DefaultParams();
    ItemAssignment r = AssignItems(p, {"Kd=2", "Tau1", "Kd=abc"});
    // Entry 1, counted from 0, is Tau1, which has no equals sign and so is malformed rather than
    // refused. Kd=2 ahead of it has already taken effect.
    EXPECT_EQ(r.malformed, 1u);
    EXPECT_FALSE(r.Ok());
    EXPECT_FLOAT_EQ(p.Kd, 2.0f);  // the record is not to be kept; it is not rolled back

    p = DefaultParams();
    r = AssignItems(p, {"Kd=0.00000000015", "M=4.5", "Kd=3"});
    EXPECT_EQ(r.refusedKey, "M");
    EXPECT_EQ(r.refusal, "Invalid integer format");
    // Kd keeps the value from before the refusal; 3 would mean that the entry after M=4.5 had been
    // applied.
    EXPECT_FLOAT_EQ(p.Kd, 1.5e-10f);

    p = DefaultParams();
    // Puts the record on the passive filter first, so that order=4 has something to switch. A
    // false result here means that the group was set.
    ASSERT_FALSE(SetFlagGroup(p, "filter", "passive-lead-lag"));
    r = AssignItems(p, {"order=4", "Kd=0.00000000015"});
    EXPECT_TRUE(r.Ok()) << r.refusal;
    EXPECT_TRUE(r.filterSwitched);
    // Notes pair the key with its text, and only the shortened Kd has one; order=4 adds none.
    EXPECT_EQ(r.notes, (std::vector<std::pair<std::string, std::string>>{
                           {"Kd", "stored as 1.5e-10 (a value holds at most 11 characters)"}}));
    EXPECT_EQ(ShownItem(p, "ConfigActiveLL"), "1");

    p = DefaultParams();
    // Naming the filter prevents the switch even though order=4 comes later. The result breaks a
    // rule that the default record kept, hence brokenBefore is false.
    r = AssignItems(p, {"filter=passive-lead-lag", "order=4"});
    EXPECT_FALSE(r.filterSwitched);
    ASSERT_TRUE(r.broken);
    EXPECT_FALSE(r.brokenBefore);

    // A rule the record broke already, still broken after the assignments.
    p = DefaultParams();
    const ItemAssignment first = AssignItems(p, {"USupP=0"});
    ASSERT_TRUE(first.broken);
    EXPECT_FALSE(first.brokenBefore);
    // Works on the same p on purpose: USupP=0 is still in it, and Kd=2 does not touch that, so the
    // same message returns with brokenBefore set. Resetting p here would remove the case.
    const ItemAssignment again = AssignItems(p, {"Kd=2"});
    ASSERT_TRUE(again.broken);
    EXPECT_EQ(again.broken->message, first.broken->message);
    EXPECT_TRUE(again.brokenBefore);
}

}  // namespace
}  // namespace pw
