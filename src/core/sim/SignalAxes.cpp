#include "core/sim/SignalAxes.h"

#include <algorithm>
#include <cmath>

#include "core/params/NumberFormat.h"

namespace pw {

NiceAxisResult NiceAxis(float lo, float hi, int nDiv, int pos) {
    return NiceAxisAt(lo, hi, nDiv, static_cast<float>(pos));
}

NiceAxisResult NiceAxisAt(float lo, float hi, int nDiv, float pos) {
    NiceAxisResult r;
    float span;
    if (nDiv <= 1) {
        // An end within a thousandth of the span of zero (less than a pixel of any plot) is
        // zero: float rounding leaves a locked loop's offset at a few hundredths of a hertz
        // below zero, and the outward rounding below would open the axis a whole tick
        // beyond it (or, for a top end just below zero, end the axis below the trace).
        const float resolution = 1.0e-3f * (hi - lo);
        if (std::fabs(lo) < resolution) {
            lo = 0.0f;
        }
        if (std::fabs(hi) < resolution) {
            hi = 0.0f;
        }
        r.lo = lo;
        r.hi = hi;
        span = hi - lo;
    } else {
        span = (hi - lo) / static_cast<float>(nDiv);
        r.lo = lo + static_cast<float>(nDiv - 1) * pos * span * 0.01f;
        r.hi = r.lo + span;
    }
    // The exponent search needs a positive finite span; an empty or broken range is shown as
    // one unit from its start.
    if (!(span > 0.0f) || !std::isfinite(span) || !std::isfinite(r.lo)) {
        if (!std::isfinite(r.lo)) {
            r.lo = 0.0f;
        }
        span = 1.0f;
        r.hi = r.lo + span;
    }
    int exp = 0;
    while (span < 1.0f) {
        do {
            span *= 10.0f;
            r.lo *= 10.0f;
            r.hi *= 10.0f;
            exp += 1;
        } while (exp % 3 != 0);
    }
    while (span > 1000.0f) {
        do {
            span *= 0.1f;
            r.lo *= 0.1f;
            r.hi *= 0.1f;
            exp -= 1;
        } while (exp % 3 != 0);
    }
    r.exp = exp;
    float tick;
    if (span < 2.0f)
        tick = 0.2f;
    else if (span < 5.0f)
        tick = 0.5f;
    else if (span < 10.0f)
        tick = 1.0f;
    else if (span < 20.0f)
        tick = 2.0f;
    else if (span < 50.0f)
        tick = 5.0f;
    else if (span < 100.0f)
        tick = 10.0f;
    else if (span < 200.0f)
        tick = 20.0f;
    else if (span < 500.0f)
        tick = 50.0f;
    else
        tick = 100.0f;
    r.tick = tick;
    if (nDiv <= 1) {
        r.lo =
            (lo >= 0.0f) ? std::floor(r.lo / tick) * tick : (std::floor(r.lo / tick) - 1.0f) * tick;
        r.hi =
            (hi >= 0.0f) ? (std::floor(r.hi / tick) + 1.0f) * tick : std::floor(r.hi / tick) * tick;
    }
    return r;
}

std::string UnitPrefix(int exp) {
    switch (exp) {
        case -12:
            return "T";
        case -9:
            return "G";
        case -6:
            return "M";
        case -3:
            return "k";
        case 3:
            return "m";
        case 6:
            return "u";
        case 9:
            return "n";
        case 12:
            return "p";
        default:
            return "";
    }
}

float TimeAxisDuration(const RunSetup& r) {
    const bool adpll = r.types.loop == LoopCategory::ADPLL;
    const float perSecond = adpll ? r.f1 : r.f1 * static_cast<float>(r.nSamp);
    float D = static_cast<float>(r.steps) / perSecond;
    if (r.steps == 0) {
        // A run shorter than one reference period: show that period.
        D = 1.0f / r.f1;
    }
    return D;
}

void ScaleX(SignalAxes& a, const PLLParams& p, const RunSetup& r, int scrollPos) {
    ScaleXAt(a, p, r, static_cast<float>(std::clamp(scrollPos, 0, 100)));
}

void ScaleXAt(SignalAxes& a, const PLLParams& p, const RunSetup& r, float scrollPos) {
    const float D = TimeAxisDuration(r);
    const int zoom = static_cast<int>(std::clamp<std::uint32_t>(p.SimulZoomFact, 1, 16));
    // A position that is not a number starts the window at the run's start.
    const float pos = std::isnan(scrollPos) ? 0.0f : std::clamp(scrollPos, 0.0f, 100.0f);
    const NiceAxisResult x = NiceAxisAt(0.0f, D, zoom, pos);
    a.XLo = x.lo;
    a.XHi = x.hi;
    a.XTick = x.tick;
    a.XExp = x.exp;
}

void ScaleY(SignalAxes& a, const PLLParams& p, const RunSetup& r, const TraceExtremes& e) {
    if (r.types.loop == LoopCategory::ADPLL) {
        const float lo = e.Trace2Min;
        const float hi = (e.Trace2Max == e.Trace2Min) ? lo + 1.0f : e.Trace2Max;
        const NiceAxisResult y2 = NiceAxis(lo, hi, 1, 1);
        a.Y2Lo = y2.lo;
        a.Y2Hi = y2.hi;
        a.Y2Tick = y2.tick;
        a.Y2Exp = y2.exp;
        a.Y1Lo = -360.0f;
        a.Y1Hi = 360.0f;
        a.Y1Tick = 90.0f;
        a.Y1Exp = 0;
        const float c = std::floor((a.Y2Hi - a.Y2Lo) / a.Y2Tick + 0.1f);
        if (c < 9.0f) {
            a.Y2Hi += (8.0f - c) * a.Y2Tick;
        } else {
            a.Y1Hi = 360.0f + (c - 8.0f) * 90.0f;
        }
        return;
    }
    const float lo = std::min(e.Trace1Min, e.Trace2Min);
    float hi = std::max(e.Trace1Max, e.Trace2Max);
    if (std::fabs(hi - lo) < 0.1f) {
        hi = lo + 0.1f;
    }
    const NiceAxisResult y = NiceAxis(lo, hi, 1, 1);
    const float scale = std::pow(10.0f, static_cast<float>(y.exp));
    a.Y1Lo = std::max(y.lo, p.USupN * scale);
    a.Y1Hi = std::min(y.hi, p.USupP * scale);
    a.Y1Tick = y.tick;
    a.Y1Exp = y.exp;
    a.Y2Lo = a.Y1Lo;
    a.Y2Hi = a.Y1Hi;
    a.Y2Tick = a.Y1Tick;
    a.Y2Exp = a.Y1Exp;
}

namespace {

// Truncation toward zero of a pixel coordinate, kept inside the int range for values far off
// the picture.
int Pixel(float v) {
    if (!(v == v))
        return 0;
    return static_cast<int>(std::clamp(v, -1.0e9f, 1.0e9f));
}

// Index range of the ticks of an axis; bounded so that a broken axis cannot produce a flood.
struct TickRange {
    long first;
    long last;
};
TickRange Ticks(float from, float to) {
    const float lo = std::clamp(from, -1.0e6f, 1.0e6f);
    const float hi = std::clamp(to, -1.0e6f, 1.0e6f);
    TickRange t{static_cast<long>(lo), static_cast<long>(hi)};
    if (t.last - t.first > 10000) {
        t.last = t.first + 10000;
    }
    return t;
}

}  // namespace

int PlotMapping::X(float v) const {
    return Pixel(static_cast<float>(r.left) +
                 (v - a.XLo) * static_cast<float>(r.right - r.left) / (a.XHi - a.XLo));
}
int PlotMapping::Y1(float v) const {
    return Pixel(static_cast<float>(r.bottom) -
                 (v - a.Y1Lo) * static_cast<float>(r.bottom - r.top) / (a.Y1Hi - a.Y1Lo));
}
int PlotMapping::Y2(float v) const {
    return Pixel(static_cast<float>(r.bottom) -
                 (v - a.Y2Lo) * static_cast<float>(r.bottom - r.top) / (a.Y2Hi - a.Y2Lo));
}

std::string TickLabelText(float value) {
    return FormatGeneral(value, 4);
}

PlotFrame LayoutPlotFrame(const SignalAxes& a, const PlotRect& r, bool isADPLL, PlotTarget target,
                          const TextMeasure& measure) {
    PlotFrame f;
    const PlotMapping map{r, a};

    const TickRange xt = Ticks(std::floor(a.XLo / a.XTick) + 1.0f, std::floor(a.XHi / a.XTick));
    const TickRange y1t =
        Ticks(std::floor(a.Y1Lo / a.Y1Tick + 0.1f), std::floor(a.Y1Hi / a.Y1Tick + 0.1f));
    const TickRange y2t =
        Ticks(std::floor(a.Y2Lo / a.Y2Tick + 0.1f), std::floor(a.Y2Hi / a.Y2Tick + 0.1f));

    for (long i = xt.first; i <= xt.last; ++i) {
        const int x = map.X(static_cast<float>(i) * a.XTick);
        f.grid.push_back({x, r.bottom, x, r.top});
    }
    for (long j = y1t.first; j <= y1t.last; ++j) {
        const int y = map.Y1(static_cast<float>(j) * a.Y1Tick);
        f.grid.push_back({r.left, y, r.right, y});
    }
    if (isADPLL) {
        for (long j = y2t.first; j <= y2t.last; ++j) {
            const int y = map.Y2(static_cast<float>(j) * a.Y2Tick);
            f.grid.push_back({r.left, y, r.right, y});
        }
    }

    for (long i = xt.first; i < xt.last; ++i) {
        const float v = static_cast<float>(i) * a.XTick;
        std::string text = TickLabelText(v);
        const int h = measure.height(text) + 2;
        f.timeLabels.push_back({std::move(text), map.X(v) + 2, r.bottom - h});
    }
    const int leftX = (isADPLL && target == PlotTarget::Screen) ? r.left : r.left + 2;
    for (long j = y1t.first + 1; j <= y1t.last; ++j) {
        const float v = static_cast<float>(j) * a.Y1Tick;
        f.leftLabels.push_back({TickLabelText(v), leftX, map.Y1(v) + 2});
    }
    if (isADPLL) {
        for (long j = y2t.first + 1; j <= y2t.last; ++j) {
            const float v = static_cast<float>(j) * a.Y2Tick;
            std::string text = TickLabelText(v);
            const int w = measure.width(text);
            f.rightLabels.push_back({std::move(text), r.right - w - 2, map.Y2(v) + 2});
        }
    }

    const std::string timeTitle = "t [" + UnitPrefix(a.XExp) + "s]";
    const std::string leftTitle =
        isADPLL ? std::string("Theta_E [deg]") : "Ud [" + UnitPrefix(a.Y1Exp) + "V]";
    const std::string rightTitle =
        isADPLL ? "delta_f2 [" + UnitPrefix(a.Y2Exp) + "Hz]" : "Uf [" + UnitPrefix(a.Y2Exp) + "V]";
    const int hLeft = measure.height(leftTitle);
    f.timeTitle = {timeTitle, std::string(timeTitle.size(), ' '),
                   r.right - measure.width(timeTitle) - 2, r.bottom + 2, ItemAxisTickLabels};
    f.leftTitle = {leftTitle, std::string(leftTitle.size(), ' '), r.left + 2, r.top - hLeft - 2,
                   ItemCurve1};
    f.rightTitle = {rightTitle, std::string(rightTitle.size(), ' '),
                    r.right - measure.width(rightTitle) - 2, r.top - hLeft - 2, ItemCurve2};
    return f;
}

VisibleRecords VisibleRange(const SignalAxes& a, double spacing, std::size_t recordCount) {
    VisibleRecords v;
    v.sdt = spacing * std::pow(10.0, a.XExp);
    if (recordCount == 0 || !(v.sdt > 0.0)) {
        return v;
    }
    const double lo = a.XLo / v.sdt;
    const double hi = a.XHi / v.sdt;
    const double cap = static_cast<double>(recordCount);
    std::int64_t i0 = static_cast<std::int64_t>(std::clamp(std::trunc(lo), -1.0, cap));
    if (static_cast<double>(i0) * v.sdt < a.XLo) {
        i0 += 1;
    }
    std::int64_t i1 = static_cast<std::int64_t>(std::clamp(std::trunc(hi), -1.0, cap));
    // Where an edge of the window falls between two records, the record beyond it is taken
    // too, so that the curve runs up to the edge instead of stopping a record short of it (the
    // painter clips the piece outside). A record within a millionth of the spacing of the edge
    // lies on it.
    const double onEdge = 1.0e-6 * v.sdt;
    if (static_cast<double>(i0) * v.sdt - a.XLo > onEdge) {
        i0 -= 1;
    }
    if (a.XHi - static_cast<double>(i1) * v.sdt > onEdge) {
        i1 += 1;
    }
    v.i0 = std::max<std::int64_t>(i0, 0);
    v.i1 = std::min<std::int64_t>(i1, static_cast<std::int64_t>(recordCount) - 1);
    return v;
}

PlotCurves LayoutCurves(const SignalAxes& a, const PlotRect& r, const FloatVectorType& trace,
                        double spacing) {
    PlotCurves c;
    const VisibleRecords v = VisibleRange(a, spacing, trace.size());
    if (v.empty()) {
        return c;
    }
    const PlotMapping map{r, a};
    const float s1 = std::pow(10.0f, static_cast<float>(a.Y1Exp));
    const float s2 = std::pow(10.0f, static_cast<float>(a.Y2Exp));
    const std::size_t n = static_cast<std::size_t>(v.i1 - v.i0 + 1);
    c.x.reserve(n);
    c.y1.reserve(n);
    c.y2.reserve(n);
    for (std::int64_t i = v.i0; i <= v.i1; ++i) {
        const FloatVector& rec = trace[static_cast<std::size_t>(i)];
        c.x.push_back(map.X(static_cast<float>(static_cast<double>(i) * v.sdt)));
        c.y1.push_back(map.Y1(rec.first * s1));
        c.y2.push_back(map.Y2(rec.second * s2));
    }
    return c;
}

}  // namespace pw
