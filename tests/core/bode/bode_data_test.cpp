#include "core/bode/BodeData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../design/DesignTestSupport.h"
#include "CaseNames.h"
#include "core/design/FilterDesign.h"

namespace pw {
namespace {

using test::Config;
using test::DefaultParams;

struct Loop {
    PLLParams p = DefaultParams();
    LoopConfig c = LoopConfigFromFlags(p);
    LoopModel m = LoadLoopModel(p, c);
};

TEST(ComputeBodeTest, DefaultsGive151PointsOverThreeDecades) {
    Loop l;
    const BodeComputation b = ComputeBode(l.m, l.c, PoleChoice::Real, {1000.0f, 1.0e6f, 50});
    ASSERT_TRUE(b.ok) << b.error;
    const BodeData& d = b.data;
    EXPECT_EQ(d.DecadeStart, 1000.0f);
    EXPECT_EQ(d.DecadeEnd, 1.0e6f);
    EXPECT_EQ(d.NumDecades, 3);
    EXPECT_EQ(d.NumPoints, 151u);
    for (const auto* v :
         {&d.BodeLogFreq, &d.BodeOpenDb, &d.BodeOpenPhase, &d.BodeClosedDb, &d.BodeClosedPhase}) {
        EXPECT_EQ(v->size(), 151u);
    }
    EXPECT_EQ(d.BodeLogFreq.front(), 3.0f);
    EXPECT_NEAR(d.BodeLogFreq.back(), 6.0f, 1e-4f);
    EXPECT_FLOAT_EQ(d.FreqFactor, static_cast<float>(std::pow(10.0, 0.02)));

    // Every point is the model's response at the accumulated float frequency.
    float f = 1000.0f;
    for (std::size_t k = 0; k < d.NumPoints; ++k) {
        const LoopResponse r = CalcTransferFunctions(l.m, l.c, PoleChoice::Real, f);
        ASSERT_EQ(d.BodeLogFreq[k], std::log10(f));
        ASSERT_EQ(d.BodeOpenDb[k], 10.0f * std::log10(r.OpenLoopMag2));
        ASSERT_NEAR(d.BodeOpenPhase[k], r.OpenLoopPhase * 180.0 / M_PI, 1e-4);
        ASSERT_EQ(d.BodeClosedDb[k], 10.0f * std::log10(r.ClosedLoopMag2));
        ASSERT_NEAR(d.BodeClosedPhase[k], r.ClosedLoopPhase * 180.0 / M_PI, 1e-4);
        f = f * d.FreqFactor;
    }
}

TEST(ComputeBodeTest, AxisLimitsComeFromTheEndPoints) {
    Loop l;
    const BodeComputation b = ComputeBode(l.m, l.c, PoleChoice::Real, {1000.0f, 1.0e6f, 50});
    ASSERT_TRUE(b.ok);
    const BodeData& d = b.data;
    const std::vector<float> mags = {d.StartResponse.OpenLoopMag2, d.EndResponse.OpenLoopMag2,
                                     d.StartResponse.ClosedLoopMag2, d.EndResponse.ClosedLoopMag2};
    for (float v : mags) {
        EXPECT_LE(v, d.MagMax);
        EXPECT_GE(v, d.MagMin);
    }
    // Powers of ten just around the extremes.
    EXPECT_GE(d.MagTop, d.MagMax);
    EXPECT_LT(d.MagTop, d.MagMax * 10.0f);
    EXPECT_LE(d.MagBottom, d.MagMin);
    EXPECT_GT(d.MagBottom * 10.0f, d.MagMin);
    EXPECT_NEAR(std::log10(d.MagTop), std::round(std::log10(d.MagTop)), 1e-5);
    EXPECT_GE(d.PhaseTop, d.PhaseMax);
    EXPECT_LT(d.PhaseTop - 90.0f, d.PhaseMax);
    EXPECT_LE(d.PhaseBottom, d.PhaseMin);
    EXPECT_EQ(std::fmod(d.PhaseTop, 90.0f), 0.0f);
    EXPECT_NEAR(d.DbTop, 10.0f * std::log10(d.MagTop), 1e-5);
    // Default loop: the open loop falls from about 20 dB to -80 dB, phase between -90 and
    // -180 degrees.
    EXPECT_EQ(d.PhaseTop, 0.0f);
    EXPECT_EQ(d.PhaseBottom, -180.0f);
}

struct RangeCase {
    float fMin, fMax;
    float decadeStart, decadeEnd;
    int decades;
};

void PrintTo(const RangeCase& c, std::ostream* os) {
    *os << names::Join("From", c.fMin, "To", c.fMax);
}

class DecadeRangeTest : public ::testing::TestWithParam<RangeCase> {};

TEST_P(DecadeRangeTest, WidensToWholeDecades) {
    const RangeCase& t = GetParam();
    Loop l;
    const BodeComputation b = ComputeBode(l.m, l.c, PoleChoice::Real, {t.fMin, t.fMax, 10});
    ASSERT_TRUE(b.ok) << b.error;
    EXPECT_FLOAT_EQ(b.data.DecadeStart, t.decadeStart);
    EXPECT_FLOAT_EQ(b.data.DecadeEnd, t.decadeEnd);
    EXPECT_EQ(b.data.NumDecades, t.decades);
    EXPECT_EQ(b.data.NumPoints, static_cast<std::uint32_t>(t.decades * 10 + 1));
}

INSTANTIATE_TEST_SUITE_P(Ranges, DecadeRangeTest,
                         ::testing::Values(RangeCase{2000.0f, 1.1e6f, 1000.0f, 1.0e7f, 4},
                                           RangeCase{1000.0f, 1.0e6f, 1000.0f, 1.0e6f, 3},
                                           RangeCase{999.0f, 1.0e6f, 100.0f, 1.0e6f, 4},
                                           RangeCase{0.01f, 0.5f, 0.01f, 1.0f, 2},
                                           RangeCase{0.5f, 3.0f, 0.1f, 10.0f, 2},
                                           RangeCase{1.0f, 10.0f, 1.0f, 10.0f, 1}),
                         ::testing::PrintToStringParamName());

// Ranges more than 38 decades wide: the ratio of their ends is beyond the float range, and the
// count of decades and points must still be the true one. The densities are chosen so that the
// count shows in the refusal.
struct WideRangeCase {
    const char* name;
    float fMin, fMax;
    const char* refusal;
};

void PrintTo(const WideRangeCase& c, std::ostream* os) {
    *os << c.name;
}

class WideRangeTest : public ::testing::TestWithParam<WideRangeCase> {};

TEST_P(WideRangeTest, CountsTheTrueNumberOfPoints) {
    const WideRangeCase& t = GetParam();
    Loop l;
    const BodeComputation b = ComputeBode(l.m, l.c, PoleChoice::Real, {t.fMin, t.fMax, 100000});
    EXPECT_FALSE(b.ok);
    EXPECT_EQ(b.error, t.refusal);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, WideRangeTest,
    ::testing::Values(
        WideRangeCase{
            "SmallestFloatTo1e6", 1.0e-45f, 1.0e6f,
            "Too many points: 5100001 requested, at most 1000000 per plot; lower Pts/Dec"},
        WideRangeCase{
            "Subnormal1eMinus38To1e6", 1.0e-38f, 1.0e6f,
            "Too many points: 4400001 requested, at most 1000000 per plot; lower Pts/Dec"},
        WideRangeCase{
            "ThirtyNineDecades", 1.0e-30f, 1.0e9f,
            "Too many points: 3900001 requested, at most 1000000 per plot; lower Pts/Dec"},
        // 10^38 is still a float: the ratio itself gives the count.
        WideRangeCase{
            "ThirtyEightDecades", 1.0e-32f, 1.0e6f,
            "Too many points: 3800001 requested, at most 1000000 per plot; lower Pts/Dec"}),
    [](const auto& info) { return std::string(info.param.name); });

// At an ordinary density such a range fits, and the loop's response at 10^-45 Hz is what
// refuses it.
TEST(ComputeBodeTest, RangeFromASubnormalFrequencyIsRefusedBecauseItsPointsCannotAdvance) {
    Loop l;
    const BodeComputation b = ComputeBode(l.m, l.c, PoleChoice::Real, {1.0e-45f, 1.0e6f, 50});
    EXPECT_FALSE(b.ok);
    EXPECT_EQ(b.data.NumDecades, 51);
    EXPECT_EQ(b.data.NumPoints, 2551u);
    // The smallest float times 10^(1/50) is the smallest float again.
    const float first = b.data.DecadeStart;
    EXPECT_EQ(first * static_cast<float>(std::pow(10.0, 1.0 / 50)), first);
    EXPECT_NE(b.error.find("below the smallest frequency the plot can step from"),
              std::string::npos)
        << b.error;
    // From the smallest normal float on the points advance, and the range is plotted.
    const BodeComputation n = ComputeBode(l.m, l.c, PoleChoice::Real, {1.0e-37f, 1.0e6f, 1});
    EXPECT_TRUE(n.ok) << n.error;
}

// A loop of order 5 designed for 1 kHz: far above its corner |G|^2 falls below the float range
// (and the float division gives inf/inf) although |G| is an ordinary number.
struct OrderFiveLoop {
    PLLParams p = DefaultParams();
    LoopConfig c = Config(5, LoopFilterType::ActivePI);
    LoopModel m;
    OrderFiveLoop() {
        p.f3db = 1000.0f;
        m = LoadLoopModel(p, c);
        const FilterParamsResult r = CalcFilterParams(m, p, c, PoleChoice::Real);
        EXPECT_EQ(r.outcome, FilterDesignOutcome::Designed) << r.error;
    }
};

TEST(ComputeBodeTest, WideRangeOfAHighOrderLoopStaysFiniteAndFollowsLoopTheory) {
    OrderFiveLoop l;
    // At the top of the wide range |G|^2 lies below the float range; the points there come
    // from the double evaluation.
    const LoopResponse top = CalcTransferFunctions(l.m, l.c, PoleChoice::Real, 1.0e30f);
    ASSERT_FALSE(top.OpenLoopMag2 > 0.0f && std::isfinite(top.ClosedLoopMag2));

    for (const BodeRange range : {BodeRange{1.0f, 1.0e7f, 50}, BodeRange{1.0e-30f, 1.0e30f, 5}}) {
        SCOPED_TRACE(range.fMax);
        const BodeComputation b = ComputeBode(l.m, l.c, PoleChoice::Real, range);
        ASSERT_TRUE(b.ok) << b.error;
        const BodeData& d = b.data;
        float f = d.DecadeStart;
        for (std::size_t k = 0; k < d.NumPoints; ++k, f = f * d.FreqFactor) {
            const std::complex<double> g = test::ReferenceOpenLoop(l.m, l.c, PoleChoice::Real, f);
            const std::complex<double> h = g / (1.0 + g);
            // Float arithmetic near the corner, double far out: a few hundredths of a dB.
            ASSERT_NEAR(d.BodeOpenDb[k], 20.0 * std::log10(std::abs(g)), 0.05) << f;
            ASSERT_NEAR(d.BodeClosedDb[k], 20.0 * std::log10(std::abs(h)), 0.05) << f;
            ASSERT_GE(d.BodeOpenDb[k], d.DbBottom);
            ASSERT_LE(d.BodeOpenDb[k], d.DbTop);
        }
    }

    // Where the float evaluation holds, the points are the float ones, bit for bit.
    const BodeComputation wide = ComputeBode(l.m, l.c, PoleChoice::Real, {1.0f, 1.0e7f, 50});
    const BodeComputation narrow = ComputeBode(l.m, l.c, PoleChoice::Real, {1.0f, 1.0e5f, 50});
    ASSERT_TRUE(narrow.ok) << narrow.error;
    for (std::size_t k = 0; k < narrow.data.NumPoints; ++k) {
        ASSERT_EQ(wide.data.BodeOpenDb[k], narrow.data.BodeOpenDb[k]) << k;
        ASSERT_EQ(wide.data.BodeClosedPhase[k], narrow.data.BodeClosedPhase[k]) << k;
    }
}

TEST(ComputeBodeTest, ALoopWithoutGainIsRefusedForWhatItsResponseIs) {
    Loop l;
    l.m.K0 = 0.0f;
    const BodeComputation b = ComputeBode(l.m, l.c, PoleChoice::Real, {1000.0f, 1.0e6f, 50});
    EXPECT_FALSE(b.ok);
    EXPECT_EQ(b.error,
              "The loop response at 1000 Hz is zero, which has no place on a dB axis; "
              "narrow the frequency range");
    l.m.K0 = std::nanf("");
    const BodeComputation n = ComputeBode(l.m, l.c, PoleChoice::Real, {1000.0f, 1.0e6f, 50});
    EXPECT_FALSE(n.ok);
    EXPECT_NE(n.error.find("1000 Hz is not a number"), std::string::npos) << n.error;
}

TEST(FrequencyGridTest, LabelsDecadesByExponent) {
    Loop l;
    const BodeComputation b = ComputeBode(l.m, l.c, PoleChoice::Real, {0.01f, 0.5f, 10});
    ASSERT_TRUE(b.ok);
    const BodeFreqGrid g = FrequencyGridLines(b.data);
    ASSERT_EQ(g.lines.size(), 18u);
    EXPECT_EQ(g.lines[0].label, "1e-2");
    EXPECT_TRUE(g.lines[0].thick);
    EXPECT_EQ(g.lines[4].label, "5");
    EXPECT_TRUE(g.lines[4].thick);
    EXPECT_EQ(g.lines[1].label, "");
    EXPECT_FALSE(g.lines[1].thick);
    EXPECT_EQ(g.lines[9].label, "1e-1");
    EXPECT_EQ(g.endLabel, "1e0");
    EXPECT_NEAR(g.lines[4].logFrequency, std::log10(0.05), 1e-5);

    const BodeComputation d = ComputeBode(l.m, l.c, PoleChoice::Real, {1000.0f, 1.0e6f, 50});
    const BodeFreqGrid h = FrequencyGridLines(d.data);
    EXPECT_EQ(h.lines.front().label, "1e3");
    EXPECT_EQ(h.endLabel, "1e6");
}

TEST(GridLinesTest, MagnitudeLinesFrom40DownToMinus60) {
    const std::vector<BodeGridLine> lines = MagnitudeGridLines(40.0f, -60.0f);
    ASSERT_EQ(lines.size(), 11u);
    const std::vector<std::string> labels = {"40",  "", "20",  "", "0",  "",
                                             "-20", "", "-40", "", "-60"};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].label, labels[i]) << i;
        EXPECT_EQ(lines[i].thick, i % 2 == 0) << i;
        EXPECT_EQ(lines[i].labelled, i % 2 == 0) << i;
        // The lowest line is the border with the phase pane: its label stands above it.
        EXPECT_EQ(lines[i].place, i == 10 ? BodeLabelPlace::Above : BodeLabelPlace::Centred) << i;
    }
    EXPECT_EQ(lines.back().value, -60.0f);
}

