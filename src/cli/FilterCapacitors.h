#pragma once

// The chosen capacitors C1 (and C4 of the second section) that the filter's other parts are
// calculated from: the options --c1/--c4 with their units, else the stored entries, read and
// checked as the schematic window reads them. The components and noise commands share them.

#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "cli/Cli.h"
#include "core/design/LoopConfig.h"
#include "core/params/PLLParams.h"

namespace pw::cli {

struct CapacitorOptions {
    std::optional<std::string> c1;
    std::optional<std::string> c1Unit;
    std::optional<std::string> c4;
    std::optional<std::string> c4Unit;

    bool AnyGiven() const { return c1 || c1Unit || c4 || c4Unit; }
};

// --c1, --c1-unit, --c4, --c4-unit.
void AddCapacitorOptions(CLI::App& sub, CapacitorOptions& o);

struct ChosenCapacitors {
    int c1Unit = 0;
    int c4Unit = 0;
    float c1 = 0.0f;  // farads
    float c4 = 0.0f;  // farads; 0 without a second section
};

// Stores the typed (or the stored) texts into p's C1/C4 entries and checks them; a bad one is
// reported on ctx.err as the window reports it, and nothing is returned. For a configuration
// with a drawn filter (its first section).
std::optional<ChosenCapacitors> ReadCapacitors(Context& ctx, PLLParams& p, const LoopConfig& c,
                                               const CapacitorOptions& o);

}  // namespace pw::cli
