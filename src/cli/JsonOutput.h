#pragma once

// The one way the commands write --json: nlohmann::json values, two-space indent, a final
// newline. Every command keeps one convention, so that a script reads them all alike: keys are
// snake_case ([a-z0-9_], the unit last and in lower case: lock_time_s, f3db_hz), numbers are
// numbers and yes/no are booleans, and what has no value is null with a text beside it that
// says why: a key X that is null has X_reason. A figure that is not a finite number (a quantity
// that is unbounded or was not measured) becomes null, never "nan" or "inf", so that every JSON
// reader takes the output.

#include <nlohmann/json.hpp>

#include <iosfwd>
#include <optional>
#include <string>

namespace pw::cli {

using Json = nlohmann::ordered_json;

// v when it is a finite number, else null.
Json FiniteOrNull(double v);
Json FiniteOrNull(const std::optional<double>& v);

// Sets j[key] to v when it is a finite number; else to null, with j[key + "_reason"] = reason.
void SetFigure(Json& j, const std::string& key, double v, const std::string& reason);
// Sets j[key] to null with j[key + "_reason"] = reason.
void SetNotApplicable(Json& j, const std::string& key, const std::string& reason);

// Writes j to out as the commands' --json output. A null that has no reason beside it yet (a
// figure that came out as no finite number) gets the general one.
void WriteJson(std::ostream& out, const Json& j);

}  // namespace pw::cli