// The lowest line is labelled whenever it is a multiple of 20 dB, like every other line.
TEST(GridLinesTest, LowestMagnitudeLineLabelledLikeTheOthers) {
    struct Case {
        float top, bottom;
        const char* lowestLabel;
    };
    for (const Case c :
         {Case{20.0f, -40.0f, "-40"}, Case{30.0f, -40.0f, "-40"}, Case{30.0f, -30.0f, ""},
          Case{0.0f, -20.0f, "-20"}, Case{-20.0f, -80.0f, "-80"}}) {
        const std::vector<BodeGridLine> lines = MagnitudeGridLines(c.top, c.bottom);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().value, c.bottom);
        EXPECT_EQ(lines.back().label, c.lowestLabel) << c.top << " " << c.bottom;
        EXPECT_EQ(lines.back().labelled, *c.lowestLabel != 0) << c.bottom;
        EXPECT_EQ(lines.back().place, BodeLabelPlace::Above);
    }
}

TEST(GridLinesTest, PhaseLinesAllLabelled) {
    const std::vector<BodeGridLine> lines = PhaseGridLines(0.0f, -180.0f);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].label, "0");
    EXPECT_EQ(lines[1].label, "-90");
    EXPECT_EQ(lines[2].label, "-180");
    for (const auto& l : lines)
        EXPECT_TRUE(l.labelled);
    // The top line is the border with the magnitude pane: its label stands below it.
    EXPECT_EQ(lines[0].place, BodeLabelPlace::Below);
    EXPECT_EQ(lines[1].place, BodeLabelPlace::Centred);
    EXPECT_EQ(lines[2].place, BodeLabelPlace::Centred);
}

