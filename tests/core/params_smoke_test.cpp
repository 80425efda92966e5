#include <gtest/gtest.h>

#include <cstring>

#include "core/params/PLLParams.h"

namespace pw {
namespace {

TEST(PLLParamsDefaults, FlagGroupsAndSlotTextsAreTheBuiltInOnes) {
    PLLParams p = ZeroParams();
    std::strcpy(p.ParamTexts[SlotUnused32], "x");
    ApplyDefaults(p);
    EXPECT_EQ(p.ConfigLPLL, 1u);
    EXPECT_EQ(p.ConfigPLLOrder2, 1u);
    EXPECT_STREQ(p.ParamTexts[SlotTau1], "0.000500");
    EXPECT_STREQ(p.ParamTexts[SlotfH], "10000");
    EXPECT_STREQ(p.ParamTexts[SlotUnused32], "x");  // never touched
    EXPECT_EQ(p.CustomColors[15], 0xF0F0F0);
}

}  // namespace
}  // namespace pw
