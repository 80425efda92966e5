#include "paint/SignalDisplay.h"

#include <QStringList>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/sim/Protocol.h"
#include "core/sim/TraceCsv.h"
#include "paint/Canvas.h"

namespace pw {

namespace {

QRect ToQRect(const PlotRect& r) {
    // The plot rectangle excludes its right and bottom edge, as every filled rectangle does.
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

float Pow10f(int exp) {
    return std::pow(10.0f, static_cast<float>(exp));
}

QColor Item(const PLLParams& p, ItemColorIndex i) {
    return ColorFromRef(p.ItemColor[i]);
}

}  // namespace

ColumnRanges ColumnValueRanges(const FloatVectorType& trace, std::int64_t begin, std::int64_t end) {
    static_assert(sizeof(FloatVector) == 2 * sizeof(float));
    // The records as one run of floats, first and second values alternating: eight lanes of
    // running minima and maxima, four per signal, which the compiler keeps in vector registers.
    const float* v = &trace[static_cast<std::size_t>(begin)].first;
    const std::int64_t n = 2 * (end - begin);
    float low[8];
    float high[8];
    for (int k = 0; k < 8; ++k)
        low[k] = high[k] = v[k % 2];
    std::int64_t i = 0;
    for (; i + 8 <= n; i += 8)
        for (int k = 0; k < 8; ++k) {
            const float x = v[i + k];
            low[k] = x < low[k] ? x : low[k];
            high[k] = x > high[k] ? x : high[k];
        }
    for (; i < n; ++i) {
        const int k = static_cast<int>(i % 2);
        low[k] = v[i] < low[k] ? v[i] : low[k];
        high[k] = v[i] > high[k] ? v[i] : high[k];
    }
    ColumnRanges r{{low[0], high[0]}, {low[1], high[1]}};
    for (int k = 2; k < 8; ++k) {
        ValueRange& s = k % 2 ? r.second : r.first;
        s.low = low[k] < s.low ? low[k] : s.low;
        s.high = high[k] > s.high ? high[k] : s.high;
    }
    return r;
}

bool TwoInARowWithin(const FloatVectorType& trace, std::int64_t begin, std::int64_t end,
                     bool second, float lo, float hi) {
    const float* v = (second ? &trace[0].second : &trace[0].first);
    int found = 0;
    // No early exit: a plain reduction the compiler can vectorise beats stopping early.
    for (std::int64_t i = begin; i + 1 < end; ++i) {
        const float a = v[2 * i];
        const float b = v[2 * i + 2];
        found |= (a >= lo) & (a <= hi) & (b >= lo) & (b <= hi);
    }
    return found != 0;
}

namespace {

// Floats in the order of their values as integers, so that the values between two floats can
// be bisected.
std::int64_t OrderedBits(float v) {
    std::int32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits >= 0 ? static_cast<std::int64_t>(bits)
                     : -static_cast<std::int64_t>(bits & 0x7fffffff);
}

float FromOrderedBits(std::int64_t o) {
    const std::int32_t bits =
        o >= 0 ? static_cast<std::int32_t>(o)
               : static_cast<std::int32_t>(static_cast<std::uint32_t>(-o) | 0x80000000u);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// The last value, going from `inside` towards `outside`, for which `pred` still holds; `pred`
// holds at `inside`, fails at `outside` and changes only once in between.
template <class Pred>
float LastValueWhere(float inside, float outside, const Pred& pred) {
    std::int64_t in = OrderedBits(inside);
    std::int64_t out = OrderedBits(outside);
    while (in - out > 1 || out - in > 1) {
        const std::int64_t mid = in + (out - in) / 2;
        if (pred(FromOrderedBits(mid)))
            in = mid;
        else
            out = mid;
    }
    return FromOrderedBits(in);
}

}  // namespace

SignalDisplay::SignalDisplay(PLLParams* params, const RunSetup& setup, float trace1Min,
                             float trace1Max, float trace2Min, float trace2Max, int left, int top,
                             int right, int bottom, const FloatVectorType* trace,
                             double recordSpacing, Printer& printer)
    : params_(params),
      run_(*params),
      setup_(setup),
      trace_(trace),
      recordSpacing_(recordSpacing),
      extremes_{trace1Min, trace1Max, trace2Min, trace2Max},
      screenRect_{left, top, right, bottom},
      printer_(&printer) {}

SignalDisplay::SignalDisplay(PLLParams* params, const RunSetup& setup, float trace1Min,
                             float trace1Max, float trace2Min, float trace2Max, int left, int top,
                             int right, int bottom, const FloatVectorType* trace,
                             double recordSpacing)
    : params_(params),
      run_(*params),
      setup_(setup),
      trace_(trace),
      recordSpacing_(recordSpacing),
      extremes_{trace1Min, trace1Max, trace2Min, trace2Max},
      screenRect_{left, top, right, bottom} {}

void SignalDisplay::ScaleX(int scrollPos) {
    pw::ScaleX(axes_, run_, setup_, scrollPos);
}

void SignalDisplay::ScaleY() {
    pw::ScaleY(axes_, run_, setup_, extremes_);
}

void SignalDisplay::SetZoom(int zoom) {
    run_.SimulZoomFact = static_cast<std::uint32_t>(std::clamp(zoom, 1, 16));
}

int SignalDisplay::Zoom() const {
    return static_cast<int>(std::clamp<std::uint32_t>(run_.SimulZoomFact, 1, 16));
}

void SignalDisplay::ScaleXAt(float scrollPos) {
    pw::ScaleXAt(axes_, run_, setup_, scrollPos);
}

float SignalDisplay::Duration() const {
    return TimeAxisDuration(setup_);
}

void SignalDisplay::PaintMarks(Canvas& canvas, const CursorMarks& marks) const {
    if (EmptyRun())
        return;
    const PlotRect& r = screenRect_;
    const PlotMapping map{r, axes_};
    const double sdt = recordSpacing_ * std::pow(10.0, axes_.XExp);
    const std::size_t count = trace_->size();
    auto column = [&](std::size_t k) {
        return map.X(static_cast<float>(static_cast<double>(k) * sdt));
    };
    auto inside = [&](int x) { return x >= r.left && x <= r.right; };
    const ClipTo clip(canvas, QRect(r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1));
    for (const auto& [marker, name] :
         {std::pair{marks.markerA, "A"}, std::pair{marks.markerB, "B"}}) {
        if (!marker || *marker >= count || !inside(column(*marker)))
            continue;
        const int x = column(*marker);
        canvas.SetPen(kMarkerColor, 1);
        canvas.MoveTo(x, r.top);
        canvas.LineTo(x, r.bottom);
        canvas.SetFontColor(kMarkerColor);
        canvas.SetBrushClear();
        canvas.TextOut(x + 3, r.bottom - 2 - canvas.TextHeight(QStringLiteral("A")) * 2,
                       QString::fromLatin1(name));
    }
    if (marks.crosshair && *marks.crosshair < count && inside(column(*marks.crosshair))) {
        const int x = column(*marks.crosshair);
        canvas.SetPen(kCrosshairColor, 1);
        canvas.MoveTo(x, r.top);
        canvas.LineTo(x, r.bottom);
        if (marks.crosshairY >= r.top && marks.crosshairY <= r.bottom) {
            canvas.MoveTo(r.left, marks.crosshairY);
            canvas.LineTo(r.right, marks.crosshairY);
        }
        // A small square on each curve at the record, in the curve's colour.
        const FloatVector& rec = (*trace_)[*marks.crosshair];
        const int ys[2] = {map.Y1(rec.first * Pow10f(axes_.Y1Exp)),
                           map.Y2(rec.second * Pow10f(axes_.Y2Exp))};
        const ItemColorIndex items[2] = {ItemCurve1, ItemCurve2};
        canvas.SetBrushClear();
        for (int curve = 0; curve < 2; ++curve) {
            if (ys[curve] < r.top || ys[curve] > r.bottom)
                continue;
            canvas.SetPen(Item(*params_, items[curve]), 1);
            canvas.Rectangle(QRect(x - 3, ys[curve] - 3, 7, 7));
        }
    }
}

bool SignalDisplay::EmptyRun() const {
    return !trace_ || trace_->size() <= 1 || setup_.steps == 0;
}

void SignalDisplay::Paint(Canvas& canvas, const DisplayStyle& style) const {
    PaintInto(canvas, screenRect_, PlotTarget::Screen, style);
    if (!acquisitionText_.empty()) {
        // Under the plot, below the time axis title.
        // One figure a line, on no background of their own.
        canvas.SetFont(style.axisFont);
        canvas.SetFontColor(Item(*params_, ItemAxisTickLabels));
        canvas.SetBrush(QColor(0, 0, 0, 0));
        const int h = canvas.TextHeight(QStringLiteral("Hg"));
        const QStringList lines = QString::fromStdString(acquisitionText_).split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i)
            canvas.TextOut(screenRect_.left, screenRect_.bottom + (2 + i) * h + 4, lines[i]);
    }
}

void SignalDisplay::PaintLockMarker(Canvas& canvas, const PlotRect& r,
                                    const PlotFrame& frame) const {
    if (!std::isfinite(lockTime_)) {
        return;
    }
    const double t = lockTime_ * std::pow(10.0, axes_.XExp);
    if (!(t >= axes_.XLo && t <= axes_.XHi)) {
        return;
    }
    const int x = PlotMapping{r, axes_}.X(static_cast<float>(t));
    const int h = canvas.TextHeight(QStringLiteral("Hg"));
    canvas.SetPen(Item(*params_, ItemAxisTickLabels), 2);
    canvas.MoveTo(x, r.bottom);
    canvas.LineTo(x, r.bottom - 2 * h);
    canvas.SetFontColor(Item(*params_, ItemAxisTickLabels));
    // Beside the stroke, unless a value label stands there (an early lock is marked near the
    // left axis, whose labels are drawn over the curves): then right of the left axis's labels,
    // or left of the right axis's.
    const QString word = QStringLiteral("lock");
    const int w = canvas.TextWidth(word);
    const int y = r.bottom - 3 * h - 2;
    QRect box(x + 3, y, w, h);
    for (const PlotText& t : frame.leftLabels) {
        const QRect label(t.x, t.y, canvas.TextWidth(QString::fromStdString(t.text)), h);
        if (label.intersects(box))
            box.moveLeft(label.right() + 4);
    }
    for (const PlotText& t : frame.rightLabels) {
        const QRect label(t.x, t.y, canvas.TextWidth(QString::fromStdString(t.text)), h);
        if (label.intersects(box))
            box.moveRight(label.left() - 4);
    }
    canvas.TextOut(box.left(), y, word);
}

void SignalDisplay::PaintLinearTheory(Canvas& canvas, const PlotRect& r) const {
    const QColor colour = LinearTheoryColour();
    const int h = canvas.TextHeight(QStringLiteral("Hg"));
    canvas.SetBrush(QColor(0, 0, 0, 0));
    canvas.SetFontColor(colour);
    if (linearValues_.empty()) {
        canvas.TextOut(
            r.left + 2 + h, r.top + 2 + h,
            QStringLiteral("No linear theory: %1").arg(QString::fromStdString(linearFailure_)));
        return;
    }
    // The legend entry: a short stroke in the curve's colour and its name, at the top middle
    // of the plot where neither axis has labels.
    const int legendX = (r.left + r.right) / 2;
    const int legendY = r.top + 2 + h;
    canvas.SetPen(colour, 2);
    canvas.MoveTo(legendX, legendY + h / 2);
    canvas.LineTo(legendX + 2 * h, legendY + h / 2);
    canvas.TextOut(legendX + 2 * h + 4, legendY, QString::fromLatin1(kLinearTheoryLegend));

    const VisibleRecords vr = VisibleRange(axes_, recordSpacing_, linearValues_.size());
    if (vr.empty())
        return;
    // A smooth curve: per pixel column the line from its first value over its extremes to its
    // last covers what the lines through every record would.
    const PlotMapping map{r, axes_};
    const float scale = Pow10f(axes_.Y2Exp);
    auto x = [&](std::int64_t i) { return map.X(static_cast<float>(i * vr.sdt)); };
    auto y = [&](std::int64_t i) {
        return map.Y2(linearValues_[static_cast<std::size_t>(i)] * scale);
    };
    canvas.SetPen(colour, std::max(2, params_->PenWidth[1]));
    int colX = x(vr.i0);
    int yLast = y(vr.i0);
    int yTop = yLast;
    int yBottom = yLast;
    canvas.MoveTo(colX, yLast);
    auto drawColumn = [&] {
        canvas.LineTo(colX, yTop);
        canvas.LineTo(colX, yBottom);
        canvas.LineTo(colX, yLast);
    };
    for (std::int64_t i = vr.i0 + 1; i <= vr.i1; ++i) {
        const int xi = x(i);
        const int yi = y(i);
        if (xi != colX) {
            drawColumn();
            canvas.LineTo(xi, yi);
            colX = xi;
            yTop = yBottom = yi;
        } else {
            yTop = std::min(yTop, yi);
            yBottom = std::max(yBottom, yi);
        }
        yLast = yi;
    }
    drawColumn();
}

int SignalDisplay::TitleBand(const QFont& axisFont) {
    // A picture is laid out at the resolution of an image (kPictureDpi), as the export's PNG
    // is drawn; the titles stand 2 pixels off the plot.
    const QImage probe(1, 1, QImage::Format_RGB32);
    return QFontMetrics(axisFont, &probe).height() + 2;
}

QSize SignalDisplay::PictureSize(const DisplayStyle& style) const {
    return QSize(screenRect_.right - screenRect_.left + 1,
                 screenRect_.bottom - screenRect_.top + 1 + 2 * TitleBand(style.axisFont));
}

void SignalDisplay::PaintPicture(Canvas& canvas, const DisplayStyle& style) const {
    const QSize size = PictureSize(style);
    const int band = TitleBand(style.axisFont);
    PaintInto(canvas, PlotRect{0, band, size.width() - 1, size.height() - 1 - band},
              PlotTarget::Screen, style);
}

void SignalDisplay::WriteCsv(std::ostream& out) const {
    WriteTraceCsv(out, *trace_, recordSpacing_, setup_.types.loop == LoopCategory::ADPLL);
}

void SignalDisplay::PaintInto(Canvas& canvas, const PlotRect& r, PlotTarget target,
                              const DisplayStyle& style) const {
    const PLLParams& p = *params_;
    const bool adpll = setup_.types.loop == LoopCategory::ADPLL;
    const bool printing = target == PlotTarget::Printer;

    canvas.SetFont(style.axisFont);
    const TextMeasure measure{
        [&canvas](const std::string& s) { return canvas.TextWidth(QString::fromStdString(s)); },
        [&canvas](const std::string& s) { return canvas.TextHeight(QString::fromStdString(s)); }};
    const PlotFrame frame = LayoutPlotFrame(axes_, r, adpll, target, measure);

    canvas.SetBrush(Item(p, ItemFrameBackground));
    canvas.FillRect(ToQRect(r));

    canvas.SetPen(Item(p, ItemGrid), 1);
    for (const PlotLine& l : frame.grid) {
        canvas.MoveTo(l.x0, l.y0);
        canvas.LineTo(l.x1, l.y1);
    }

    if (EmptyRun()) {
        // Nothing was recorded after the start: an empty frame says so instead of a dot.
        canvas.SetFontColor(Item(p, ItemAxisTickLabels));
        const int h = canvas.TextHeight(QStringLiteral("Hg"));
        canvas.TextOut(r.left + 2 + h, r.top + 2 + h, QString::fromLatin1(kEmptyRunNote));
    } else {
        // Values beyond the axis limits (the voltage axis stops at the supply) and the records
        // just beyond the edges of a zoom window would otherwise be drawn across the labels,
        // the titles and the window around the plot. The right and bottom lines belong to the
        // plot: the lowest value lies on the bottom one.
        const ClipTo clip(canvas, QRect(r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1));
        PaintCurves(canvas, PlotMapping{r, axes_}, style.decimate);
        PaintLockMarker(canvas, r, frame);
        if (LinearTheoryShown())
            PaintLinearTheory(canvas, r);
    }

    // The tick labels over the curves, on the frame's background (white when printed).
    canvas.SetBrush(Item(p, ItemFrameBackground));
    canvas.SetFontColor(Item(p, ItemAxisTickLabels));
    for (const PlotText& t : frame.timeLabels)
        canvas.TextOut(t.x, t.y, QString::fromStdString(t.text));
    if (printing)
        canvas.SetBrush(Qt::white);
    for (const PlotText& t : frame.leftLabels)
        canvas.TextOut(t.x, t.y, QString::fromStdString(t.text));
    for (const PlotText& t : frame.rightLabels)
        canvas.TextOut(t.x, t.y, QString::fromStdString(t.text));

    for (const PlotTitle* t : {&frame.timeTitle, &frame.leftTitle, &frame.rightTitle}) {
        canvas.SetFontColor(Item(p, t->colorItem));
        canvas.TextOut(t->x, t->y, QString::fromStdString(t->blanks));
        canvas.TextOut(t->x, t->y, QString::fromStdString(t->text));
    }
}

// How the lines through every record of a pixel column look: vertical lines cover the pixels
// from the upper end up to, not including, the lower end, whatever their direction; the lines
// into and out of the column are the same whichever records are drawn in between; and a line
// of length zero sets its one pixel (thin pens only). So the column shows the pixels from its
// highest to its lowest point, the lowest one only when two consecutive records both lie on
// it. Drawing first -> highest -> lowest -> last, and a dot where needed, gives that picture
// from a few lines however many records the column holds.
struct SignalDisplay::CurveColumn {
    int yFirst = 0;
    int yLast = 0;
    int yTop = 0;
    int yBottom = 0;
    bool dot = false;
};

struct SignalDisplay::Column {
    int x = 0;
    std::int64_t begin = 0;
    std::int64_t end = 0;
    CurveColumn curve[2];
};

std::vector<SignalDisplay::Column> SignalDisplay::SummariseColumns(const PlotMapping& map,
                                                                   const VisibleRecords& vr) const {
    const FloatVectorType& trace = *trace_;
    const float scales[2] = {Pow10f(axes_.Y1Exp), Pow10f(axes_.Y2Exp)};
    auto x = [&](std::int64_t i) { return map.X(static_cast<float>(i * vr.sdt)); };
    auto yOf = [&](int curve, float v) {
        return curve ? map.Y2(v * scales[1]) : map.Y1(v * scales[0]);
    };
    auto value = [&](int curve, std::int64_t i) {
        return curve ? trace[i].second : trace[i].first;
    };

    std::vector<Column> columns;
    const std::int64_t last = vr.i1;
    std::int64_t begin = vr.i0;
    while (begin <= last) {
        // The column's records end where x first moves on; x never decreases with the index,
        // so a galloping search and a bisection find that record in a few evaluations.
        Column col;
        col.x = x(begin);
        col.begin = begin;
        std::int64_t inside = begin;
        std::int64_t step = 1;
        std::int64_t end = last + 1;
        while (inside + step <= last) {
            if (x(inside + step) > col.x) {
                end = inside + step;
                break;
            }
            inside += step;
            step *= 2;
        }
        while (end - inside > 1) {
            const std::int64_t mid = inside + (end - inside) / 2;
            if (x(mid) > col.x)
                end = mid;
            else
                inside = mid;
        }
        col.end = end;

        const ColumnRanges ranges = ColumnValueRanges(trace, begin, end);
        for (int curve = 0; curve < 2; ++curve) {
            CurveColumn& c = col.curve[curve];
            const ValueRange range = curve ? ranges.second : ranges.first;
            c.yFirst = yOf(curve, value(curve, begin));
            c.yLast = yOf(curve, value(curve, end - 1));
            const int yA = yOf(curve, range.low);
            const int yB = yOf(curve, range.high);
            c.yTop = std::min(yA, yB);
            c.yBottom = std::max(yA, yB);
            // The very first record is drawn as a line from itself to itself.
            c.dot = begin == vr.i0 && c.yFirst == c.yBottom;
            if (c.dot || end - begin < 2)
                continue;
            if (c.yTop == c.yBottom) {
                c.dot = true;
                continue;
            }
            // The values that land on the bottom pixel form one interval at one end of the
            // column's range; find its other end, then look for two in a row inside it.
            const bool lowAtBottom = yA == c.yBottom;
            const float edge = lowAtBottom ? range.low : range.high;
            const float cut = LastValueWhere(edge, lowAtBottom ? range.high : range.low,
                                             [&](float v) { return yOf(curve, v) == c.yBottom; });
            c.dot = TwoInARowWithin(trace, begin, end, curve == 1, lowAtBottom ? edge : cut,
                                    lowAtBottom ? cut : edge);
        }
        columns.push_back(col);
        begin = end;
    }
    return columns;
}

void SignalDisplay::PaintCurves(Canvas& canvas, const PlotMapping& map, bool decimate) const {
    const PLLParams& p = *params_;
    const FloatVectorType& trace = *trace_;
    const VisibleRecords vr = VisibleRange(axes_, recordSpacing_, trace.size());
    if (vr.empty())
        return;
    const QColor colours[2] = {Item(p, ItemCurve1), Item(p, ItemCurve2)};
    const int widths[2] = {p.PenWidth[0], p.PenWidth[1]};
    const float scales[2] = {Pow10f(axes_.Y1Exp), Pow10f(axes_.Y2Exp)};
    auto x = [&](std::int64_t i) { return map.X(static_cast<float>(i * vr.sdt)); };
    auto y = [&](int curve, std::int64_t i) {
        return curve ? map.Y2(trace[i].second * scales[1]) : map.Y1(trace[i].first * scales[0]);
    };

    if (!decimate) {
        for (int curve = 0; curve < 2; ++curve) {
            canvas.SetPen(colours[curve], widths[curve]);
            canvas.MoveTo(x(vr.i0), y(curve, vr.i0));
            for (std::int64_t i = vr.i0; i <= vr.i1; ++i)
                canvas.LineTo(x(i), y(curve, i));
        }
        return;
    }
    const std::vector<Column> columns = SummariseColumns(map, vr);
    for (int curve = 0; curve < 2; ++curve) {
        canvas.SetPen(colours[curve], widths[curve]);
        canvas.MoveTo(x(vr.i0), y(curve, vr.i0));
        for (const Column& col : columns) {
            const CurveColumn& c = col.curve[curve];
            if (col.begin != vr.i0)
                canvas.LineTo(col.x, c.yFirst);
            int at = c.yFirst;
            bool dot = c.dot;
            for (const int target : {c.yTop, c.yBottom, c.yLast}) {
                if (target != at)
                    canvas.LineTo(col.x, target);
                at = target;
                if (dot && at == c.yBottom) {
                    canvas.LineTo(col.x, at);
                    dot = false;
                }
            }
        }
    }
}

}  // namespace pw
