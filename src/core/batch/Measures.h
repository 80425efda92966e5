#pragma once

// The measures a sweep or a Monte Carlo batch reports per run, by the name of their column.
// Each reads one figure of RunMeasures; a figure the run did not measure is NaN (null in
// JSON, empty in CSV).

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/sim/RunMeasures.h"

namespace pw {

enum class BatchMeasure { LockTime, Slips, FreqError, PhaseRms, Locked };

struct BatchMeasureName {
    BatchMeasure measure;
    const char* name;
};
inline constexpr std::array<BatchMeasureName, 5> kBatchMeasures = {{
    {BatchMeasure::LockTime, "lock-time"},
    {BatchMeasure::Slips, "slips"},
    {BatchMeasure::FreqError, "freq-error"},
    {BatchMeasure::PhaseRms, "phase-rms"},
    {BatchMeasure::Locked, "locked"},
}};

const char* BatchMeasureText(BatchMeasure m);
// "lock-time, slips, ..." for messages.
std::string BatchMeasureList();

// A comma-separated list of names; on failure `error` names the unknown one and the known.
struct BatchMeasureParse {
    std::vector<BatchMeasure> measures;
    std::string error;
};
BatchMeasureParse ParseBatchMeasures(std::string_view text);

// The figure of m (locked: 1 or 0), NaN when the run did not measure it.
double BatchMeasureValue(const RunMeasures& r, BatchMeasure m);

}  // namespace pw
