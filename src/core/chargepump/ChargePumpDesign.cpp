#include "core/chargepump/ChargePumpDesign.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "core/chargepump/ChargePumpChecks.h"

namespace pw {

namespace {

std::string Number(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.4g", v);
    return buf;
}

bool PositiveFinite(double v) {
    return std::isfinite(v) && v > 0.0;
}

// The poles of the order for T1 = x1 / wc.
struct Poles {
    double t1, t3, t4;
};

struct MarginModel {
    int order;
    double wc, gamma, t31, t43;

    Poles At(double x1) const {
        Poles p{x1 / wc, 0.0, 0.0};
        if (order >= 3)
            p.t3 = t31 * p.t1;
        if (order >= 4)
            p.t4 = t43 * p.t3;
        return p;
    }
    // wc * S: the poles' share of the phase slope at wc.
    double SlopeShare(const Poles& p) const {
        double sum = 0.0;
        for (double t : {p.t1, p.t3, p.t4}) {
            const double x = wc * t;
            sum += x / (1.0 + x * x);
        }
        return sum;
    }
    double T2(const Poles& p) const {
        const double ws = SlopeShare(p);
        const double root = std::sqrt(std::max(0.0, 1.0 - 4.0 * ws * ws));
        return gamma * (1.0 + root) / (2.0 * wc * ws);
    }
    // The phase margin in radians.
    double Margin(double x1) const {
        const Poles p = At(x1);
        return std::atan(wc * T2(p)) - std::atan(wc * p.t1) - std::atan(wc * p.t3) -
               std::atan(wc * p.t4);
    }
};

}  // namespace

ImpedanceCoefficients CoefficientsOf(const ChargePumpTimeConstants& t) {
    ImpedanceCoefficients k;
    k.t2 = t.t2;
    k.a0 = t.a0;
    k.a1 = t.a0 * (t.t1 + t.t3 + t.t4);
    k.a2 = t.a0 * (t.t1 * t.t3 + t.t1 * t.t4 + t.t3 * t.t4);
    k.a3 = t.a0 * t.t1 * t.t3 * t.t4;
    return k;
}

TimeConstantsResult DesignTimeConstants(const ChargePumpSettings& s) {
    TimeConstantsResult r;
    const double wc = 2.0 * std::numbers::pi * s.fcHz;
    const MarginModel m{s.order, wc, s.gamma, s.t31, s.t43};
    const double phi = s.phaseMarginDeg * std::numbers::pi / 180.0;

    // The largest x1 for which the margin's slope can vanish at wc: 2 wc S = 1. At x1 = 1 the
    // first pole alone gives 2 wc S = 1, so the edge lies in (0, 1].
    double lo = 0.0, hi = 1.0;
    for (int i = 0; i < 200 && hi - lo > 1e-16; ++i) {
        const double mid = 0.5 * (lo + hi);
        (2.0 * m.SlopeShare(m.At(mid)) <= 1.0 ? lo : hi) = mid;
    }
    const double edge = lo;
    const double lowest = m.Margin(edge);
    if (!(phi > lowest)) {
        r.error = "No loop has a phase margin as low as " + Number(s.phaseMarginDeg) +
                  " deg with these pole ratios and gamma: the lowest is " +
                  Number(lowest * 180.0 / std::numbers::pi) + " deg";
        return r;
    }
    // The margin falls from 90 degrees (x1 -> 0) to `lowest` (the edge).
    lo = 0.0;
    hi = edge;
    for (int i = 0; i < 400 && hi > lo; ++i) {
        const double mid = 0.5 * (lo + hi);
        if (mid <= lo || mid >= hi)
            break;
        (m.Margin(mid) > phi ? lo : hi) = mid;
    }
    const double x1 = 0.5 * (lo + hi);
    if (!(x1 > 0.0)) {
        r.error = "The phase margin of " + Number(s.phaseMarginDeg) +
                  " deg is too close to 90 deg to be designed";
        return r;
    }
    const Poles p = m.At(x1);
    ChargePumpTimeConstants t;
    t.order = s.order;
    t.t1 = p.t1;
    t.t3 = p.t3;
    t.t4 = p.t4;
    t.t2 = m.T2(p);
    // |G(j wc)| = K |1 + j wc T2| / (wc^2 A0 prod |1 + j wc Ti|) = 1, K = Icp Kvco / N.
    const double k = s.icpA * s.kvcoHzPerV / s.n;
    double mag = std::hypot(1.0, wc * t.t2);
    for (double ti : {t.t1, t.t3, t.t4})
        mag /= std::hypot(1.0, wc * ti);
    t.a0 = k * mag / (wc * wc);
    if (!PositiveFinite(t.a0) || !PositiveFinite(t.t1) || !PositiveFinite(t.t2)) {
        r.error = "The loop's time constants are not finite numbers for these settings";
        return r;
    }
    r.constants = t;
    return r;
}

namespace {

// One realisation of order 4, for the ratios rho = R4/R3 and kappa = C4/C3 and tau3 = R3 C3:
// A3 fixes C1, A2 then C3 (both closed forms), A0 C2; `residual` is what A1 is left with.
struct FourthOrderTrial {
    bool ok = false;
    ChargePumpParts parts;
    double residual = 0.0;
};

FourthOrderTrial TryFourth(const ImpedanceCoefficients& k, double rho, double kappa, double u) {
    FourthOrderTrial t;
    const double rk = rho * kappa;
    const double c1 = k.a3 / (k.t2 * rk * u * u);
    const double c3 = (k.a0 * rk * rk * u * u * u - k.a2 * rk * u + k.a3 * (rk + kappa + 1.0)) /
                      (rk * rk * u * u * ((kappa + 1.0) * u - k.t2));
    const double c4 = kappa * c3;
    const double c2 = k.a0 - c1 - c3 - c4;
    const double r3 = u / c3, r4 = rho * r3;
    t.parts = {4, c1, c2, k.t2 / c2, r3, c3, r4, c4};
    t.ok = PositiveFinite(c1) && PositiveFinite(c2) && PositiveFinite(c3) && PositiveFinite(r3);
    t.residual =
        k.a1 - (k.t2 * (c1 + c3 + c4) + r3 * (c1 + c2) * (c3 + c4) + r4 * c4 * (c1 + c2 + c3));
    return t;
}

// The realisation with the largest C4 for the ratios, by a scan of tau3 over (0, T2/(1+kappa))
// (beyond it C3 would be negative) and bisection of each change of sign of the residual.
std::optional<ChargePumpParts> BestFourth(const ImpedanceCoefficients& k, double rho,
                                          double kappa) {
    const double top = k.t2 / (1.0 + kappa);
    constexpr int kScan = 400;
    std::optional<ChargePumpParts> best;
    double prevU = 0.0;
    FourthOrderTrial prev;
    for (int i = 0; i <= kScan; ++i) {
        // From 1e-9 of the top to just below it, log-spaced.
        const double u = top * std::pow(10.0, -9.0 * (1.0 - static_cast<double>(i) / kScan)) *
                         (i == kScan ? 1.0 - 1e-12 : 1.0);
        const FourthOrderTrial cur = TryFourth(k, rho, kappa, u);
        if (i > 0 && cur.ok && prev.ok && (cur.residual > 0.0) != (prev.residual > 0.0)) {
            double a = prevU, b = u;
            const bool aPositive = prev.residual > 0.0;
            for (int j = 0; j < 200; ++j) {
                const double mid = 0.5 * (a + b);
                if (mid <= a || mid >= b)
                    break;
                const FourthOrderTrial t = TryFourth(k, rho, kappa, mid);
                ((t.residual > 0.0) == aPositive ? a : b) = mid;
            }
            const FourthOrderTrial root = TryFourth(k, rho, kappa, 0.5 * (a + b));
            if (root.ok && (!best || root.parts.c4 > best->c4))
                best = root.parts;
        }
        prev = cur;
        prevU = u;
    }
    return best;
}

}  // namespace

PartsResult PartsOf(const ChargePumpTimeConstants& t) {
    PartsResult r;
    const ImpedanceCoefficients k = CoefficientsOf(t);
    if (!PositiveFinite(k.a0) || !PositiveFinite(k.t2) || !PositiveFinite(t.t1)) {
        r.error = "The time constants and the capacitance must be positive finite numbers";
        return r;
    }
    ChargePumpParts p;
    p.order = t.order;
    if (t.order == 2) {
        if (!(t.t2 > t.t1)) {
            r.error = "The zero's time constant T2 must exceed T1 for a passive filter";
            return r;
        }
        p.c1 = k.a0 * t.t1 / t.t2;
        p.c2 = k.a0 - p.c1;
        p.r2 = t.t2 / p.c2;
    } else if (t.order == 3) {
        // C3(C1) = (-T2^2 C1^2 + T2 A1 C1 - A2 A0) / (T2^2 C1 - A2) is largest where its slope
        // vanishes: T2^4 C1^2 - 2 T2^2 A2 C1 + A2 T2 (A1 - T2 A0) = 0, the larger root.
        const double t2 = k.t2;
        const double disc = 1.0 + t2 * (t2 * k.a0 - k.a1) / k.a2;
        if (!(disc >= 0.0)) {
            r.error = "No passive third-order filter realises these time constants";
            return r;
        }
        p.c1 = k.a2 / (t2 * t2) * (1.0 + std::sqrt(disc));
        p.c3 = (-t2 * t2 * p.c1 * p.c1 + t2 * k.a1 * p.c1 - k.a2 * k.a0) / (t2 * t2 * p.c1 - k.a2);
        p.c2 = k.a0 - p.c1 - p.c3;
        p.r2 = t2 / p.c2;
        p.r3 = k.a2 / (p.c1 * p.c3 * t2);
    } else {
        // A search for the largest C4 over the ratios: a coarse grid of both over six decades,
        // then a pattern search around the best point with halving steps. The coefficients hold
        // exactly at every point tried; the search only picks among them.
        std::optional<ChargePumpParts> best;
        double bestRho = 1.0, bestKappa = 1.0;
        constexpr int kGrid = 24;
        for (int i = 0; i <= kGrid; ++i) {
            for (int j = 0; j <= kGrid; ++j) {
                const double rho = std::pow(10.0, -3.0 + 6.0 * i / kGrid);
                const double kappa = std::pow(10.0, -3.0 + 6.0 * j / kGrid);
                const auto q = BestFourth(k, rho, kappa);
                if (q && (!best || q->c4 > best->c4)) {
                    best = q;
                    bestRho = rho;
                    bestKappa = kappa;
                }
            }
        }
        if (!best) {
            r.error =
                "No passive fourth-order filter realises these poles: make T31 or T43 smaller";
            return r;
        }
        double step = 6.0 / kGrid;  // decades
        while (step > 1e-4) {
            bool moved = false;
            for (const auto& d : std::array<std::array<double, 2>, 8>{
                     {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, -1}, {1, -1}, {-1, 1}}}) {
                const double rho = bestRho * std::pow(10.0, d[0] * step);
                const double kappa = bestKappa * std::pow(10.0, d[1] * step);
                const auto q = BestFourth(k, rho, kappa);
                if (q && q->c4 > best->c4) {
                    best = q;
                    bestRho = rho;
                    bestKappa = kappa;
                    moved = true;
                }
            }
            if (!moved)
                step *= 0.5;
        }
        p = *best;
    }
    if (const auto why = CheckParts(p)) {
        r.error = "No passive filter of order " + std::to_string(t.order) +
                  " realises these time constants (" + *why + ")";
        return r;
    }
    r.parts = p;
    return r;
}

ChargePumpDesign DesignChargePump(const ChargePumpSettings& s) {
    ChargePumpDesign d;
    if (const auto broken = CheckChargePumpSettings(s)) {
        d.error = broken->message;
        return d;
    }
    const TimeConstantsResult t = DesignTimeConstants(s);
    if (!t.constants) {
        d.error = t.error;
        return d;
    }
    d.constants = *t.constants;
    d.coefficients = CoefficientsOf(d.constants);
    const PartsResult p = PartsOf(d.constants);
    if (!p.parts) {
        d.error = p.error;
        return d;
    }
    d.parts = *p.parts;
    d.figures = FiguresOfParts(d.parts, s);
    if (!d.figures.ok) {
        d.error = d.figures.error;
        return d;
    }
    d.ok = true;
    return d;
}

}  // namespace pw
