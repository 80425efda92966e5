#include "core/bode/BodeCsv.h"

#include <ostream>
#include <string>

#include "core/params/NumberFormat.h"

namespace pw {

namespace {
std::string G(float v) {
    return FormatGeneral(v, 6);
}
}  // namespace

void WriteBodeCsv(std::ostream& out, const BodeData& d) {
    // The header is the first line: a plain CSV reader takes the first line as the names.
    out << kBodeCsvHeader << "\n";
    // The frequencies are accumulated exactly as the computation did, so each row's frequency
    // is the one its response was evaluated at.
    float f = d.DecadeStart;
    for (std::uint32_t k = 0; k < d.NumPoints && out; ++k) {
        out << G(f) << ',' << G(d.BodeOpenDb[k]) << ',' << G(d.BodeOpenPhase[k]) << ','
            << G(d.BodeClosedDb[k]) << ',' << G(d.BodeClosedPhase[k]) << '\n';
        f = f * d.FreqFactor;
    }
}

}  // namespace pw
