#pragma once

// Shared set-up of the charge-pump tests: worked loops by name, and the filter's impedance and
// the open loop written independently of the program: the ladder reduced by series and
// parallel impedances from the tuning node back to the pump, and the crossing and margin found
// by this file's own bisection.

#include <cmath>
#include <complex>
#include <numbers>
#include <ostream>
#include <string>

#include "CaseNames.h"
#include "core/chargepump/ChargePumpNetwork.h"
#include "core/chargepump/ChargePumpSettings.h"

namespace pw::test {

using Complex = std::complex<double>;

struct LoopCase {
    std::string name;
    ChargePumpSettings settings;
};

inline std::ostream& operator<<(std::ostream& os, const LoopCase& c) {
    return os << c.name;
}

// A synthesiser of 200 MHz from a 1 MHz comparison: 5 mA, 20 MHz/V, fc 10 kHz.
inline ChargePumpSettings Synthesiser(int order, double phaseMarginDeg = 50.0, double gamma = 1.0,
                                      double t31 = 0.25, double t43 = 0.25) {
    ChargePumpSettings s;
    s.icpA = 5e-3;
    s.kvcoHzPerV = 20e6;
    s.n = 200;
    s.fPfdHz = 1e6;
    s.vMinV = 0.0;
    s.vMaxV = 5.0;
    s.order = order;
    s.fcHz = 10e3;
    s.phaseMarginDeg = phaseMarginDeg;
    s.gamma = gamma;
    s.t31 = t31;
    s.t43 = t43;
    return s;
}

// Z = V(tune) / I(pump) by reduction: from the tuning node, C4 shunt, + R4 in series, parallel
// C3, + R3, parallel C1 and (R2 + C2). Only the pump's current flows into the pump node, so the
// voltage division from the pump node to the tuning node follows the same chain.
inline Complex LadderImpedance(const ChargePumpParts& p, Complex s) {
    const Complex zc1 = 1.0 / (s * p.c1);
    const Complex zb = p.r2 + 1.0 / (s * p.c2);
    if (p.order == 2)
        return 1.0 / (1.0 / zc1 + 1.0 / zb);
    // The load seen at node 3 (order 3: just C3; order 4: C3 parallel (R4 + C4)).
    const Complex zc3 = 1.0 / (s * p.c3);
    Complex z3 = zc3;
    Complex tuneOverN3 = 1.0;  // V(tune) / V(node 3)
    if (p.order == 4) {
        const Complex zc4 = 1.0 / (s * p.c4);
        const Complex arm = p.r4 + zc4;
        z3 = 1.0 / (1.0 / zc3 + 1.0 / arm);
        tuneOverN3 = zc4 / arm;
    }
    const Complex chain = p.r3 + z3;  // from the pump node through R3
    const Complex zPump = 1.0 / (1.0 / zc1 + 1.0 / zb + 1.0 / chain);
    return zPump * (z3 / chain) * tuneOverN3;
}

inline Complex HandOpenLoop(const ChargePumpParts& p, const ChargePumpSettings& s, double w) {
    const Complex jw(0.0, w);
    return s.icpA * s.kvcoHzPerV * LadderImpedance(p, jw) / (s.n * jw);
}

struct Crossing {
    double fcHz = 0.0;
    double marginDeg = 0.0;
};

// Where |G| = 1 between 1 Hz and 1 GHz, and 180 degrees plus the phase of G there.
inline Crossing HandCrossing(const ChargePumpParts& p, const ChargePumpSettings& s) {
    double lo = 2.0 * std::numbers::pi, hi = 2.0 * std::numbers::pi * 1e9;
    for (int i = 0; i < 200; ++i) {
        const double mid = std::sqrt(lo * hi);
        (std::abs(HandOpenLoop(p, s, mid)) > 1.0 ? lo : hi) = mid;
    }
    const Complex g = HandOpenLoop(p, s, lo);
    return {lo / (2.0 * std::numbers::pi),
            std::remainder(180.0 + std::arg(g) * 180.0 / std::numbers::pi, 360.0)};
}

// The margin 180 + arg G at f Hz.
inline double HandMarginAt(const ChargePumpParts& p, const ChargePumpSettings& s, double f) {
    const Complex g = HandOpenLoop(p, s, 2.0 * std::numbers::pi * f);
    return std::remainder(180.0 + std::arg(g) * 180.0 / std::numbers::pi, 360.0);
}

}  // namespace pw::test
