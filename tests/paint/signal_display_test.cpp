// The signal display painted into images: what the frame, grid, curves and titles look like,
// the empty frame of a run without steps, and the thinned curves against the plain drawing
// through every record.

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>

#include "CaseNames.h"
#include "core/params/PLLParams.h"
#include "core/sim/SignalAxes.h"
#include "paint/Canvas.h"
#include "paint/SignalDisplay.h"

namespace pw::test {
namespace {

const QColor kLabels(0, 0, 0);
const QColor kCurve1(255, 0, 0);
const QColor kCurve2(0, 0, 255);
const QColor kBackground(255, 255, 200);
const QColor kGrid(0, 160, 0);

// A run's record and what the engine tells of the run, as the display reads them, with
// distinct colours for everything it draws.
struct Trial {
    PLLParams p = ZeroParams();
    RunSetup setup;
    FloatVectorType trace;
    double spacing = 0;

    explicit Trial(bool adpll) {
        ApplyDefaults(p);
        p.ItemColor[ItemAxisTickLabels] = RefFromColor(kLabels);
        p.ItemColor[ItemCurve1] = RefFromColor(kCurve1);
        p.ItemColor[ItemCurve2] = RefFromColor(kCurve2);
        p.ItemColor[ItemFrameBackground] = RefFromColor(kBackground);
        p.ItemColor[ItemGrid] = RefFromColor(kGrid);
        p.USupP = 5.0f;
        p.USupN = 0.0f;
        p.Simulf0 = 100000.0f;
        p.SimulnSamp = adpll ? 1 : 4;
        p.SimulZoomFact = 1;
        setup.supplyMid = 2.5f;
        setup.f1 = 100000.0f;
        setup.nSamp = p.SimulnSamp;
        setup.types.loop = adpll ? LoopCategory::ADPLL : LoopCategory::LPLL;
        spacing = 1.0 / (static_cast<double>(p.SimulnSamp) * setup.f1);
    }

    // Fills the trace and sets the step count the loop would have left.
    void Record(const FloatVectorType& t) {
        trace = t;
        setup.steps = static_cast<std::uint32_t>(t.size() - 1);
    }

    TraceExtremes Extremes() const {
        TraceExtremes e{trace[0].first, trace[0].first, trace[0].second, trace[0].second};
        for (const FloatVector& v : trace) {
            e.Widen(v);
        }
        return e;
    }
};

class Picture {
  public:
    explicit Picture(Trial& run, int scrollPos = 0)
        : display_(&run.p, run.setup, run.Extremes().Trace1Min, run.Extremes().Trace1Max,
                   run.Extremes().Trace2Min, run.Extremes().Trace2Max, 51, 80, 460, 464, &run.trace,
                   run.spacing) {
        display_.ScaleY();
        display_.ScaleX(scrollPos);
    }

    QImage Paint(bool decimate) const {
        QImage image(520, 520, QImage::Format_RGB32);
        image.fill(Qt::lightGray);
        QPainter painter(&image);
        Canvas canvas(painter);
        QFont font(QStringLiteral("Arial"));
        font.setPointSize(10);
        display_.Paint(canvas, DisplayStyle{font, decimate});
        return image;
    }

    const SignalDisplay& Display() const { return display_; }

  private:
    SignalDisplay display_;
};

int CountColour(const QImage& image, const QRect& area, const QColor& colour) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += image.pixelColor(x, y) == colour;
    return n;
}

// Text is smoothed, so its pixels are shades: count those clearly tinted towards the colour's
// strongest channel.
int CountTinted(const QImage& image, const QRect& area, const QColor& colour) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int r = c.red(), g = c.green(), b = c.blue();
            if (colour == kCurve1)
                n += r > g + 60 && r > b + 60;
            if (colour == kCurve2)
                n += b > r + 60 && b > g + 60;
            if (colour == kLabels)
                n += r + g + b < 200;
        }
    return n;
}

enum class Shape { Noisy, Rails, Steps };

