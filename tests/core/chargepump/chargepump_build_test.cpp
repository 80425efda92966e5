// The charge-pump filter as built: preferred-number rounding, the rounded parts' loop, and the
// spread over the tolerances (corners and seeded Monte Carlo).

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ChargePumpTestSupport.h"
#include "core/chargepump/ChargePumpBuild.h"
#include "core/chargepump/ChargePumpDesign.h"

namespace pw {
namespace {

using test::Synthesiser;

TEST(ESeriesTest, SizesAndEveryStepWithinItsShare) {
    struct Case {
        ESeries series;
        std::size_t size;
    };
    for (const Case c : {Case{ESeries::E12, 12}, Case{ESeries::E24, 24}, Case{ESeries::E96, 96}}) {
        const auto v = ESeriesValues(c.series);
        ASSERT_EQ(v.size(), c.size);
        EXPECT_EQ(v.front(), 1.0);
        for (std::size_t i = 0; i < v.size(); ++i) {
            // Each step lies within 5 % (the series' own rounding of 10^(i/n), wide for the
            // older E12 and E24 steps such as 3.3) of the ideal.
            const double ideal = std::pow(10.0, static_cast<double>(i) / c.size);
            EXPECT_LT(std::abs(v[i] / ideal - 1.0), 0.05) << c.size << " " << v[i];
            if (i > 0) {
                EXPECT_GT(v[i], v[i - 1]);
            }
        }
    }
}

TEST(ESeriesTest, RoundsToTheNearestStepInLogSpace) {
    struct Case {
        double value;
        ESeries series;
        double want;
    };
    const Case cases[] = {
        {4.6e-9, ESeries::E12, 4.7e-9},
        {5.2e3, ESeries::E12, 5.6e3},
        {5.1e3, ESeries::E12, 4.7e3},
        {5.1e3, ESeries::E24, 5.1e3},
        {9.6, ESeries::E24, 10.0},
        {9.5, ESeries::E24, 9.1},
        {1.0e-12, ESeries::E96, 1.0e-12},
        {3.045e5, ESeries::E96, 3.01e5},
        {3.05e5, ESeries::E96, 3.09e5},
        {0.0123, ESeries::E96, 0.0124},
        // The geometric midpoint of 1.0 and 1.2 goes up.
        {std::sqrt(1.2), ESeries::E12, 1.2},
    };
    for (const Case& c : cases) {
        const auto r = RoundToSeries(c.value, c.series);
        ASSERT_TRUE(r) << c.value;
        EXPECT_NEAR(*r, c.want, 1e-9 * c.want) << c.value << " gave " << *r;
    }
    EXPECT_FALSE(RoundToSeries(0.0, ESeries::E24));
    EXPECT_FALSE(RoundToSeries(-1.0, ESeries::E24));
    EXPECT_FALSE(RoundToSeries(INFINITY, ESeries::E24));
}

TEST(ESeriesTest, RoundPartsTakesEachKindFromItsSeries) {
    const ChargePumpDesign d = DesignChargePump(Synthesiser(4));
    ASSERT_TRUE(d.ok) << d.error;
    const auto r = RoundParts(d.parts, ESeries::E96, ESeries::E12);
    ASSERT_TRUE(r);
    EXPECT_DOUBLE_EQ(r->c1, *RoundToSeries(d.parts.c1, ESeries::E12));
    EXPECT_DOUBLE_EQ(r->c4, *RoundToSeries(d.parts.c4, ESeries::E12));
    EXPECT_DOUBLE_EQ(r->r2, *RoundToSeries(d.parts.r2, ESeries::E96));
    EXPECT_DOUBLE_EQ(r->r4, *RoundToSeries(d.parts.r4, ESeries::E96));
    // The as-built loop stays near the design: E96 resistors and E12 capacitors move fc by a
    // few percent and the margin by a few degrees.
    const ChargePumpFigures f = FiguresOfParts(*r, Synthesiser(4));
    ASSERT_TRUE(f.ok) << f.error;
    EXPECT_NEAR(f.fcHz, 10e3, 1.5e3);
    EXPECT_NEAR(f.phaseMarginDeg, 50.0, 5.0);
    EXPECT_TRUE(f.lock.seconds) << f.lock.error;
}

class ToleranceTest : public ::testing::TestWithParam<int> {};

// The corners bracket every draw and the nominal; a seed repeats its draws, another moves them;
// without tolerances every figure is the nominal one.
TEST_P(ToleranceTest, CornersBracketTheDrawsAndSeedsRepeat) {
    const ChargePumpSettings s = Synthesiser(GetParam());
    const ChargePumpDesign d = DesignChargePump(s);
    ASSERT_TRUE(d.ok) << d.error;
    ChargePumpToleranceSettings t;
    t.draws = 100;
    t.seed = 7;
    const ChargePumpToleranceResult r = AnalyseChargePumpTolerances(d.parts, s, t);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.parts, 2 * GetParam() - 1);
    EXPECT_EQ(r.corners, 1 << r.parts);
    EXPECT_EQ(r.failedDraws, 0u);
    for (const ChargePumpSpread* x : {&r.fcHz, &r.phaseMarginDeg, &r.peakingDb}) {
        EXPECT_LE(x->cornerMin, x->min);
        EXPECT_GE(x->cornerMax, x->max);
        EXPECT_LE(x->min, x->p5);
        EXPECT_LE(x->p5, x->median);
        EXPECT_LE(x->median, x->p95);
        EXPECT_LE(x->p95, x->max);
        EXPECT_LT(x->cornerMin, x->cornerMax);
    }
    EXPECT_LE(r.fcHz.cornerMin, d.figures.fcHz);
    EXPECT_GE(r.fcHz.cornerMax, d.figures.fcHz);
    EXPECT_LE(r.phaseMarginDeg.cornerMin, d.figures.phaseMarginDeg);
    EXPECT_GE(r.phaseMarginDeg.cornerMax, d.figures.phaseMarginDeg);

