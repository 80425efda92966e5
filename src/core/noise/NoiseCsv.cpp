#include "core/noise/NoiseCsv.h"

#include <cmath>
#include <ostream>
#include <string>

#include "core/noise/NoiseProfile.h"

namespace pw {

namespace {

// A density of zero (a loop that blocks a source completely) has no level in dB: the field
// stays empty rather than showing -inf.
std::string Field(double dbc) {
    return std::isfinite(dbc) ? NoiseNumberText(dbc) : std::string();
}

}  // namespace

void WriteNoiseCsv(std::ostream& out, const NoiseAnalysis& a) {
    out << "offset_hz";
    for (const NoiseCurve& curve : a.contributors)
        out << "," << curve.name;
    out << ",total\n";
    for (std::size_t k = 0; k < a.offsetsHz.size() && out; ++k) {
        out << NoiseNumberText(a.offsetsHz[k]);
        for (const NoiseCurve& curve : a.contributors)
            out << "," << Field(curve.dbcHz[k]);
        out << "," << Field(a.total.dbcHz[k]) << "\n";
    }
}

}  // namespace pw
