/*
 * Paints the phase noise plot of a NoiseAnalysis: a framed white area, a level grid in dB, a
 * logarithmic offset grid, one curve per contributor with the total on top, and a colour key.
 * PaintNoise first derives both axis ranges from the data and turns them into an offset and a
 * slope per axis, which the grids and curves share so that they line up. The curves also leave
 * their pixels behind, and the key is placed last with the help of these. PaintNoiseNote draws a
 * message in the same frame instead of a plot.
 */
#include "paint/NoisePaint.h"

#include <QFont>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "core/bode/LogAxis.h"
#include "paint/Canvas.h"
#include "paint/KeyPlace.h"

namespace pw {

namespace {

QFont Arial(int pointSize) {
    QFont f("Arial");
    f.setPointSize(pointSize);
    return f;
}

void Line(Canvas& c, int x1, int y1, int x2, int y2) {
    c.MoveTo(x1, y1);
    c.LineTo(x2, y2);
}

// Fills first and then outlines with the brush cleared, so that the rectangle doesn't paint over
// its own inside. It changes the brush and the pen, so callers set theirs afterwards.
void FrameAndWhite(Canvas& canvas, const QRect& r) {
    canvas.SetBrush(Qt::white);
    canvas.FillRect(r);
    canvas.SetPen(QColor(0, 0, 255), 2);
    canvas.SetBrushClear();
    canvas.Rectangle(r);
}

// The whole decades around the offsets: 10^floor(log10 from) to 10^ceil(log10 to).
struct Decades {
    float start = 1.0f;
    float end = 10.0f;
    int count = 1;
};
// Needs at least one offset, all positive and in ascending order, since only the first and last
// are read. Offsets from 150 Hz to 2 MHz give lo = 2 and hi = 7, so the axis runs from 100 Hz to
// 10 MHz over 5 decades.
Decades DecadesOf(const NoiseAnalysis& a) {
    // The small tolerances here and below keep an exact power of ten on its own decade when log10
    // comes out a hair off: 2.9999999999 still counts as 3.
    const int lo = static_cast<int>(std::floor(std::log10(a.offsetsHz.front()) + 1e-9));
    int hi = static_cast<int>(std::ceil(std::log10(a.offsetsHz.back()) - 1e-9));
    // Offsets that all lie on one power of ten would give no decades, and PaintNoise divides by
    // the count.
    hi = std::max(hi, lo + 1);
    return {std::pow(10.0f, static_cast<float>(lo)), std::pow(10.0f, static_cast<float>(hi)),
            hi - lo};
}

}  // namespace

// One range for the total and all contributors. Levels from -163 to -72.4 dB give a top of -70 and
// a bottom of -170, unless kNoiseShownDecibels allows less depth, in which case the weakest curves
// run out below the plot.
NoiseLevelAxis NoiseLevelAxisFor(const NoiseAnalysis& a) {
    double hi = -std::numeric_limits<double>::infinity();
    double lo = std::numeric_limits<double>::infinity();
    auto scan = [&](const NoiseCurve& c) {
        for (double v : c.dbcHz)
            if (std::isfinite(v)) {
                hi = std::max(hi, v);
                lo = std::min(lo, v);
            }
    };
    scan(a.total);
    for (const NoiseCurve& c : a.contributors)
        scan(c);
    // No finite level at all leaves hi at minus infinity, and a fixed range keeps the axis usable.
    if (!std::isfinite(hi))
        return {0.0, -100.0};
    NoiseLevelAxis axis;
    axis.topDb = std::ceil(hi / 10.0 - 1e-9) * 10.0;
    axis.bottomDb = std::max(std::floor(lo / 10.0) * 10.0, axis.topDb - kNoiseShownDecibels);
    // A flat curve at exactly -100 dB puts both ends at -100. Lowering the bottom to -110 keeps
    // the slope in PaintNoise from dividing by zero.
    if (axis.bottomDb >= axis.topDb)
        axis.bottomDb = axis.topDb - 10.0;
    return axis;
}

// Colours repeat after ten, so contributor 10 looks like contributor 0. The curves and the key
// both ask here with the contributor's index, which keeps them matched.
QColor NoiseCurveColor(std::size_t i) {
    static const std::array<QColor, 10> colours = {
        QColor(255, 0, 0),   QColor(0, 128, 0),   QColor(0, 0, 255),    QColor(255, 128, 0),
        QColor(128, 0, 128), QColor(0, 160, 160), QColor(160, 100, 40), QColor(255, 0, 255),
        QColor(100, 100, 0), QColor(90, 90, 200)};
    return colours[i % colours.size()];
}

void PaintNoiseNote(Canvas& canvas, const QRect& plot, const QString& note) {
    FrameAndWhite(canvas, plot);
    canvas.SetFont(Arial(10));
    canvas.SetFontColor(Qt::black);
    canvas.SetBrushClear();
    canvas.TextOut(plot.center().x() - canvas.TextWidth(note) / 2,
                   plot.center().y() - canvas.TextHeight(note) / 2, note);
}

void PaintNoise(Canvas& canvas, const NoiseAnalysis& a, const QRect& r, const QColor& face) {
    FrameAndWhite(canvas, r);
    // One offset spans no curve and an empty list has no front() for DecadesOf, so only the empty
    // frame remains.
    if (a.offsetsHz.size() < 2)
        return;
    const Decades dec = DecadesOf(a);
    const NoiseLevelAxis level = NoiseLevelAxisFor(a);
    // x = offset + slope * log10(f), y = offset + slope * dB: the shared axis mapping.
    const float xSlope = static_cast<float>(r.width()) / static_cast<float>(dec.count);
    // Chosen so that the first decade falls on the left edge: with 4 decades from 100 Hz over 400
    // pixels, the slope is 100 and 1000 Hz lands 100 pixels in. The vertical slope is negative
    // because pixels count downwards while levels rise.
    const float xOffset = static_cast<float>(r.left()) - xSlope * std::log10(dec.start);
    const float ySlope =
        -static_cast<float>(r.height()) / static_cast<float>(level.topDb - level.bottomDb);
    const float yOffset = static_cast<float>(r.top()) - ySlope * static_cast<float>(level.topDb);

    // Level grid every 10 dB, labelled every 20 dB, left of the plot.
    canvas.SetFont(Arial(8));
    canvas.SetFontColor(Qt::black);
    canvas.SetBrush(face);
    // Counted in whole steps: a float counter would gather rounding with every step.
    const int levelSteps =
        static_cast<int>(std::floor((level.topDb - level.bottomDb) / 10.0 + 1e-9));
    for (int step = 0; step <= levelSteps; ++step) {
        const double db = level.topDb - 10.0 * step;
        const int y = AxisPixel(yOffset, ySlope, static_cast<float>(db));
        canvas.SetPen(QColor(128, 128, 128), 1);
        Line(canvas, r.left(), y, r.right(), y);
        // The absolute value matters for negative levels: fmod(-70, 20) is -10 and would pass the
        // test, whereas 70 leaves 10 and gets no label. So -80 and -100 are labelled, -70 and -90
        // aren't.
        if (std::fmod(std::fabs(db), 20.0) < 1e-9) {
            const QString text = QString::number(db, 'f', 0);
            canvas.TextOut(r.left() - canvas.TextWidth(text) - 3, y - canvas.TextHeight(text) / 2,
                           text);
        }
    }
    // Offset grid: the Bode window's decade lines and labels.
    const BodeFreqGrid grid = DecadeGridLines(dec.start, dec.count, dec.end);
    for (const BodeFreqLine& line : grid.lines) {
        const int x = AxisPixel(xOffset, xSlope, line.logFrequency);
        canvas.SetPen(QColor(128, 128, 128), line.thick ? 2 : 1);
        Line(canvas, x, r.bottom(), x, r.top());
        if (line.m == 1) {
            const QString text = QString::fromStdString(line.label);
            canvas.TextOut(x - canvas.TextWidth(text) / 2, r.bottom() + 4, text);
        }
    }
    // The right end of the axis is labelled apart from the loop, as the grid hands over its text
    // and position separately.
    if (!grid.endLabel.empty()) {
        const QString text = QString::fromStdString(grid.endLabel);
        const int x = AxisPixel(xOffset, xSlope, grid.endLogFrequency);
        canvas.TextOut(x - canvas.TextWidth(text) / 2, r.bottom() + 4, text);
    }

    // Curves: a point with no level (a density of 0) breaks its curve. Their pixels are kept
    // for the key, which goes where they run least.
    std::vector<QPolygon> drawn;
    auto curve = [&](const NoiseCurve& c, const QColor& colour, int width) {
        // Levels below the shown range give pixels outside the plot, so drawing is clipped to it.
        // The rectangle grows by one pixel to the right and below.
        const ClipTo clip(canvas, r.adjusted(0, 0, 1, 1));
        canvas.SetPen(colour, width);
        bool down = false;
        drawn.emplace_back();
        for (std::size_t k = 0; k < a.offsetsHz.size() && k < c.dbcHz.size(); ++k) {
            if (!std::isfinite(c.dbcHz[k])) {
                down = false;
                // Starts a new polygon at the gap, so that KeyPlace doesn't see a connecting line
                // that was never drawn. Several gaps in a row leave empty polygons in the list.
                drawn.emplace_back();
                continue;
            }
            const int x =
                AxisPixel(xOffset, xSlope, static_cast<float>(std::log10(a.offsetsHz[k])));
            const int y = AxisPixel(yOffset, ySlope, static_cast<float>(c.dbcHz[k]));
            if (down)
                canvas.LineTo(x, y);
            else
                canvas.MoveTo(x, y);
            drawn.back() << QPoint(x, y);
            down = true;
        }
    };
    for (std::size_t i = 0; i < a.contributors.size(); ++i)
        curve(a.contributors[i], NoiseCurveColor(i), 1);
    // Drawn last and thicker, so that no contributor covers the total.
    curve(a.total, Qt::black, 2);

    // Titles and the colour key, over the curves on white, the key in the corner they cross
    // least.
    canvas.SetBrush(Qt::white);
    canvas.SetFont(Arial(8));
    const QString axis = "offset [Hz]";
    canvas.SetFontColor(Qt::black);
    canvas.TextOut(r.right() - canvas.TextWidth(axis) - 3, r.bottom() - canvas.TextHeight(axis) - 3,
                   axis);
    // Must be set before the measurements below, because the line height and the key's width
    // depend on the current font.
    canvas.SetFont(Arial(10));
    const int h = canvas.TextHeight("L");
    std::vector<QString> names = {QStringLiteral("L(f) [dBc/Hz]")};
    for (const NoiseCurve& c : a.contributors)
        names.push_back(QString::fromStdString(c.name));
    names.push_back(QString::fromStdString(a.total.name));
    int width = 0;
    for (const QString& n : names)
        width = std::max(width, canvas.TextWidth(n));
    // Above the axis title's line, so that the key and the title never meet.
    const QRect keyArea = r.adjusted(1, 1, -1, -(canvas.TextHeight(axis) + 4));
    // The key takes one line per name plus a margin of 2 pixels: the title, three contributors and
    // the total make 5h + 2 high.
    const QPoint at =
        KeyPlace(keyArea, QSize(width + 2, static_cast<int>(names.size()) * h + 2), drawn, 2);
    int y = at.y();
    for (std::size_t i = 0; i < names.size(); ++i) {
        const bool title = i == 0;
        const bool total = i + 1 == names.size();
        canvas.SetFontColor(title || total ? QColor(Qt::black) : NoiseCurveColor(i - 1));
        canvas.TextOut(at.x(), y, names[i]);
        y += h;
    }
    canvas.SetFontColor(Qt::black);
}

}  // namespace pw
