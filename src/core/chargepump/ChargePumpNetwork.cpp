#include "core/chargepump/ChargePumpNetwork.h"

#include <cmath>
#include <utility>

namespace pw {

namespace {

using Complex = std::complex<double>;

bool PositiveFinite(double v) {
    return std::isfinite(v) && v > 0.0;
}

}  // namespace

std::optional<std::string> CheckParts(const ChargePumpParts& p) {
    if (p.order < 2 || p.order > 4)
        return std::string("the filter order must be 2, 3 or 4");
    struct Named {
        const char* name;
        double value;
        int from;
    };
    const Named parts[] = {{"C1", p.c1, 2}, {"C2", p.c2, 2}, {"R2", p.r2, 2}, {"R3", p.r3, 3},
                           {"C3", p.c3, 3}, {"R4", p.r4, 4}, {"C4", p.c4, 4}};
    for (const Named& n : parts) {
        if (p.order >= n.from && !PositiveFinite(n.value))
            return std::string(n.name) + " must be a positive finite value";
    }
    return std::nullopt;
}

ChargePumpNetwork NetworkOf(const ChargePumpParts& p) {
    ChargePumpNetwork n;
    using K = ChargePumpElementKind;
    n.nodes = {"0"};
    auto node = [&](const char* name) {
        n.nodes.emplace_back(name);
        return static_cast<int>(n.nodes.size()) - 1;
    };
    n.pump = node(p.order == 2 ? "vtune" : "cp");
    const int z2 = node("z2");
    n.elements.push_back({"C1", K::Capacitor, n.pump, 0, p.c1});
    n.elements.push_back({"R2", K::Resistor, n.pump, z2, p.r2});
    n.elements.push_back({"C2", K::Capacitor, z2, 0, p.c2});
    n.tune = n.pump;
    if (p.order >= 3) {
        const int third = node(p.order == 3 ? "vtune" : "n3");
        n.elements.push_back({"R3", K::Resistor, n.pump, third, p.r3});
        n.elements.push_back({"C3", K::Capacitor, third, 0, p.c3});
        n.tune = third;
    }
    if (p.order >= 4) {
        const int fourth = node("vtune");
        n.elements.push_back({"R4", K::Resistor, n.tune, fourth, p.r4});
        n.elements.push_back({"C4", K::Capacitor, fourth, 0, p.c4});
        n.tune = fourth;
    }
    return n;
}

std::optional<std::vector<Complex>> SolveNetwork(const ChargePumpNetwork& n, Complex s, int into,
                                                 int outOf, Complex amps) {
    // Unknowns: the voltages of nodes 1..m. Y v = i, each element stamped by its admittance.
    const std::size_t m = n.nodes.size() - 1;
    std::vector<std::vector<Complex>> y(m, std::vector<Complex>(m + 1, Complex(0.0)));
    for (const ChargePumpElement& e : n.elements) {
        const Complex g =
            e.kind == ChargePumpElementKind::Resistor ? Complex(1.0 / e.value) : s * e.value;
        const int a = e.a - 1, b = e.b - 1;
        if (a >= 0)
            y[static_cast<std::size_t>(a)][static_cast<std::size_t>(a)] += g;
        if (b >= 0)
            y[static_cast<std::size_t>(b)][static_cast<std::size_t>(b)] += g;
        if (a >= 0 && b >= 0) {
            y[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)] -= g;
            y[static_cast<std::size_t>(b)][static_cast<std::size_t>(a)] -= g;
        }
    }
    if (into > 0)
        y[static_cast<std::size_t>(into - 1)][m] += amps;
    if (outOf > 0)
        y[static_cast<std::size_t>(outOf - 1)][m] -= amps;
    // Gaussian elimination with partial pivoting; the scale of the admittances (1/R against
    // s C) spans decades, so a pivot is judged against the largest entry of its column.
    for (std::size_t k = 0; k < m; ++k) {
        std::size_t pivot = k;
        double largest = 0.0;
        for (std::size_t r = k; r < m; ++r) {
            if (std::abs(y[r][k]) > largest) {
                largest = std::abs(y[r][k]);
                pivot = r;
            }
        }
        if (!(largest > 0.0) || !std::isfinite(largest))
            return std::nullopt;
        std::swap(y[k], y[pivot]);
        for (std::size_t r = k + 1; r < m; ++r) {
            const Complex f = y[r][k] / y[k][k];
            if (f == Complex(0.0))
                continue;
            for (std::size_t c = k; c <= m; ++c)
                y[r][c] -= f * y[k][c];
        }
    }
    std::vector<Complex> v(m + 1, Complex(0.0));
    for (std::size_t k = m; k-- > 0;) {
        Complex sum = y[k][m];
        for (std::size_t c = k + 1; c < m; ++c)
            sum -= y[k][c] * v[c + 1];
        v[k + 1] = sum / y[k][k];
        if (!std::isfinite(v[k + 1].real()) || !std::isfinite(v[k + 1].imag()))
            return std::nullopt;
    }
    return v;
}

