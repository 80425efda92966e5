// The draws and percentiles both tolerance analyses take.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/design/PartDraws.h"

namespace pw {
namespace {

// Nearest rank: of 1..10 the 5th percentile is the first value, the median the fifth, the 95th
// the tenth; of 1..20 the 95th is the 19th.
TEST(PartDrawsTest, NearestRankPercentiles) {
    std::vector<double> ten, twenty;
    for (int i = 1; i <= 20; ++i) {
        (i <= 10 ? ten : twenty).push_back(i);
    }
    twenty.insert(twenty.begin(), ten.begin(), ten.end());
    struct Case {
        const std::vector<double>* v;
        double k;
        double want;
    } cases[] = {{&ten, 5, 1},      {&ten, 50, 5},     {&ten, 95, 10},    {&ten, 0, 1},
                 {&twenty, 95, 19}, {&twenty, 50, 10}, {&twenty, 100, 20}};
    for (const Case& c : cases)
        EXPECT_EQ(NearestRankPercentile(*c.v, c.k), c.want) << c.k;
    EXPECT_TRUE(std::isnan(NearestRankPercentile({}, 50)));  // no figures: no percentile
}

TEST(PartDrawsTest, UnitIntervalUsesTheTopBits) {
    EXPECT_EQ(UnitInterval(0), 0.0);
    EXPECT_LT(UnitInterval(~std::uint64_t{0}), 1.0);
    EXPECT_EQ(UnitInterval(std::uint64_t{1} << 63), 0.5);
    EXPECT_EQ(UnitInterval(2047), 0.0);  // bits below the top 53 do not count
}

}  // namespace
}  // namespace pw
