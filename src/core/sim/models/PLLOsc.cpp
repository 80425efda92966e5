#include "core/sim/models/PLLOsc.h"

#include <algorithm>

#include "core/sim/SimulTypeCodes.h"
#include "core/sim/models/PLLPD.h"

namespace pw {

void OSC::StepVCO(std::uint32_t n) {
    PLLParams& P = *Params;
    const float nf = static_cast<float>(n);
    UCtl = std::max(std::min(P.Uf, P.VCOSatP), P.VCOSatN);
    Omega = 2.0f * kPiPrime * nf * P.Simulf0 + (UCtl - P.USupMid) * P.K0;
    if (Omega <= 0.0f) {
        Omega = 0.02f * kPiPrime * nf * P.Simulf0;
    }
    // The advance is formed in float as the model has it; only the running sum is double.
    const float advance = Omega / (static_cast<float>(P.SimulnSamp) * P.Simulf1 * nf);
    P.Theta2Start = P.Theta2End;
    P.Theta2End = P.Theta2Start + static_cast<double>(advance);
}

void OSC_ID_Counter::Init() {
    PLLParams& P = *Params;
    const std::uint32_t n = P.ADPLLN;
    Count = (P.SimulPDType == kPDExor) ? (n - 1) - n / 4 : (n - 1) - n / 2;
    CountEnable = true;
    OutLevel = (Count < n / 2) ? 1 : 0;
    P.DCOLevel = OutLevel;
    for (ClockedFF* ff : {&CarrySync[0], &CarrySync[1], &CarrySync[2], &IncPulse, &BorrowSync[0],
                          &BorrowSync[1], &BorrowSync[2], &DecPulse}) {
        *ff = ClockedFF{};
    }
    ToggleQ = false;
}

void OSC_ID_Counter::Step() {
    PLLParams& P = *Params;
    const std::uint32_t n = P.ADPLLN;
    const bool T = ToggleQ;

    if (CountEnable) {
        Count = (Count + 1 == n) ? 0 : Count + 1;
    }
    OutLevel = (Count < n / 2) ? 1 : 0;
    if (OutLevel != P.DCOLevel) {
        P.DCOEdgeFlag = 1;
        P.DCOLevel = OutLevel;
        if (OutLevel == 1) {
            const double e = static_cast<double>(P.SimulStepNo) + P.TNextIDClock;
            if (P.DCOEdgeSeen) {
                P.TDCOEdgePrev = P.TDCOEdge;
                P.TDCOEdge = e;
            } else {
                P.TDCOEdge = e;
                P.DCOEdgeSeen = 1;
            }
        }
    }

    // Next inputs, all from the current outputs.
    CarrySync[0].D = P.KCarry != 0;
    CarrySync[1].D = CarrySync[0].Q;
    CarrySync[2].D = CarrySync[1].Q;
    IncPulse.D = T && ((!CarrySync[0].Q && CarrySync[1].Q) || (!CarrySync[1].Q && CarrySync[2].Q));
    BorrowSync[0].D = P.KBorrow != 0;
    BorrowSync[1].D = BorrowSync[0].Q;
    BorrowSync[2].D = BorrowSync[1].Q;
    DecPulse.D =
        !T && ((!BorrowSync[1].Q && BorrowSync[2].Q) || (!BorrowSync[0].Q && BorrowSync[1].Q));

    // The toggle flip-flop, from the pulse outputs of this clock.
    if (!IncPulse.Q && !DecPulse.Q) {
        ToggleQ = !T;
    } else if (!IncPulse.Q && DecPulse.Q) {
        ToggleQ = true;
    } else if (IncPulse.Q && !DecPulse.Q) {
        ToggleQ = false;
    }
    CountEnable = !ToggleQ;

    for (ClockedFF* ff : {&CarrySync[0], &CarrySync[1], &CarrySync[2], &IncPulse, &BorrowSync[0],
                          &BorrowSync[1], &BorrowSync[2], &DecPulse}) {
        ff->Q = ff->D;
    }
}

}  // namespace pw
