#pragma once

// How a sweep's points become runs, shared by the `sweep` and `montecarlo` commands and the
// Sweep window so that both accept, refuse and run exactly the same: the base record, the
// grid of keys, and for each point the record, configuration and switches made as
// `set KEY=value` and then `simulate` would make them. Also the rows as CSV, one text for
// every writer of them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/batch/BatchRunner.h"
#include "core/batch/Grid.h"
#include "core/batch/Measures.h"
#include "core/chargepump/ChargePumpFile.h"
#include "core/params/PLLParams.h"
#include "core/sim/PhaseNoiseSynthesis.h"

namespace pw {

// The simulation's own keys: short names beside the slots' member names.
struct SimulKeyAlias {
    const char* alias;
    ParamSlot slot;
};
inline constexpr SimulKeyAlias kSimulKeyAliases[] = {
    {"f0", SlotSimulf0},       {"df", SlotSimuldf},   {"dphi", SlotSimuldphi},
    {"T", SlotSimulT},         {"SNR", SlotSimulSNR}, {"NoiseBW", SlotSimulNoiseBW},
    {"nSamp", SlotSimulnSamp},
};

// The slot of a simulation key (alias or member name of the simulation entries), or -1.
int SimulKeySlot(const std::string& key);

// Whether a sweep takes `key`: a simulation key, a key of `show` (RecordKeys.h), or a number
// of the charge-pump loop's settings (CPIcp, CPLeakage, ...).
bool IsSweepKey(const std::string& key);

// The keys a grid varies a run by, as the Sweep window offers them: the simulation's short
// names in their order, then every other slot a number can be set to, by its `set` key in file
// order (Kd, Tau1, N, ...). Left out are what sweep takes but no value of which changes a run
// or is taken: the flags, the kept slots, the display preferences, and the simulation slots'
// member names, which the short names stand for.
std::vector<std::string> SweepKeys();
// The keys of a sweep of the charge-pump loop: its settings' numbers in file order.
std::vector<std::string> ChargePumpSweepKeys();

// The --time text checked once for the whole batch, as each point stores and reads it: why it
// is not a time, or nothing.
std::optional<std::string> CheckTimeText(const PLLParams& base, const std::string& time);

struct SweepPlan {
    PLLParams base;
    Grid grid;
    std::vector<int> simulSlots;  // per axis: the simulation slot, or -1 for a record key
    std::vector<std::string> keyNames;
    std::vector<BatchMeasure> measures;
    std::size_t runs = 1;
    std::uint64_t seed = 1;
    bool fStep = false, phiStep = false, noise = false, noFilter = false;
    // The runs' phase noise besides --noise (RunRequest's, the same for every run; each run
    // draws its own from its seed).
    double detectorWhiteNoise = 0.0;
    PhaseNoiseTable referenceNoise;
    PhaseNoiseTable oscillatorNoise;
    std::string time;
    double lockBand = 0.0;       // degrees, 0: the detector's default (SimulOptions::lockBand)
    double lockTolerance = 0.0;  // Hz, 0: none (SimulOptions::lockTolerance)
    // The charge-pump loop's settings when they select it: every point is that loop's run,
    // made as `simulate` makes it, its axes the settings' keys.
    std::optional<ChargePumpRecord> chargePump;

    // Adds an axis, its key a simulation key or one of the record's (as `set` takes it).
    void AddAxis(const GridAxis& axis);
    // The runs of the whole grid: points times runs per point.
    std::uint64_t TotalRuns() const { return static_cast<std::uint64_t>(grid.PointCount()) * runs; }
};

// The run of grid point `point`; a refusal says which rule the point breaks.
struct PointRun {
    BatchRun run;
    std::string refusal;
};
PointRun MakePoint(const SweepPlan& plan, std::size_t point);

// The run of a batch's entry `index` (point index / runs), its generator seeded from it.
BatchRun MakeSweepRun(const SweepPlan& plan, std::size_t index);

// Every point checked before anything runs: "point I (KEY=V, ...) is refused: WHY" for the
// first refused one, nothing when all pass.
std::optional<std::string> FirstRefusedPoint(const SweepPlan& plan);

// The same pass over the points, which also finds the memory the largest run takes, so that a
// batch can bound the runs it holds at once.
struct PointSurvey {
    std::optional<std::string> refusal;  // as FirstRefusedPoint says it
    double largestRunBytes = 0.0;        // the most any point's run allocates
};
PointSurvey SurveyPoints(const SweepPlan& plan);

// The rows as CSV: index = point * runs + run, the run's global number, which also seeds it;
// one header row of names (the measures' with their units), then figures only, and the status
// (ok or failed) as the last column of every row.
std::string SweepCsvHeader(const SweepPlan& plan);
std::string SweepCsvRow(const SweepPlan& plan, const BatchResult& r);
// A figure as the rows write it: %.9g, empty when it is not finite.
std::string SweepCsvNumber(double v);

}  // namespace pw
