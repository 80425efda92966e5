#pragma once

// Acquisition from loop theory: over what frequency offset the configured loop holds, locks
// without slipping and pulls in, and how long locking and pulling in take. The textbook
// forms (quasi-linear second-order loop theory) for each detector and filter; a loop of order
// 3 to 5 is taken as its dominant second-order part, from the designed natural frequency and
// damping. The divider N enters through the loop gain K0*KdEff/NEff, as in the loop model.
// Frequencies are offsets of the reference from the centre frequency, in Hz.

#include <string>

#include "core/design/LoopConfig.h"
#include "core/design/LoopModel.h"
#include "core/params/PLLParams.h"

namespace pw {

// One estimate: a finite number, or unbounded with the reason why.
struct AcquisitionFigure {
    bool bounded = false;  // false: no finite limit (see reason)
    double value = 0.0;    // Hz or seconds, when bounded
    std::string reason;    // when unbounded, or when the figure does not apply
    bool applies = true;   // false: the figure has no meaning for this loop (reason says why)
    std::string basis;     // which approximation the value comes from, when it has one
};

struct AcquisitionEstimate {
    bool ok = false;
    std::string error;  // !ok: why nothing could be estimated

    bool secondOrderApproximation = false;  // order 3 to 5 taken as its dominant 2nd-order part
    double wn = 0.0;                        // rad/s used
    double zeta = 0.0;                      // damping used

    // The hold range on each side (offsets above and below the centre) and which limit sets
    // it: "detector", "loop filter", "VCO" (or "counters" for the ADPLL).
    double holdUp = 0.0;
    double holdDown = 0.0;
    std::string holdLimit;
    std::string holdBasis;         // which approximation the hold range comes from
    AcquisitionFigure lockIn;      // delta f_L
    AcquisitionFigure lockInTime;  // T_L
    AcquisitionFigure pullIn;      // delta f_P
    AcquisitionFigure pullInTime;  // T_P for the given offset
    double offset = 0.0;           // the offset T_P is for, Hz
    std::string offsetRegion;      // "lock-in", "pull-in", "beyond pull-in", "beyond hold"
};

// The estimate for an LPLL/DPLL; m must hold the constants the design calculations load
// (LoadLoopModel / RefreshFilterConstants). offset is the frequency step to pull in from.
AcquisitionEstimate EstimateAcquisition(const PLLParams& p, const LoopConfig& c, const LoopModel& m,
                                        double offset);

// The ADPLL's hold range from its counters: a carry or borrow of the K counter (clocked at
// M*f0, one every K clocks at most) adds or removes half a cycle of the I/D counter, that is
// 1/(2N) of an output cycle: +-M f0 / (2 K N).
AcquisitionEstimate EstimateADPLLAcquisition(const PLLParams& p, const LoopConfig& c,
                                             double offset);

// The peak phase error (radians) over which the detector's average output rises linearly:
// 1 for the multiplier (its sine's slope region, the gain Kd being per radian at the peak),
// pi/2 for the EXOR, pi for the JK flip-flop, 2 pi for the PFD.
double DetectorPhaseReach(const LoopConfig& c);

}  // namespace pw
