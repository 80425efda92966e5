#include "core/schematic/SpiceNetlist.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace pw {

namespace {

// A part's value as chosen: its E24 step, or C1 (C4) as typed. The values come through float
// arithmetic (10 nF is 9.99999994e-09 as a float), so they are rounded to the six digits a float
// holds before they are written: 10 nF prints as 1e-08, 130 kohm as 130000.
std::string Number(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    std::snprintf(buf, sizeof buf, "%.9g", std::strtod(buf, nullptr));
    return buf;
}

std::string Node(const FilterNetlist& n, int i) {
    return n.nodes[static_cast<std::size_t>(i)];
}

}  // namespace

SpiceBench SpiceBenchFor(const PLLParams& p) {
    SpiceBench bench;
    bench.fMin = p.BodefMin > 0.0f && std::isfinite(p.BodefMin) ? p.BodefMin : 1.0;
    bench.fMax =
        p.BodefMax > bench.fMin && std::isfinite(p.BodefMax) ? p.BodefMax : bench.fMin * 1e6;
    return bench;
}

std::string SpiceNetlistText(const FilterNetlist& n, const std::string& caption,
                             const SpiceBench& bench) {
    std::string t;
    // The first line of a SPICE deck is its title.
    t += "* Phasewright loop filter: " + caption + " (drawing " + n.drawing + ")\n";
    t += "*\n";
    t += "* Nodes as drawn: Ud is the filter input (the phase detector output), Uf the filter\n";
    t += "* output (to the oscillator), 0 ground; the others are internal junctions.\n";
    t += "* Values as built: resistors and computed capacitors at their E24 steps, C1 (and C4)\n";
    t += "* as chosen.\n";
    t += "*\n";
    for (const NetElement& e : n.elements) {
        switch (e.kind) {
            case NetElementKind::Resistor:
                t += "*   " + e.name + "  resistor, " + Number(e.value) + " ohm, between " +
                     Node(n, e.a) + " and " + Node(n, e.b) + "\n";
                break;
            case NetElementKind::Capacitor:
                t += "*   " + e.name + "  capacitor, " + Number(e.value) + " F, between " +
                     Node(n, e.a) + " and " + Node(n, e.b) + "\n";
                break;
            case NetElementKind::OpAmp:
                t += "*   E" + e.name + " IDEAL OP-AMP " + e.name + ": output " + Node(n, e.a) +
                     ", + input " + Node(n, e.plus) + ", - input " + Node(n, e.minus) + "\n";
                break;
        }
    }
    t += "*\n";
    t += "* Each op-amp is an ideal model, a voltage-controlled voltage source of gain " +
         Number(kOpAmpGain) + ".\n";
    t += "* Replace an E line with a vendor model (X<name> <+in> <-in> <supplies> <out> <model>)\n";
    t += "* to see a real amplifier.\n";
    t += "*\n";
    t += "* Test bench: VIN drives Ud with an AC amplitude of 1 V; the sweep prints V(Uf)/V(Ud).\n";
    const bool active = std::any_of(n.elements.begin(), n.elements.end(), [](const NetElement& e) {
        return e.kind == NetElementKind::OpAmp;
    });
    if (active) {
        // The op-amp filters are inverting stages: their phase is 180 deg from F(s).
        t += "* This active filter inverts: V(Uf)/V(Ud) is -F(s), its phase 180 deg from F.\n";
    }
    t += "\n";
    t += "VIN " + Node(n, n.ud) + " 0 DC 0 AC 1\n";
    for (const NetElement& e : n.elements) {
        switch (e.kind) {
            case NetElementKind::Resistor:
            case NetElementKind::Capacitor:
                t +=
                    e.name + " " + Node(n, e.a) + " " + Node(n, e.b) + " " + Number(e.value) + "\n";
                break;
            case NetElementKind::OpAmp:
                t += "* --- ideal op-amp " + e.name + " (replace with a vendor model) ---\n";
                t += "E" + e.name + " " + Node(n, e.a) + " 0 " + Node(n, e.plus) + " " +
                     Node(n, e.minus) + " " + Number(e.value) + "\n";
                break;
        }
    }
    t += "\n";
    t += ".ac dec " + std::to_string(bench.pointsPerDecade) + " " + Number(bench.fMin) + " " +
         Number(bench.fMax) + "\n";
    t += ".control\n";
    t += "set units=degrees\n";
    t += "run\n";
    t += "let h = v(" + Node(n, n.uf) + ")/v(" + Node(n, n.ud) + ")\n";
    t += "print db(h) ph(h)\n";
    // Without quit, ngspice -b ends the control block with exit code 1 and a script stops.
    t += "quit\n";
    t += ".endc\n";
    t += ".end\n";
    return t;
}

}  // namespace pw
