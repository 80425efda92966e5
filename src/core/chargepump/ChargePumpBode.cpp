#include "core/chargepump/ChargePumpBode.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "core/chargepump/ChargePumpFigures.h"
#include "core/params/NumberFormat.h"

namespace pw {

namespace {

std::string Number(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// The phase nearest to `previous` among phi + k 360.
double Continue(double previous, double phi) {
    return previous + std::remainder(phi - previous, 360.0);
}

}  // namespace

ChargePumpBode ChargePumpBodeOf(const ChargePumpParts& p, const ChargePumpSettings& s,
                                const ChargePumpBodeRange& range) {
    ChargePumpBode b;
    if (const auto why = CheckParts(p)) {
        b.error = *why;
        return b;
    }
    if (!(range.fMinHz > 0.0) || !(range.fMaxHz > range.fMinHz) || !std::isfinite(range.fMaxHz)) {
        b.error = "The frequency range must be positive, finite and end above its start";
        return b;
    }
    if (range.pointsPerDecade == 0) {
        b.error = "The number of points per decade must be positive";
        return b;
    }
    const double first = std::floor(std::log10(range.fMinHz));
    const double last = std::ceil(std::log10(range.fMaxHz));
    const double decades = last - first;
    const double points = decades * range.pointsPerDecade + 1.0;
    if (points > static_cast<double>(kChargePumpBodeMaxPoints)) {
        b.error = "The range needs " + Number(points) + " points, more than " +
                  Number(static_cast<double>(kChargePumpBodeMaxPoints));
        return b;
    }
    b.decadeStartHz = std::pow(10.0, first);
    b.decadeEndHz = std::pow(10.0, last);
    const auto n = static_cast<std::size_t>(points);
    for (std::size_t k = 0; k < n; ++k) {
        const double lf = first + static_cast<double>(k) / range.pointsPerDecade;
        const double w = 2.0 * std::numbers::pi * std::pow(10.0, lf);
        const auto g = OpenLoopAt(p, s, std::complex<double>(0.0, w));
        if (!g) {
            b.error = "The loop is not a number at " + Number(std::pow(10.0, lf)) + " Hz";
            return b;
        }
        const std::complex<double> h = *g / (1.0 + *g);
        double openPhase = std::arg(*g) * 180.0 / std::numbers::pi;
        double closedPhase = std::arg(h) * 180.0 / std::numbers::pi;
        if (k == 0) {
            // Far below the crossing the two integrators give -180 degrees; the arg may say +180.
            if (openPhase > 0.0)
                openPhase -= 360.0;
        } else {
            openPhase = Continue(b.openPhaseDeg.back(), openPhase);
            closedPhase = Continue(b.closedPhaseDeg.back(), closedPhase);
        }
        b.logFreq.push_back(lf);
        b.openDb.push_back(20.0 * std::log10(std::abs(*g)));
        b.openPhaseDeg.push_back(openPhase);
        b.closedDb.push_back(20.0 * std::log10(std::abs(h)));
        b.closedPhaseDeg.push_back(closedPhase);
        if (!std::isfinite(b.openDb.back()) || !std::isfinite(b.closedDb.back())) {
            b.error = "The loop is not a number at " + Number(std::pow(10.0, lf)) + " Hz";
            return b;
        }
    }
    b.ok = true;
    return b;
}

void WriteChargePumpBodeCsv(std::ostream& out, const ChargePumpBode& b) {
    out << "f_Hz,open_loop_dB,open_loop_deg,closed_loop_dB,closed_loop_deg\n";
    for (std::size_t k = 0; k < b.logFreq.size(); ++k)
        out << FormatGeneral(std::pow(10.0, b.logFreq[k]), 9) << ","
            << FormatGeneral(b.openDb[k], 9) << "," << FormatGeneral(b.openPhaseDeg[k], 9) << ","
            << FormatGeneral(b.closedDb[k], 9) << "," << FormatGeneral(b.closedPhaseDeg[k], 9)
            << "\n";
}

}  // namespace pw
