#include "paint/BodePaint.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <vector>

#include "paint/Canvas.h"
#include "paint/KeyPlace.h"

namespace pw {

namespace {

QFont Arial(int pointSize) {
    QFont f("Arial");
    f.setPointSize(pointSize);
    return f;
}

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

void Line(Canvas& c, int x1, int y1, int x2, int y2) {
    c.MoveTo(x1, y1);
    c.LineTo(x2, y2);
}

// A pane from its top to its bottom line, frame lines included, so that a curve along a limit
// still shows.
QRect Pane(const BodePlotRect& r, int top, int bottom) {
    return QRect(r.PlotLeft, top, r.PlotRight - r.PlotLeft + 1, bottom - top + 1);
}

void FillPlotArea(Canvas& canvas, const BodePlotRect& r) {
    canvas.SetBrush(Qt::white);
    canvas.FillRect(
        QRect(r.PlotLeft, r.PlotTop, r.PlotRight - r.PlotLeft, r.PlotBottom - r.PlotTop));
}

void PaintFrame(Canvas& canvas, const BodePlotRect& r) {
    canvas.SetPen(kBodeFrameColor, 2);
    canvas.MoveTo(r.PlotLeft, r.PlotTop);
    canvas.LineTo(r.PlotRight, r.PlotTop);
    canvas.LineTo(r.PlotRight, r.PlotBottom);
    canvas.LineTo(r.PlotLeft, r.PlotBottom);
    canvas.LineTo(r.PlotLeft, r.PlotTop);
    Line(canvas, r.PlotLeft, r.PlotMiddle, r.PlotRight, r.PlotMiddle);
}

// Grid lines of one pane with their labels left of the plot.
void PaintPaneGrid(Canvas& canvas, const std::vector<BodeGridLine>& lines, float offset,
                   float slope, const BodePaintSettings& s) {
    canvas.SetFont(Arial(8));
    canvas.SetFontColor(Qt::black);
    canvas.SetBrush(s.face);
    for (const BodeGridLine& g : lines) {
        // Inside the window pixels are positive, where truncating and flooring agree.
        const int y = BodePixel(offset, slope, g.value);
        canvas.SetPen(kBodeGridColor, g.thick ? 2 : 1);
        Line(canvas, s.rect.PlotLeft, y, s.rect.PlotRight, y);
        if (g.labelled) {
            const QString text = Q(g.label);
            const int h = canvas.TextHeight(text);
            const int top = g.place == BodeLabelPlace::Above   ? y - h
                            : g.place == BodeLabelPlace::Below ? y
                                                               : y - h / 2;
            canvas.TextOut(s.rect.PlotLeft - canvas.TextWidth(text) - 2, top, text);
        }
    }
}

// The curves of one pane as the picture draws them, for the key to keep off.
std::vector<QPolygon> PaneCurves(const BodeData& d, const BodeMapping& map, bool magnitude) {
    std::vector<QPolygon> curves;
    const std::vector<float>& open = magnitude ? d.BodeOpenDb : d.BodeOpenPhase;
    const std::vector<float>& closed = magnitude ? d.BodeClosedDb : d.BodeClosedPhase;
    const float offset = magnitude ? map.DbOffset : map.DegOffset;
    const float slope = magnitude ? map.DbSlope : map.DegSlope;
    for (const std::vector<float>* v : {&open, &closed}) {
        QPolygon p;
        const std::size_t n = std::min(d.BodeLogFreq.size(), v->size());
        for (std::size_t k = 0; k < n; ++k)
            p << QPoint(BodePixel(map.LogFreqOffset, map.LogFreqSlope, d.BodeLogFreq[k]),
                        BodePixel(offset, slope, (*v)[k]));
        curves.push_back(p);
    }
    return curves;
}

// The key's lines, the title first.
std::vector<QString> KeyLines(bool overlay, const QString& magnitudeTitle) {
    std::vector<QString> key = {magnitudeTitle, "Red: open loop", "Green: closed loop"};
    if (overlay)
        key.push_back(QString::fromLatin1(kBodeOverlayKey));
    return key;
}

// The box of `lines` lines of `width` in the corner of a pane the curves (the overlay's too)
// cross least.
QRect PaneKeyBox(const BodeData& d, const BodePlotRect& r, const BodeData* overlay, bool magnitude,
                 int width, int lines, int lineHeight) {
    const BodeMapping map = MapBodeAxes(d, r);
    std::vector<QPolygon> curves = PaneCurves(d, map, magnitude);
    if (overlay)
        for (const QPolygon& p : PaneCurves(*overlay, map, magnitude))
            curves.push_back(p);
    const QRect pane =
        magnitude ? QRect(QPoint(r.PlotLeft, r.PlotTop), QPoint(r.PlotRight, r.PlotMiddle))
                  : QRect(QPoint(r.PlotLeft, r.PlotMiddle), QPoint(r.PlotRight, r.PlotBottom));
    const QSize size(width + 2, lines * lineHeight + 2);
    return QRect(KeyPlace(pane, size, curves, 2), size);
}

// Axis title inside the lower right corner, pane titles and the colour key: over the curves,
// on white, each pane's in the corner of its pane the curves (the as-built ones too) cross
// least, so that no key hides a curve's end.
void PaintTitles(Canvas& canvas, const BodeData& d, const BodePlotRect& r, const BodeData* overlay,
                 const QString& magnitudeTitle) {
    canvas.SetFont(Arial(8));
    canvas.SetBrush(Qt::white);
    const QString axis = "f [Hz]";
    canvas.TextOut(r.PlotRight - (canvas.TextWidth(axis) + 2),
                   r.PlotBottom - (canvas.TextHeight("f") + 2), axis);

    canvas.SetFont(Arial(10));
    const int h = canvas.TextHeight(magnitudeTitle);
    // Measured on the canvas: a printer's fonts are not the screen's.
    const std::vector<QString> lines = KeyLines(overlay != nullptr, magnitudeTitle);
    int width = 0;
    for (const QString& l : lines)
        width = std::max(width, canvas.TextWidth(l));
    const QRect key = PaneKeyBox(d, r, overlay, true, width, static_cast<int>(lines.size()), h);
    for (std::size_t i = 0; i < lines.size(); ++i)
        canvas.TextOut(key.left(), key.top() + static_cast<int>(i) * h, lines[i]);
    const QString phase = "Phase [deg]";
    const QRect phaseBox = PaneKeyBox(d, r, overlay, false, canvas.TextWidth(phase), 1, h);
    canvas.TextOut(phaseBox.left(), phaseBox.top(), phase);
}

}  // namespace

QRect BodeKeyBox(const BodeData& d, const BodePlotRect& r, const BodeData* overlay,
                 const QString& magnitudeTitle) {
    QFont font = Arial(10);
    QImage probe(1, 1, QImage::Format_RGB32);
    const QFontMetrics metrics(font, &probe);
    int width = 0;
    const std::vector<QString> lines = KeyLines(overlay != nullptr, magnitudeTitle);
    for (const QString& l : lines)
        width = std::max(width, metrics.horizontalAdvance(l));
    return PaneKeyBox(d, r, overlay, true, width, static_cast<int>(lines.size()), metrics.height());
}

void PaintBodeNote(Canvas& canvas, const BodePaintSettings& s, const QString& note) {
    FillPlotArea(canvas, s.rect);
    PaintFrame(canvas, s.rect);
    canvas.SetFont(Arial(10));
    canvas.SetFontColor(Qt::black);
    canvas.SetBrushClear();
    const int w = canvas.TextWidth(note);
    const int h = canvas.TextHeight(note);
    canvas.TextOut((s.rect.PlotLeft + s.rect.PlotRight - w) / 2,
                   (s.rect.PlotTop + s.rect.PlotMiddle - h) / 2, note);
}

void PaintBode(Canvas& canvas, const BodeData& d, const BodePaintSettings& s) {
    const BodePlotRect& r = s.rect;
    const BodeMapping map = MapBodeAxes(d, r);

    // The white plot area.
    FillPlotArea(canvas, r);

    // Magnitude and phase grids with their labels.
    PaintPaneGrid(canvas, MagnitudeGridLines(d.DbTop, d.DbBottom), map.DbOffset, map.DbSlope, s);
    PaintPaneGrid(canvas, PhaseGridLines(d.PhaseTop, d.PhaseBottom), map.DegOffset, map.DegSlope,
                  s);

    // Frequency grid: m = 1 … 9 in every decade, "1e<n>" under the decade lines, "5" in
    // a smaller size under the middle lines, and the end label under the right edge.
    const BodeFreqGrid grid = FrequencyGridLines(d);
    const QFont labelFont = Arial(8);
    const QFont fiveFont = Arial(6);
    int decadeLabelDy = 0;
    for (const BodeFreqLine& line : grid.lines) {
        const int x = BodePixel(map.LogFreqOffset, map.LogFreqSlope, line.logFrequency);
        canvas.SetPen(kBodeGridColor, line.thick ? 2 : 1);
        Line(canvas, x, r.PlotBottom, x, r.PlotTop);
        if (line.label.empty())
            continue;
        const QString text = Q(line.label);
        if (line.m == 1) {
            canvas.SetFont(labelFont);
            decadeLabelDy = canvas.TextHeight(text) / 3;
            canvas.TextOut(x - canvas.TextWidth(text) / 2, r.PlotBottom + decadeLabelDy, text);
        } else {
            canvas.SetFont(fiveFont);
            canvas.TextOut(x - canvas.TextWidth("a") / 2, r.PlotBottom + decadeLabelDy, text);
        }
    }
    if (!grid.endLabel.empty()) {
        canvas.SetFont(labelFont);
        const QString text = Q(grid.endLabel);
        const int x = BodePixel(map.LogFreqOffset, map.LogFreqSlope, grid.endLogFrequency);
        canvas.TextOut(x - canvas.TextWidth(text) / 2, r.PlotBottom + canvas.TextHeight(text) / 3,
                       text);
    }

    // Frame and the border between the panes.
    PaintFrame(canvas, r);

    // Curves, segment by segment, each pair clipped to its pane: a response beyond the axis
    // limits (they come from the end points) stays inside its frame.
    const std::size_t n =
        std::min({d.BodeLogFreq.size(), d.BodeOpenDb.size(), d.BodeOpenPhase.size(),
                  d.BodeClosedDb.size(), d.BodeClosedPhase.size()});
    auto x = [&](std::size_t k) {
        return BodePixel(map.LogFreqOffset, map.LogFreqSlope, d.BodeLogFreq[k]);
    };
    auto segment = [&](std::size_t k, const std::vector<float>& v, float offset, float slope) {
        Line(canvas, x(k - 1), BodePixel(offset, slope, v[k - 1]), x(k),
             BodePixel(offset, slope, v[k]));
    };
    auto curves = [&](const QRect& pane, const std::vector<float>& open,
                      const std::vector<float>& closed, float offset, float slope) {
        const ClipTo clip(canvas, pane);
        for (std::size_t k = 1; k < n; ++k) {
            canvas.SetPen(kBodeOpenColor, 2);
            segment(k, open, offset, slope);
            canvas.SetPen(kBodeClosedColor, 2);
            segment(k, closed, offset, slope);
        }
    };
    curves(Pane(r, r.PlotTop, r.PlotMiddle), d.BodeOpenDb, d.BodeClosedDb, map.DbOffset,
           map.DbSlope);
    curves(Pane(r, r.PlotMiddle, r.PlotBottom), d.BodeOpenPhase, d.BodeClosedPhase, map.DegOffset,
           map.DegSlope);

    PaintTitles(canvas, d, r, s.overlay, s.magnitudeTitle);
}

void PaintBodeOverlay(Canvas& canvas, const BodeData& d, const BodeData& o,
                      const BodePaintSettings& s) {
    const BodePlotRect& r = s.rect;
    const BodeMapping map = MapBodeAxes(d, r);
    const std::size_t n =
        std::min({o.BodeLogFreq.size(), o.BodeOpenDb.size(), o.BodeOpenPhase.size(),
                  o.BodeClosedDb.size(), o.BodeClosedPhase.size()});
    // Each curve as one polyline, so that the dash pattern runs on from point to point.
    auto curve = [&](const std::vector<float>& v, float offset, float slope) {
        QPolygon points;
        points.reserve(static_cast<int>(n));
        for (std::size_t k = 0; k < n; ++k) {
            points.append(QPoint(BodePixel(map.LogFreqOffset, map.LogFreqSlope, o.BodeLogFreq[k]),
                                 BodePixel(offset, slope, v[k])));
        }
        canvas.Polyline(points);
    };
    auto pair = [&](const QRect& pane, const std::vector<float>& open,
                    const std::vector<float>& closed, float offset, float slope) {
        const ClipTo clip(canvas, pane);
        canvas.SetPen(kBodeOpenColor, 2);
        canvas.SetPenDashed(true);
        curve(open, offset, slope);
        canvas.SetPenColor(kBodeClosedColor);
        curve(closed, offset, slope);
        canvas.SetPenDashed(false);
    };
    pair(Pane(r, r.PlotTop, r.PlotMiddle), o.BodeOpenDb, o.BodeClosedDb, map.DbOffset, map.DbSlope);
    pair(Pane(r, r.PlotMiddle, r.PlotBottom), o.BodeOpenPhase, o.BodeClosedPhase, map.DegOffset,
         map.DegSlope);

    // The titles again over these curves too, with the key of the dashed lines, where
    // PaintBode put them when it was told of this overlay.
    canvas.SetFontColor(Qt::black);
    PaintTitles(canvas, d, r, &o, s.magnitudeTitle);
}

void PaintBodeHairline(Canvas& canvas, const BodePlotRect& r, int x) {
    // Inside the frame: the frame's two-pixel lines stay as they are.
    if (x <= r.PlotLeft || x >= r.PlotRight)
        return;
    canvas.SetPen(kBodeHairlineColor, 1);
    Line(canvas, x, r.PlotTop + 1, x, r.PlotBottom - 1);
}

}  // namespace pw
