#pragma once

// A prepared charge-pump run carried through, the one path of `simulate`, the simulation
// panel's worker and the design report: the event-driven run, the linear theory of the designed
// loop at its records, and (when the pump has a ripple current and harmonics are asked for) the
// reference spurs measured beside their estimate. Stoppable between chunks; the progress counts
// the run's periods, and as many again for the spurs when they are measured.

#include <cstdint>
#include <functional>

#include "core/chargepump/ChargePumpRunPrep.h"
#include "core/chargepump/ChargePumpRunText.h"
#include "core/chargepump/ChargePumpSim.h"
#include "core/chargepump/ChargePumpSpur.h"

namespace pw {

struct ChargePumpRunOutcome {
    PreparedChargePumpRun prepared;
    ChargePumpRunRequest request;
    ChargePumpRunResult result;
    ChargePumpSpurResult spurs;
    bool spursMeasured = false;
    ChargePumpLinearColumns linear;  // empty when the theory has no curve (linearError says why)
    std::string linearError;
    bool cancelled = false;
};

// Whether the outcome's request asks for spurs the pump can make.
bool SpursWanted(const PreparedChargePumpRun& prepared, const ChargePumpRunRequest& request);

// Runs `prepared` (which must be ok) and fills the rest of the outcome.
ChargePumpRunOutcome RunPreparedChargePump(
    const PreparedChargePumpRun& prepared, const ChargePumpRunRequest& request,
    const std::atomic<bool>* cancel = nullptr,
    const std::function<void(std::uint64_t done, std::uint64_t total)>& progress = {});

}  // namespace pw
