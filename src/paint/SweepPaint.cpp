/*
 * Draws a chart of one measure against one key, with a curve for each entry of the input and, on
 * request, a shaded band around its mean. The layout comes first: it reserves the margins, finds
 * the range of the data and fixes the axes with their powers of ten. Painting, the axis titles and
 * the value-to-pixel mapping then read that one layout, so curves, grid and labels agree. Nothing
 * is kept between calls; each paint lays the plot out afresh. Later drawing covers earlier
 * drawing, so the order of the paint steps matters.
 */
#include "paint/SweepPaint.h"

#include <QFontMetrics>
#include <QPolygon>
#include <QRect>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "core/batch/Grid.h"
#include "paint/Canvas.h"

namespace pw {

namespace {

constexpr int kMarginLeft = 60;
constexpr int kMarginTop = 30;
constexpr int kMarginRight = 20;
constexpr int kMarginBottom = 40;
constexpr int kKeyWidth = 170;   // the colour key right of the plot, for several curves
constexpr int kNoteHeight = 16;  // the line for the points without a value

// Axis limits and labels hold values multiplied by this factor: with an exponent of -3, 1500 is
// shown as 1.5.
float Scale(int exp) {
    return std::pow(10.0f, static_cast<float>(exp));
}

// The axis of lo..hi, widened around a single value so that NiceAxis gets a span.
NiceAxisResult AxisOf(double lo, double hi) {
    // The negated test also catches equal ends. A lone value of 50 becomes 45..55 and 0 becomes
    // -1..1; the absolute value keeps the widening outward for negative values.
    if (!(hi > lo)) {
        const double d = lo == 0.0 ? 1.0 : std::fabs(lo) * 0.1;
        lo -= d;
        hi += d;
    }
    return NiceAxis(static_cast<float>(lo), static_cast<float>(hi), 1, 0);
}

}  // namespace

QColor SweepCurveColor(std::size_t k) {
    static const std::array<QColor, 8> colors = {
        QColor(0, 0, 200),   QColor(200, 0, 0),   QColor(0, 140, 0),  QColor(160, 0, 160),
        QColor(0, 140, 160), QColor(200, 120, 0), QColor(90, 90, 90), QColor(120, 60, 0),
    };
    return colors[k % colors.size()];
}

// The raw value needs the axis's own factor first, because the limits it is mapped between are
// already scaled.
int SweepPlotLayout::X(double v) const {
    return PlotMapping{rect, axes}.X(static_cast<float>(v) * Scale(axes.XExp));
}

int SweepPlotLayout::Y(double v) const {
    return PlotMapping{rect, axes}.Y1(static_cast<float>(v) * Scale(axes.Y1Exp));
}

std::string SweepAxisTitle(const std::string& name, const std::string& unit, int exp) {
    if (exp == 0)
        return unit.empty() ? name : name + " [" + unit + "]";
    // A prefix on hertz and seconds reads as the signal display's axes do; degrees and plain
    // numbers take the factor.
    const std::string prefix = UnitPrefix(exp);
    // Other units, and exponents that have no prefix, fall through to the written factor.
    if (!prefix.empty() && (unit == "Hz" || unit == "s" || unit == "V"))
        return name + " [" + prefix + unit + "]";
    // The sign flips because the labels were multiplied by 10^exp and the reader has to undo that:
    // -3 gives "x 1e3".
    return name + " [x 1e" + std::to_string(-exp) + (unit.empty() ? "" : " " + unit) + "]";
}

SweepTitles SweepPlotTitles(const SweepPlotInput& in, const SweepPlotLayout& l) {
    return {SweepAxisTitle(in.key1, in.key1Unit, l.axes.XExp),
            SweepAxisTitle(in.measure + (in.band ? " (mean, 5..95 %)" : ""), in.measureUnit,
                           l.axes.Y1Exp)};
}

// Expects the labels from left to right. With labels 20 wide at 0, 15 and 30, the first ends at
// 20, so the one at 15 is dropped and the one at 30 (at least 26) is kept.
std::vector<PlotText> SweepTickLabels(const std::vector<PlotText>& labels,
                                      const std::function<int(const std::string&)>& width) {
    constexpr int kLabelGap = 6;
    std::vector<PlotText> kept;
    int end = std::numeric_limits<int>::min();
    for (const PlotText& t : labels) {
        if (!kept.empty() && t.x < end + kLabelGap)
            continue;
        kept.push_back(t);
        // Moves only for a kept label, so a dropped one takes no room from its successors.
        end = t.x + width(t.text);
    }
    return kept;
}

std::string SweepMissingNote(const SweepPlotInput& in) {
    const SweepPointCount n = CountSweepPoints(in.curves);
    if (n.withoutValue == 0)
        return {};
    // The painter cuts the first three characters ("x: ") off for an empty plot; keep the two in
    // step.
    return "x: " + std::to_string(n.withoutValue) + " of " + std::to_string(n.points) +
           " points without a " + in.measure;
}

SweepPlotLayout LayoutSweepPlot(const SweepPlotInput& in, QSize size) {
    SweepPlotLayout l;
    // Must be the same condition under which the painter draws the colour key, or the key gets no
    // room.
    const int keyWidth = in.key2.empty() && in.names.empty() ? 0 : kKeyWidth;
    const int note = SweepMissingNote(in).empty() ? 0 : kNoteHeight;
    // The lower bounds keep the plot at least 10 pixels wide and high, however small the picture
    // is.
    l.rect = {kMarginLeft, kMarginTop,
              std::max(kMarginLeft + 10, size.width() - kMarginRight - keyWidth),
              std::max(kMarginTop + 10, size.height() - kMarginBottom - note)};
    // Starting from reversed infinities lets the first value replace both ends; an end still
    // infinite afterwards means that nothing was found.
    double xLo = std::numeric_limits<double>::infinity(), xHi = -xLo;
    double yLo = xLo, yHi = -xLo;
    for (const SweepCurve& c : in.curves) {
        for (const SweepCurvePoint& p : c.points) {
            // Every point that was run has its place on the x axis, with a value or its mark.
            xLo = std::min(xLo, p.x);
            xHi = std::max(xHi, p.x);
            // Without a band the mean stands in for both percentiles, so that undrawn percentiles
            // do not stretch the y axis.
            for (const double y : {p.summary.mean, in.band ? p.summary.p5 : p.summary.mean,
                                   in.band ? p.summary.p95 : p.summary.mean}) {
                if (std::isfinite(y) && p.summary.count > 0) {
                    yLo = std::min(yLo, y);
                    yHi = std::max(yHi, y);
                }
            }
        }
    }
    if (!std::isfinite(xLo) || !std::isfinite(yLo)) {
        // The rectangle is already set here, so the painter can still place the frame and the
        // note.
        return l;
    }
    const NiceAxisResult x = AxisOf(xLo, xHi);
    const NiceAxisResult y = AxisOf(yLo, yHi);
    l.axes.XLo = x.lo;
    l.axes.XHi = x.hi;
    l.axes.XTick = x.tick;
    l.axes.XExp = x.exp;
    l.axes.Y1Lo = y.lo;
    l.axes.Y1Hi = y.hi;
    l.axes.Y1Tick = y.tick;
    l.axes.Y1Exp = y.exp;
    l.empty = false;
    return l;
}

void PaintSweepPlot(Canvas& canvas, const SweepPlotInput& in, QSize size, const QFont& font) {
    canvas.SetPenNone();
    canvas.SetBrush(Qt::white);
    canvas.FillRect(QRect(QPoint(0, 0), size));
    canvas.SetFont(font);
    canvas.SetFontColor(Qt::black);
    const SweepPlotLayout l = LayoutSweepPlot(in, size);
    const QRect frame(QPoint(l.rect.left, l.rect.top), QPoint(l.rect.right, l.rect.bottom));
    const std::string missing = SweepMissingNote(in);
    if (l.empty) {
        canvas.SetPen(kSweepFrameColor);
        canvas.SetBrushClear();
        canvas.Rectangle(frame);
        canvas.TextOut(l.rect.left + 10, l.rect.top + 10, QString::fromLatin1(kSweepNoValues));
        // No marks are drawn in an empty plot, so the note goes without its leading "x: ".
        if (!missing.empty())
            canvas.TextOut(l.rect.left + 10, l.rect.top + 10 + QFontMetrics(font).height(),
                           QString::fromStdString(missing.substr(3)));
        return;
    }
    const QFontMetrics metrics(font);
    const TextMeasure measure{
        [&](const std::string& s) { return metrics.horizontalAdvance(QString::fromStdString(s)); },
        [&](const std::string&) { return metrics.height(); }};
    const PlotFrame f = LayoutPlotFrame(l.axes, l.rect, false, PlotTarget::Screen, measure);
    canvas.SetPen(QColor(200, 200, 200));
    for (const PlotLine& g : f.grid) {
        canvas.MoveTo(g.x0, g.y0);
        canvas.LineTo(g.x1, g.y1);
    }
    // The bands first, so that no band covers another curve's mean line.
    {
        // Curves and marks are clipped to the plot; the block ends before the labels and titles,
        // which lie outside it.
        const ClipTo clip(canvas, frame);
        if (in.band) {
            for (std::size_t k = 0; k < in.curves.size(); ++k) {
                QPolygon band;
                const std::vector<SweepCurvePoint>& pts = in.curves[k].points;
                for (const SweepCurvePoint& p : pts) {
                    if (std::isfinite(p.summary.p95)) {
                        band << QPoint(l.X(p.x), l.Y(p.summary.p95));
                    }
                }
                // Back along the lower edge, so that the band closes on itself.
                for (std::size_t i = pts.size(); i-- > 0;) {
                    // The index is tested before it is lowered, so it runs from the last point to
                    // 0 and an empty curve gives no pass.
                    const SweepCurvePoint& p = pts[i];
                    if (std::isfinite(p.summary.p5)) {
                        band << QPoint(l.X(p.x), l.Y(p.summary.p5));
                    }
                }
                QColor c = SweepCurveColor(k);
                // Keeps a quarter of the colour's distance from white: (0, 0, 200) becomes (192,
                // 192, 242).
                c = QColor(255 - (255 - c.red()) / 4, 255 - (255 - c.green()) / 4,
                           255 - (255 - c.blue()) / 4);
                canvas.SetPenNone();
                canvas.SetBrush(c);
                // A single point gives only two corners, which enclose no area.
                if (band.size() >= 3) {
                    canvas.Polygon(band);
                }
            }
        }
        for (std::size_t k = 0; k < in.curves.size(); ++k) {
            canvas.SetPen(SweepCurveColor(k), 2);
            canvas.SetBrush(SweepCurveColor(k));
            QPolygon line;
            for (const SweepCurvePoint& p : in.curves[k].points) {
                if (!std::isfinite(p.summary.mean)) {
                    // A gap where the runs measured nothing.
                    if (line.size() > 1) {
                        canvas.Polyline(line);
                    }
                    line.clear();
                    continue;
                }
                line << QPoint(l.X(p.x), l.Y(p.summary.mean));
                // A square of 5 pixels centred on the point, which keeps a point visible when gaps
                // on both sides leave it without a line.
                canvas.Rectangle(QRect(l.X(p.x) - 2, l.Y(p.summary.mean) - 2, 5, 5));
            }
            // The last stretch has no gap after it to draw it. Means of 1, 2, none, 4 give one
            // line from 1 to 2 and only a square at 4.
            if (line.size() > 1) {
                canvas.Polyline(line);
            }
        }
        // A point whose runs measured nothing: an "x" in its curve's colour on the x axis.
        for (std::size_t k = 0; k < in.curves.size(); ++k) {
            canvas.SetPen(SweepCurveColor(k), 2);
            for (const SweepCurvePoint& p : in.curves[k].points) {
                if (p.summary.count != 0)
                    continue;
                const int x = l.X(p.x);
                // Six pixels up, the cross reaches down to one pixel above the plot's lower edge
                // and stays inside the clip.
                const int y = l.rect.bottom - 6;
                canvas.MoveTo(x - 4, y - 4);
                canvas.LineTo(x + 5, y + 5);
                canvas.MoveTo(x - 4, y + 4);
                canvas.LineTo(x + 5, y - 5);
            }
        }
    }
    canvas.SetPen(kSweepFrameColor);
    // Without clearing the brush, the frame would be filled and cover the curves.
    canvas.SetBrushClear();
    canvas.Rectangle(frame);
    for (const PlotText& t : SweepTickLabels(f.timeLabels, measure.width)) {
        canvas.TextOut(t.x, l.rect.bottom + 4, QString::fromStdString(t.text));
    }
    for (const PlotText& t : f.leftLabels) {
        const int w = metrics.horizontalAdvance(QString::fromStdString(t.text));
        // Right-aligned: a label 30 wide beside a plot starting at 60 begins at 26, leaving 4
        // pixels free.
        canvas.TextOut(l.rect.left - w - 4, t.y - metrics.height() / 2 - 2,
                       QString::fromStdString(t.text));
    }
    const SweepTitles titles = SweepPlotTitles(in, l);
    // One text row below the tick labels, ending flush with the plot; the note on missing values
    // takes the row after that.
    canvas.TextOut(l.rect.right - metrics.horizontalAdvance(QString::fromStdString(titles.x)),
                   l.rect.bottom + 4 + metrics.height(), QString::fromStdString(titles.x));
    canvas.TextOut(l.rect.left, l.rect.top - metrics.height() - 4,
                   QString::fromStdString(titles.y));
    if (!missing.empty())
        canvas.TextOut(l.rect.left, l.rect.bottom + 4 + 2 * metrics.height(),
                       QString::fromStdString(missing));
    if (!in.key2.empty() || !in.names.empty()) {
        int y = l.rect.top;
        canvas.SetFontColor(Qt::black);
        // The heading is blank when the curves have names, yet its row stays, so the entries start
        // at the same height either way.
        canvas.TextOut(l.rect.right + 12, y,
                       QString::fromStdString(in.names.empty() ? in.key2 : ""));
        for (std::size_t k = 0; k < in.curves.size(); ++k) {
            y += metrics.height() + 2;
            canvas.SetPen(SweepCurveColor(k), 2);
            canvas.MoveTo(l.rect.right + 12, y + metrics.height() / 2);
            canvas.LineTo(l.rect.right + 32, y + metrics.height() / 2);
            // Curves beyond the end of a shorter name list fall back to their second key's value.
            const std::string name =
                k < in.names.size() ? in.names[k] : GridValueText(in.curves[k].key2);
            canvas.TextOut(l.rect.right + 36, y, QString::fromStdString(name));
        }
    }
}

}  // namespace pw
