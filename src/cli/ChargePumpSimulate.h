#pragma once

// `simulate` on the charge-pump loop (kind=chargepump): the event-driven run of the stored
// settings' design, its measures and reference spurs as text, --json and --csv.

#include <optional>
#include <string>

#include "cli/Cli.h"
#include "core/chargepump/ChargePumpFile.h"

namespace pw::cli {

struct ChargePumpSimulateArgs {
    bool phaseStep = false;
    std::optional<std::string> jump, phaseDeg, time, resetDelay, mismatch, leakage, spurs, band;
    std::string seed = "1";
    std::string csv;
    bool linear = false;
    bool protocol = false;
    bool json = false;
};

int RunChargePumpSimulate(Context& ctx, const ChargePumpRecord& r, const ChargePumpSimulateArgs& a);

}  // namespace pw::cli
