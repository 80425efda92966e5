#pragma once

// Independent simulation runs spread over the machine's cores. Each run is a value: a copy of
// the record, the configuration, the switches and the noise generator's start state go in;
// the outcome and the measures come out. A worker thread keeps one engine (the models and the
// arrays are heavy) and points it at each run's record in turn; the engine only reads the
// record and keeps its working state to itself, so nothing is shared mutably between runs
// and each result equals a single run of the same inputs.
//
// Results reach the sink in the order of the run list, one at a time, as soon as every run
// before them has ended (a reorder buffer of a few runs per thread: the runs start in list
// order, and none starts far past the oldest not yet handed on). A cancel stops the runs in
// progress through the engine's progress callback; the sink then has had a whole prefix of the list
// and nothing after it.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/chargepump/ChargePumpRunPrep.h"
#include "core/design/LoopConfig.h"
#include "core/params/PLLParams.h"
#include "core/sim/RunMeasures.h"
#include "core/sim/SimulRun.h"
#include "core/sim/SimulSetup.h"

namespace pw {

struct BatchRun {
    PLLParams params;  // read and checked as `simulate` reads them; the run only reads it
    LoopConfig config;
    SimulOptions options;
    std::uint32_t seedState = NoiseGenerator::kFirstState;
    // The charge-pump loop's run in place of the voltage loop's (the settings file selects
    // it); its measures fill the same figures: the lock time to the frequency tolerance from
    // the stimulus, the slips, the final frequency error against the target.
    std::optional<PreparedChargePumpRun> chargePump;
};

struct BatchResult {
    std::size_t position = 0;  // in the run list
    std::size_t index = 0;     // the list's entry (a run's global number)
    SimulOutcome outcome;
    RunMeasures measures;
};

// Makes the run of list entry `index`; called on worker threads, at the same time.
using BatchRunMaker = std::function<BatchRun(std::size_t index)>;
// Takes the results in list order; never called twice at once.
using BatchSink = std::function<void(const BatchResult&)>;
// Progress: results handed to the sink, and the list's length; from the sink's thread.
using BatchProgress = std::function<void(std::size_t done, std::size_t total)>;

struct BatchSettings {
    int jobs = 0;                               // threads; 0: every core
    const std::atomic<bool>* cancel = nullptr;  // set: stop as soon as possible
    BatchProgress progress;
};

struct BatchEnd {
    std::size_t delivered = 0;  // results the sink took (a prefix of the list)
    bool cancelled = false;
};

BatchEnd RunBatch(const std::vector<std::size_t>& indices, const BatchRunMaker& make,
                  const BatchSink& sink, const BatchSettings& settings = {});

// One run of a batch on the engine given, as a worker does it: the engine pointed at the
// run's record for the run, the generator set to the start state.
BatchResult RunOne(SimulEngine& engine, const BatchRun& run, const SimulProgress& progress = {});

// The threads a batch uses for `jobs` (0: every core).
int BatchThreads(int jobs);

}  // namespace pw