// The phase pane's limits are the nearest multiples of 90 degrees around the end points, except
// that the constant -90 degrees of a first-order or ADPLL open loop gets a step of room below
// it, so that its curve is not drawn on the frame. Another loop whose end point lies exactly on
// a multiple of 90 (a PI loop's closed-loop phase at 1 Hz is 0 in float) keeps that limit.
struct PhaseRoomCase {
    const char* name;
    LoopCategory category;
    ADPLLDetector adpllDetector;
    DPLLDetector detector;
    LoopFilterType filter;
    int order;
    bool flatOpenLoop;  // the open loop is -90 degrees at every frequency
};

void PrintTo(const PhaseRoomCase& c, std::ostream* os) {
    *os << c.name;
}

class PhaseRoomTest : public ::testing::TestWithParam<PhaseRoomCase> {};

TEST_P(PhaseRoomTest, LimitsAreTheNearestMultiplesOf90SaveForAFlatOpenLoop) {
    const PhaseRoomCase& pc = GetParam();
    PLLParams p = DefaultParams();
    LoopConfig c = Config(pc.order, pc.filter, pc.category, pc.detector);
    c.adpllDetector = pc.adpllDetector;
    const LoopModel m = LoadLoopModel(p, c);
    for (const BodeRange range : {BodeRange{1000.0f, 1.0e6f, 50}, BodeRange{1.0f, 1.0e7f, 10},
                                  BodeRange{10.0f, 1.0e7f, 10}}) {
        SCOPED_TRACE(range.fMin);
        const BodeComputation b = ComputeBode(m, c, PoleChoice::Real, range);
        ASSERT_TRUE(b.ok) << b.error;
        const BodeData& d = b.data;
        EXPECT_EQ(std::fmod(d.PhaseTop, 90.0f), 0.0f);
        EXPECT_EQ(std::fmod(d.PhaseBottom, 90.0f), 0.0f);
        // The top: the smallest multiple of 90 not below the highest end point.
        EXPECT_GE(d.PhaseTop, d.PhaseMax);
        EXPECT_LT(d.PhaseTop - d.PhaseMax, 90.0f);
        if (pc.flatOpenLoop) {
            // The open loop's -90 lies a whole step above the bottom.
            EXPECT_EQ(d.PhaseMin, -90.0f);
            EXPECT_EQ(d.PhaseBottom, -180.0f);
        } else {
            EXPECT_LE(d.PhaseBottom, d.PhaseMin);
            EXPECT_LT(d.PhaseMin - d.PhaseBottom, 90.0f);
        }
        for (const std::vector<float>* v : {&d.BodeOpenPhase, &d.BodeClosedPhase}) {
            for (const float deg : *v) {
                ASSERT_LE(deg, d.PhaseTop);
                ASSERT_GE(deg, d.PhaseBottom);
            }
        }
        if (pc.flatOpenLoop) {
            for (const float deg : d.BodeOpenPhase)
                ASSERT_GT(deg, d.PhaseBottom);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Loops, PhaseRoomTest,
    ::testing::Values(PhaseRoomCase{"AdpllExor", LoopCategory::ADPLL, ADPLLDetector::Exor,
                                    DPLLDetector::Exor, LoopFilterType::PassiveLL, 1, true},
                      PhaseRoomCase{"AdpllJK", LoopCategory::ADPLL, ADPLLDetector::JK,
                                    DPLLDetector::Exor, LoopFilterType::PassiveLL, 1, true},
                      PhaseRoomCase{"LpllFirstOrder", LoopCategory::LPLL, ADPLLDetector::Exor,
                                    DPLLDetector::Exor, LoopFilterType::PassiveLL, 1, true},
                      PhaseRoomCase{"LpllPassive", LoopCategory::LPLL, ADPLLDetector::Exor,
                                    DPLLDetector::Exor, LoopFilterType::PassiveLL, 2, false},
                      PhaseRoomCase{"DpllPfdPI", LoopCategory::DPLL, ADPLLDetector::Exor,
                                    DPLLDetector::PFD, LoopFilterType::ActivePI, 2, false},
                      PhaseRoomCase{"DpllPfdPIThird", LoopCategory::DPLL, ADPLLDetector::Exor,
                                    DPLLDetector::PFD, LoopFilterType::ActivePI, 3, false},
                      PhaseRoomCase{"DpllExorPIFifth", LoopCategory::DPLL, ADPLLDetector::Exor,
                                    DPLLDetector::Exor, LoopFilterType::ActivePI, 5, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A second-order PI loop's closed-loop phase at 1 Hz is 0 in float: the top stays at 0, where
// the curve starts and which it leaves at once, as it does from 10 Hz.
TEST(PhaseLimitTest, AnEndPointOnAMultipleOf90KeepsThatLimit) {
    PLLParams p = DefaultParams();
    const LoopConfig c = Config(LoopCategory::DPLL, 2, LoopFilterType::ActivePI, DPLLDetector::PFD);
    const LoopModel m = LoadLoopModel(p, c);
    const BodeComputation from1 = ComputeBode(m, c, PoleChoice::Real, {1.0f, 1.0e7f, 10});
    ASSERT_TRUE(from1.ok) << from1.error;
    ASSERT_EQ(from1.data.StartResponse.ClosedLoopPhase, 0.0f) << "the case's premise";
    EXPECT_EQ(from1.data.PhaseTop, 0.0f);
    EXPECT_EQ(from1.data.PhaseBottom, -180.0f);
    const BodeComputation from10 = ComputeBode(m, c, PoleChoice::Real, {10.0f, 1.0e7f, 10});
    ASSERT_TRUE(from10.ok) << from10.error;
    EXPECT_NE(from10.data.StartResponse.ClosedLoopPhase, 0.0f);
    EXPECT_EQ(from10.data.PhaseTop, 0.0f);
    EXPECT_EQ(from10.data.PhaseBottom, -180.0f);
}

TEST(BodeMappingTest, MapsTheLimitsOntoThePlotEdges) {
    Loop l;
    const BodeComputation b = ComputeBode(l.m, l.c, PoleChoice::Real, {1000.0f, 1.0e6f, 50});
    ASSERT_TRUE(b.ok);
    const BodePlotRect r = BodePlotRectFor(1000, 700);
    EXPECT_EQ(r.PlotLeft, 50);
    EXPECT_EQ(r.PlotRight, 750);
    EXPECT_EQ(r.PlotTop, 35);
    EXPECT_EQ(r.PlotBottom, 525);
    EXPECT_EQ(r.PlotMiddle, 280);
    const BodeMapping m = MapBodeAxes(b.data, r);
    EXPECT_NEAR(m.DbOffset + m.DbSlope * b.data.DbTop, 35.0f, 1e-3f);
    EXPECT_NEAR(m.DbOffset + m.DbSlope * b.data.DbBottom, 280.0f, 1e-3f);
    EXPECT_NEAR(m.DegOffset + m.DegSlope * b.data.PhaseTop, 280.0f, 1e-3f);
    EXPECT_NEAR(m.DegOffset + m.DegSlope * b.data.PhaseBottom, 525.0f, 1e-3f);
    EXPECT_NEAR(m.LogFreqOffset + m.LogFreqSlope * 3.0f, 50.0f, 1e-3f);
    EXPECT_NEAR(m.LogFreqOffset + m.LogFreqSlope * 6.0f, 750.0f, 1e-3f);
}

struct EntryCase {
    const char* name;
    float fMin, fMax;
    std::uint32_t points;
    std::uint32_t code;
    const char* message;
    const char* focus;
};

void PrintTo(const EntryCase& c, std::ostream* os) {
    *os << c.name;
}

class BodeEntryTest : public ::testing::TestWithParam<EntryCase> {};

TEST_P(BodeEntryTest, RulesInOrder) {
    const EntryCase& t = GetParam();
    PLLParams p = DefaultParams();
    p.BodefMin = t.fMin;
    p.BodefMax = t.fMax;
    p.BodeNumPoints = t.points;
    const auto rule = CheckBodeEntries(p);
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->code, t.code);
    EXPECT_STREQ(rule->message, t.message);
    EXPECT_STREQ(rule->focus, t.focus);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, BodeEntryTest,
    ::testing::Values(
        EntryCase{"ZeroMin", 0.0f, 1.0f, 50, 1, "fMin must be positive", "EditBodefMin"},
        EntryCase{"ZeroMax", 10.0f, 0.0f, 50, 2, "fMax must be positive", "EditBodefMax"},
        EntryCase{"NegativeMax", 10.0f, -5.0f, 50, 2, "fMax must be positive", "EditBodefMax"},
        EntryCase{"EqualLimits", 1000.0f, 1000.0f, 50, 3, "fMax must be greater than fMin",
                  "EditBodefMax"},
        EntryCase{"ZeroPoints", 1000.0f, 1.0e6f, 0, 4, "NumPoints must be positive",
                  "EditBodeNumPoints"},
        EntryCase{"NegativePoints", 1000.0f, 1.0e6f, static_cast<std::uint32_t>(-3), 4,
                  "NumPoints must be positive", "EditBodeNumPoints"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BodeCalculatorTest, InvalidEntryContinuesWithTheLastValidRange) {
    Loop l;
    BodeCalculator calc;
    auto o = calc.Calculate(true, l.p, l.m, l.c, PoleChoice::Real);
    ASSERT_TRUE(o.computed) << o.error;
    EXPECT_FALSE(o.entryError);
    EXPECT_EQ(calc.Data()->NumPoints, 151u);

    l.p.BodefMax = 500.0f;  // below fMin
    l.p.BodeNumPoints = 10;
    l.m.K0 = 260000.0f;  // the loop changed meanwhile
    o = calc.Calculate(true, l.p, l.m, l.c, PoleChoice::Real);
    ASSERT_TRUE(o.entryError);
    EXPECT_EQ(o.entryError->code, 3u);
    ASSERT_TRUE(o.computed);
    EXPECT_EQ(calc.Data()->NumPoints, 151u);  // old range and density
    EXPECT_EQ(calc.LastValidRange()->fMax, 1.0e6f);
    const LoopResponse now = CalcTransferFunctions(l.m, l.c, PoleChoice::Real, 1000.0f);
    EXPECT_EQ(calc.Data()->BodeOpenDb[0], 10.0f * std::log10(now.OpenLoopMag2));

    // Entries that did not parse: the range stays too.
    l.p.BodefMax = 1.0e7f;
    o = calc.Calculate(false, l.p, l.m, l.c, PoleChoice::Real);
    EXPECT_FALSE(o.entryError);
    EXPECT_TRUE(o.computed);
    EXPECT_EQ(calc.Data()->DecadeEnd, 1.0e6f);
}

TEST(BodeCalculatorTest, NoValidRangeYetComputesNothing) {
    Loop l;
    l.p.BodefMin = 0.0f;
    BodeCalculator calc;
    const auto o = calc.Calculate(true, l.p, l.m, l.c, PoleChoice::Real);
    ASSERT_TRUE(o.entryError);
    EXPECT_EQ(o.entryError->code, 1u);
    EXPECT_FALSE(o.computed);
    EXPECT_FALSE(o.error.empty());
    EXPECT_EQ(calc.Data(), nullptr);
}

TEST(BodeCalculatorTest, TooManyPointsAreRefusedAndTheOldPlotStays) {
    Loop l;
    BodeCalculator calc;
    ASSERT_TRUE(calc.Calculate(true, l.p, l.m, l.c, PoleChoice::Real).computed);
    l.p.BodeNumPoints = 2147483647u;
    const auto o = calc.Calculate(true, l.p, l.m, l.c, PoleChoice::Real);
    EXPECT_FALSE(o.entryError);
    EXPECT_FALSE(o.computed);
    EXPECT_NE(o.error.find("Too many points"), std::string::npos);
    EXPECT_EQ(calc.Data()->NumPoints, 151u);
}

TEST(ComputeBodeTest, DegenerateLoopFailsInsteadOfHanging) {
    for (float k0 :
         {0.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        Loop l;
        l.m.K0 = k0;
        const BodeComputation b = ComputeBode(l.m, l.c, PoleChoice::Real, {1000.0f, 1.0e6f, 50});
        EXPECT_FALSE(b.ok) << k0;
        EXPECT_FALSE(b.error.empty());
    }
}

}  // namespace
}  // namespace pw
