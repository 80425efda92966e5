#include "core/chargepump/ChargePumpFilterModes.h"

#include <cmath>

namespace pw {

namespace {

constexpr int kN = kChargePumpMaxModes;
using Matrix = std::array<std::array<double, kN>, kN>;

// The eigenvalues and orthonormal eigenvectors (columns of v) of the symmetric n x n matrix a,
// by cyclic Jacobi rotations: each rotation zeroes one off-diagonal pair exactly, the sweeps
// end when the off-diagonal part is below rounding of the diagonal.
void SymmetricEigen(Matrix a, int n, std::array<double, kN>& values, Matrix& v) {
    for (int i = 0; i < kN; ++i)
        for (int j = 0; j < kN; ++j)
            v[i][j] = i == j ? 1.0 : 0.0;
    for (int sweep = 0; sweep < 60; ++sweep) {
        double off = 0.0, diag = 0.0;
        for (int i = 0; i < n; ++i) {
            diag += a[i][i] * a[i][i];
            for (int j = i + 1; j < n; ++j)
                off += a[i][j] * a[i][j];
        }
        if (off <= 1e-36 * diag)
            break;
        for (int p = 0; p < n; ++p) {
            for (int q = p + 1; q < n; ++q) {
                if (a[p][q] == 0.0)
                    continue;
                // The rotation angle that zeroes a[p][q] (the smaller of the two roots).
                const double theta = (a[q][q] - a[p][p]) / (2.0 * a[p][q]);
                const double t =
                    (theta >= 0 ? 1.0 : -1.0) / (std::abs(theta) + std::sqrt(theta * theta + 1.0));
                const double c = 1.0 / std::sqrt(t * t + 1.0), s = t * c;
                for (int k = 0; k < n; ++k) {
                    const double akp = a[k][p], akq = a[k][q];
                    a[k][p] = c * akp - s * akq;
                    a[k][q] = s * akp + c * akq;
                }
                for (int k = 0; k < n; ++k) {
                    const double apk = a[p][k], aqk = a[q][k];
                    a[p][k] = c * apk - s * aqk;
                    a[q][k] = s * apk + c * aqk;
                }
                a[p][q] = a[q][p] = 0.0;
                for (int k = 0; k < n; ++k) {
                    const double vkp = v[k][p], vkq = v[k][q];
                    v[k][p] = c * vkp - s * vkq;
                    v[k][q] = s * vkp + c * vkq;
                }
            }
        }
    }
    for (int i = 0; i < n; ++i)
        values[i] = a[i][i];
}

}  // namespace

double ModePhi1(double x) {
    return x == 0.0 ? 1.0 : -std::expm1(-x) / x;
}

// 1 / (n + 2)! for n = 0..16: the series of phi2.
constexpr std::array<double, 17> kPhi2Series = [] {
    std::array<double, 17> c{};
    double factorial = 2.0;
    for (int n = 0; n < 17; ++n) {
        c[n] = 1.0 / factorial;
        factorial *= n + 3;
    }
    return c;
}();

double ModePhi2(double x) {
    if (x < 0.5) {
        // sum over n of (-x)^n / (n + 2)!; at x = 0.5 the first term left out is below 1e-20 of
        // the sum.
        double sum = 0.0;
        for (int n = 16; n >= 0; --n)
            sum = kPhi2Series[n] - x * sum;
        return sum;
    }
    return (x + std::expm1(-x)) / (x * x);
}

ChargePumpFilterModes FilterModesOf(const ChargePumpParts& p) {
    ChargePumpFilterModes m;
    const int n = p.order;
    m.size = n;
    m.tuneIndex = n == 2 ? 0 : n - 1;
    const std::array<double, kN> c = {p.c1, p.c2, n >= 3 ? p.c3 : 0.0, n >= 4 ? p.c4 : 0.0};
    m.capacitance = c;
    // Conductances: R2 between C1 and C2, R3 between C1 and C3, R4 between C3 and C4.
    Matrix g{};
    auto link = [&](int a, int b, double r) {
        const double y = 1.0 / r;
        g[a][a] += y;
        g[b][b] += y;
        g[a][b] -= y;
        g[b][a] -= y;
    };
    link(0, 1, p.r2);
    if (n >= 3)
        link(0, 2, p.r3);
    if (n >= 4)
        link(2, 3, p.r4);
    std::array<double, kN> root{};
    double total = 0.0;
    for (int i = 0; i < n; ++i) {
        root[i] = std::sqrt(c[i]);
        total += c[i];
    }
    m.totalCapacitance = total;
    Matrix sym{};
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            sym[i][j] = g[i][j] / (root[i] * root[j]);

    // u0 and the Householder reflector H = I - 2 w w^T / (w^T w), w = u0 + sign(u0[0]) e1, whose
    // first column is -sign u0 and whose other columns span the complement of u0.
    std::array<double, kN> u0{};
    const double norm = std::sqrt(total);
    for (int i = 0; i < n; ++i)
        u0[i] = root[i] / norm;
    std::array<double, kN> w = u0;
    w[0] += 1.0;  // u0[0] > 0
    double ww = 0.0;
    for (int i = 0; i < n; ++i)
        ww += w[i] * w[i];
    Matrix h{};
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            h[i][j] = (i == j ? 1.0 : 0.0) - 2.0 * w[i] * w[j] / ww;
    // The reduced matrix P^T M P over the complement, P = columns 1..n-1 of H.
    const int r = n - 1;
    Matrix reduced{};
    for (int a = 0; a < r; ++a)
        for (int b = 0; b < r; ++b) {
            double sum = 0.0;
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j)
                    sum += h[i][a + 1] * sym[i][j] * h[j][b + 1];
            reduced[a][b] = sum;
        }
    for (int a = 0; a < r; ++a)
        for (int b = a + 1; b < r; ++b)
            reduced[a][b] = reduced[b][a] = 0.5 * (reduced[a][b] + reduced[b][a]);
    std::array<double, kN> values{};
    Matrix vectors{};
    SymmetricEigen(reduced, r, values, vectors);

