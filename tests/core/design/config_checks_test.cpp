/*
 * Checks the rules for the configuration entries, which are kept in one ordered table and split
 * between an ADPLL page and an LDPLL page. CheckConfigEntries walks the rules of one page and
 * returns the first broken one with its code, message and the entry to focus, or nothing when they
 * hold. The tests start from the default record, spoil it either through the entry routine or by
 * writing members directly, and compare the reported rule. CheckRecordRules applies the same rules
 * to a stored record, picking the page from the loop's category and adding the order and filter
 * rule and, on request, the design rules.
 */
#include "core/design/ConfigChecks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "DesignTestSupport.h"

namespace pw {
namespace {

using test::DefaultParams;

// Used to show that a value spoiled on one page leaves the check of the other page unaffected.
DesignPanel OtherPage(DesignPanel page) {
    return page == DesignPanel::ADPLL ? DesignPanel::LDPLL : DesignPanel::ADPLL;
}

// Sets an entry by its edit name as the dialog would read it.
void Enter(PLLParams& p, DesignPanel page, const char* edit, const char* text) {
    // Entries are found by name, so the tables below do not depend on their position in the list.
    // StoreDesignEntry gives a result that tests true when it refuses a text, hence ASSERT_FALSE.
    // ASSERT_FALSE and FAIL return from the function they stand in, which is why this helper has
    // to return void.
    for (const DesignEntry& e : ConfigEntries(page)) {
        if (std::strcmp(e.editName, edit) == 0) {
            ASSERT_FALSE(StoreDesignEntry(p, e, text)) << edit << " = " << text;
            return;
        }
    }
    FAIL() << "no entry " << edit;
}

// The tables below rely on this: as the untouched record passes both pages, a rule reported after
// one change is due to that change.
TEST(ConfigChecksTest, DefaultsPassBothPages) {
    const PLLParams p = DefaultParams();
    EXPECT_FALSE(CheckConfigEntries(p, DesignPanel::LDPLL));
    EXPECT_FALSE(CheckConfigEntries(p, DesignPanel::ADPLL));
}

// One entry is changed per row, but a change can break several rules, and then the earliest in the
// table is expected. U- = 6 also lies above the three USat- values of 0.5, yet code 15 is reported
// because the supply is checked first. Kd = 0 is outside 1e-15..1e15 too, but code 3 comes before
// code 17. The saturation rules accept equality whatever their messages say: USat+ = 5 passes
// against U+ = 5, and USat- = 4.5 against USat+ = 4.5.
TEST(ConfigChecksTest, EachRuleBrokenAloneGivesItsCodeMessageAndFocus) {
    constexpr const char* kOrder = "USat+ must be larger than USat-";
    constexpr const char* kAbove = "USat+ must be smaller than U+";
    constexpr const char* kBelow = "USat- must be larger than U-";
    const struct {
        DesignPanel page;
        const char* edit;
        const char* text;
        std::uint32_t code;  // 0: every rule holds
        const char* message;
        const char* focus;
    } cases[] = {
        // Defaults: f0 100000, Kd 1, every USat+ 4.5 and USat- 0.5, K0 130000, N 1, U+ 5, U- 0.
        {DesignPanel::ADPLL, "EditConfigADPLLf0", "0", 16, "f0 must be positive",
         "EditConfigADPLLf0"},
        {DesignPanel::ADPLL, "EditConfigADPLLf0", "-1", 16, "f0 must be positive",
         "EditConfigADPLLf0"},
        {DesignPanel::ADPLL, "EditConfigADPLLf0", "1e-30", 0, "", ""},
        {DesignPanel::LDPLL, "EditConfigUSupN", "6", 15, "U+ must be larger than U-",
         "EditConfigUSupP"},
        {DesignPanel::LDPLL, "EditConfigLDPLLf0", "0", 1, "f0 must be positive",
         "EditConfigLDPLLf0"},
        {DesignPanel::LDPLL, "EditConfigKd", "0", 3, "Kd must be positive", "EditConfigKd"},
        {DesignPanel::LDPLL, "EditConfigPDSatN", "4.6", 4, kOrder, "EditConfigPDSatP"},
        {DesignPanel::LDPLL, "EditConfigPDSatP", "5.5", 5, kAbove, "EditConfigPDSatP"},
        {DesignPanel::LDPLL, "EditConfigPDSatN", "-1", 6, kBelow, "EditConfigPDSatN"},
        {DesignPanel::LDPLL, "EditConfigLFSatN", "4.6", 7, kOrder, "EditConfigLFSatP"},
        {DesignPanel::LDPLL, "EditConfigLFSatP", "5.5", 8, kAbove, "EditConfigLFSatP"},
        {DesignPanel::LDPLL, "EditConfigLFSatN", "-1", 9, kBelow, "EditConfigLFSatN"},
        {DesignPanel::LDPLL, "EditConfigVCOSatN", "4.6", 10, kOrder, "EditConfigVCOSatP"},
        {DesignPanel::LDPLL, "EditConfigVCOSatP", "5.5", 11, kAbove, "EditConfigVCOSatP"},
        {DesignPanel::LDPLL, "EditConfigVCOSatN", "-1", 12, kBelow, "EditConfigVCOSatN"},
        {DesignPanel::LDPLL, "EditConfigK0", "0", 13, "K0 must be positive", "EditConfigK0"},
        {DesignPanel::LDPLL, "EditConfigK0", "-130000", 13, "K0 must be positive", "EditConfigK0"},
        {DesignPanel::LDPLL, "EditConfigN", "0", 14, "N must be positive", "EditConfigN"},
        {DesignPanel::LDPLL, "EditConfigN", "-1", 14, "N must be positive", "EditConfigN"},
        // Kd and K0 stay where the loop's float products stay finite.
        {DesignPanel::LDPLL, "EditConfigKd", "1e38", 17, "Kd must be in range 1e-15..1e15",
         "EditConfigKd"},
        {DesignPanel::LDPLL, "EditConfigKd", "1e-16", 17, "Kd must be in range 1e-15..1e15",
         "EditConfigKd"},
        {DesignPanel::LDPLL, "EditConfigK0", "1e16", 18, "K0 must be in range 1e-15..1e15",
         "EditConfigK0"},
        {DesignPanel::LDPLL, "EditConfigK0", "1e-40", 18, "K0 must be in range 1e-15..1e15",
         "EditConfigK0"},
        // The limits are inclusive.
        {DesignPanel::LDPLL, "EditConfigKd", "1e-15", 0, "", ""},
        {DesignPanel::LDPLL, "EditConfigK0", "1e15", 0, "", ""},
        {DesignPanel::LDPLL, "EditConfigN", "2147483647", 0, "", ""},
        {DesignPanel::LDPLL, "EditConfigPDSatP", "5", 0, "", ""},
        {DesignPanel::LDPLL, "EditConfigLFSatN", "0", 0, "", ""},
        {DesignPanel::LDPLL, "EditConfigVCOSatN", "4.5", 0, "", ""},
        {DesignPanel::LDPLL, "EditConfigUSupN", "0.5", 0, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.edit) + " = " + c.text);
        PLLParams p = DefaultParams();
        Enter(p, c.page, c.edit, c.text);
        const std::optional<ConfigCheckRule> broken = CheckConfigEntries(p, c.page);
        // The other page's rules do not look at this entry.
        EXPECT_FALSE(CheckConfigEntries(p, OtherPage(c.page)));
        // Code 0 marks the rows at the edge of a rule that still pass; there is no rule to
        // compare, so the loop moves on before the optional is read.
        if (c.code == 0) {
            EXPECT_FALSE(broken) << broken->code;
            continue;
        }
        ASSERT_TRUE(broken);
        EXPECT_EQ(broken->code, c.code);
        EXPECT_EQ(broken->panel, c.page);
        // The messages and focus names are C strings, so their characters are compared and not
        // their addresses.
        EXPECT_STREQ(broken->message, c.message);
        EXPECT_STREQ(broken->focus, c.focus);
    }
}

// A comparison with NaN is false, so a rule has to be written as the condition that must hold:
// "value > 0" refuses NaN, while "broken if value <= 0" would let it through. A member used by
// several rules is reported by the earliest. PDSatP takes part in codes 4 and 5 and gives 4; U+
// takes part in 15 and in the USat+ rules and gives 15.
TEST(ConfigChecksTest, NaNBreaksTheFirstRuleItTakesPartIn) {
    const struct {
        // A pointer to member lets a row name the field to spoil, so the NaN goes straight into
        // the record without passing the entry routine.
        float PLLParams::*value;
        DesignPanel page;
        std::uint32_t code;
    } cases[] = {
        {&PLLParams::ADPLLf0, DesignPanel::ADPLL, 16},
        {&PLLParams::USupP, DesignPanel::LDPLL, 15},
        {&PLLParams::USupN, DesignPanel::LDPLL, 15},
        {&PLLParams::LDPLLf0, DesignPanel::LDPLL, 1},
        {&PLLParams::Kd, DesignPanel::LDPLL, 3},
        {&PLLParams::PDSatP, DesignPanel::LDPLL, 4},
        {&PLLParams::PDSatN, DesignPanel::LDPLL, 4},
        {&PLLParams::LFSatP, DesignPanel::LDPLL, 7},
        {&PLLParams::LFSatN, DesignPanel::LDPLL, 7},
        {&PLLParams::VCOSatP, DesignPanel::LDPLL, 10},
        {&PLLParams::VCOSatN, DesignPanel::LDPLL, 10},
        {&PLLParams::K0, DesignPanel::LDPLL, 13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        PLLParams p = DefaultParams();
        // The dot binds tighter than the member access through a pointer, so this reads as
        // p.*(c.value).
        p.*c.value = std::nanf("");
        const std::optional<ConfigCheckRule> broken = CheckConfigEntries(p, c.page);
        ASSERT_TRUE(broken);
        EXPECT_EQ(broken->code, c.code);
    }
}

// The entry routine refuses texts beyond the signed range, but a record can hold any value.
TEST(ConfigChecksTest, NIsTakenAsASignedNumber) {
    // The member is unsigned, but the rule looks at its bits as a signed number: 2147483648 counts
    // as -2147483648 and 4294967295 as -1, so both break "N must be positive". A plain test for
    // zero would let them pass. This is also how a typed "-1" is caught, since it is stored as
    // 4294967295.
    const struct {
        std::uint32_t n;
        bool breaks;
    } cases[] = {
        {0u, true}, {1u, false}, {2147483647u, false}, {2147483648u, true}, {4294967295u, true},
    };
    for (const auto& c : cases) {
        PLLParams p = DefaultParams();
        p.N = c.n;
        const std::optional<ConfigCheckRule> broken = CheckConfigEntries(p, DesignPanel::LDPLL);
        EXPECT_EQ(broken.has_value(), c.breaks) << c.n;
        if (broken) {
            EXPECT_EQ(broken->code, 14u) << c.n;
        }
    }
}

// The two pages keep separate centre frequencies and share no rule. Values belonging to the LDPLL
// page may therefore be out of range, or even NaN, in the record of an ADPLL, and the reverse
// holds for ADPLLf0.
TEST(ConfigChecksTest, AnADPLLChecksOnlyItsCentreFrequency) {
    PLLParams p = DefaultParams();
    p.USupP = -9.0f;
    p.LDPLLf0 = 0.0f;
    p.Kd = 0.0f;
    p.PDSatP = 99.0f;
    p.K0 = std::nanf("");
    p.N = 0;
    EXPECT_FALSE(CheckConfigEntries(p, DesignPanel::ADPLL));
    // Several rules are broken at once here; U+ = -9 against U- = 0 is met first, ahead of f0, Kd,
    // PDSatP, K0 and N.
    EXPECT_EQ(CheckConfigEntries(p, DesignPanel::LDPLL)->code, 15u);

    PLLParams q = DefaultParams();
    q.ADPLLf0 = 0.0f;
    EXPECT_FALSE(CheckConfigEntries(q, DesignPanel::LDPLL));
    EXPECT_EQ(CheckConfigEntries(q, DesignPanel::ADPLL)->code, 16u);
}

TEST(ConfigChecksTest, SupplyComesFirstThenTheRulesInTheirOrder) {
    std::vector<std::uint32_t> codes;
    for (const ConfigCheckRule& r : ConfigCheckRules())
        codes.push_back(r.code);
    // The codes are identifiers and do not give the order; the position in the table does. The
    // range rules 17 and 18 stand directly behind the sign rules 3 and 13 of the same entry, so
    // zero or a negative value gets "must be positive" and a positive value out of range gets the
    // range message.
    EXPECT_EQ(codes, (std::vector<std::uint32_t>{16, 15, 1, 3, 17, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13,
                                                 18, 14}));

    // Three faults are set together and then mended one by one, so each check uncovers the next in
    // table order: the supply (15), then f0 (1), then K0 (13).
    PLLParams p = DefaultParams();
    p.USupP = 4.0f;
    p.USupN = 5.0f;
    p.LDPLLf0 = 0.0f;
    p.K0 = -1.0f;
    EXPECT_EQ(CheckConfigEntries(p, DesignPanel::LDPLL)->code, 15u);
    p.USupP = 5.0f;
    p.USupN = 0.0f;
    EXPECT_EQ(CheckConfigEntries(p, DesignPanel::LDPLL)->code, 1u);
    p.LDPLLf0 = 1.0f;
    EXPECT_EQ(CheckConfigEntries(p, DesignPanel::LDPLL)->code, 13u);
}

TEST(ConfigChecksTest, EntriesInReadingOrderWithNTheOnlyCounter) {
    const auto names = [](DesignPanel page) {
        std::vector<std::string> v;
        for (const DesignEntry& e : ConfigEntries(page))
            v.emplace_back(e.editName);
        return v;
    };
    EXPECT_EQ(names(DesignPanel::ADPLL), std::vector<std::string>{"EditConfigADPLLf0"});
    // The order matters to callers that index the list: the refusal of "2.5" near the end of this
    // test takes N as element 7.
    EXPECT_EQ(names(DesignPanel::LDPLL),
              (std::vector<std::string>{
                  "EditConfigLDPLLf0", "EditConfigKd", "EditConfigPDSatP", "EditConfigPDSatN",
                  "EditConfigLFSatP", "EditConfigLFSatN", "EditConfigK0", "EditConfigN",
                  "EditConfigVCOSatP", "EditConfigVCOSatN", "EditConfigUSupP", "EditConfigUSupN"}));
    for (const DesignPanel page : {DesignPanel::ADPLL, DesignPanel::LDPLL}) {
        for (const DesignEntry& e : ConfigEntries(page)) {
            // The row of the entry's slot decides which routine parses the text, so a float entry
            // marked as a counter would refuse fractions, and N marked as a float would accept
            // them.
            const bool counter = EntryRow(e).entry == SlotEntry::Unsigned;
            EXPECT_EQ(counter, std::strcmp(e.editName, "EditConfigN") == 0) << e.editName;
        }
    }

    // Each entry fills its own value and slot.
    PLLParams p = DefaultParams();
    // Storing an entry writes two places, the value and the text as typed, and both have to agree
    // with the entry's slot. The neighbouring VCOSatP must keep its default of 4.5.
    Enter(p, DesignPanel::LDPLL, "EditConfigVCOSatN", "0.25");
    EXPECT_EQ(p.VCOSatN, 0.25f);
    EXPECT_STREQ(p.ParamTexts[SlotVCOSatN], "0.25");
    EXPECT_EQ(p.VCOSatP, 4.5f);
    Enter(p, DesignPanel::LDPLL, "EditConfigN", "7");
    EXPECT_EQ(p.N, 7u);
    EXPECT_STREQ(p.ParamTexts[SlotN], "7");
    Enter(p, DesignPanel::ADPLL, "EditConfigADPLLf0", "25000");
    EXPECT_EQ(p.ADPLLf0, 25000.0f);
    // Each page's f0 has its own member, so entering the ADPLL's leaves this one at its default.
    EXPECT_EQ(p.LDPLLf0, 100000.0f);
    EXPECT_TRUE(StoreDesignEntry(p, ConfigEntries(DesignPanel::LDPLL)[7], "2.5"));
    EXPECT_EQ(p.N, 7u) << "a counter refuses a fraction";
}

TEST(ConfigChecksTest, EveryRuleIsFoundByItsCodeAndFocusesAnEntryOfItsPage) {
    for (const ConfigCheckRule& r : ConfigCheckRules()) {
        SCOPED_TRACE(r.code);
        // Looking a rule up by code must lead back to the same rule. If two rules shared a code,
        // at least one of them would come back with the other's message or focus.
        const std::optional<ConfigCheckRule> again = ConfigCheckRuleByCode(r.code);
        ASSERT_TRUE(again);
        EXPECT_STREQ(again->message, r.message);
        EXPECT_STREQ(again->focus, r.focus);
        // The focus name has to exist among the entries of the rule's own page; a misspelt name or
        // one from the other page leaves this false.
        bool found = false;
        for (const DesignEntry& e : ConfigEntries(r.panel))
            found = found || std::strcmp(e.editName, r.focus) == 0;
        EXPECT_TRUE(found) << r.focus;
    }
    // The numbers skip 2.
    EXPECT_FALSE(ConfigCheckRuleByCode(2));
    // 0 must stay free because the table of broken rules above uses it for "every rule holds"; 19
    // is one past the highest code in use.
    EXPECT_FALSE(ConfigCheckRuleByCode(0));
    EXPECT_FALSE(ConfigCheckRuleByCode(19));
}

// The category selects the page, so Kd = -1 breaks an LPLL record and is ignored for an ADPLL. The
// second argument adds the order and filter, which are not part of the record, and the third
// decides whether the design values count: Tau1 = 1e38 passes under Configuration and fails under
// ConfigurationAndDesign.
TEST(ConfigChecksTest, StoredRecordIsCheckedAsTheDialogsWouldForItsConfiguration) {
    const auto config = [](LoopCategory category, int order, LoopFilterType filter) {
        LoopConfig c;
        c.category = category;
        c.order = order;
        c.filter = filter;
        return c;
    };
    const LoopConfig lpll2 = config(LoopCategory::LPLL, 2, LoopFilterType::PassiveLL);
    const LoopConfig adpll = config(LoopCategory::ADPLL, 2, LoopFilterType::PassiveLL);
    const struct {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing; one
        // with a capture would not convert.
        void (*change)(PLLParams&);
        LoopConfig c;
        RecordRules which;
        const char* message;  // nullptr: passes
        // The record slot of the value at fault. It is -1 when nothing is broken, and also when
        // the order and filter do not go together, since no single stored value is then to blame.
        int slot;
    } cases[] = {
        {"defaults", [](PLLParams&) {}, lpll2, RecordRules::ConfigurationAndDesign, nullptr, -1},
        {"order 4 passive", [](PLLParams&) {},
         config(LoopCategory::DPLL, 4, LoopFilterType::PassiveLL), RecordRules::Configuration,
         "A loop of order 4 or 5 needs an active filter: choose the active lead-lag or the "
         "active PI filter",
         -1},
        {"order 5 active", [](PLLParams&) {},
         config(LoopCategory::LPLL, 5, LoopFilterType::ActiveLL), RecordRules::Configuration,
         nullptr, -1},
        // The ADPLL has no loop filter; its stored order does not matter.
        {"ADPLL order 4 passive", [](PLLParams&) {},
         config(LoopCategory::ADPLL, 4, LoopFilterType::PassiveLL),
         RecordRules::ConfigurationAndDesign, nullptr, -1},
        {"Kd", [](PLLParams& p) { p.Kd = -1.0f; }, lpll2, RecordRules::Configuration,
         "Kd must be positive", SlotKd},
        {"K0 huge", [](PLLParams& p) { p.K0 = 1e16f; }, lpll2, RecordRules::Configuration,
         "K0 must be in range 1e-15..1e15", SlotK0},
        {"Kd of an ADPLL", [](PLLParams& p) { p.Kd = -1.0f; }, adpll,
         RecordRules::ConfigurationAndDesign, nullptr, -1},
        {"Tau1 without design rules", [](PLLParams& p) { p.Tau1 = 1e38f; }, lpll2,
         RecordRules::Configuration, nullptr, -1},
        {"Tau1 with design rules", [](PLLParams& p) { p.Tau1 = 1e38f; }, lpll2,
         RecordRules::ConfigurationAndDesign, "Tau1 must be in range 1e-15..1e15", SlotTau1},
        // The configuration comes before the design.
        {"Kd and Tau1",
         [](PLLParams& p) {
             // Both values break a rule, Tau1 in the design part and Kd in the configuration part,
             // so the expected Kd message shows which part is checked first.
             p.Tau1 = 0.0f;
             p.Kd = 0.0f;
         },
         lpll2, RecordRules::ConfigurationAndDesign, "Kd must be positive", SlotKd},
        {"ADPLL K", [](PLLParams& p) { p.K = 48; }, adpll, RecordRules::ConfigurationAndDesign,
         "K must be integer power of 2 in range 2^3..2^17", SlotK},
        {"ADPLL f0", [](PLLParams& p) { p.ADPLLf0 = 0.0f; }, adpll, RecordRules::Configuration,
         "f0 must be positive", SlotADPLLf0},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        PLLParams p = DefaultParams();
        t.change(p);
        const std::optional<RecordRuleBreak> broken = CheckRecordRules(p, t.c, t.which);
        // A null message stands for a record that must pass, so it has to be handled before the
        // message is compared.
        if (!t.message) {
            EXPECT_FALSE(broken) << broken->message;
            continue;
        }
        ASSERT_TRUE(broken);
        EXPECT_EQ(broken->message, t.message);
        EXPECT_EQ(broken->slot, t.slot);
    }
}

}  // namespace
}  // namespace pw
