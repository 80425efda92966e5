#include "core/design/LoopFlags.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "DesignTestSupport.h"
#include "core/design/LoopConfig.h"

namespace pw {
namespace {

using test::DefaultParams;

TEST(LoopFlags, EachGroupValueSetsOneFlagOfItsGroup) {
    struct Case {
        const char* key;
        const char* value;
        std::uint32_t PLLParams::*set;
        std::uint32_t PLLParams::*cleared;  // the flag of the group that was set before
    };
    const Case cases[] = {
        {"category", "DPLL", &PLLParams::ConfigDPLL, &PLLParams::ConfigLPLL},
        {"category", "adpll", &PLLParams::ConfigADPLL, &PLLParams::ConfigLPLL},
        {"order", "5", &PLLParams::ConfigPLLOrder5, &PLLParams::ConfigPLLOrder2},
        {"detector", "pfd", &PLLParams::ConfigDPLLPFD, &PLLParams::ConfigDPLLExor},
        {"adpll-detector", "JK", &PLLParams::ConfigADPLLJK, &PLLParams::ConfigADPLLExor},
        {"filter", "Active-PI", &PLLParams::ConfigActivePI, &PLLParams::ConfigPassiveLL},
        {"oscillator", "vco+scaler", &PLLParams::ConfigVCOScaler, &PLLParams::ConfigVCO},
        {"poles", "real", &PLLParams::FiltDesignRealPoles, &PLLParams::FiltDesignComplexPoles},
        {"stimulus", "phi-step", &PLLParams::Simulphistep, &PLLParams::Simulfstep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        PLLParams p = DefaultParams();
        ASSERT_EQ(p.*c.cleared, 1u);
        EXPECT_TRUE(IsFlagGroupKey(c.key));
        EXPECT_FALSE(SetFlagGroup(p, c.key, c.value));
        EXPECT_EQ(p.*c.set, 1u);
        EXPECT_EQ(p.*c.cleared, 0u);
    }
}

TEST(LoopFlags, OrdersFourAndFiveTakeTheActiveLeadLagInPlaceOfThePassiveFilter) {
    const struct {
        const char* order;
        const char* filter;
        const char* category;
        bool changed;
        LoopFilterType after;
    } cases[] = {
        {"4", "passive-lead-lag", "LPLL", true, LoopFilterType::ActiveLL},
        {"5", "passive-lead-lag", "DPLL", true, LoopFilterType::ActiveLL},
        // Whatever the category, as the dialog does: the choice stays sound when it changes.
        {"4", "passive-lead-lag", "ADPLL", true, LoopFilterType::ActiveLL},
        {"3", "passive-lead-lag", "LPLL", false, LoopFilterType::PassiveLL},
        {"4", "active-pi", "LPLL", false, LoopFilterType::ActivePI},
        {"5", "active-lead-lag", "LPLL", false, LoopFilterType::ActiveLL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("order ") + c.order + ", " + c.filter + ", " + c.category);
        PLLParams p = DefaultParams();
        ASSERT_FALSE(SetFlagGroup(p, "order", c.order));
        ASSERT_FALSE(SetFlagGroup(p, "filter", c.filter));
        ASSERT_FALSE(SetFlagGroup(p, "category", c.category));
        EXPECT_EQ(TakeActiveFilterAtHighOrder(p), c.changed);
        EXPECT_EQ(LoopConfigFromFlags(p).filter, c.after);
        EXPECT_EQ(p.ConfigPassiveLL + p.ConfigActiveLL + p.ConfigActivePI, 1u);
    }
}

TEST(LoopFlags, UnknownKeysAndValuesAreRefusedWithTheChoices) {
    PLLParams p = DefaultParams();
    const PLLParams before = p;
    EXPECT_FALSE(IsFlagGroupKey("Kd"));
    EXPECT_EQ(SetFlagGroup(p, "order", "6"), "unknown value \"6\" for order (one of 1|2|3|4|5)");
    EXPECT_EQ(SetFlagGroup(p, "colour", "red"), "unknown key \"colour\"");
    EXPECT_EQ(std::memcmp(&before, &p, sizeof p), 0);
}

TEST(LoopFlags, DescribesTheConfigurationInWords) {
    PLLParams p = DefaultParams();
    EXPECT_EQ(DescribeConfiguration(p),
              "LPLL with multiplier phase detector, order 2, passive lead-lag filter, VCO");
    ASSERT_FALSE(SetFlagGroup(p, "category", "DPLL"));
    ASSERT_FALSE(SetFlagGroup(p, "detector", "PFD"));
    ASSERT_FALSE(SetFlagGroup(p, "order", "4"));
    ASSERT_FALSE(SetFlagGroup(p, "filter", "active-lead-lag"));
    ASSERT_FALSE(SetFlagGroup(p, "oscillator", "VCO+scaler"));
    EXPECT_EQ(DescribeConfiguration(p),
              "DPLL with phase-frequency detector, order 4, active lead-lag filter (second "
              "section: complex poles), VCO with divide-by-N scaler");
    ASSERT_FALSE(SetFlagGroup(p, "category", "ADPLL"));
    ASSERT_FALSE(SetFlagGroup(p, "adpll-detector", "JK"));
    EXPECT_EQ(DescribeConfiguration(p),
              "ADPLL with JK-flipflop phase detector, K counter and ID counter");
}

}  // namespace
}  // namespace pw
