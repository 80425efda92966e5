// The shared log-frequency axis: decade grid lines and labels, and the pixel mapping.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/bode/LogAxis.h"

namespace pw {
namespace {

TEST(LogAxisTest, DecadeGridHasNineLinesPerDecadeLabelledAtOneAndFive) {
    const BodeFreqGrid g = DecadeGridLines(1.0e-3f, 3, 1.0f);
    ASSERT_EQ(g.lines.size(), 27u);
    for (std::size_t i = 0; i < g.lines.size(); ++i) {
        const BodeFreqLine& l = g.lines[i];
        const int m = static_cast<int>(i % 9) + 1;
        const int k = static_cast<int>(i / 9) - 3;
        EXPECT_EQ(l.m, m);
        EXPECT_NEAR(l.logFrequency, std::log10(m) + k, 1e-5) << i;
        EXPECT_EQ(l.thick, m == 1 || m == 5) << i;
        const std::string label = m == 1 ? "1e" + std::to_string(k) : m == 5 ? "5" : "";
        EXPECT_EQ(l.label, label) << i;
    }
    EXPECT_EQ(g.endLabel, "1e0");
    EXPECT_FLOAT_EQ(g.endLogFrequency, 0.0f);
}

TEST(LogAxisTest, NoGridWithoutAPositiveFiniteStart) {
    for (float start : {0.0f, -10.0f, std::numeric_limits<float>::infinity(),
                        std::numeric_limits<float>::quiet_NaN()}) {
        const BodeFreqGrid g = DecadeGridLines(start, 3, 1000.0f);
        EXPECT_TRUE(g.lines.empty()) << start;
        EXPECT_TRUE(g.endLabel.empty()) << start;
    }
}

TEST(LogAxisTest, DecadeExponentOfPowersOfTen) {
    EXPECT_EQ(DecadeExponent(1.0f), 0);
    EXPECT_EQ(DecadeExponent(1.0e6f), 6);
    EXPECT_EQ(DecadeExponent(1.0e-3f), -3);
    EXPECT_EQ(DecadeExponent(1.0e-40f), -40);  // subnormal
}

TEST(LogAxisTest, PixelIsTruncatedTowardZeroAndHeldAtTheBounds) {
    EXPECT_EQ(AxisPixel(10.0f, 2.0f, 3.7f), 17);  // 17.4
    EXPECT_EQ(AxisPixel(0.0f, 1.0f, -2.6f), -2);  // toward zero, not down
    EXPECT_EQ(AxisPixel(0.0f, 1.0f, 1e9f), kAxisPixelBound);
    EXPECT_EQ(AxisPixel(0.0f, 1.0f, -std::numeric_limits<float>::infinity()), -kAxisPixelBound);
    EXPECT_EQ(AxisPixel(0.0f, 1.0f, std::numeric_limits<float>::quiet_NaN()), kAxisPixelBound);
}

}  // namespace
}  // namespace pw