// Traces with many records per pixel column. Noisy: a settling loop with white noise and rare
// spikes. Rails: a digital detector jumping between its two output levels with a filtered
// output, so that long runs of records share one pixel. Steps: values from a few levels only.
FloatVectorType LongTrace(std::size_t n, bool adpll, Shape shape = Shape::Noisy) {
    if (shape != Shape::Noisy) {
        std::mt19937 rng(11);
        std::uniform_int_distribution<int> run(1, 40);
        FloatVectorType t(n);
        float level = 0.0f;
        float filtered = 2.5f;
        std::size_t next = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (i == next) {
                level = shape == Shape::Rails ? (level == 0.0f ? 5.0f : 0.0f)
                                              : 0.5f * static_cast<float>(run(rng) % 9);
                next = i + static_cast<std::size_t>(run(rng));
            }
            filtered += (level - filtered) * 0.001f;
            t[i] = adpll ? FloatVector{level * 72.0f - 180.0f, filtered * 100.0f}
                         : FloatVector{level, filtered};
        }
        return t;
    }
    std::mt19937 rng(7);
    std::normal_distribution<float> noise(0.0f, adpll ? 20.0f : 0.3f);
    std::uniform_int_distribution<int> spike(0, 5000);
    FloatVectorType t(n);
    for (std::size_t i = 0; i < n; ++i) {
        const float s = std::exp(-static_cast<float>(i) / (n / 5.0f));
        if (adpll) {
            t[i].first = 300.0f * s * std::cos(i * 0.001f) + noise(rng);
            t[i].second = 2000.0f * (1.0f - s) + noise(rng) * 3.0f;
        } else {
            t[i].first = 2.5f + 2.0f * s * std::sin(i * 0.0005f) + noise(rng);
            t[i].second = 2.5f + 1.0f * (1.0f - s);
            if (spike(rng) == 0)
                t[i].first = spike(rng) % 2 ? 4.9f : 0.1f;
        }
    }
    return t;
}

struct ThinningCase {
    const char* name;
    Shape shape;
    bool adpll;
    std::size_t records;
    int penWidth1;
    int penWidth2;
    std::uint32_t zoom;
    int scrollPos;
};

void PrintTo(const ThinningCase& c, std::ostream* os) {
    *os << c.name;
}

class ThinningTest : public ::testing::TestWithParam<ThinningCase> {};

TEST_P(ThinningTest, ThinnedCurvesDrawTheSamePictureAsEveryRecord) {
    const ThinningCase& c = GetParam();
    Trial run(c.adpll);
    run.Record(LongTrace(c.records, c.adpll, c.shape));
    run.p.PenWidth[0] = c.penWidth1;
    run.p.PenWidth[1] = c.penWidth2;
    run.p.SimulZoomFact = c.zoom;
    Picture picture(run, c.scrollPos);
    const QImage thinned = picture.Paint(true);
    const QImage plain = picture.Paint(false);
    int differing = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            differing += plain.pixel(x, y) != thinned.pixel(x, y);
    EXPECT_EQ(differing, 0);
    // Both curves are really there.
    const QRect frame(51, 80, 409, 384);
    EXPECT_GT(CountColour(plain, frame, kCurve1), 400);
    EXPECT_GT(CountColour(plain, frame, kCurve2), 200);
}

