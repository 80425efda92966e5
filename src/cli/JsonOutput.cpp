#include "cli/JsonOutput.h"

#include <cmath>
#include <ostream>

namespace pw::cli {

Json FiniteOrNull(double v) {
    if (!std::isfinite(v)) {
        return nullptr;
    }
    return v;
}

Json FiniteOrNull(const std::optional<double>& v) {
    return v ? FiniteOrNull(*v) : Json(nullptr);
}

void WriteJson(std::ostream& out, const Json& j) {
    // error_handler_t::replace keeps a stray byte of a stored text from aborting the output.
    out << j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
}

}  // namespace pw::cli