std::optional<Complex> ImpedanceOf(const ChargePumpParts& p, Complex s) {
    if (CheckParts(p))
        return std::nullopt;
    const ChargePumpNetwork n = NetworkOf(p);
    const auto v = SolveNetwork(n, s, n.pump, 0, Complex(1.0));
    if (!v)
        return std::nullopt;
    return (*v)[static_cast<std::size_t>(n.tune)];
}

ImpedanceCoefficients CoefficientsOfParts(const ChargePumpParts& p) {
    // The network's denominator, worked from the tuning node back to the pump: with V the
    // tuning voltage, the last section's input needs V (1 + s R4 C4) and the current
    // s (C3 + C4 + s R4 C3 C4) V, so the pump node needs V P(s) with
    // P = 1 + s (R4 C4 + R3 (C3 + C4)) + s^2 R3 R4 C3 C4, and the pump delivers
    // V [ (C1 + C2 + s C1 T2) s P / (1 + s T2) + s (C3 + C4 + s R4 C3 C4) ].
    // Orders 2 and 3 are the same with the missing parts at zero.
    const double c3 = p.order >= 3 ? p.c3 : 0.0, r3 = p.order >= 3 ? p.r3 : 0.0;
    const double c4 = p.order >= 4 ? p.c4 : 0.0, r4 = p.order >= 4 ? p.r4 : 0.0;
    const double t2 = p.r2 * p.c2;
    const double a = p.c1 + p.c2, b = p.c1 * t2;
    const double p1 = r4 * c4 + r3 * (c3 + c4), p2 = r3 * r4 * c3 * c4;
    const double q0 = c3 + c4, q1 = r4 * c3 * c4;
    ImpedanceCoefficients k;
    k.t2 = t2;
    k.a0 = a + q0;
    k.a1 = a * p1 + b + t2 * q0 + q1;
    k.a2 = a * p2 + b * p1 + t2 * q1;
    k.a3 = b * p2;
    return k;
}

std::optional<std::vector<ResistorGain>> ResistorGainsAt(const ChargePumpParts& p, Complex s) {
    if (CheckParts(p))
        return std::nullopt;
    const ChargePumpNetwork n = NetworkOf(p);
    std::vector<ResistorGain> gains;
    for (const ChargePumpElement& e : n.elements) {
        if (e.kind != ChargePumpElementKind::Resistor)
            continue;
        // A source e in series with R is, to the rest of the network, the current e/R across
        // R (its Norton form): per volt, 1/R amperes from one end into the other.
        const auto v = SolveNetwork(n, s, e.a, e.b, Complex(1.0 / e.value));
        if (!v)
            return std::nullopt;
        gains.push_back({e.name, e.value, (*v)[static_cast<std::size_t>(n.tune)]});
    }
    return gains;
}

}  // namespace pw
