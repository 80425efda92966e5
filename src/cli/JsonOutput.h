#pragma once

// The one way the commands write --json: nlohmann::json values, two-space indent, a final
// newline. A figure that is not a finite number (a quantity that is unbounded or was not
// measured) becomes null, never "nan" or "inf", so that every JSON reader takes the output.

#include <nlohmann/json.hpp>

#include <iosfwd>
#include <optional>

namespace pw::cli {

using Json = nlohmann::ordered_json;

// v when it is a finite number, else null.
Json FiniteOrNull(double v);
Json FiniteOrNull(const std::optional<double>& v);

// Writes j to out as the commands' --json output.
void WriteJson(std::ostream& out, const Json& j);

}  // namespace pw::cli
