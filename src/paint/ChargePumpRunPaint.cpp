/*
 * Paints a charge-pump run as four stacked strips over a common time axis, with optional theory
 * curves and lines of text beneath, and assembles the text and report section that go with it.
 * PaintChargePumpRun does the drawing: it describes each strip by a function that reads one trace
 * record, finds the strip's range, derives a tick axis from it and maps values to pixels.
 * ChargePumpRunPicture wraps that routine for later painting, and the report section is built on
 * the wrapper. The trace itself is reached through a pointer throughout, so it has to exist
 * whenever a picture is painted.
 */
#include "paint/ChargePumpRunPaint.h"

#include <QFontMetrics>
#include <QPolygon>
#include <QString>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

#include "core/chargepump/ChargePumpRunPrep.h"
#include "core/sim/SignalAxes.h"
#include "paint/Canvas.h"
#include "paint/DesignReport.h"
#include "paint/SignalDisplay.h"

namespace pw {

namespace {

constexpr double kDegPerRad = 180.0 / std::numbers::pi;

const QColor kGrid(210, 210, 210);
const QColor kStimulus(128, 128, 128);
const QColor kLock(0, 128, 0);

// One signal's title, base unit, colour and reader. `linear` points at a theory column owned by
// the painting function and is indexed with the trace's index, so it must have one entry per
// record; null means no theory for this strip.
struct Strip {
    const char* title;
    const char* unit;
    QColor colour;
    std::function<double(const ChargePumpTracePoint&)> value;
    const std::vector<double>* linear = nullptr;  // in the strip's unit, per record
};

// The axis of a strip: values lo..hi shown as v * 10^exp with ticks.
struct StripAxis {
    // lo, hi and tick are in scaled units, the base value times 10^exp. With exp 3, a time of
    // 0.002 s sits at 2 on the axis.
    double lo = 0.0, hi = 1.0, tick = 0.2;
    int exp = 0;
    double Scale() const { return std::pow(10.0, exp); }
};

// Builds the axis for a range in base units. The result has hi > lo and a positive tick for
// ordinary finite ranges, which the pixel mappings and TicksOf divide by.
StripAxis AxisOf(double lo, double hi) {
    // A signal without one finite value leaves the caller's search limits infinite; it gets a
    // plain 0..1 axis.
    if (!(std::isfinite(lo) && std::isfinite(hi))) {
        lo = 0.0;
        hi = 1.0;
    }
    // A constant signal has no span to divide by, so it is widened by a thousandth of its value:
    // 2.5 becomes 2.4975..2.5025. A constant zero gets 1e-12 on either side.
    if (hi - lo <= 1e-12 * std::max(std::abs(lo), std::abs(hi))) {
        const double pad = std::max(std::abs(lo) * 1e-3, 1e-12);
        lo -= pad;
        hi += pad;
    }
    const NiceAxisResult n = NiceAxis(static_cast<float>(lo), static_cast<float>(hi), 1, 0);
    StripAxis a;
    a.lo = n.lo;
    a.hi = n.hi;
    a.tick = n.tick;
    a.exp = n.exp;
    // The range went through float, where two close limits can become equal. If the rounded axis
    // is unusable, the unrounded range serves with a single tick and no scaling.
    if (!(a.hi > a.lo && a.tick > 0.0)) {
        a.lo = lo;
        a.hi = hi;
        a.tick = hi - lo;
        a.exp = 0;
    }
    return a;
}

// The whole multiples of the tick within the axis.
struct TickSpan {
    long long first = 0, last = -1;
};
TickSpan TicksOf(const StripAxis& a) {
    // An axis 0.1..1.0 with tick 0.2 gives multiples 1 to 5, that is 0.2 to 1.0. The 1e-6 slack
    // keeps an end tick whose quotient comes out just short of a whole number, such as 4.9999999.
    return TickSpan{std::llround(std::ceil(a.lo / a.tick - 1e-6)),
                    std::llround(std::floor(a.hi / a.tick + 1e-6))};
}

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

int LineHeight(const QFont& font) {
    return QFontMetrics(font).height();
}

}  // namespace

int ChargePumpRunTextHeight(const ChargePumpRunView& view, const QFont& font) {
    return static_cast<int>(view.lines.size()) * LineHeight(font) + 6;
}

void PaintChargePumpRun(Canvas& canvas, const QRect& r, const ChargePumpRunView& view,
                        const QFont& font) {
    canvas.SetBrush(Qt::white);
    canvas.SetPenNone();
    canvas.FillRect(r);
    canvas.SetFont(font);
    canvas.SetFontColor(Qt::black);
    canvas.SetBrushClear();
    // The background is already painted, so an empty run shows as a white area. Everything below
    // relies on at least one record, beginning with front() and back().
    if (view.result == nullptr || view.result->trace.empty())
        return;
    const ChargePumpRunResult& res = *view.result;
    const std::vector<ChargePumpTracePoint>& trace = res.trace;
    // Theory is drawn only when it has one value per record, since both curves are indexed
    // together.
    const bool linear = view.showLinear && view.linear.frequencyHz.size() == trace.size();
    std::vector<double> linF, linP;
    if (linear) {
        linF.reserve(trace.size());
        linP.reserve(trace.size());
        for (std::size_t i = 0; i < trace.size(); ++i) {
            linF.push_back(view.linear.frequencyHz[i] - view.outputHz);
            linP.push_back(view.linear.phaseErrorRad[i] * kDegPerRad);
        }
    }
    const double f0 = view.outputHz;
    // The order matters to the loop below: index 2 receives the lock marker and the last strip
    // carries the time labels. The theory columns are converted beforehand to the same units and
    // offset as the strip's own reader.
    const Strip strips[kChargePumpRunStrips] = {
        {"Vtune", "V", QColor(0, 0, 200), [](const ChargePumpTracePoint& p) { return p.vTuneV; }},
        {"phase error", "deg", QColor(200, 0, 0),
         [](const ChargePumpTracePoint& p) { return p.phaseErrorRad * kDegPerRad; },
         linear ? &linP : nullptr},
        {"f_out - N fPFD", "Hz", QColor(0, 120, 0),
         [f0](const ChargePumpTracePoint& p) { return p.frequencyHz - f0; },
         linear ? &linF : nullptr},
        {"pump current (period mean)", "A", QColor(150, 80, 0),
         [](const ChargePumpTracePoint& p) { return p.pumpCurrentA; }},
    };

    const QFontMetrics fm(font);
    const int lineH = fm.height();
    const int textH = ChargePumpRunTextHeight(view, font);
    // The left margin is sized by a sample label, so it follows the font.
    const int left = r.left() + fm.horizontalAdvance(QStringLiteral("-0.0000")) + 8;
    const int right = r.right() - 8;
    const int top = r.top() + 4;
    // Below the strips come two rows, the time labels and the axis title, and then the view's
    // text.
    const int plotBottom = r.bottom() - textH - 2 * lineH - 4;
    const int gap = lineH + 4;  // a title row above each strip
    // With a 15-pixel font, no text lines and a rectangle 520 high at the origin, 399 pixels
    // remain for four strips, 99 each. In a very low rectangle the 20-pixel minimum keeps the
    // height positive, and the strips then extend past the space reserved for them.
    const int stripH =
        std::max(20, (plotBottom - top - kChargePumpRunStrips * gap) / kChargePumpRunStrips);
    const double t0 = trace.front().tS;
    // A single record would give a time span of zero.
    const double t1 = std::max(trace.back().tS, t0 + 1e-15);
    const StripAxis time = AxisOf(t0, t1);
    const double ts = time.Scale();
    // Takes seconds and scales them to axis units itself, so tick positions must be divided by the
    // scale before they are passed in. Y does the same for values.
    auto X = [&](double t) {
        return left + static_cast<int>(
                          std::lround((t * ts - time.lo) / (time.hi - time.lo) * (right - left)));
    };

    for (int s = 0; s < kChargePumpRunStrips; ++s) {
        const Strip& st = strips[s];
        const int sTop = top + s * (stripH + gap) + gap;
        const int sBottom = sTop + stripH;
        double lo = std::numeric_limits<double>::infinity(), hi = -lo;
        for (const ChargePumpTracePoint& p : trace) {
            const double v = st.value(p);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        // Theory counts towards the range, so both curves fit on the strip's one axis.
        if (st.linear)
            for (double v : *st.linear) {
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        const StripAxis a = AxisOf(lo, hi);
        const double sc = a.Scale();
        auto Y = [&](double v) {
            // Pixel y grows downwards, hence the subtraction from the bottom. A value off the axis
            // is held two pixels outside the strip, just beyond the clip rectangle used for the
            // curves, so it does not draw a false line along the border.
            const double y = sBottom - (v * sc - a.lo) / (a.hi - a.lo) * (sBottom - sTop);
            return static_cast<int>(std::lround(std::clamp(y, sTop - 2.0, sBottom + 2.0)));
        };
        // Grid and labels; a label every so many ticks, as many as the strip's height holds.
        canvas.SetPen(kGrid);
        const double ticks = (a.hi - a.lo) / a.tick;
        // Ten ticks with 15-pixel text in a strip 99 high need 150 pixels, so every second tick is
        // labelled. Grid lines are drawn for all ticks regardless.
        const int every =
            std::max(1, static_cast<int>(std::ceil(ticks * lineH / std::max(1, sBottom - sTop))));
        const TickSpan yTicks = TicksOf(a);
        for (long long k = yTicks.first; k <= yTicks.last; ++k) {
            const double v = static_cast<double>(k) * a.tick;
            const int y = Y(v / sc);
            canvas.MoveTo(left, y);
            canvas.LineTo(right, y);
            if ((k - yTicks.first) % every != 0)
                continue;
            const QString label = Q(TickLabelText(static_cast<float>(v)));
            canvas.TextOut(left - fm.horizontalAdvance(label) - 3, y - lineH / 2, label);
        }
        const TickSpan tTicks = TicksOf(time);
        for (long long k = tTicks.first; k <= tTicks.last; ++k) {
            const double v = static_cast<double>(k) * time.tick;
            const int x = X(v / ts);
            canvas.MoveTo(x, sTop);
            canvas.LineTo(x, sBottom);
            // Each strip has the vertical grid, but the time labels stand only beneath the bottom
            // one.
            if (s == kChargePumpRunStrips - 1) {
                const QString label = Q(TickLabelText(static_cast<float>(v)));
                canvas.TextOut(x - fm.horizontalAdvance(label) / 2, sBottom + 2, label);
            }
        }
        canvas.SetPen(Qt::black);
        canvas.SetBrushClear();
        canvas.Rectangle(QRect(QPoint(left, sTop), QPoint(right, sBottom)));
        canvas.TextOut(left, sTop - lineH - 1,
                       Q(std::string(st.title) + " [" + UnitPrefix(a.exp) + st.unit + "]"));
        // The stimulus, and the lock time to the tolerance on the frequency strip.
        const double stim = res.measures.stimulusTimeS;
        canvas.SetPen(kStimulus);
        canvas.SetPenDashed(true);
        canvas.MoveTo(X(stim), sTop);
        canvas.LineTo(X(stim), sBottom);
        canvas.SetPenDashed(false);
        // The lock time counts from the stimulus, not from the start of the trace. It is absent
        // when no lock was measured, and then no marker appears.
        if (s == 2 && res.measures.lockTimeS) {
            const int x = X(stim + *res.measures.lockTimeS);
            canvas.SetPen(kLock);
            canvas.MoveTo(x, sTop);
            canvas.LineTo(x, sBottom);
            canvas.SetFontColor(kLock);
            canvas.TextOut(x + 3, sTop + 2, QStringLiteral("lock"));
            canvas.SetFontColor(Qt::black);
        }
        // The curve: per pixel column its lowest and highest record, joined in time order.
        const ClipTo clip(canvas, QRect(QPoint(left, sTop - 1), QPoint(right, sBottom + 1)));
        // Reduces the trace to at most four points per pixel column, so the polyline's length
        // depends on the width and not on the number of records. It relies on the records being in
        // time order: a column is closed as soon as x changes.
        auto drawCurve = [&](const std::function<double(std::size_t)>& value, const QColor& c,
                             bool dashed) {
            QPolygon poly;
            // The smallest int marks that no column has been started, so the first flush adds
            // nothing.
            int column = std::numeric_limits<int>::min();
            int yFirst = 0, yLo = 0, yHi = 0, yLast = 0;
            auto flush = [&] {
                if (column == std::numeric_limits<int>::min())
                    return;
                // Emits the column's first y, its extremes and its last y, leaving out extremes
                // equal to either end. Records at y 50, 20, 80, 60 give 50, 80, 20, 60: the
                // extremes may change order, but the vertical stroke covers the same pixels and
                // still joins its neighbours at the true first and last records.
                poly << QPoint(column, yFirst);
                if (yLo != yFirst && yLo != yLast)
                    poly << QPoint(column, yLo);
                if (yHi != yFirst && yHi != yLast)
                    poly << QPoint(column, yHi);
                poly << QPoint(column, yLast);
            };
            for (std::size_t i = 0; i < trace.size(); ++i) {
                const int x = X(trace[i].tS);
                const int y = Y(value(i));
                if (x != column) {
                    flush();
                    column = x;
                    yFirst = yLo = yHi = y;
                }
                // yLo is the lowest point on the screen and therefore the largest y; yHi is the
                // smallest.
                yLo = std::max(yLo, y);
                yHi = std::min(yHi, y);
                yLast = y;
            }
            // The last column has no following record to close it.
            flush();
            canvas.SetPen(c);
            canvas.SetPenDashed(dashed);
            canvas.Polyline(poly);
            canvas.SetPenDashed(false);
        };
        drawCurve([&](std::size_t i) { return st.value(trace[i]); }, st.colour, false);
        // Dashed over the run's curve, so that both stay visible where they agree.
        if (st.linear) {
            const std::vector<double>& lin = *st.linear;
            drawCurve([&](std::size_t i) { return lin[i]; }, SignalDisplay::LinearTheoryColour(),
                      true);
        }
    }
    // The time axis's title and the legend of the theory.
    const int axisBottom = top + kChargePumpRunStrips * (stripH + gap) + lineH + 2;
    canvas.SetPen(Qt::black);
    canvas.SetFontColor(Qt::black);
    const QString timeTitle = Q("t [" + UnitPrefix(time.exp) + "s]");
    canvas.TextOut(right - fm.horizontalAdvance(timeTitle), axisBottom, timeTitle);
    if (linear) {
        canvas.SetFontColor(SignalDisplay::LinearTheoryColour());
        canvas.TextOut(left, axisBottom,
                       QStringLiteral("%1 (designed loop)")
                           .arg(QString::fromLatin1(SignalDisplay::kLinearTheoryLegend)));
        canvas.SetFontColor(Qt::black);
    }
    int y = axisBottom + lineH + 4;
    for (const std::string& line : view.lines) {
        canvas.TextOut(r.left() + 6, y, Q(line));
        y += lineH;
    }
}

Picture ChargePumpRunPicture(const ChargePumpRunView& view, const QFont& font, QSize size) {
    // The closure copies the view with its theory columns and text lines, but `result` remains a
    // pointer and is read again on every paint.
    return Picture{size, [view, font, size](Canvas& c) {
                       PaintChargePumpRun(c, QRect(QPoint(0, 0), size), view, font);
                   }};
}

std::vector<std::string> ChargePumpRunViewLines(const PreparedChargePumpRun& prepared,
                                                const ChargePumpRunResult& result,
                                                const ChargePumpSpurResult& spurs, bool spursAsked,
                                                bool brief) {
    if (brief)
        return ChargePumpBriefLines(prepared, result, spurs, spursAsked);
    std::vector<std::string> lines = ChargePumpRunLines(prepared);
    // The returned vector lives until its loop ends, so its strings can be moved out instead of
    // copied.
    for (std::string& l : ChargePumpMeasureLines(result.measures, prepared.run.options))
        lines.push_back(std::move(l));
    if (spursAsked)
        for (std::string& l : ChargePumpSpurLines(spurs, prepared.run.options))
            lines.push_back(std::move(l));
    return lines;
}

void AddChargePumpRunToReport(DesignReportContent& content, const ChargePumpRunOutcome& run,
                              const QFont& font) {
    // `lines` stays empty because the report prints the same information as text of its own, which
    // leaves the strips nearly the full height.
    ChargePumpRunView view;
    view.result = &run.result;
    view.outputHz = OutputFrequencyHz(run.prepared.run.settings);
    view.linear = run.linear;
    content.simulation = ChargePumpRunPicture(
        view, font, QSize(kChargePumpReportPictureWidth, kChargePumpReportPictureHeight));
    content.simulationSummary =
        ChargePumpMeasureLines(run.result.measures, run.prepared.run.options);
    // Zero harmonics means that no spurs were requested, so their lines are left out of the
    // summary.
    if (run.request.spurHarmonics > 0)
        for (std::string& l : ChargePumpSpurLines(run.spurs, run.prepared.run.options))
            content.simulationSummary.push_back(std::move(l));
    content.protocol = ChargePumpRunLines(run.prepared);
}

}  // namespace pw
