#include "core/design/FilterConstants.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "DesignTestSupport.h"
#include "core/design/DesignChecks.h"

namespace pw {
namespace {

using test::DefaultParams;

// A record whose eight filter values are 1 to 8, and the same as constants.
PLLParams NumberedRecord() {
    PLLParams p = ZeroParams();
    p.Ka = 1.0f;
    p.Tau1 = 2.0f;
    p.Tau2 = 3.0f;
    p.Tau3 = 4.0f;
    p.Tau4 = 5.0f;
    p.Tau5 = 6.0f;
    p.fs = 7.0f;
    p.zeta = 8.0f;
    return p;
}

TEST(FilterConstants, TakesEachValueFromItsMember) {
    const FilterConstants f = FilterConstantsOf(NumberedRecord());
    const float values[] = {f.Ka, f.Tau1, f.Tau2, f.Tau3, f.Tau4, f.Tau5, f.fs, f.zeta};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(values[i], static_cast<float>(i + 1)) << i;
    }
}

TEST(FilterConstants, StoresEachValueIntoItsMemberOnly) {
    PLLParams p = ZeroParams();
    StoreFilterConstants(p, FilterConstantsOf(NumberedRecord()));
    const PLLParams expected = NumberedRecord();
    EXPECT_EQ(std::memcmp(&p, &expected, sizeof p), 0);
}

TEST(FilterConstants, TextsTakeEachEntrysFormat) {
    FilterConstants f;
    f.Ka = 12.345f;
    f.Tau1 = 0.000515f;
    f.Tau2 = 0.000125f;
    f.Tau3 = 0.000005f;
    f.Tau4 = 0.0000123f;
    f.Tau5 = 0.000002f;
    f.fs = 20000.0f;
    f.zeta = 0.7071f;
    const FilterEntryTexts t = FilterConstantTexts(f);
    EXPECT_EQ(t.Ka, "12.35");
    EXPECT_EQ(t.Tau1, "0.000515000");
    EXPECT_EQ(t.Tau2, "0.000125000");
    EXPECT_EQ(t.Tau3, "0.000005000");
    EXPECT_EQ(t.Tau4, "0.000012300");
    EXPECT_EQ(t.Tau5, "0.000002000");
    EXPECT_EQ(t.fs, "20000.00");
    EXPECT_EQ(t.zeta, "0.707");
}

// Done reads all eight entries, each into its own value and slot, even past one that fails.
TEST(FilterConstants, DoneStoresEveryTextIntoItsValueAndSlot) {
    const FilterEntryTexts texts{"1", "2", "3", "4", "5", "6", "7", "8"};
    PLLParams p = DefaultParams();
    EXPECT_FALSE(StoreFilterEntryTexts(p, texts));
    const FilterConstants f = FilterConstantsOf(p);
    const FilterConstants numbered = FilterConstantsOf(NumberedRecord());
    EXPECT_EQ(std::memcmp(&f, &numbered, sizeof f), 0);
    const ParamSlot slots[] = {SlotKa,   SlotTau1, SlotTau2, SlotTau3,
                               SlotTau4, SlotTau5, Slotfs,   Slotzeta};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(p.ParamTexts[slots[i]], std::to_string(i + 1)) << i;
    }

    FilterEntryTexts bad = texts;
    bad.Tau3 = "x";
    bad.zeta = "0.5";
    PLLParams q = DefaultParams();
    EXPECT_TRUE(StoreFilterEntryTexts(q, bad));
    EXPECT_EQ(q.Tau3, DefaultParams().Tau3);
    EXPECT_STREQ(q.ParamTexts[SlotTau3], "0.000005");
    EXPECT_EQ(q.Tau4, 5.0f);
    EXPECT_EQ(q.zeta, 0.5f);
    EXPECT_STREQ(q.ParamTexts[Slotzeta], "0.5");
}

// "Calc filter params" writes each text into the design dialog's entry of the same slot, the one
// "Done" reads it back from; the gain first, then the time constants and the pole pair.
TEST(FilterConstants, EachRowNamesTheDesignEntryOfItsSlot) {
    const ParamSlot slots[] = {SlotKa,   SlotTau1, SlotTau2, SlotTau3,
                               SlotTau4, SlotTau5, Slotfs,   Slotzeta};
    const auto rows = FilterConstantRows();
    ASSERT_EQ(rows.size(), 8u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].editName);
        EXPECT_EQ(rows[i].slot, slots[i]);
        const DesignEntry* entry = nullptr;
        for (const DesignEntry& e : DesignEntries(DesignPanel::LDPLL)) {
            if (std::strcmp(e.editName, rows[i].editName) == 0)
                entry = &e;
        }
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->slot, rows[i].slot);
    }
}

}  // namespace
}  // namespace pw
