#pragma once

// What linear loop theory says the run's second trace should do: the closed loop H(s) of the
// loop model, driven by the run's stimulus, at the run's record times. For the LPLL and DPLL
// the trace is the control voltage Uf, for the ADPLL the DCO's frequency offset delta_f2.
//
//  - A frequency step df at the reference is a ramp of its phase, 2 pi df / s^2; the oscillator
//    frequency follows through H, so Uf = USupMid + (2 pi n df / K0) * step response of H, with
//    n the divider the oscillator runs at (the VCO law Omega = 2 pi n f0 + (Uf - USupMid) K0).
//  - A phase step dphi is dphi / s; the oscillator frequency is then n dphi times H's impulse
//    response, and Uf = USupMid + (n dphi / K0) * impulse response of H.
//  - The ADPLL's delta_f2 follows df (or dphi / 2 pi) through H the same way, in hertz.
//
// The curve knows nothing of the detector's ripple, its saturation, the oscillator's limits or
// cycle slips: where the simulated trace leaves it, the behavioural loop has left the linear one.

#include <cstddef>
#include <string>
#include <vector>

#include "core/design/LoopConfig.h"
#include "core/params/PLLParams.h"

namespace pw {

struct LinearTheoryTrace {
    std::vector<float> values;  // one per record, at k * recordSpacing
    std::string failure;        // not empty: no curve, and why
};

// p is the record the run read (the step entries, the supply whose middle the signals rest
// at); phiStep says which stimulus the run had.
LinearTheoryTrace LinearTheoryOfRun(const PLLParams& p, const LoopConfig& c, bool phiStep,
                                    double recordSpacing, std::size_t count);

}  // namespace pw