    // Q = [u0, P V]: column k of the modes.
    Matrix q{};
    for (int i = 0; i < n; ++i) {
        q[i][0] = u0[i];
        for (int k = 0; k < r; ++k) {
            double sum = 0.0;
            for (int a = 0; a < r; ++a)
                sum += h[i][a + 1] * vectors[a][k];
            q[i][k + 1] = sum;
        }
    }
    m.rate[0] = 0.0;
    for (int k = 0; k < r; ++k)
        m.rate[k + 1] = values[k];
    for (int k = 0; k < n; ++k) {
        m.input[k] = q[0][k] / root[0];
        m.tune[k] = q[m.tuneIndex][k] / root[m.tuneIndex];
        for (int i = 0; i < n; ++i) {
            m.toVoltage[i][k] = q[i][k] / root[i];
            m.fromVoltage[k][i] = q[i][k] * root[i];
        }
    }
    // Mode 0 exactly as the header states it.
    m.input[0] = m.tune[0] = 1.0 / norm;
    return m;
}

ChargePumpModeStep ModeStepOf(const ChargePumpFilterModes& m, double h) {
    ChargePumpModeStep s;
    s.h = h;
    s.decay[0] = 1.0;
    s.hPhi1[0] = h;
    s.h2Phi2[0] = 0.5 * h * h;
    for (int k = 1; k < m.size; ++k) {
        const double x = m.rate[k] * h;
        const double em1 = std::expm1(-x);
        s.decay[k] = 1.0 + em1;
        s.hPhi1[k] = x == 0.0 ? h : -em1 / m.rate[k];
        s.h2Phi2[k] = h * h * ModePhi2(x);
    }
    return s;
}

void AdvanceModes(const ChargePumpFilterModes& m, const ChargePumpModeStep& s, double amps,
                  ChargePumpModalState& z) {
    for (int k = 0; k < m.size; ++k)
        z[k] = s.decay[k] * z[k] + m.input[k] * amps * s.hPhi1[k];
}

double TuneVoltage(const ChargePumpFilterModes& m, const ChargePumpModalState& z) {
    double v = 0.0;
    for (int k = 0; k < m.size; ++k)
        v += m.tune[k] * z[k];
    return v;
}

double TuneIntegral(const ChargePumpFilterModes& m, const ChargePumpModeStep& s, double amps,
                    const ChargePumpModalState& z) {
    double sum = 0.0;
    for (int k = 0; k < m.size; ++k)
        sum += m.tune[k] * (s.hPhi1[k] * z[k] + m.input[k] * amps * s.h2Phi2[k]);
    return sum;
}

double TuneSlope(const ChargePumpFilterModes& m, const ChargePumpModeStep& s, double amps,
                 const ChargePumpModalState& z) {
    double sum = 0.0;
    for (int k = 0; k < m.size; ++k)
        sum += m.tune[k] * s.decay[k] * (m.input[k] * amps - m.rate[k] * z[k]);
    return sum;
}

std::array<double, kChargePumpMaxModes> CapacitorVoltages(const ChargePumpFilterModes& m,
                                                          const ChargePumpModalState& z) {
    std::array<double, kN> x{};
    for (int i = 0; i < m.size; ++i)
        for (int k = 0; k < m.size; ++k)
            x[i] += m.toVoltage[i][k] * z[k];
    return x;
}

ChargePumpModalState StateOfVoltages(const ChargePumpFilterModes& m,
                                     const std::array<double, kChargePumpMaxModes>& x) {
    ChargePumpModalState z{};
    for (int k = 0; k < m.size; ++k)
        for (int i = 0; i < m.size; ++i)
            z[k] += m.fromVoltage[k][i] * x[i];
    return z;
}

double CapacitorCharge(const ChargePumpFilterModes& m, const ChargePumpModalState& z) {
    const auto x = CapacitorVoltages(m, z);
    double q = 0.0;
    for (int i = 0; i < m.size; ++i)
        q += m.capacitance[i] * x[i];
    return q;
}

}  // namespace pw
