#include "core/chargepump/ChargePumpSpice.h"

#include <cstdio>
#include <numbers>

namespace pw {

namespace {

std::string Number(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.12g", v);
    return buf;
}

// A resistance from the pump node to ground that gives the operating point a DC path (the pump
// is a current source and every other path to ground goes through a capacitor): 1e15 ohm, whose
// share of the impedance stays below 1e-6 above a millihertz for any filter of this program.
constexpr double kDcPathOhms = 1.0e15;

}  // namespace

std::string ChargePumpNetlistText(const ChargePumpParts& p, const ChargePumpSettings& s,
                                  const ChargePumpSpiceSweep& sweep) {
    const ChargePumpNetwork n = NetworkOf(p);
    auto node = [&](int i) { return n.nodes[static_cast<std::size_t>(i)]; };
    const double pumpPerRad = s.icpA / (2.0 * std::numbers::pi);
    const double kvcoRad = 2.0 * std::numbers::pi * s.kvcoHzPerV;
    std::string t;
    // The first line of a SPICE deck is its title.
    t += "* Phasewright charge-pump loop filter, order " + std::to_string(p.order) + "\n";
    t += "*\n";
    t += "* IPUMP drives the pump node " + node(n.pump) +
         " with Icp/(2 pi) = " + Number(pumpPerRad) + " A per rad\n";
    t += "* (Icp = " + Number(s.icpA) + " A), so V(" + node(n.tune) +
         ") is the detector and filter gain in V/rad; " + node(n.tune) + "\n";
    t += "* is the VCO's tuning input. Kvco = " + Number(s.kvcoHzPerV) +
         " Hz/V, N = " + Number(s.n) + ".\n";
    t += "* RDC gives the operating point a DC path; at " + Number(kDcPathOhms) +
         " ohm it does not touch the AC result.\n";
    t += "*\n";
    t += "IPUMP 0 " + node(n.pump) + " DC 0 AC " + Number(pumpPerRad) + "\n";
    t += "RDC " + node(n.pump) + " 0 " + Number(kDcPathOhms) + "\n";
    for (const ChargePumpElement& e : n.elements)
        t += e.name + " " + node(e.a) + " " + node(e.b) + " " + Number(e.value) + "\n";
    t += "\n";
    t += ".ac dec " + std::to_string(sweep.pointsPerDecade) + " " + Number(sweep.fMinHz) + " " +
         Number(sweep.fMaxHz) + "\n";
    t += ".control\n";
    t += "set units=degrees\n";
    // One table of six columns: the default page width would split it in two.
    t += "set width=200\n";
    t += "run\n";
    t += "let vt = v(" + node(n.tune) + ")\n";
    // The open loop: s = j 2 pi f; j() multiplies by the imaginary unit.
    t += "let g = vt*" + Number(kvcoRad) + "/(" + Number(s.n) + "*j(2*pi*real(frequency)))\n";
    t += "print db(vt) ph(vt) db(g) ph(g)\n";
    // Without quit, ngspice -b ends the control block with exit code 1 and a script stops.
    t += "quit\n";
    t += ".endc\n";
    t += ".end\n";
    return t;
}

}  // namespace pw