INSTANTIATE_TEST_SUITE_P(
    Traces, ThinningTest,
    ::testing::Values(ThinningCase{"LpllThinPen", Shape::Noisy, false, 400001, 1, 1, 1, 0},
                      ThinningCase{"LpllWidePens", Shape::Noisy, false, 400001, 2, 3, 1, 0},
                      ThinningCase{"AdpllTwoAxes", Shape::Noisy, true, 250001, 1, 2, 1, 0},
                      ThinningCase{"ZoomedMiddle", Shape::Noisy, false, 400001, 2, 1, 3, 50},
                      ThinningCase{"ZoomedEnd", Shape::Noisy, true, 250001, 1, 1, 16, 100},
                      ThinningCase{"RailsThinPen", Shape::Rails, false, 300001, 1, 1, 1, 0},
                      ThinningCase{"RailsZoomed", Shape::Rails, false, 300001, 1, 2, 8, 30},
                      ThinningCase{"StepsThinPen", Shape::Steps, false, 300001, 1, 1, 1, 0},
                      ThinningCase{"StepsAdpll", Shape::Steps, true, 300001, 1, 1, 2, 100},
                      ThinningCase{"FewerRecordsThanPixels", Shape::Noisy, false, 150, 2, 2, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SignalDisplay, FrameGridCurvesAndTitles) {
    Trial run(false);
    FloatVectorType t(4001, FloatVector{1.0f, 4.0f});
    t[0] = {2.5f, 2.5f};
    t[1] = {0.0f, 5.0f};
    run.Record(t);
    run.p.PenWidth[0] = 1;
    run.p.PenWidth[1] = 1;
    Picture picture(run);
    const QImage image = picture.Paint(true);
    const SignalAxes& a = picture.Display().Axes();
    // Extremes 0 and 5 V with a 0..5 V supply: the voltage axis 0..5 with tick 1 and no prefix
    // (the outward rounding to 6 is cut back to the supply).
    EXPECT_FLOAT_EQ(a.Y1Lo, 0.0f);
    EXPECT_FLOAT_EQ(a.Y1Hi, 5.0f);
    EXPECT_FLOAT_EQ(a.Y1Tick, 1.0f);
    EXPECT_EQ(a.Y1Exp, 0);
    const PlotMapping map{PlotRect{51, 80, 460, 464}, a};

    // Background inside, nothing outside the frame's left edge but the titles' space.
    EXPECT_EQ(image.pixelColor(300, 100), kBackground);
    EXPECT_EQ(image.pixelColor(20, 300), QColor(Qt::lightGray));
    // Horizontal grid line at 3 V, away from labels and curves.
    EXPECT_EQ(image.pixelColor(300, map.Y1(3.0f)), kGrid);
    // Curve 1 at 1 V and curve 2 at 4 V across the plot.
    for (int x : {150, 300, 440}) {
        EXPECT_EQ(image.pixelColor(x, map.Y1(1.0f)), kCurve1) << x;
        EXPECT_EQ(image.pixelColor(x, map.Y2(4.0f)), kCurve2) << x;
    }
    // Left title in curve 1's colour above the frame, right title in curve 2's.
    EXPECT_GT(CountTinted(image, QRect(51, 40, 100, 39), kCurve1), 10);
    EXPECT_GT(CountTinted(image, QRect(360, 40, 100, 39), kCurve2), 10);
    EXPECT_EQ(CountTinted(image, QRect(51, 40, 100, 39), kCurve2), 0);
    // The time title below the frame, right-aligned.
    EXPECT_GT(CountTinted(image, QRect(380, 466, 80, 30), kLabels), 10);
    EXPECT_EQ(CountTinted(image, QRect(51, 466, 200, 30), kLabels), 0);
}

// ---- Curves kept inside the plot ----

// The plot of Picture, right and bottom lines included (the lowest value lies on the bottom
// line), and the band above it where the axis titles stand in the curves' colours.
const QRect kPlot(51, 80, 410, 385);

int PixelsOutsideThePlot(const QImage& image, int titleBand) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (kPlot.contains(x, y) || (y >= kPlot.top() - titleBand && y < kPlot.top() &&
                                         x >= kPlot.left() && x <= kPlot.right()))
                continue;
            const QColor c = image.pixelColor(x, y);
            n += c == kCurve1 || c == kCurve2;
        }
    return n;
}

struct ClipCase {
    const char* name;
    bool adpll;
    std::uint32_t zoom;
    int scrollPos;
    int penWidth;
    // Record i of n; the first record is the loop at rest.
    std::function<FloatVector(std::size_t i, std::size_t n)> record;
};

void PrintTo(const ClipCase& c, std::ostream* os) {
    *os << c.name;
}

class SignalClipping : public ::testing::TestWithParam<ClipCase> {};

TEST_P(SignalClipping, CurvesStayInsideThePlot) {
    const ClipCase& c = GetParam();
    Trial run(c.adpll);
    FloatVectorType t(2001);
    for (std::size_t i = 0; i < t.size(); ++i)
        t[i] = c.record(i, t.size());
    run.Record(t);
    run.p.SimulZoomFact = c.zoom;
    run.p.PenWidth[0] = c.penWidth;
    run.p.PenWidth[1] = c.penWidth;
    Picture picture(run, c.scrollPos);
    for (const bool decimate : {true, false}) {
        const QImage image = picture.Paint(decimate);
        EXPECT_GT(CountColour(image, kPlot, kCurve1), 100) << decimate;
        EXPECT_GT(CountColour(image, kPlot, kCurve2), 100) << decimate;
        EXPECT_EQ(PixelsOutsideThePlot(image, 20), 0) << decimate;
    }
}

FloatVector Rest(bool adpll) {
    return adpll ? FloatVector{0.0f, 0.0f} : FloatVector{2.5f, 2.5f};
}

