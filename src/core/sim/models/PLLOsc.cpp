#include "core/sim/models/PLLOsc.h"

#include <algorithm>

#include "core/sim/models/PLLPD.h"

namespace pw {

void OSC::InitVCO(std::uint32_t n) {
    const PLLParams& P = *Params;
    const float nf = static_cast<float>(n);
    // Formed as the model always formed them, product by product, so every sample's frequency
    // and advance come out the same to the bit.
    centre_ = 2.0f * kPiPrime * nf * P.Simulf0;
    floor_ = 0.02f * kPiPrime * nf * P.Simulf0;
    divisor_ = static_cast<float>(P.SimulnSamp) * Setup->f1 * nf;
    mid_ = Setup->supplyMid;
    satP_ = P.VCOSatP;
    satN_ = P.VCOSatN;
    k0_ = P.K0;
}

void OSC_ID_Counter::Init(EventSignals& e) {
    const std::uint32_t n = Params->ADPLLN;
    Count = (Setup->types.pd == PDModel::Exor) ? (n - 1) - n / 4 : (n - 1) - n / 2;
    CountEnable = true;
    OutLevel = (Count < n / 2) ? 1 : 0;
    e.DCOLevel = OutLevel;
    for (ClockedFF* ff : {&CarrySync[0], &CarrySync[1], &CarrySync[2], &IncPulse, &BorrowSync[0],
                          &BorrowSync[1], &BorrowSync[2], &DecPulse}) {
        *ff = ClockedFF{};
    }
    ToggleQ = false;
}

void OSC_ID_Counter::Step(EventSignals& e) {
    const std::uint32_t n = Params->ADPLLN;
    const bool T = ToggleQ;

    if (CountEnable) {
        Count = (Count + 1 == n) ? 0 : Count + 1;
    }
    OutLevel = (Count < n / 2) ? 1 : 0;
    if (OutLevel != e.DCOLevel) {
        e.DCOEdgeFlag = true;
        e.DCOLevel = OutLevel;
        if (OutLevel == 1) {
            ++e.DCORisingEdges;
            const double t = static_cast<double>(e.period) + e.TNextIDClock;
            if (e.DCOEdgeSeen) {
                e.TDCOEdgePrev = e.TDCOEdge;
                e.TDCOEdge = t;
            } else {
                e.TDCOEdge = t;
                e.DCOEdgeSeen = true;
            }
        }
    }

    // Next inputs, all from the current outputs.
    CarrySync[0].D = e.KCarry;
    CarrySync[1].D = CarrySync[0].Q;
    CarrySync[2].D = CarrySync[1].Q;
    IncPulse.D = T && ((!CarrySync[0].Q && CarrySync[1].Q) || (!CarrySync[1].Q && CarrySync[2].Q));
    BorrowSync[0].D = e.KBorrow;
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
