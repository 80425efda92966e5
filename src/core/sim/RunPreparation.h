#pragma once

// A run made ready from a stored record and what is asked of it: the simulation panel as it
// opens (the configuration's centre frequency, the stimulus as stored), the switches, the
// simulated time typed or proposed, further typed entries, and then the entries read as the
// panel reads its edits. `simulate`, `report`, the points of a sweep and the Sweep window make
// their runs here and hand the result to the engine, so that they cannot drift apart.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/design/LoopConfig.h"
#include "core/params/PLLParams.h"
#include "core/params/ParamTable.h"
#include "core/sim/NoiseGenerator.h"
#include "core/sim/SimulSetup.h"

namespace pw {

// A text typed for one of the simulation's slots (a sweep point's value).
struct TypedSlotText {
    int slot = 0;
    std::string text;
};

struct RunRequest {
    bool fStep = false;    // a frequency step of df; with neither, the stimulus as stored
    bool phiStep = false;  // a phase step of dphi
    bool noise = false;
    bool noFilter = false;  // every sample recorded; the ADPLL records every period anyway
    std::string time;       // T as typed; empty: 4 / f3db proposed, unless `texts` holds T
    std::vector<TypedSlotText> texts;  // stored after T, in this order
    double lockBand = 0.0;             // SimulOptions::lockBand
    double lockTolerance = 0.0;        // SimulOptions::lockTolerance
    double detectorWhiteNoise = 0.0;   // SimulOptions::detectorWhiteNoise
    PhaseNoiseTable referenceNoise;    // SimulOptions::referenceNoise
    PhaseNoiseTable oscillatorNoise;   // SimulOptions::oscillatorNoise
    std::uint32_t seedState = NoiseGenerator::kFirstState;
};

// Why a run was not made ready: the typed T or one of the typed texts does not fit its slot
// (`fit` says how), or an entry does not read.
struct RunPrepStop {
    enum Kind { Time, Text, Read };
    Kind kind = Read;
    std::size_t text = 0;                     // Text: its index in RunRequest::texts
    EntryTextFit fit;                         // Time, Text: NotANumber or TooLong
    SimulReadFailure read{nullptr, nullptr};  // Read
};

struct PreparedRun {
    PLLParams params;  // the record with the run's texts stored and its entries read
    LoopConfig config;
    SimulOptions options;
    std::uint32_t seedState = NoiseGenerator::kFirstState;
    std::optional<EntryTextFit> time;        // the typed T as it was stored, when typed
    std::optional<SimulTProposal> proposal;  // when T was proposed; not ok: the stored T kept
    std::string timeText;                    // T's text once settled, before the reading
    std::optional<RunPrepStop> stop;         // nothing: ready for the engine

    bool Ready() const { return !stop; }
};

// The record is copied; nothing is checked beyond the reading (the engine applies the panel's
// rules and the soundness checks, a sweep applies them to every point before it runs).
PreparedRun PrepareRun(const PLLParams& stored, const RunRequest& request);

// "Format error: MESSAGE in CAPTION ("TEXT")": a reading that failed on the record `p`.
std::string SimulReadFailureText(const PLLParams& p, const SimulReadFailure& f);

}  // namespace pw
