#include "core/schematic/SpiceNetlist.h"

#include <cmath>
#include <cstdio>

namespace pw {

namespace {

std::string Number(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.9g", v);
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
    t += ".endc\n";
    t += ".end\n";
    return t;
}

}  // namespace pw