INSTANTIATE_TEST_SUITE_P(
    Traces, SignalClipping,
    ::testing::Values(
        // The voltage axis stops at the supply; a detector spike far beyond it is cut at the
        // frame.
        ClipCase{"SpikesBeyondTheSupply", false, 1, 0, 2,
                 [](std::size_t i, std::size_t) {
                     if (i == 0)
                         return Rest(false);
                     if (i % 400 == 200)
                         return FloatVector{1.0e6f, -1.0e6f};
                     if (i % 400 == 0)
                         return FloatVector{-40.0f, 60.0f};
                     return FloatVector{1.0f + 0.001f * static_cast<float>(i % 7), 4.0f};
                 }},
        // A zoom window cuts a steep ramp at both edges, the records beyond them included.
        ClipCase{"ZoomedRamp", false, 8, 40, 3,
                 [](std::size_t i, std::size_t n) {
                     const float u = 5.0f * static_cast<float>(i) / static_cast<float>(n);
                     return i == 0 ? Rest(false) : FloatVector{u, 5.0f - u};
                 }},
        ClipCase{"ZoomedSawtooth", false, 16, 70, 1,
                 [](std::size_t i, std::size_t) {
                     const float u = static_cast<float>(i % 9) * 0.6f;
                     return i == 0 ? Rest(false) : FloatVector{u, 4.8f - u};
                 }},
        // The ADPLL's phase axis is fixed; a phase far beyond it and a frequency spike.
        ClipCase{"AdpllBeyondThePhaseAxis", true, 1, 0, 2,
                 [](std::size_t i, std::size_t) {
                     if (i == 0)
                         return Rest(true);
                     const bool spike = i % 300 == 150;
                     return FloatVector{spike ? 1.0e5f : 30.0f, spike ? -1.0e9f : 500.0f};
                 }},
        ClipCase{"AdpllZoomed", true, 4, 55, 2,
                 [](std::size_t i, std::size_t) {
                     return i == 0 ? Rest(true)
                                   : FloatVector{static_cast<float>(i % 17) * 40.0f - 300.0f,
                                                 static_cast<float>(i % 5) * 300.0f - 600.0f};
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

// A zoomed curve runs from the left edge to the right edge of the plot, also where the edges
// fall between two records (a few pixels apart here).
struct EdgeCase {
    std::uint32_t zoom;
    int scrollPos;
};

void PrintTo(const EdgeCase& c, std::ostream* os) {
    *os << names::Join("Zoom", c.zoom, "At", c.scrollPos);
}

class ZoomedEdges : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(ZoomedEdges, CurvesReachBothEdges) {
    const EdgeCase& c = GetParam();
    Trial run(false);
    FloatVectorType t(201);
    t[0] = {2.5f, 2.5f};
    t[1] = {0.0f, 5.0f};
    for (std::size_t i = 2; i < t.size(); ++i)
        t[i] = {1.0f + 0.01f * static_cast<float>(i % 5), 4.0f};
    run.Record(t);
    run.p.SimulZoomFact = c.zoom;
    run.p.PenWidth[0] = 1;
    run.p.PenWidth[1] = 1;
    Picture picture(run, c.scrollPos);
    const QImage image = picture.Paint(true);
    const VisibleRecords vr = VisibleRange(picture.Display().Axes(), run.spacing, t.size());
    const PlotMapping map{PlotRect{51, 80, 460, 464}, picture.Display().Axes()};
    // The records are far apart: inside the run the first and last record within the window
    // lie pixels off its edges.
    if (c.scrollPos > 0) {
        ASSERT_GT(map.X(static_cast<float>((vr.i0 + 1) * vr.sdt)), kPlot.left() + 2);
    }
    if (c.scrollPos < 100) {
        ASSERT_LT(map.X(static_cast<float>((vr.i1 - 1) * vr.sdt)), kPlot.right() - 3);
    }
    // The first and the last column of the background; a window at the end of the run ends
    // with its last record, on the right edge but for float rounding, as the whole run does.
    std::vector<int> edges = {kPlot.left()};
    if (c.scrollPos < 100)
        edges.push_back(kPlot.right() - 1);
    for (const int x : edges) {
        const QRect column(x, kPlot.top(), 1, kPlot.height());
        EXPECT_GT(CountColour(image, column, kCurve1), 0) << x;
        EXPECT_GT(CountColour(image, column, kCurve2), 0) << x;
    }
    EXPECT_EQ(PixelsOutsideThePlot(image, 20), 0);
}

INSTANTIATE_TEST_SUITE_P(Windows, ZoomedEdges,
                         ::testing::Values(EdgeCase{16, 0}, EdgeCase{16, 33}, EdgeCase{16, 50},
                                           EdgeCase{16, 100}, EdgeCase{5, 71}, EdgeCase{3, 45}),
                         ::testing::PrintToStringParamName());

// ---- Labels over the curves ----

enum class LabelRow { Time, Left, Right };

struct LabelCase {
    const char* name;
    bool adpll;
    LabelRow row;
    PlotTarget target;
};

void PrintTo(const LabelCase& c, std::ostream* os) {
    *os << c.name;
}

class LabelsOverCurves : public ::testing::TestWithParam<LabelCase> {};

TEST_P(LabelsOverCurves, CurveRunningThroughALabelLeavesItReadable) {
    const LabelCase& c = GetParam();
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(10);
    QImage image(520, 520, QImage::Format_RGB32);
    image.fill(Qt::lightGray);
    const QFontMetrics fm(font, &image);
    const PlotRect r{51, 80, 460, 464};

    // First the axes of a trace of the run's range, to find the label; then a curve flat
    // through the middle of that label's box.
    Trial run(c.adpll);
    FloatVectorType t(3001, c.adpll ? FloatVector{0.0f, 0.0f} : FloatVector{2.5f, 2.5f});
    t[1] = c.adpll ? FloatVector{-300.0f, -400.0f} : FloatVector{0.0f, 0.0f};
    t[2] = c.adpll ? FloatVector{300.0f, 400.0f} : FloatVector{5.0f, 5.0f};
    run.Record(t);
    const Picture probe(run);
    const SignalAxes& a = probe.Display().Axes();
    const TextMeasure measure{
        [&fm](const std::string& s) { return fm.horizontalAdvance(QString::fromStdString(s)); },
        [&fm](const std::string&) { return fm.height(); }};
    const PlotFrame frame = LayoutPlotFrame(a, r, c.adpll, c.target, measure);
    const std::vector<PlotText>& labels = c.row == LabelRow::Time   ? frame.timeLabels
                                          : c.row == LabelRow::Left ? frame.leftLabels
                                                                    : frame.rightLabels;
    ASSERT_GE(labels.size(), 3u);
    const PlotText& label = labels[1];
    const QRect box(label.x, label.y, fm.horizontalAdvance(QString::fromStdString(label.text)),
                    fm.height());
    const int y = box.center().y();
    // The value whose pixel is row y on the curve's axis.
    const bool second = c.row != LabelRow::Left;
    const float lo = second ? a.Y2Lo : a.Y1Lo;
    const float hi = second ? a.Y2Hi : a.Y1Hi;
    const float scale = std::pow(10.0f, static_cast<float>(second ? a.Y2Exp : a.Y1Exp));
    const float value = (lo + (static_cast<float>(r.bottom - y) - 0.5f) * (hi - lo) /
                                  static_cast<float>(r.bottom - r.top)) /
                        scale;
    for (std::size_t i = 3; i < t.size(); ++i)
        (second ? t[i].second : t[i].first) = value;
    run.Record(t);
    const Picture picture(run);
    ASSERT_EQ(picture.Display().Axes().Y1Lo, a.Y1Lo);
    ASSERT_EQ(picture.Display().Axes().Y2Hi, a.Y2Hi);
    const PlotMapping map{r, a};
    ASSERT_EQ(second ? map.Y2(value * scale) : map.Y1(value * scale), y);
    {
        QPainter painter(&image);
        Canvas canvas(painter);
        picture.Display().PaintInto(canvas, r, c.target, DisplayStyle{font, true});
    }
    const QColor curve = second ? kCurve2 : kCurve1;
    // The curve runs beside the label ...
    const int besideX = box.right() + 30 < r.right ? box.right() + 30 : box.left() - 30;
    EXPECT_GT(CountColour(image, QRect(besideX, y - 1, 1, 3), curve), 0);
    // ... and not through it: its box shows the label's background and its text.
    EXPECT_EQ(CountColour(image, box, curve), 0);
    const QColor background = c.target == PlotTarget::Printer && c.row != LabelRow::Time
                                  ? QColor(Qt::white)
                                  : kBackground;
    EXPECT_GT(CountColour(image, box, background), box.width() * box.height() / 3);
    EXPECT_GT(CountTinted(image, box, kLabels), 3);
}

INSTANTIATE_TEST_SUITE_P(
    Labels, LabelsOverCurves,
    ::testing::Values(LabelCase{"TimeLabel", false, LabelRow::Time, PlotTarget::Screen},
                      LabelCase{"LeftLabel", false, LabelRow::Left, PlotTarget::Screen},
                      LabelCase{"PrintedLeftLabel", false, LabelRow::Left, PlotTarget::Printer},
                      LabelCase{"AdpllLeftLabel", true, LabelRow::Left, PlotTarget::Screen},
                      LabelCase{"AdpllRightLabel", true, LabelRow::Right, PlotTarget::Screen},
                      LabelCase{"PrintedAdpllRightLabel", true, LabelRow::Right,
                                PlotTarget::Printer}),
    [](const auto& info) { return std::string(info.param.name); });

// The lock marker's word stays off the value labels: an early lock is marked near the left
// axis, where the word once covered the "-270" label of the ADPLL's phase axis (a late one near
// the right axis's labels).
TEST(SignalDisplay, LockWordStaysOffTheValueLabels) {
    Trial run(true);
    FloatVectorType t(4001);
    for (std::size_t i = 0; i < t.size(); ++i) {
        const float decay = std::exp(-static_cast<float>(i) / 300.0f);
        t[i] = {200.0f * decay, 1500.0f * decay};
    }
    run.Record(t);
    const PlotRect r{51, 80, 460, 464};
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(10);
    for (const double at : {0.005, 0.02, 0.5, 0.99}) {
        SCOPED_TRACE(at);
        SignalDisplay display(&run.p, run.setup, run.Extremes().Trace1Min, run.Extremes().Trace1Max,
                              run.Extremes().Trace2Min, run.Extremes().Trace2Max, r.left, r.top,
                              r.right, r.bottom, &run.trace, run.spacing);
        display.ScaleY();
        display.ScaleX(0);
        auto paint = [&] {
            QImage image(520, 520, QImage::Format_RGB32);
            image.fill(Qt::lightGray);
            QPainter painter(&image);
            Canvas canvas(painter);
            display.Paint(canvas, DisplayStyle{font, true});
            return image;
        };
        const QImage without = paint();
        const double lock = at * display.Duration();
        display.SetAcquisition(lock, "");
        const QImage with = paint();
        const int x = PlotMapping{r, display.Axes()}.X(
            static_cast<float>(lock * std::pow(10.0, display.Axes().XExp)));
        // What the marker added, its stroke's columns left out: the word.
        std::vector<QPoint> word;
        for (int y = r.top; y <= r.bottom; ++y)
            for (int px = r.left; px <= r.right; ++px)
                if (std::abs(px - x) > 2 && with.pixelColor(px, y) != without.pixelColor(px, y))
                    word.push_back({px, y});
        ASSERT_GT(word.size(), 10u) << "the word is drawn";
        const QFontMetrics metrics(font, &with);
        const TextMeasure measure{[&](const std::string& s) {
                                      return metrics.horizontalAdvance(QString::fromStdString(s));
                                  },
                                  [&](const std::string&) { return metrics.height(); }};
        const PlotFrame frame =
            LayoutPlotFrame(display.Axes(), r, true, PlotTarget::Screen, measure);
        ASSERT_FALSE(frame.leftLabels.empty());
        for (const auto* labels : {&frame.leftLabels, &frame.rightLabels}) {
            for (const PlotText& label : *labels) {
                const QRect box(label.x, label.y, measure.width(label.text), metrics.height());
                for (const QPoint& p : word)
                    ASSERT_FALSE(box.contains(p)) << label.text << " at " << p.x() << "," << p.y();
            }
        }
    }
}

TEST(SignalDisplay, RunWithoutStepsShowsAnEmptyFrameWithANote) {
    Trial run(false);
    run.Record(FloatVectorType{{2.5f, 2.5f}});
    Picture picture(run);
    ASSERT_TRUE(picture.Display().EmptyRun());
    const QImage image = picture.Paint(true);
    const QRect inside(52, 81, 407, 382);
    EXPECT_EQ(CountColour(image, inside, kCurve1), 0);
    EXPECT_EQ(CountColour(image, inside, kCurve2), 0);
    EXPECT_GT(CountTinted(image, QRect(52, 81, 407, 60), kLabels), 20) << "the note";
    EXPECT_TRUE(std::isfinite(picture.Display().Axes().XHi));
    EXPECT_GT(picture.Display().Axes().XHi, picture.Display().Axes().XLo);
}

}  // namespace
}  // namespace pw::test
