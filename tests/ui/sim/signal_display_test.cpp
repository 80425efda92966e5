// The signal display painted into images: what the frame, grid, curves and titles look like,
// the empty frame of a run without steps, and the thinned curves against the plain drawing
// through every record.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdint>
#include <random>

#include "core/params/PLLParams.h"
#include "core/sim/SignalAxes.h"
#include "platform/Canvas.h"
#include "platform/Printer.h"
#include "ui/sim/SignalDisplay.h"

namespace pw::test {
namespace {

const QColor kLabels(0, 0, 0);
const QColor kCurve1(255, 0, 0);
const QColor kCurve2(0, 0, 255);
const QColor kBackground(255, 255, 200);
const QColor kGrid(0, 160, 0);

// A run's record as the display reads it, with distinct colours for everything it draws.
struct Trial {
    PLLParams p = ZeroParams();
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
        p.USupMid = 2.5f;
        p.Simulf0 = 100000.0f;
        p.Simulf1 = 100000.0f;
        p.SimulnSamp = adpll ? 1 : 4;
        p.SimulLoopType = adpll ? 3 : 1;
        p.SimulZoomFact = 1;
        spacing = 1.0 / (static_cast<double>(p.SimulnSamp) * p.Simulf1);
    }

    // Fills the trace and sets the step count the loop would have left.
    void Record(const FloatVectorType& t) {
        trace = t;
        p.SimulnSteps = static_cast<std::uint32_t>(t.size() - 1);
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
    Picture(Trial& run, Printer& printer, int scrollPos = 0)
        : display_(&run.p, run.Extremes().Trace1Min, run.Extremes().Trace1Max,
                   run.Extremes().Trace2Min, run.Extremes().Trace2Max, 51, 80, 460, 464, &run.trace,
                   run.spacing, printer) {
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
    Printer printer;
    Picture picture(run, printer, c.scrollPos);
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
    Printer printer;
    Picture picture(run, printer);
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

TEST(SignalDisplay, RunWithoutStepsShowsAnEmptyFrameWithANote) {
    Trial run(false);
    run.Record(FloatVectorType{{2.5f, 2.5f}});
    Printer printer;
    Picture picture(run, printer);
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
