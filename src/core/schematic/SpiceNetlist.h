#pragma once

// The drawn filter as an ngspice netlist: the netlist value of FilterNetlist.h with its
// designators and nodes, the ideal op-amps as marked voltage-controlled sources, and an AC test
// bench that prints V(Uf)/V(Ud) in dB and degrees.

#include <string>

#include "core/params/PLLParams.h"
#include "core/schematic/FilterNetlist.h"

namespace pw {

struct SpiceBench {
    double fMin = 1.0;  // Hz, the sweep's ends
    double fMax = 1.0e6;
    int pointsPerDecade = 20;
};

// The sweep over the record's Bode range; where that range is not positive and finite, from its
// lower end (or 1 Hz) over six decades.
SpiceBench SpiceBenchFor(const PLLParams& p);

// The netlist text (LF line ends). `caption` names the filter in the header ("Second-order active
// PI filter").
std::string SpiceNetlistText(const FilterNetlist& n, const std::string& caption,
                             const SpiceBench& bench);

}  // namespace pw
