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

void SetFigure(Json& j, const std::string& key, double v, const std::string& reason) {
    if (std::isfinite(v)) {
        j[key] = v;
    } else {
        SetNotApplicable(j, key, reason);
    }
}

void SetNotApplicable(Json& j, const std::string& key, const std::string& reason) {
    j[key] = nullptr;
    j[key + "_reason"] = reason;
}

namespace {

// The value with every null member followed by its reason.
Json WithNullReasons(const Json& j) {
    if (j.is_array()) {
        Json a = Json::array();
        for (const Json& v : j)
            a.push_back(WithNullReasons(v));
        return a;
    }
    if (!j.is_object()) {
        return j;
    }
    Json o = Json::object();
    for (auto it = j.begin(); it != j.end(); ++it) {
        o[it.key()] = WithNullReasons(it.value());
        const std::string reason = it.key() + "_reason";
        if (it.value().is_null() && !j.contains(reason)) {
            o[reason] = "not a finite number (unbounded or not computed)";
        }
    }
    return o;
}

}  // namespace

void WriteJson(std::ostream& out, const Json& j) {
    // error_handler_t::replace keeps a stray byte of a stored text from aborting the output.
    out << WithNullReasons(j).dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
}

}  // namespace pw::cli
