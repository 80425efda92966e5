#include "ui/sim/PlotCursor.h"

#include <algorithm>
#include <cmath>

#include "core/params/NumberFormat.h"

namespace pw {

CursorReading ReadAtColumn(const SignalAxes& a, const PlotRect& r, double spacing,
                           const FloatVectorType& trace, int x) {
    CursorReading c;
    const int width = r.right - r.left;
    if (trace.empty() || width <= 0 || !(spacing > 0.0) || x < r.left || x > r.right)
        return c;
    const double scale = std::pow(10.0, a.XExp);
    const double v = static_cast<double>(a.XLo) +
                     static_cast<double>(x - r.left) * static_cast<double>(a.XHi - a.XLo) / width;
    const double index = std::round(v / (spacing * scale));
    if (!std::isfinite(index) || index < 0.0 || index > static_cast<double>(trace.size() - 1))
        return c;
    c.valid = true;
    c.record = static_cast<std::size_t>(index);
    c.seconds = static_cast<double>(c.record) * spacing;
    c.first = trace[c.record].first;
    c.second = trace[c.record].second;
    return c;
}

double SecondsAtColumn(const SignalAxes& a, const PlotRect& r, int x) {
    const int width = r.right - r.left;
    if (width <= 0)
        return std::nan("");
    const double v = static_cast<double>(a.XLo) +
                     static_cast<double>(x - r.left) * static_cast<double>(a.XHi - a.XLo) / width;
    return v * std::pow(10.0, -a.XExp);
}

int ZoomStep(int zoom, int steps) {
    const long z = static_cast<long>(std::clamp(zoom, kMinZoom, kMaxZoom)) + steps;
    return static_cast<int>(std::clamp<long>(z, kMinZoom, kMaxZoom));
}

float PositionPlacing(double seconds, double fraction, float duration, int zoom) {
    if (zoom <= 1 || !(duration > 0.0f) || !std::isfinite(seconds) || !std::isfinite(fraction))
        return 0.0f;
    const double span = static_cast<double>(duration) / zoom;
    const double start = seconds - fraction * span;
    const double pos = start / ((zoom - 1) * span * 0.01);
    return static_cast<float>(std::clamp(pos, 0.0, 100.0));
}

float PannedPosition(float startPos, int dx, int width, int zoom) {
    if (zoom <= 1)
        return 0.0f;
    if (!std::isfinite(startPos))
        startPos = 0.0f;
    if (width <= 0)
        return std::clamp(startPos, 0.0f, 100.0f);
    // A window is `width` pixels; one position step moves it (zoom - 1) / 100 windows.
    const double pos =
        static_cast<double>(startPos) - static_cast<double>(dx) * 100.0 / (width * (zoom - 1.0));
    return static_cast<float>(std::clamp(pos, 0.0, 100.0));
}

namespace {

std::string Figure(double v) {
    return std::isfinite(v) ? FormatGeneral(v, 4) : std::string("-");
}

// A value in the unit its axis shows: scaled by 10^exp, the unit with exp's prefix.
struct AxisUnit {
    double scale;
    std::string unit;
};

AxisUnit UnitOf(int exp, const char* unit) {
    return {std::pow(10.0, exp), UnitPrefix(exp) + unit};
}

// The units of the three values: the time, the first and the second signal.
struct ReadoutUnits {
    AxisUnit time;
    AxisUnit first;
    AxisUnit second;
};

ReadoutUnits UnitsOf(const SignalAxes& a, bool adpll) {
    // The ADPLL's phase axis is in degrees, without a prefix.
    return {UnitOf(a.XExp, "s"), adpll ? AxisUnit{1.0, "deg"} : UnitOf(a.Y1Exp, "V"),
            UnitOf(a.Y2Exp, adpll ? "Hz" : "V")};
}

std::string Value(double v, const AxisUnit& u) {
    return Figure(v * u.scale) + " " + u.unit;
}

}  // namespace

std::string CursorReadoutText(const CursorReading& c, const SignalAxes& axes, bool adpll) {
    if (!c.valid)
        return std::string();
    const ReadoutUnits u = UnitsOf(axes, adpll);
    const std::string t = "t = " + Value(c.seconds, u.time) + "   ";
    if (adpll)
        return t + "Theta_E = " + Value(c.first, u.first) +
               "   delta_f2 = " + Value(c.second, u.second);
    return t + "Ud = " + Value(c.first, u.first) + "   Uf = " + Value(c.second, u.second);
}

}  // namespace pw

namespace pw {

namespace {

std::string Delta(double a, double b, const AxisUnit& u) {
    return (std::isfinite(a) && std::isfinite(b) ? FormatGeneral((b - a) * u.scale, 4)
                                                 : std::string("-")) +
           " " + u.unit;
}

}  // namespace

std::string MarkerReadoutText(const CursorReading& a, const CursorReading& b,
                              const SignalAxes& axes, bool adpll) {
    if (a.valid != b.valid) {
        const CursorReading& one = a.valid ? a : b;
        return std::string(a.valid ? "A: " : "B: ") + CursorReadoutText(one, axes, adpll);
    }
    if (!a.valid)
        return std::string();
    const ReadoutUnits u = UnitsOf(axes, adpll);
    // "\xCE\x94" is the capital delta in UTF-8.
    const std::string d = "\xCE\x94";
    const std::string t = d + "t = " + Delta(a.seconds, b.seconds, u.time) + "   ";
    if (adpll)
        return t + d + "Theta_E = " + Delta(a.first, b.first, u.first) + "   " + d +
               "delta_f2 = " + Delta(a.second, b.second, u.second);
    return t + d + "Ud = " + Delta(a.first, b.first, u.first) + "   " + d +
           "Uf = " + Delta(a.second, b.second, u.second);
}

}  // namespace pw
