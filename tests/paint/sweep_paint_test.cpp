// The sweep plot: its axis titles carry the unit with the scale of the tick labels, so that a
// label read with its title gives the value; and a point whose runs measured nothing (no lock)
// keeps its place on the x axis with a mark and is counted under the plot, never dropped
// without a word.

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/batch/Summary.h"
#include "paint/Canvas.h"
#include "paint/SweepPaint.h"

namespace pw::test {
namespace {

SweepCurvePoint Point(double x, double y) {
    SweepCurvePoint p;
    p.x = x;
    p.summary = std::isfinite(y) ? Summarize({y}) : Summarize({std::nan("")});
    return p;
}

// df 100..30000 Hz in 30 points, locking (lock times of some tens of microseconds) only at
// the first five, as a loop with a narrow pull-in range does.
SweepPlotInput LockTimeSweep() {
    SweepPlotInput in;
    in.key1 = "df";
    in.key1Unit = "Hz";
    in.measure = "lock-time";
    in.measureUnit = "s";
    SweepCurve c;
    for (int i = 0; i < 30; ++i) {
        const double df = 100.0 + i * (30000.0 - 100.0) / 29.0;
        c.points.push_back(Point(df, i < 5 ? 2e-5 * (1 + i) : std::nan("")));
    }
    in.curves.push_back(c);
    return in;
}

// The value a tick label stands for: its number times the prefix its title names.
double Prefix(const std::string& title) {
    if (title.find("[kHz]") != std::string::npos)
        return 1e3;
    if (title.find("[us]") != std::string::npos)
        return 1e-6;
    if (title.find("[ms]") != std::string::npos)
        return 1e-3;
    return std::numeric_limits<double>::quiet_NaN();
}

TEST(SweepPlot, AxisTitlesGiveTheUnitOfTheTickLabels) {
    const SweepPlotInput in = LockTimeSweep();
    const SweepPlotLayout l = LayoutSweepPlot(in, QSize(600, 400));
    ASSERT_FALSE(l.empty);
    const SweepTitles t = SweepPlotTitles(in, l);
    EXPECT_EQ(t.x.rfind("df [", 0), 0u) << t.x;
    EXPECT_EQ(t.y.rfind("lock-time [", 0), 0u) << t.y;
    // A label's number with its title's unit is the value: the axes' ends bracket the data.
    const double xUnit = Prefix(t.x);
    const double yUnit = Prefix(t.y);
    ASSERT_TRUE(std::isfinite(xUnit) && std::isfinite(yUnit)) << t.x << " / " << t.y;
    EXPECT_LE(l.axes.XLo * xUnit, 100.0 * 1.0001);
    EXPECT_GE(l.axes.XHi * xUnit, 30000.0 * 0.9999);
    EXPECT_LE(l.axes.Y1Lo * yUnit, 2e-5 * 1.0001);
    EXPECT_GE(l.axes.Y1Hi * yUnit, 1e-4 * 0.9999);
    EXPECT_LT(l.axes.Y1Hi * yUnit, 1e-3) << "the scale is the data's, not a decade off";
}

TEST(SweepPlot, TitlesWithoutAPrefixTakeTheFactorAndTheUnit) {
    struct Case {
        const char* name;
        const char* unit;
        int exp;
        const char* title;
    };
    const Case cases[] = {
        {"T", "s", 0, "T [s]"},
        {"phase-rms", "deg", -3, "phase-rms [x 1e3 deg]"},
        {"slips", "", -3, "slips [x 1e3]"},
        {"slips", "", 0, "slips"},
        {"SNR", "dB", 3, "SNR [x 1e-3 dB]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SweepAxisTitle(c.name, c.unit, c.exp), c.title) << c.name;
}

TEST(SweepPlot, PointsWithoutAValueAreMarkedOnTheAxisAndCounted) {
    const SweepPlotInput in = LockTimeSweep();
    EXPECT_EQ(SweepMissingNote(in), "x: 25 of 30 points without a lock-time");
    const QSize size(600, 400);
    const SweepPlotLayout l = LayoutSweepPlot(in, size);
    ASSERT_FALSE(l.empty);
    QImage image(size, QImage::Format_RGB32);
    {
        QPainter painter(&image);
        Canvas canvas(painter);
        PaintSweepPlot(canvas, in, size, QFont("DejaVu Sans", 9));
    }
    // Every point has its column inside the frame, the unlocked ones too.
    for (const SweepCurvePoint& p : in.curves[0].points) {
        const int x = l.X(p.x);
        ASSERT_GE(x, l.rect.left);
        ASSERT_LE(x, l.rect.right);
        if (p.summary.count != 0)
            continue;
        // The mark: the curve's colour at the centre of its "x" above the axis.
        EXPECT_EQ(image.pixelColor(x, l.rect.bottom - 6), SweepCurveColor(0)) << "df " << p.x;
    }
    // The note stands under the axis title: some dark text in its line, left of the middle.
    bool text = false;
    for (int y = l.rect.bottom + 30; y < size.height() && !text; ++y)
        for (int x = l.rect.left; x < size.width() / 2 && !text; ++x)
            text = image.pixelColor(x, y).lightness() < 100;
    EXPECT_TRUE(text);

    // Every point with its value: no marks, no note, and the plot as tall as before.
    SweepPlotInput all = in;
    for (SweepCurvePoint& p : all.curves[0].points)
        p = Point(p.x, 1e-5);
    EXPECT_EQ(SweepMissingNote(all), "");
    EXPECT_GT(LayoutSweepPlot(all, size).rect.bottom, l.rect.bottom);
}

// At the Sweep window's least plot width the x axis's labels stand apart: every other one is
// left out where they would run together, the first always drawn.
TEST(SweepPlot, TickLabelsNeverRunTogetherInANarrowPlot) {
    const QFont font("DejaVu Sans", 9);
    const QFontMetrics metrics(font);
    const TextMeasure measure{
        [&](const std::string& t) { return metrics.horizontalAdvance(QString::fromStdString(t)); },
        [&](const std::string&) { return metrics.height(); }};
    struct Case {
        const char* key;
        double from, to;
        const char* key2;  // a second key takes room for the colour key
    };
    bool anyCrowded = false;
    for (const Case& c : {Case{"df", 100.0, 30000.0, ""}, Case{"f0", 90000.0, 110000.0, "df"},
                          Case{"T", 0.0011, 0.0093, "SNR"}, Case{"SNR", -3.5, 41.0, "NoiseBW"}}) {
        SCOPED_TRACE(c.key);
        SweepPlotInput in;
        in.key1 = c.key;
        in.key2 = c.key2;
        in.measure = "slips";
        SweepCurve curve;
        for (int i = 0; i < 12; ++i)
            curve.points.push_back(Point(c.from + i * (c.to - c.from) / 11.0, i));
        in.curves.push_back(curve);
        const SweepPlotLayout l = LayoutSweepPlot(in, QSize(300, 200));
        ASSERT_FALSE(l.empty);
        const PlotFrame f = LayoutPlotFrame(l.axes, l.rect, false, PlotTarget::Screen, measure);
        ASSERT_GE(f.timeLabels.size(), 2u);
        for (std::size_t i = 1; i < f.timeLabels.size(); ++i)
            anyCrowded =
                anyCrowded ||
                f.timeLabels[i].x < f.timeLabels[i - 1].x + measure.width(f.timeLabels[i - 1].text);
        const std::vector<PlotText> drawn = SweepTickLabels(f.timeLabels, measure.width);
        ASSERT_GE(drawn.size(), 2u);
        EXPECT_EQ(drawn.front().text, f.timeLabels.front().text);
        for (std::size_t i = 1; i < drawn.size(); ++i)
            EXPECT_GE(drawn[i].x, drawn[i - 1].x + measure.width(drawn[i - 1].text))
                << drawn[i - 1].text << " runs into " << drawn[i].text;
    }
    EXPECT_TRUE(anyCrowded) << "one case at least must crowd its labels";
}

}  // namespace
}  // namespace pw::test
