#pragma once

// The charge-pump filter as an ngspice netlist: the drawn network's parts and nodes, driven at
// the pump node by an AC current source of Icp / (2 pi) A, the pump's current per radian of
// phase error, so that the tuning node's AC voltage is the detector-and-filter gain
// (Icp / 2 pi) Z(s) in V/rad; the control block also prints the open loop
// G = V(vtune) (2 pi Kvco) / (N s).

#include <string>

#include "core/chargepump/ChargePumpNetwork.h"
#include "core/chargepump/ChargePumpSettings.h"

namespace pw {

struct ChargePumpSpiceSweep {
    double fMinHz = 1.0;
    double fMaxHz = 1.0e7;
    int pointsPerDecade = 20;
};

// The netlist text (LF line ends). The parts must pass CheckParts. Its control block prints, per
// frequency: the index, the frequency, dB and degrees of V(vtune), then dB and degrees of G.
std::string ChargePumpNetlistText(const ChargePumpParts& p, const ChargePumpSettings& s,
                                  const ChargePumpSpiceSweep& sweep);

}  // namespace pw
