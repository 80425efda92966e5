#pragma once

// The drawn loop filter as a circuit: one netlist per drawing, with the designators and nodes the
// drawing shows (Ud in, Uf out, ground "0", and named internal nodes), and a modified nodal
// analysis over it in complex double. The SPICE writer writes the same netlist, the as-built
// analysis is checked against its solution, and an analysis that injects a current across any
// resistor (its thermal noise, say) reads the response at Uf through SolveNodeVoltages.

#include <complex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/design/LoopConfig.h"
#include "core/schematic/Components.h"

namespace pw {

// The part values the filter is built from, in ohms and farads; zero for a part the drawing does
// not have.
struct BuiltParts {
    double R1 = 0, R2 = 0, R4 = 0, R5 = 0;
    double C1 = 0, C2 = 0, C3 = 0, C4 = 0, C5 = 0;
};

// The parts as built from a component calculation: every computed value rounded to its E24 step
// (what the window shows), C1 and C4 as chosen. Nothing when a value has no part
// (UnbuildableComponentsMessage says which).
std::optional<BuiltParts> BuiltPartsOf(const ComponentsResult& r, float c1, float c4);

enum class NetElementKind {
    Resistor,
    Capacitor,
    // An ideal operational amplifier: a voltage-controlled voltage source from `a` (output) to
    // ground of gain kOpAmpGain times V(plus) - V(minus).
    OpAmp,
};

// The open-loop gain of the ideal amplifier. High enough that the drawn circuit's response
// differs from the ideal one by far less than any tolerance (about |F| / 1e9), low enough that
// the nodal equations stay well conditioned in double.
inline constexpr double kOpAmpGain = 1.0e9;

struct NetElement {
    NetElementKind kind = NetElementKind::Resistor;
    std::string name;  // "R1", "C4", "U1"
    int a = 0;         // node indices; the op-amp's output
    int b = 0;         // the second terminal (unused for the op-amp: its output is to ground)
    int plus = 0;      // op-amp inputs
    int minus = 0;
    double value = 0;  // ohms, farads, or the op-amp's gain
};

struct FilterNetlist {
    std::string drawing;             // "ActivePI2"
    std::vector<std::string> nodes;  // index 0 is ground, "0"
    std::vector<NetElement> elements;
    int ud = 0;  // the input node, driven by the detector
    int uf = 0;  // the output node
};

// The netlist of the configuration's drawing with the given parts; nothing for order 1 and for
// the ADPLL (no drawing).
std::optional<FilterNetlist> BuildFilterNetlist(const LoopConfig& c, const BuiltParts& parts);

// The filter the configuration's drawing shows: its own, except that orders 4 and 5 are drawn
// as the active PI filter unless the active lead-lag filter is chosen.
LoopFilterType DrawnFilterType(const LoopConfig& c);

// Node index by name, or -1.
int NodeIndex(const FilterNetlist& n, const std::string& name);

// A current of `amps` flowing out of node `from` through the source into node `to` (either may be
// ground): a noise current across a resistor is one with from = a, to = b of that resistor.
struct CurrentInjection {
    int from = 0;
    int to = 0;
    std::complex<double> amps;
};

// The node voltages (index as in n.nodes, ground 0) at the complex frequency s with the input Ud
// driven by `vin` and the given currents injected. Nothing when the equations are singular.
std::optional<std::vector<std::complex<double>>> SolveNodeVoltages(
    const FilterNetlist& n, std::complex<double> s, std::complex<double> vin,
    std::span<const CurrentInjection> injections = {});

// V(Uf) / V(Ud) at s; NaN when the equations are singular.
std::complex<double> NetlistResponse(const FilterNetlist& n, std::complex<double> s);

}  // namespace pw
