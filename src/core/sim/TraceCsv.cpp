#include "core/sim/TraceCsv.h"

#include <cstdio>
#include <ostream>

namespace pw {

const char* TraceCsvHeader(bool adpll) {
    return adpll ? "t_s,Theta_E_deg,delta_f2_Hz" : "t_s,Ud_V,Uf_V";
}

void WriteTraceCsv(std::ostream& out, const FloatVectorType& trace, double recordSpacing,
                   bool adpll) {
    out << TraceCsvHeader(adpll) << '\n';
    char line[96];
    for (std::size_t i = 0; i < trace.size() && out; ++i) {
        std::snprintf(line, sizeof line, "%.9g,%.9g,%.9g\n", static_cast<double>(i) * recordSpacing,
                      static_cast<double>(trace[i].first), static_cast<double>(trace[i].second));
        out << line;
    }
}

}  // namespace pw
