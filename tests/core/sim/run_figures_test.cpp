#include "core/sim/RunFigures.h"

#include <gtest/gtest.h>

namespace pw {
namespace {

// Records i and 2i, ten to a reference period of 1 s.
FloatVectorType Ramp(std::size_t records) {
    FloatVectorType trace;
    for (std::size_t i = 0; i < records; ++i) {
        trace.push_back({static_cast<float>(i), 2.0f * static_cast<float>(i)});
    }
    return trace;
}

TEST(MeanOverLastPeriods, AveragesATenthOfTheRunAndAtLeastTenPeriods) {
    struct Case {
        std::int32_t periods;
        std::size_t averaged;
        double mean1;  // of the last averaged * 10 records of 0, 1, ..., 10 * periods
    };
    const Case cases[] = {
        {300, 30, 2850.5},  // a tenth: records 2701..3000
        {100, 10, 950.5},   // ten periods: 901..1000
        {40, 10, 350.5},    // at least ten: 301..400
        {5, 5, 25.5},       // never more than the run: 1..50, the first record left out
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.periods);
        const FloatVectorType trace = Ramp(static_cast<std::size_t>(c.periods) * 10 + 1);
        const TailMeans m = MeanOverLastPeriods(trace, 0.1, 1.0f, c.periods);
        EXPECT_EQ(m.periods, c.averaged);
        EXPECT_DOUBLE_EQ(m.signal1, c.mean1);
        EXPECT_DOUBLE_EQ(m.signal2, 2.0 * c.mean1);
    }
    EXPECT_EQ(MeanOverLastPeriods(Ramp(8), 0.1, 1.0f, 0).periods, 0u);
}

}  // namespace
}  // namespace pw
