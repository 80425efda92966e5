#pragma once

// Records and runs for the simulation tests: the built-in defaults with their values derived,
// a configuration, and a run that must succeed.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "core/design/LoopConfig.h"
#include "core/params/PLLParams.h"
#include "core/params/ParamFile.h"
#include "core/sim/SimulRun.h"
#include "core/sim/SimulSetup.h"

namespace pw::simtest {

inline PLLParams DefaultParams() {
    PLLParams p = ZeroParams();
    ApplyDefaults(p);
    EXPECT_FALSE(DeriveValues(p).has_value());
    EXPECT_FALSE(ReadSimulEntriesFromSlots(p, false).has_value());
    return p;
}

inline void SetText(PLLParams& p, int slot, double value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", value);
    SetSlotText(p, slot, buf);
}

inline LoopConfig Config(LoopCategory cat, int order = 2,
                         LoopFilterType filter = LoopFilterType::PassiveLL,
                         OscillatorType osc = OscillatorType::VCO,
                         DPLLDetector det = DPLLDetector::Exor,
                         ADPLLDetector adet = ADPLLDetector::Exor) {
    LoopConfig c;
    c.category = cat;
    c.order = order;
    c.filter = filter;
    c.oscillator = osc;
    c.detector = det;
    c.adpllDetector = adet;
    return c;
}

// Mean of one signal over records [from, to).
inline double MeanOf(const FloatVectorType& t, std::size_t from, std::size_t to, bool second) {
    double s = 0.0;
    for (std::size_t i = from; i < to; ++i) {
        s += second ? t[i].second : t[i].first;
    }
    return s / static_cast<double>(to - from);
}

}  // namespace pw::simtest
