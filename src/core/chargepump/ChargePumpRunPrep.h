#pragma once

// A charge-pump run made ready from the stored settings and a request, in one place for every
// caller that runs the loop in time: `simulate`, the simulation panel, the design report and a
// batch's points. The settings say the loop and its lock-time target (the jump and the
// tolerance); the request says the stimulus, the length of the run and the pump's
// non-idealities, each with the default a first run takes.
//
// The stimulus. A frequency jump of the output by J Hz is a divider jump N -> N + J / fPFD
// where J is a whole multiple of fPFD (a synthesiser's channel change), and a step of the
// reference to fPFD + J / N otherwise; both ask the output for N fPFD + J. The run starts
// locked and the stimulus comes a tenth of the way in, so that the plot shows the loop at rest
// before it.
//
// The length. Nothing typed: three times the design's lock-time estimate of the jump, and at
// least ten periods of the bandwidth (10 / fc), after the lead-in: long enough to show the
// settling and the loop at rest behind it.

#include <cstdint>
#include <optional>
#include <string>

#include "core/chargepump/ChargePumpFile.h"
#include "core/chargepump/ChargePumpSim.h"
#include "core/chargepump/ChargePumpSpur.h"

namespace pw {

enum class ChargePumpStimulusChoice { FrequencyJump, PhaseStep, None };

struct ChargePumpRunRequest {
    ChargePumpStimulusChoice stimulus = ChargePumpStimulusChoice::FrequencyJump;
    std::optional<double> jumpHz;  // nothing: the settings' lock jump
    double phaseStepDeg = 30.0;
    std::optional<double> timeS;  // nothing: proposed
    // Nothing: the settings' (CPResetDelay, CPMismatch, CPLeakage).
    std::optional<double> resetDelayS;
    std::optional<double> mismatchPercent;
    std::optional<double> leakageA;
    double phaseBandDeg = 36.0;
    std::uint64_t seed = 1;
    std::uint32_t maxTraceRecords = 65536;
    // Harmonics of the reference spurs to measure (0: none).
    int spurHarmonics = 3;
};

struct PreparedChargePumpRun {
    bool ok = false;
    std::string error;  // why the run cannot go
    ChargePumpRun run;
    double timeS = 0.0;        // the run's length, periods / fPFD
    bool proposed = false;     // the length was proposed, not typed
    std::string stimulusText;  // "frequency jump 1E+06 Hz (N 200 -> 201)"
};

PreparedChargePumpRun PrepareChargePumpRun(const ChargePumpSettings& settings,
                                           const ChargePumpRunRequest& request);

// The reference-spur measurement of the prepared run's loop, with its non-idealities.
ChargePumpSpurRequest SpurRequestOf(const PreparedChargePumpRun& prepared,
                                    const ChargePumpRunRequest& request);

// Whether the pump has a ripple current to make spurs of: leakage, or mismatch with an overlap.
bool HasRippleCurrent(const ChargePumpSimOptions& o);

}  // namespace pw
