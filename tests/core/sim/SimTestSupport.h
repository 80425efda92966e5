#pragma once

// Helpers of the simulation tests beside the records of TestRecords.h: an entry's text set from
// a value, and the mean of a stretch of a trace.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "TestRecords.h"
#include "core/params/PLLParams.h"
#include "core/params/ParamFile.h"
#include "core/sim/SimulRun.h"
#include "core/sim/SimulSetup.h"

namespace pw::test {

inline void SetText(PLLParams& p, int slot, double value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", value);
    SetSlotText(p, slot, buf);
}

// Mean of one signal over records [from, to).
inline double MeanOf(const FloatVectorType& t, std::size_t from, std::size_t to, bool second) {
    double s = 0.0;
    for (std::size_t i = from; i < to; ++i) {
        s += second ? t[i].second : t[i].first;
    }
    return s / static_cast<double>(to - from);
}

}  // namespace pw::test
