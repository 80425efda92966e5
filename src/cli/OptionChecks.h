#pragma once

// Checks every command puts on the definition of its options, so that a bad value is refused
// by the option parser with the option's name, before anything runs.

#include <CLI/CLI.hpp>

#include <cstdio>
#include <optional>
#include <string>

#include "core/noise/NoiseBudget.h"
#include "core/noise/NoiseProfile.h"
#include "core/params/Convert.h"

namespace pw::cli {

// Refuses an empty value: `--csv ''` (or `--csv=`) is a mistake, not the option left out, and
// must not quietly mean the same as no --csv at all.
inline CLI::Validator NonEmptyValue() {
    return CLI::Validator(
        [](const std::string& value) {
            return value.empty() ? std::string("an empty value is not a value") : std::string();
        },
        "NOT EMPTY", "NonEmpty");
}

// A phase-noise level in dBc/Hz read as the budget's sources are (ParseNoiseNumber: the user's
// decimal separator too), within kNoiseMinDbc..kNoiseMaxDbc, refused in the budget's words
// otherwise; the value is handed on in the "." form the option's number then takes.
inline CLI::Validator NoiseLevelValue() {
    return CLI::Validator(
        [](std::string& value) {
            const std::optional<double> v = ParseNoiseNumber(value);
            if (!v)
                return "\"" + ShownText(value) + "\" is not a number";
            if (*v < kNoiseMinDbc || *v > kNoiseMaxDbc)
                return "the level " + NoiseLevelRangeText();
            char text[32];
            std::snprintf(text, sizeof text, "%.17g", *v);
            value = text;
            return std::string();
        },
        "DBC_HZ", "NoiseLevel");
}

}  // namespace pw::cli
