#pragma once

// The passive filter of the charge-pump loop as drawn: its parts, the network they make (nodes
// and elements, the one description the nodal solution and the SPICE netlist are built from),
// and what the network gives: the transimpedance from the pump current to the tuning voltage,
// the coefficients of its rational form, and the transfer of each resistor's noise.
//
//   pump node "cp": C1 to ground, R2 in series with C2 to ground (through node "z2");
//   order 3: R3 from "cp" to "vtune", C3 from "vtune" to ground;
//   order 4: R3 from "cp" to "n3", C3 from "n3" to ground, R4 from "n3" to "vtune", C4 from
//   "vtune" to ground.
// For order 2 the pump node is the tuning node, and it is called "vtune".

#include <complex>
#include <optional>
#include <string>
#include <vector>

namespace pw {

struct ChargePumpParts {
    int order = 2;
    double c1 = 0.0, c2 = 0.0, r2 = 0.0;  // F, ohm
    double r3 = 0.0, c3 = 0.0;            // order 3 and 4
    double r4 = 0.0, c4 = 0.0;            // order 4
};

// Why the parts make no filter of their order (an order outside 2..4, a part of the order that is
// not a positive finite value), or nothing.
std::optional<std::string> CheckParts(const ChargePumpParts& p);

enum class ChargePumpElementKind { Resistor, Capacitor };

struct ChargePumpElement {
    std::string name;  // "R2", "C3"
    ChargePumpElementKind kind;
    int a = 0, b = 0;  // node indices; 0 is ground
    double value = 0.0;
};

struct ChargePumpNetwork {
    std::vector<std::string> nodes;  // nodes[0] == "0"
    std::vector<ChargePumpElement> elements;
    int pump = 0;  // where the pump current enters
    int tune = 0;  // the VCO's tuning input
};

// The network of the parts (which must pass CheckParts), elements in the order C1, R2, C2, R3,
// C3, R4, C4.
ChargePumpNetwork NetworkOf(const ChargePumpParts& p);

// The node voltages (index as the network's nodes; [0] is 0) for a current `amps` injected into
// node `into` and drawn out of node `outOf` at complex frequency s, by nodal analysis of the
// drawn elements. Nothing when the equations are singular there (s = 0: no DC path).
std::optional<std::vector<std::complex<double>>> SolveNetwork(const ChargePumpNetwork& n,
                                                              std::complex<double> s, int into,
                                                              int outOf, std::complex<double> amps);

// Z(s) = V(tune) / I(pump) of the drawn network (nodal analysis, not the coefficient form).
// Nothing where the equations are singular.
std::optional<std::complex<double>> ImpedanceOf(const ChargePumpParts& p, std::complex<double> s);

// The rational form of Z(s) from the parts: Z = (1 + s T2) / (s (A0 + A1 s + A2 s^2 + A3 s^3)).
struct ImpedanceCoefficients {
    double t2 = 0.0;
    double a0 = 0.0, a1 = 0.0, a2 = 0.0, a3 = 0.0;
};
ImpedanceCoefficients CoefficientsOfParts(const ChargePumpParts& p);

// The voltage at the tuning node per volt of a source in series with each resistor (the pump
// an ideal current source, so its node is driven by nothing else), in the order R2, R3, R4.
// A resistor's thermal noise 4kTR V^2/Hz reaches the tuning node as 4kTR |gain|^2.
struct ResistorGain {
    std::string name;
    double ohms = 0.0;
    std::complex<double> gain;
};
std::optional<std::vector<ResistorGain>> ResistorGainsAt(const ChargePumpParts& p,
                                                         std::complex<double> s);

}  // namespace pw
