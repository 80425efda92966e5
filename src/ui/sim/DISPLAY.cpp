#include "ui/sim/DISPLAY.h"

#include <cmath>

#include "core/sim/Protocol.h"
#include "platform/Canvas.h"
#include "platform/Dialogs.h"
#include "platform/Printer.h"

namespace pw {

namespace {

QRect ToQRect(const PlotRect& r) {
    // The plot rectangle excludes its right and bottom edge, as every filled rectangle does.
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

float Pow10f(int exp) { return static_cast<float>(std::pow(10.0, exp)); }

// Qt draws text at a point on one line; the protocol's line ends are part of its texts but
// are not something to draw.
QString Printable(const std::string& text) {
    QString s = QString::fromStdString(text);
    s.remove(QLatin1Char('\r'));
    s.remove(QLatin1Char('\n'));
    return s;
}

QColor Item(const PLLParams& p, ItemColorIndex i) { return ColorFromRef(p.ItemColor[i]); }

}  // namespace

std::vector<std::int64_t> ColumnRepresentatives(const FloatVectorType& trace, std::int64_t begin,
                                                std::int64_t end, bool second) {
    std::vector<std::int64_t> reps;
    if (end <= begin) return reps;
    std::int64_t lowIndex = begin;
    std::int64_t highIndex = begin;
    if (second) {
        float low = trace[begin].second;
        float high = low;
        for (std::int64_t i = begin + 1; i < end; ++i) {
            const float v = trace[i].second;
            if (v < low) {
                low = v;
                lowIndex = i;
            }
            if (v > high) {
                high = v;
                highIndex = i;
            }
        }
    } else {
        float low = trace[begin].first;
        float high = low;
        for (std::int64_t i = begin + 1; i < end; ++i) {
            const float v = trace[i].first;
            if (v < low) {
                low = v;
                lowIndex = i;
            }
            if (v > high) {
                high = v;
                highIndex = i;
            }
        }
    }
    const std::int64_t a = std::min(lowIndex, highIndex);
    const std::int64_t b = std::max(lowIndex, highIndex);
    for (std::int64_t i : {begin, a, b, end - 1})
        if (reps.empty() || reps.back() != i) reps.push_back(i);
    return reps;
}

DISPLAY::DISPLAY(PLLParams* params, float trace1Min, float trace1Max, float trace2Min,
                 float trace2Max, int left, int top, int right, int bottom,
                 const FloatVectorType* trace, double recordSpacing, Printer& printer)
    : params_(params),
      run_(*params),
      trace_(trace),
      recordSpacing_(recordSpacing),
      extremes_{trace1Min, trace1Max, trace2Min, trace2Max},
      screenRect_{left, top, right, bottom},
      printer_(printer) {}

void DISPLAY::ScaleX(int scrollPos) { pw::ScaleX(axes_, run_, scrollPos); }

void DISPLAY::ScaleY() { pw::ScaleY(axes_, run_, extremes_); }

bool DISPLAY::EmptyRun() const { return !trace_ || trace_->size() <= 1 || run_.SimulnSteps == 0; }

void DISPLAY::Paint(Canvas& canvas, const DisplayStyle& style) const {
    PaintInto(canvas, screenRect_, PlotTarget::Screen, style);
}

void DISPLAY::PaintInto(Canvas& canvas, const PlotRect& r, PlotTarget target,
                        const DisplayStyle& style) const {
    const PLLParams& p = *params_;
    const bool adpll = run_.SimulLoopType == 3;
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

    canvas.SetFontColor(Item(p, ItemAxisTickLabels));
    for (const PlotText& t : frame.timeLabels)
        canvas.TextOut(t.x, t.y, QString::fromStdString(t.text));
    if (printing) canvas.SetBrush(Qt::white);
    for (const PlotText& t : frame.leftLabels)
        canvas.TextOut(t.x, t.y, QString::fromStdString(t.text));
    for (const PlotText& t : frame.rightLabels)
        canvas.TextOut(t.x, t.y, QString::fromStdString(t.text));

    if (EmptyRun()) {
        // Nothing was recorded after the start: an empty frame says so instead of a dot.
        canvas.SetFontColor(Item(p, ItemAxisTickLabels));
        const int h = canvas.TextHeight(QStringLiteral("Hg"));
        canvas.TextOut(r.left + 2 + h, r.top + 2 + h, QString::fromLatin1(kEmptyRunNote));
    } else {
        const PlotMapping map{r, axes_};
        canvas.SetPen(Item(p, ItemCurve1), p.PenWidth[0]);
        PaintCurve(canvas, map, false, style.decimate);
        canvas.SetPen(Item(p, ItemCurve2), p.PenWidth[1]);
        PaintCurve(canvas, map, true, style.decimate);
    }

    for (const PlotTitle* t : {&frame.timeTitle, &frame.leftTitle, &frame.rightTitle}) {
        canvas.SetFontColor(Item(p, t->colorItem));
        canvas.TextOut(t->x, t->y, QString::fromStdString(t->blanks));
        canvas.TextOut(t->x, t->y, QString::fromStdString(t->text));
    }
}

void DISPLAY::PaintCurve(Canvas& canvas, const PlotMapping& map, bool second,
                         bool decimate) const {
    const FloatVectorType& trace = *trace_;
    const VisibleRecords vr = VisibleRange(axes_, recordSpacing_, trace.size());
    if (vr.empty()) return;
    const float scale = Pow10f(second ? axes_.Y2Exp : axes_.Y1Exp);
    auto x = [&](std::int64_t i) { return map.X(static_cast<float>(i * vr.sdt)); };
    auto y = [&](std::int64_t i) {
        return second ? map.Y2(trace[i].second * scale) : map.Y1(trace[i].first * scale);
    };

    canvas.MoveTo(x(vr.i0), y(vr.i0));
    if (!decimate) {
        for (std::int64_t i = vr.i0; i <= vr.i1; ++i) canvas.LineTo(x(i), y(i));
        return;
    }
    const std::int64_t last = vr.i1;
    std::int64_t i = vr.i0;
    while (i <= last) {
        // The column's records end where x first moves on; x never decreases with i, so a
        // galloping search followed by bisection finds that record in a few evaluations.
        const int column = x(i);
        std::int64_t inside = i;  // known to be in the column
        std::int64_t step = 1;
        std::int64_t beyond = last + 1;  // known to be past it (or the end)
        while (inside + step <= last) {
            if (x(inside + step) > column) {
                beyond = inside + step;
                break;
            }
            inside += step;
            step *= 2;
        }
        while (beyond - inside > 1) {
            const std::int64_t mid = inside + (beyond - inside) / 2;
            if (x(mid) > column)
                beyond = mid;
            else
                inside = mid;
        }
        for (std::int64_t k : ColumnRepresentatives(trace, i, beyond, second))
            canvas.LineTo(x(k), y(k));
        i = beyond;
    }
}

bool DISPLAY::PrintProtocol(Dialogs& dialogs, const ProtocolStyle& style, QString* error) {
    if (!dialogs.PrintDialog(printer_)) return true;
    if (!printer_.BeginDoc()) {
        if (error) *error = printer_.ErrorText();
        return false;
    }
    Canvas& canvas = printer_.GetCanvas();
    const int pageWidth = printer_.PageWidth();
    const int pageHeight = printer_.PageHeight();
    canvas.SetFont(style.axisFont);
    const int hA = canvas.TextHeight(QStringLiteral("Fg"));
    canvas.SetFont(style.printerFont);
    const int hP = 7 * canvas.TextHeight(QStringLiteral("Fg"));
    printRect_ = ProtocolPrintRect(pageWidth, pageHeight, hA, hP);

    PaintInto(canvas, printRect_, PlotTarget::Printer, DisplayStyle{style.axisFont, true});

    const PLLParams& p = *params_;
    // Every text of a font is as high as the font, the left axis title's included.
    const int leftTitleHeight = hA;
    canvas.SetFont(style.printerFont);
    const int lineHeight = canvas.TextHeight(QStringLiteral("Hg"));
    const std::vector<std::string> lines = ProtocolLines(p, style.fStep, style.addNoise, style.when);
    const std::vector<int> tops =
        ProtocolLineTops(printRect_, leftTitleHeight, lineHeight, static_cast<int>(lines.size()));
    canvas.SetFontColor(Item(p, ItemPrinterFont));
    for (std::size_t i = 0; i < lines.size() && i < tops.size(); ++i)
        canvas.TextOut(printRect_.left, tops[i], Printable(lines[i]));
    printer_.EndDoc();
    return true;
}

}  // namespace pw
