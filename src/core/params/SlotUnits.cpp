#include "core/params/SlotUnits.h"

namespace pw {

const char* SlotUnit(int slot) {
    switch (slot) {
        case SlotSimulf0:
        case SlotSimuldf:
        case SlotLDPLLf0:
        case SlotADPLLf0:
        case Slotf3db:
        case Slotfs:
        case SlotfH:
        case SlotBodefMin:
        case SlotBodefMax:
            return "Hz";
        case SlotSimuldphi:
            return "deg";
        case SlotSimulT:
        case SlotTau1:
        case SlotTau2:
        case SlotTau3:
        case SlotTau4:
        case SlotTau5:
            return "s";
        case SlotSimulSNR:
            return "dB";
        case SlotKd:
            return "V/rad";
        case SlotPDSatP:
        case SlotPDSatN:
        case SlotLFSatP:
        case SlotLFSatN:
        case SlotVCOSatP:
        case SlotVCOSatN:
        case SlotUSupP:
        case SlotUSupN:
            return "V";
        case SlotK0:
            return "rad/s/V";
        default:
            return "";
    }
}

}  // namespace pw
