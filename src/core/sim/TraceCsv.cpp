#include "core/sim/TraceCsv.h"

#include <cstdio>
#include <ostream>

namespace pw {

const char* TraceCsvHeader(bool adpll) {
    return adpll ? "t_s,Theta_E_deg,delta_f2_Hz" : "t_s,Ud_V,Uf_V";
}

void WriteTraceCsv(std::ostream& out, const FloatVectorType& trace, double recordSpacing,
                   bool adpll, const std::vector<float>* linear) {
    out << TraceCsvHeader(adpll) << (linear ? (adpll ? ",delta_f2_linear_Hz" : ",Uf_linear_V") : "")
        << '\n';
    char line[128];
    for (std::size_t i = 0; i < trace.size() && out; ++i) {
        int n = std::snprintf(
            line, sizeof line, "%.9g,%.9g,%.9g", static_cast<double>(i) * recordSpacing,
            static_cast<double>(trace[i].first), static_cast<double>(trace[i].second));
        if (linear && i < linear->size()) {
            n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), ",%.9g",
                               static_cast<double>((*linear)[i]));
        }
        std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), "\n");
        out << line;
    }
}

}  // namespace pw