    const ChargePumpToleranceResult again = AnalyseChargePumpTolerances(d.parts, s, t);
    EXPECT_EQ(again.fcHz.median, r.fcHz.median);
    EXPECT_EQ(again.lockTimeS.p95, r.lockTimeS.p95);
    t.seed = 8;
    const ChargePumpToleranceResult other = AnalyseChargePumpTolerances(d.parts, s, t);
    EXPECT_NE(other.fcHz.median, r.fcHz.median);

    t.resistorPercent = 0.0;
    t.capacitorPercent = 0.0;
    t.draws = 3;
    const ChargePumpToleranceResult none = AnalyseChargePumpTolerances(d.parts, s, t);
    ASSERT_TRUE(none.ok) << none.error;
    EXPECT_NEAR(none.fcHz.cornerMin, d.figures.fcHz, 1e-9 * d.figures.fcHz);
    EXPECT_NEAR(none.fcHz.max, d.figures.fcHz, 1e-9 * d.figures.fcHz);
    EXPECT_NEAR(none.lockTimeS.median, *d.figures.lock.seconds, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Orders, ToleranceTest, ::testing::Values(2, 3, 4),
                         [](const auto& info) { return "Order" + std::to_string(info.param); });

TEST(ChargePumpToleranceTest, SettingsRefused) {
    const ChargePumpDesign d = DesignChargePump(Synthesiser(2));
    ChargePumpToleranceSettings t;
    t.capacitorPercent = 100.0;
    EXPECT_NE(AnalyseChargePumpTolerances(d.parts, Synthesiser(2), t).error.find("tolerance"),
              std::string::npos);
    t = {};
    t.draws = 0;
    EXPECT_FALSE(AnalyseChargePumpTolerances(d.parts, Synthesiser(2), t).ok);
}

}  // namespace
}  // namespace pw
