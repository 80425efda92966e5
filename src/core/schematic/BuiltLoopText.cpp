#include "core/schematic/BuiltLoopText.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "core/params/NumberFormat.h"

namespace pw {

namespace {

std::string Shown(double v) {
    return std::isfinite(v) ? FormatGeneral(v, 6) : std::string("not finite");
}

std::string Deviation(const AsBuiltRow& row) {
    if (!std::isfinite(row.deviation))
        return "not finite";
    char buf[40];
    std::snprintf(buf, sizeof buf, row.deviationInDegrees ? "%+.2f deg" : "%+.2f %%",
                  row.deviation);
    return buf;
}

std::string Pad(std::string s, std::size_t n) {
    if (s.size() < n)
        s.resize(n, ' ');
    return s;
}

}  // namespace

std::string AsBuiltTableText(const AsBuiltReport& r) {
    std::ostringstream os;
    os << "\nAs built (E24 parts, C1 and C4 as chosen):\n";
    os << Pad("", 20) << Pad("designed", 14) << Pad("as built", 14) << "deviation\n";
    for (const AsBuiltRow& row : r.rows) {
        os << Pad(row.name + (row.unit.empty() ? "" : " (" + row.unit + ")"), 20)
           << Pad(Shown(row.designed), 14) << Pad(Shown(row.built), 14) << Deviation(row)
           << (row.beyond ? "  *" : "") << "\n";
    }
    os << "* " << AsBuiltThresholdText() << "\n";
    return os.str();
}

std::string ToleranceSpreadText(const ToleranceSettings& s, const ToleranceResult& t) {
    std::ostringstream os;
    os << "\nTolerances: resistors " << FormatGeneral(s.resistorPercent, 6) << " %, capacitors "
       << FormatGeneral(s.capacitorPercent, 6)
       << " %, each part uniform within +-tol, independently\n";
    os << "Corners: " << t.corners << " of " << (1u << t.parts) << "; Monte Carlo: " << t.draws
       << " draws, seed " << s.seed;
    if (t.failedDraws)
        os << ", " << t.failedDraws << " without figures";
    os << "; percentiles by nearest rank\n";
    os << Pad("", 20) << Pad("corner min", 12) << Pad("min", 12) << Pad("p5", 12)
       << Pad("median", 12) << Pad("p95", 12) << Pad("max", 12) << "corner max\n";
    const std::pair<const char*, const FigureSpread*> rows[] = {
        {"f3db (Hz)", &t.f3db}, {"Phase margin (deg)", &t.phaseMargin}, {"zeta", &t.zeta}};
    for (const auto& [name, f] : rows) {
        os << Pad(name, 20) << Pad(Shown(f->cornerMin), 12) << Pad(Shown(f->min), 12)
           << Pad(Shown(f->p5), 12) << Pad(Shown(f->median), 12) << Pad(Shown(f->p95), 12)
           << Pad(Shown(f->max), 12) << Shown(f->cornerMax) << "\n";
    }
    return os.str();
}

}  // namespace pw
