#pragma once

// Figures of a finished run beside its extremes, as `simulate` prints them: the mean of each
// recorded signal over the run's last reference periods (a tenth of the run, at least 10
// periods, never more than it has).

#include <cstddef>
#include <cstdint>

#include "core/sim/SimulRun.h"

namespace pw {

struct TailMeans {
    std::size_t periods = 0;  // the periods averaged; 0: the run is shorter than one
    double signal1 = 0.0;
    double signal2 = 0.0;
};

// `f1` is the reference's frequency during the run, `periods` the whole periods it ran.
TailMeans MeanOverLastPeriods(const FloatVectorType& trace, double recordSpacing, float f1,
                              std::int32_t periods);

}  // namespace pw
