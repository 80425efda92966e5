#include "ui/bode/BodeCursor.h"

#include <algorithm>
#include <cmath>

#include "core/params/NumberFormat.h"

namespace pw {

BodeReading ReadBodeAtColumn(const BodeData& d, const BodePlotRect& r, int x) {
    BodeReading b;
    const std::vector<float>& lf = d.BodeLogFreq;
    const std::size_t n = std::min({lf.size(), d.BodeOpenDb.size(), d.BodeOpenPhase.size(),
                                    d.BodeClosedDb.size(), d.BodeClosedPhase.size()});
    const double span = static_cast<double>(d.LogDecadeEnd) - d.LogDecadeStart;
    if (n == 0 || x < r.PlotLeft || x > r.PlotRight || r.PlotRight <= r.PlotLeft || !(span > 0.0) ||
        !std::isfinite(span))
        return b;
    const double logF = d.LogDecadeStart + span * (x - r.PlotLeft) / (r.PlotRight - r.PlotLeft);
    // The computed points end within a float's rounding of the decade ends.
    const double slack = 1.0e-5 * span;
    if (!(logF >= lf.front() - slack && logF <= lf[n - 1] + slack))
        return b;
    b.valid = true;
    b.frequency = std::pow(10.0, logF);
    if (n == 1) {
        b.openDb = d.BodeOpenDb[0];
        b.openDeg = d.BodeOpenPhase[0];
        b.closedDb = d.BodeClosedDb[0];
        b.closedDeg = d.BodeClosedPhase[0];
        return b;
    }
    // The segment [k, k + 1] that holds logF, the end segments for a column just beyond.
    const auto upper =
        std::upper_bound(lf.begin(), lf.begin() + static_cast<long>(n), static_cast<float>(logF));
    std::size_t k = static_cast<std::size_t>(upper - lf.begin());
    k = std::clamp<std::size_t>(k, 1, n - 1) - 1;
    const double step = static_cast<double>(lf[k + 1]) - lf[k];
    const double t = step > 0.0 ? std::clamp((logF - lf[k]) / step, 0.0, 1.0) : 0.0;
    auto at = [&](const std::vector<float>& v) {
        return static_cast<double>(v[k]) + t * (static_cast<double>(v[k + 1]) - v[k]);
    };
    b.openDb = at(d.BodeOpenDb);
    b.openDeg = at(d.BodeOpenPhase);
    b.closedDb = at(d.BodeClosedDb);
    b.closedDeg = at(d.BodeClosedPhase);
    return b;
}

namespace {

std::string Figure(double v) {
    return std::isfinite(v) ? FormatGeneral(v, 4) : std::string("-");
}

}  // namespace

std::string BodeReadoutText(const BodeReading& b) {
    if (!b.valid)
        return std::string();
    return "f = " + Figure(b.frequency) + " Hz   open: " + Figure(b.openDb) + " dB  " +
           Figure(b.openDeg) + " deg   closed: " + Figure(b.closedDb) + " dB  " +
           Figure(b.closedDeg) + " deg";
}

}  // namespace pw
