#include "core/chargepump/ChargePumpFigures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "core/design/LinearResponse.h"

namespace pw {

namespace {

using Complex = std::complex<double>;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

std::string Number(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.4g", v);
    return buf;
}

double LoopGain(const ChargePumpSettings& s) {
    return s.icpA * s.kvcoHzPerV / s.n;
}

// |H(j w)|^2 and |G(j w)| of the drawn network.
struct Point {
    bool ok = false;
    Complex g;
    double closedMag2 = 0.0;
};

Point At(const ChargePumpParts& p, const ChargePumpSettings& s, double w) {
    Point x;
    const auto g = OpenLoopAt(p, s, Complex(0.0, w));
    if (!g)
        return x;
    x.g = *g;
    x.closedMag2 = std::norm(*g / (1.0 + *g));
    x.ok = std::isfinite(x.closedMag2);
    return x;
}

// Drops leading zero coefficients.
Polynomial Trim(Polynomial p) {
    while (p.size() > 1 && p.front() == 0.0)
        p.erase(p.begin());
    return p;
}

}  // namespace

std::optional<Complex> OpenLoopAt(const ChargePumpParts& p, const ChargePumpSettings& s,
                                  Complex sValue) {
    const auto z = ImpedanceOf(p, sValue);
    if (!z)
        return std::nullopt;
    return LoopGain(s) * *z / sValue;
}

ChargePumpTransfer TransferOf(const ChargePumpParts& p, const ChargePumpSettings& s) {
    const ImpedanceCoefficients k = CoefficientsOfParts(p);
    const double gain = LoopGain(s);
    ChargePumpTransfer t;
    // G = K (1 + s T2) / (s^2 (A3 s^3 + A2 s^2 + A1 s + A0)).
    t.open.num = {gain * k.t2, gain};
    t.open.den = Trim({k.a3, k.a2, k.a1, k.a0, 0.0, 0.0});
    t.closed.num = t.open.num;
    t.closed.den = AddPolynomials(t.open.den, t.open.num);
    return t;
}

LockTimeResult LockTimeOf(const ChargePumpTransfer& t, const ChargePumpSettings& s, double jumpHz,
                          double toleranceHz) {
    LockTimeResult r;
    if (!(jumpHz > 0.0) || !(toleranceHz > 0.0) || !std::isfinite(jumpHz) ||
        !std::isfinite(toleranceHz)) {
        r.error = "The jump and the tolerance must be positive numbers of Hz";
        return r;
    }
    const double volts = jumpHz / s.kvcoHzPerV;
    if (!(volts <= s.vMaxV - s.vMinV)) {
        r.error = "The jump needs " + Number(volts) + " V of tuning, more than the " +
                  Number(s.vMaxV - s.vMinV) + " V between the rails";
        return r;
    }
    if (!(toleranceHz < jumpHz)) {
        r.seconds = 0.0;
        return r;
    }
    const std::vector<Complex> poles = PolynomialRoots(t.closed.den);
    double slowest = INFINITY;
    for (const Complex& q : poles) {
        if (!(q.real() < 0.0)) {
            r.error = "The closed loop is unstable: it has a pole at " + Number(q.real()) +
                      (q.imag() >= 0 ? " + " : " - ") + Number(std::abs(q.imag())) + "j rad/s";
            return r;
        }
        slowest = std::min(slowest, -q.real());
    }
    // Forty time constants of the slowest pole leave e^-40 of its share. The samples are exact
    // whatever the step (the exact transition matrix), so the step only has to resolve the
    // crossing: by the time the tolerance is reached the fast poles' shares have died away, and
    // what is left swings at most as fast as the slow poles, which 20000 steps over forty of
    // their time constants resolve finely. Should the tolerance still be broken near the end
    // (a huge jump against the tolerance), the span grows.
    double span = 40.0 / slowest;
    for (int attempt = 0; attempt < 4; ++attempt, span *= 4.0) {
        const double dt = span / 20000.0;
        const std::size_t count = 20001;
        const LinearResponseResult y = LinearResponse(t.closed, LinearStimulus::Step, dt, count);
        if (!y.failure.empty()) {
            r.error = y.failure;
            return r;
        }
        auto error = [&](std::size_t k) { return std::abs(jumpHz * (1.0 - y.values[k])); };
        std::size_t last = count;
        for (std::size_t k = count; k-- > 0;) {
            if (error(k) > toleranceHz) {
                last = k;
                break;
            }
        }
        if (last + 1 >= count)
            continue;
        // Between samples `last` (outside) and `last + 1` (inside).
        const double e0 = error(last), e1 = error(last + 1);
        const double frac = e0 > e1 ? (e0 - toleranceHz) / (e0 - e1) : 0.0;
        r.seconds = (static_cast<double>(last) + frac) * dt;
        return r;
    }
    r.error = "The loop does not settle to the tolerance within " + Number(span / 4.0) + " s";
    return r;
}

ChargePumpFigures FiguresOfParts(const ChargePumpParts& p, const ChargePumpSettings& s) {
    ChargePumpFigures f;
    if (const auto why = CheckParts(p)) {
        f.error = *why;
        return f;
    }
    // |G| falls steadily with frequency (a type-2 loop with one zero and real poles), so the
    // crossing is bracketed by decades and bisected in log frequency.
    double lo = 1.0, hi = 1.0;
    auto mag = [&](double w) {
        const Point x = At(p, s, w);
        return x.ok ? std::abs(x.g) : std::nan("");
    };
    for (int i = 0; i < 40 && mag(hi) > 1.0; ++i)
        hi *= 10.0;
    for (int i = 0; i < 40 && mag(lo) < 1.0; ++i)
        lo /= 10.0;
    if (!(mag(hi) <= 1.0) || !(mag(lo) >= 1.0)) {
        f.error = "The open loop does not cross 0 dB between 1e-40 and 1e40 rad/s";
        return f;
    }
    for (int i = 0; i < 200; ++i) {
        const double mid = std::sqrt(lo * hi);
        if (mid <= lo || mid >= hi)
            break;
        (mag(mid) > 1.0 ? lo : hi) = mid;
    }
    const double wc = std::sqrt(lo * hi);
    const Point c = At(p, s, wc);
    if (!c.ok) {
        f.error = "The open loop is not a number at its crossing";
        return f;
    }
    f.fcHz = wc / kTwoPi;
    f.phaseMarginDeg = std::remainder(180.0 + std::arg(c.g) * 180.0 / std::numbers::pi, 360.0);

    // The closed loop over six decades around the crossing, 200 points a decade: the peak
    // (refined by golden sections around the best point) and the last fall through 1/sqrt(2).
    constexpr int kPerDecade = 200;
    const double wFrom = wc * 1e-3, ratio = std::pow(10.0, 1.0 / kPerDecade);
    double peakW = wFrom, peak = 0.0, w = wFrom;
    double lastAbove = 0.0;
    for (int i = 0; i <= 6 * kPerDecade; ++i, w *= ratio) {
        const Point x = At(p, s, w);
        if (!x.ok) {
            f.error = "The closed loop is not a number at " + Number(w / kTwoPi) + " Hz";
            return f;
        }
        if (x.closedMag2 > peak) {
            peak = x.closedMag2;
            peakW = w;
        }
        if (x.closedMag2 >= 0.5)
            lastAbove = w;
    }
    if (!(lastAbove > 0.0) || lastAbove >= w / ratio) {
        f.error = "The closed loop's 3-dB bandwidth lies outside three decades of fc";
        return f;
    }
    {
        double a = lastAbove, b = lastAbove * ratio;
        for (int i = 0; i < 100; ++i) {
            const double mid = std::sqrt(a * b);
            if (mid <= a || mid >= b)
                break;
            (At(p, s, mid).closedMag2 >= 0.5 ? a : b) = mid;
        }
        f.f3dbHz = std::sqrt(a * b) / kTwoPi;
    }
    {
        double a = std::log(peakW / ratio), b = std::log(peakW * ratio);
        const double g = (std::sqrt(5.0) - 1.0) / 2.0;
        auto m2At = [&](double logW) { return At(p, s, std::exp(logW)).closedMag2; };
        for (int i = 0; i < 80; ++i) {
            const double x1 = b - g * (b - a), x2 = a + g * (b - a);
            if (m2At(x1) > m2At(x2))
                b = x2;
            else
                a = x1;
        }
        const double wp = std::exp(0.5 * (a + b));
        const double m2 = std::max(peak, At(p, s, wp).closedMag2);
        f.peakingDb = std::max(0.0, 10.0 * std::log10(m2));
        f.peakHz = (m2 > peak ? wp : peakW) / kTwoPi;
    }

    const ImpedanceCoefficients k = CoefficientsOfParts(p);
    f.zeroHz = 1.0 / (kTwoPi * k.t2);
    for (const Complex& q : PolynomialRoots(Trim({k.a3, k.a2, k.a1, k.a0})))
        f.filterPolesHz.push_back(std::abs(q) / kTwoPi);
    std::sort(f.filterPolesHz.begin(), f.filterPolesHz.end());
    const ChargePumpTransfer t = TransferOf(p, s);
    f.closedLoopPoles = PolynomialRoots(t.closed.den);
    f.lock = LockTimeOf(t, s, s.lockJumpHz, LockToleranceHz(s));
    f.ok = true;
    return f;
}

}  // namespace pw
