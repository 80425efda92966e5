#pragma once

// Checks every command puts on the definition of its options, so that a bad value is refused
// by the option parser with the option's name, before anything runs.

#include <CLI/CLI.hpp>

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

}  // namespace pw::cli
