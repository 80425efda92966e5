// The axis rule, the display's scaling, the picture's positions and the protocol texts.

#include <gtest/gtest.h>

#include <string>

#include "CaseNames.h"
#include "SimTestSupport.h"
#include "core/sim/LoopState.h"
#include "core/sim/Protocol.h"
#include "core/sim/SignalAxes.h"

namespace pw {
namespace {

using test::DefaultParams;

struct AxisCase {
    float lo, hi;
    int nDiv, pos;
    float outLo, outHi, tick;
    int exp;
};

void PrintTo(const AxisCase& c, std::ostream* os) {
    *os << names::Join(c.lo, "To", c.hi, "Part", c.pos, "Of", c.nDiv);
}

class NiceAxisRule : public ::testing::TestWithParam<AxisCase> {};

TEST_P(NiceAxisRule, RangesTicksAndExponents) {
    const AxisCase& c = GetParam();
    const NiceAxisResult r = NiceAxis(c.lo, c.hi, c.nDiv, c.pos);
    EXPECT_NEAR(r.lo, c.outLo, 1e-4f * std::max(1.0f, std::fabs(c.outLo)));
    EXPECT_NEAR(r.hi, c.outHi, 1e-4f * std::max(1.0f, std::fabs(c.outHi)));
    EXPECT_FLOAT_EQ(r.tick, c.tick);
    EXPECT_EQ(r.exp, c.exp);
}

INSTANTIATE_TEST_SUITE_P(Cases, NiceAxisRule,
                         ::testing::Values(
                             // 0..5: tick 1, rounded out to 6 (cut back to the supply by ScaleY).
                             AxisCase{0.0f, 5.0f, 1, 1, 0.0f, 6.0f, 1.0f, 0},
                             // A span of exactly 1000 keeps exponent 0; just above it goes to -3.
                             AxisCase{0.0f, 1000.0f, 1, 1, 0.0f, 1100.0f, 100.0f, 0},
                             AxisCase{0.0f, 1001.0f, 1, 1, 0.0f, 1.2f, 0.2f, -3},
                             // Milliseconds: 0..0.001 s becomes 0..1.2 ms with exponent 3.
                             AxisCase{0.0f, 0.001f, 1, 1, 0.0f, 1.2f, 0.2f, 3},
                             // Negative ends round outward one tick further.
                             AxisCase{-3.0f, -1.0f, 1, 1, -3.5f, -1.0f, 0.5f, 0},
                             AxisCase{-3.0f, 7.0f, 1, 1, -6.0f, 8.0f, 2.0f, 0},
                             // An end nearer zero than a thousandth of the span is zero: a
                             // locked loop's -0.03 Hz starts the axis at 0, not a tick below,
                             // and a top end just below zero ends the axis above the trace.
                             AxisCase{-0.03f, 14285.0f, 1, 1, 0.0f, 16.0f, 2.0f, -3},
                             AxisCase{-14285.0f, -0.03f, 1, 1, -18.0f, 2.0f, 2.0f, -3},
                             AxisCase{-14285.0f, 0.03f, 1, 1, -18.0f, 2.0f, 2.0f, -3},
                             // Just beyond that the end still rounds outward.
                             AxisCase{-20.0f, 14285.0f, 1, 1, -4.0f, 16.0f, 2.0f, -3},
                             AxisCase{-0.002f, 1.0f, 1, 1, -0.4f, 1.2f, 0.2f, 0},
                             AxisCase{-0.0009f, 1.0f, 1, 1, 0.0f, 1.2f, 0.2f, 0},
                             // Zoom 4: the first and the last quarter, not rounded.
                             AxisCase{0.0f, 8.0f, 4, 0, 0.0f, 2.0f, 0.5f, 0},
                             AxisCase{0.0f, 8.0f, 4, 100, 6.0f, 8.0f, 0.5f, 0},
                             AxisCase{0.0f, 8.0f, 4, 50, 3.0f, 5.0f, 0.5f, 0}),
                         ::testing::PrintToStringParamName());

TEST(NiceAxisRule, EmptyRangeDoesNotHang) {
    const NiceAxisResult r = NiceAxis(2.0f, 2.0f, 1, 1);
    EXPECT_GT(r.hi, r.lo);
    EXPECT_GT(r.tick, 0.0f);
}

TEST(UnitPrefixes, EngineeringNames) {
    EXPECT_EQ(UnitPrefix(-3), "k");
    EXPECT_EQ(UnitPrefix(0), "");
    EXPECT_EQ(UnitPrefix(15), "");
    EXPECT_EQ(UnitPrefix(3), "m");
    EXPECT_EQ(UnitPrefix(6), "u");
    EXPECT_EQ(UnitPrefix(9), "n");
    EXPECT_EQ(UnitPrefix(12), "p");
    EXPECT_EQ(UnitPrefix(-6), "M");
    EXPECT_EQ(UnitPrefix(-9), "G");
    EXPECT_EQ(UnitPrefix(-12), "T");
    EXPECT_EQ(UnitPrefix(1), "");
}

TEST(ScaleYRule, VoltageAxisIsCutBackToTheSupply) {
    PLLParams p = DefaultParams();
    RunSetup r;
    r.types.loop = LoopCategory::DPLL;
    p.USupN = 0.0f;
    p.USupP = 5.0f;
    SignalAxes a;
    ScaleY(a, p, r, TraceExtremes{0.0f, 5.0f, 1.0f, 4.0f});
    EXPECT_FLOAT_EQ(a.Y1Lo, 0.0f);
    EXPECT_FLOAT_EQ(a.Y1Hi, 5.0f);
    EXPECT_FLOAT_EQ(a.Y1Tick, 1.0f);
    EXPECT_EQ(a.Y1Exp, 0);
    EXPECT_EQ(UnitPrefix(a.Y1Exp), "");
    EXPECT_FLOAT_EQ(a.Y2Hi, a.Y1Hi);
    EXPECT_FLOAT_EQ(a.Y2Lo, a.Y1Lo);
    // A flat trace is widened to 0.1 V.
    ScaleY(a, p, r, TraceExtremes{2.5f, 2.5f, 2.5f, 2.5f});
    EXPECT_GT(a.Y1Hi, a.Y1Lo);
    EXPECT_EQ(a.Y1Exp, 3);
}

TEST(ScaleYRule, AdpllAxesShareTheirDivisions) {
    PLLParams p = DefaultParams();
    RunSetup r;
    r.types.loop = LoopCategory::ADPLL;
    SignalAxes a;
    // -5.01..4.98 Hz: tick 1, rounded out to -7..5, 12 divisions.
    ScaleY(a, p, r, TraceExtremes{-100.0f, 100.0f, -5.01f, 4.98f});
    EXPECT_FLOAT_EQ(a.Y2Lo, -7.0f);
    EXPECT_FLOAT_EQ(a.Y2Hi, 5.0f);
    EXPECT_EQ(a.Y2Exp, 0);
    const float c = std::floor((a.Y2Hi - a.Y2Lo) / a.Y2Tick + 0.1f);
    ASSERT_EQ(c, 12.0f);
    EXPECT_FLOAT_EQ(a.Y1Lo, -360.0f);
    EXPECT_FLOAT_EQ(a.Y1Hi, 720.0f);
    EXPECT_FLOAT_EQ(a.Y1Tick, 90.0f);
    // A locked loop's offset a few hundredths of a hertz below zero: the axis starts at 0.
    ScaleY(a, p, r, TraceExtremes{-100.0f, 100.0f, -0.03f, 14285.0f});
    EXPECT_FLOAT_EQ(a.Y2Lo, 0.0f);
    EXPECT_EQ(a.Y2Exp, -3);
    EXPECT_GE(a.Y2Hi * 1000.0f, 14285.0f);
    // Few divisions: the frequency axis grows to 8.
    ScaleY(a, p, r, TraceExtremes{0.0f, 0.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(std::floor((a.Y2Hi - a.Y2Lo) / a.Y2Tick + 0.1f), 8.0f);
    EXPECT_FLOAT_EQ(a.Y1Hi, 360.0f);
}

TEST(ScaleXRule, TimeAxisAndZoomWindow) {
    PLLParams p = DefaultParams();
    RunSetup r;
    r.types.loop = LoopCategory::DPLL;
    r.f1 = 100000.0f;
    r.nSamp = 4;
    r.steps = 400;  // 1 ms
    p.SimulZoomFact = 1;
    SignalAxes a;
    ScaleX(a, p, r, 0);
    EXPECT_EQ(a.XExp, 3);
    EXPECT_FLOAT_EQ(a.XLo, 0.0f);
    EXPECT_NEAR(a.XHi, 1.2f, 1e-6f);
    // Zoom 4: a quarter of the run, 250 us, shown in microseconds.
    p.SimulZoomFact = 4;
    ScaleX(a, p, r, 0);
    EXPECT_EQ(a.XExp, 6);
    EXPECT_NEAR(a.XLo, 0.0f, 1e-3f);
    EXPECT_NEAR(a.XHi, 250.0f, 1e-3f);
    ScaleX(a, p, r, 100);
    EXPECT_NEAR(a.XLo, 750.0f, 1e-3f);
    EXPECT_NEAR(a.XHi, 1000.0f, 1e-3f);
    // An empty run still has a time axis.
    r.steps = 0;
    p.SimulZoomFact = 1;
    ScaleX(a, p, r, 0);
    EXPECT_GT(a.XHi, a.XLo);
}

TextMeasure FixedFont() {
    // 6 pixels per character, 10 pixels high.
    return {[](const std::string& s) { return static_cast<int>(s.size()) * 6; },
            [](const std::string&) { return 10; }};
}

TEST(PlotLayout, GridLabelsAndTitlesOfAVoltagePlot) {
    SignalAxes a;
    a.XLo = 0.0f;
    a.XHi = 1.2f;
    a.XTick = 0.2f;
    a.XExp = 3;
    a.Y1Lo = a.Y2Lo = 0.0f;
    a.Y1Hi = a.Y2Hi = 5.0f;
    a.Y1Tick = a.Y2Tick = 1.0f;
    const PlotRect r{100, 50, 700, 550};
    const PlotFrame f = LayoutPlotFrame(a, r, false, PlotTarget::Screen, FixedFont());
    // Vertical lines at 0.2 .. 1.2 (6), horizontal at 0 .. 5 (6).
    ASSERT_EQ(f.grid.size(), 12u);
    EXPECT_EQ(f.grid[0].x0, 100 + 100);
    EXPECT_EQ(f.grid[0].y0, 550);
    EXPECT_EQ(f.grid[0].y1, 50);
    EXPECT_EQ(f.grid[6].y0, 550);  // 0 V at the bottom
    EXPECT_EQ(f.grid[11].y0, 50);  // 5 V at the top
    // Time labels 0.2 .. 1.0 (the last tick has none), above the bottom edge.
    ASSERT_EQ(f.timeLabels.size(), 5u);
    EXPECT_EQ(f.timeLabels[0].text, "0.2");
    EXPECT_EQ(f.timeLabels[0].x, 202);
    EXPECT_EQ(f.timeLabels[0].y, 550 - 12);
    // Left labels 1 .. 5 at (L + 2, y + 2).
    ASSERT_EQ(f.leftLabels.size(), 5u);
    EXPECT_EQ(f.leftLabels[0].text, "1");
    EXPECT_EQ(f.leftLabels[0].x, 102);
    EXPECT_EQ(f.leftLabels[0].y, 450 + 2);
    EXPECT_TRUE(f.rightLabels.empty());
    EXPECT_EQ(f.timeTitle.text, "t [ms]");
    EXPECT_EQ(f.timeTitle.blanks, "      ");
    EXPECT_EQ(f.timeTitle.x, 700 - 36 - 2);
    EXPECT_EQ(f.timeTitle.y, 552);
    EXPECT_EQ(f.leftTitle.text, "Ud [V]");
    EXPECT_EQ(f.leftTitle.y, 50 - 10 - 2);
    EXPECT_EQ(f.leftTitle.colorItem, ItemCurve1);
    EXPECT_EQ(f.rightTitle.text, "Uf [V]");
    EXPECT_EQ(f.rightTitle.colorItem, ItemCurve2);
}

TEST(PlotLayout, AdpllRightAxisAndPrintedLeftLabels) {
    SignalAxes a;
    a.XHi = 1.0f;
    a.XTick = 0.2f;
    a.Y1Lo = -360.0f;
    a.Y1Hi = 360.0f;
    a.Y1Tick = 90.0f;
    a.Y2Lo = -2.0f;
    a.Y2Hi = 2.0f;
    a.Y2Tick = 0.5f;
    a.Y2Exp = -3;
    const PlotRect r{0, 0, 800, 800};
    const PlotFrame screen = LayoutPlotFrame(a, r, true, PlotTarget::Screen, FixedFont());
    const PlotFrame print = LayoutPlotFrame(a, r, true, PlotTarget::Printer, FixedFont());
    EXPECT_EQ(screen.leftLabels[0].x, 0);
    EXPECT_EQ(print.leftLabels[0].x, 2);
    ASSERT_EQ(screen.rightLabels.size(), 8u);
    EXPECT_EQ(screen.rightLabels[0].text, "-1.5");
    EXPECT_EQ(screen.rightLabels[0].x, 800 - 24 - 2);
    EXPECT_EQ(screen.leftTitle.text, "Theta_E [deg]");
    EXPECT_EQ(screen.rightTitle.text, "delta_f2 [kHz]");
    // Vertical 5, left 9, right 9.
    EXPECT_EQ(screen.grid.size(), 5u + 9u + 9u);
}

TEST(PlotLayout, VisibleRecordsOfAZoomWindow) {
    SignalAxes a;
    a.XExp = 3;
    a.XLo = 0.25f;
    a.XHi = 0.5f;
    // 10 us per record: 0.01 ms.
    const VisibleRecords v = VisibleRange(a, 1e-5, 101);
    EXPECT_EQ(v.i0, 25);
    EXPECT_EQ(v.i1, 50);
    a.XLo = 0.0f;
    a.XHi = 2.0f;
    const VisibleRecords all = VisibleRange(a, 1e-5, 101);
    EXPECT_EQ(all.i0, 0);
    EXPECT_EQ(all.i1, 100);
    FloatVectorType trace(101, FloatVector{2.5f, 1.0f});
    a.Y1Lo = a.Y2Lo = 0.0f;
    a.Y1Hi = a.Y2Hi = 5.0f;
    const PlotCurves c = LayoutCurves(a, PlotRect{0, 0, 200, 100}, trace, 1e-5);
    ASSERT_EQ(c.x.size(), 101u);
    EXPECT_EQ(c.x[0], 0);
    EXPECT_EQ(c.x[100], 100);
    EXPECT_EQ(c.y1[0], 50);
    EXPECT_EQ(c.y2[0], 80);
}

// ---- Protocol ----

TEST(ProtocolText, LinesOfAnAdpllRunWithNoise) {
    PLLParams p = DefaultParams();
    const SimulTypes models{LoopCategory::ADPLL, PDModel::Exor, LFModel::KCounter,
                            OscModel::IDCounter};
    const auto lines = ProtocolLines(p, models, true, true, ProtocolDateTime{5, 3, 2002, 9, 7});
    const std::vector<std::string> expected = {"ADPLL Simulation\n\r",
                                               "5-3-2002  9:7\r\n",
                                               "PD = EXOR\r\n",
                                               "LF = K-Counter\r\n",
                                               "OSC = I/D-Counter\r\n",
                                               "Center frequency = 100000 Hz\r\n",
                                               "Response on frequency step 2000 Hz\r\n",
                                               "SNR(db) = 20 db",
                                               "NoiseBW(rel) = 0.5"};
    EXPECT_EQ(lines, expected);
}

TEST(ProtocolText, PhaseStepWithoutNoise) {
    PLLParams p = DefaultParams();
    const SimulTypes models{LoopCategory::DPLL, PDModel::PFD, LFModel::ActivePI,
                            OscModel::VCOScaler};
    const auto lines =
        ProtocolLines(p, models, false, false, ProtocolDateTime{31, 12, 2026, 23, 59});
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "DPLL Simulation\n\r");
    EXPECT_EQ(lines[1], "31-12-2026  23:59\r\n");
    EXPECT_EQ(lines[2], "PD = Phase-Frequency Detector\r\n");
    EXPECT_EQ(lines[3], "LF = active PI\r\n");
    EXPECT_EQ(lines[4], "OSC = VCO + prescaler\r\n");
    EXPECT_EQ(lines[6], "Response on phase step 90 deg");
    EXPECT_EQ(lines[7], "No noise added");
}

TEST(ProtocolPage, SquareDecidedByHeightOrWidth) {
    // Landscape: the height decides.
    const PlotRect land = ProtocolPrintRect(3000, 2000, 50, 350);
    EXPECT_EQ(land.right - land.left, static_cast<int>(0.8 * 2000 - 1.2 * 350 - 2.4 * 50));
    EXPECT_EQ(land.left, 300);
    EXPECT_EQ(land.top, 200 + 60);
    EXPECT_EQ(land.bottom - land.top, land.right - land.left);
    // Narrow portrait: the width decides.
    const PlotRect port = ProtocolPrintRect(1000, 3000, 50, 350);
    EXPECT_EQ(port.right - port.left, 800);
    const auto tops = ProtocolLineTops(port, 20, 30, 3);
    EXPECT_EQ(tops, (std::vector<int>{port.bottom + 22, port.bottom + 52, port.bottom + 82}));
}

}  // namespace
}  // namespace pw
