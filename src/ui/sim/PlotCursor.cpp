#include "ui/sim/PlotCursor.h"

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

namespace {

std::string Figure(double v) {
    return std::isfinite(v) ? FormatGeneral(v, 4) : std::string("-");
}

}  // namespace

std::string CursorReadoutText(const CursorReading& c, bool adpll) {
    if (!c.valid)
        return std::string();
    const std::string t = "t = " + Figure(c.seconds) + " s   ";
    if (adpll)
        return t + "Theta_E = " + Figure(c.first) + " deg   delta_f2 = " + Figure(c.second) + " Hz";
    return t + "Ud = " + Figure(c.first) + " V   Uf = " + Figure(c.second) + " V";
}

}  // namespace pw
