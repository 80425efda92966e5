#pragma once

// The measures a sweep or a Monte Carlo batch reports per run. Each has the name the user
// picks it by (--measure lock-time) and the name of its column and JSON key, which carries the
// unit and is the key `simulate --json` gives the same figure (lock_time_s). Each reads one
// figure of RunMeasures; a figure the run did not measure is NaN (null and a reason in JSON,
// empty in CSV).

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/sim/RunMeasures.h"

namespace pw {

enum class BatchMeasure { LockTime, Slips, FreqError, PhaseRms, Locked, FreqLockTime };

struct BatchMeasureName {
    BatchMeasure measure;
    const char* name;    // as --measure takes it
    const char* column;  // the CSV column and the JSON key
};
inline constexpr std::array<BatchMeasureName, 6> kBatchMeasures = {{
    {BatchMeasure::LockTime, "lock-time", "lock_time_s"},
    {BatchMeasure::Slips, "slips", "cycle_slips"},
    {BatchMeasure::FreqError, "freq-error", "final_frequency_error_hz"},
    {BatchMeasure::PhaseRms, "phase-rms", "phase_error_rms_deg"},
    {BatchMeasure::Locked, "locked", "locked"},
    {BatchMeasure::FreqLockTime, "freq-lock-time", "frequency_lock_time_s"},
}};

const char* BatchMeasureText(BatchMeasure m);
const char* BatchMeasureColumn(BatchMeasure m);
// The measure whose column is `column`, if any.
std::optional<BatchMeasure> BatchMeasureOfColumn(std::string_view column);
// The unit of m's figure: "s", "Hz", "deg", or "" for the counts and the locked flag.
const char* BatchMeasureUnit(BatchMeasure m);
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

// Why the figure of m is NaN for a run (failed: the run failed; noise: it ran with noise), in a
// few words for the JSON's "_reason" keys.
const char* BatchMeasureGap(const RunMeasures& r, BatchMeasure m, bool failed, bool noise);

}  // namespace pw
