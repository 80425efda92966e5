#include "core/design/TransferFunction.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pw {

namespace {

using Complex = std::complex<double>;

Polynomial Trimmed(const Polynomial& p) {
    std::size_t first = 0;
    while (first < p.size() && p[first] == 0.0)
        ++first;
    return Polynomial(p.begin() + static_cast<std::ptrdiff_t>(first), p.end());
}

// 1 + s t, written as a polynomial; a zero time constant leaves the factor 1.
Polynomial Lag(double t) {
    return t == 0.0 ? Polynomial{1.0} : Polynomial{t, 1.0};
}

}  // namespace

Complex EvaluatePolynomial(const Polynomial& p, Complex s) {
    Complex v(0.0);
    for (double a : p)
        v = v * s + a;
    return v;
}

Polynomial MultiplyPolynomials(const Polynomial& a, const Polynomial& b) {
    if (a.empty() || b.empty())
        return {};
    Polynomial r(a.size() + b.size() - 1, 0.0);
    for (std::size_t i = 0; i < a.size(); ++i) {
        for (std::size_t j = 0; j < b.size(); ++j)
            r[i + j] += a[i] * b[j];
    }
    return r;
}

Polynomial AddPolynomials(const Polynomial& a, const Polynomial& b) {
    const Polynomial& longer = a.size() >= b.size() ? a : b;
    const Polynomial& shorter = a.size() >= b.size() ? b : a;
    Polynomial r = longer;
    const std::size_t offset = longer.size() - shorter.size();
    for (std::size_t i = 0; i < shorter.size(); ++i)
        r[offset + i] += shorter[i];
    return r;
}

std::vector<Complex> PolynomialRoots(const Polynomial& raw) {
    Polynomial p = Trimmed(raw);
    std::vector<Complex> roots;
    // Roots at zero come off exactly.
    std::size_t zeros = 0;
    while (p.size() > 1 && p.back() == 0.0) {
        p.pop_back();
        ++zeros;
    }
    roots.assign(zeros, Complex(0.0));
    const std::size_t n = p.empty() ? 0 : p.size() - 1;
    if (n == 0)
        return roots;
    // Scale s = sigma z so that the monic polynomial in z has |constant| 1: the time constants of
    // a loop span many decades, and unscaled coefficients (1e-20 s^5 ...) would stall the
    // iteration.
    const double sigma = std::pow(std::abs(p.back() / p.front()), 1.0 / static_cast<double>(n));
    Polynomial q(n + 1);
    double scale = 1.0;
    for (std::size_t i = 0; i <= n; ++i) {
        // Coefficient of z^(n-i): p[i] sigma^(n-i) / (p[0] sigma^n) = p[i] / (p[0] sigma^i).
        q[i] = p[i] / (p.front() * scale);
        scale *= sigma;
    }
    std::vector<Complex> z(n);
    const Complex seed(0.4, 0.9);
    for (std::size_t i = 0; i < n; ++i)
        z[i] = std::pow(seed, static_cast<double>(i));
    for (int iter = 0; iter < 500; ++iter) {
        double change = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            Complex den(1.0);
            for (std::size_t j = 0; j < n; ++j) {
                if (j != i)
                    den *= z[i] - z[j];
            }
            const Complex step = EvaluatePolynomial(q, z[i]) / den;
            z[i] -= step;
            change = std::max(change, std::abs(step));
        }
        if (change < 1e-15)
            break;
    }
    for (Complex& r : z) {
        Complex s = r * sigma;
        // Newton on p itself; a step that does not reduce |p| is not taken.
        Polynomial d(n);
        for (std::size_t i = 0; i < n; ++i)
            d[i] = p[i] * static_cast<double>(n - i);
        for (int k = 0; k < 5; ++k) {
            const Complex v = EvaluatePolynomial(p, s);
            const Complex dv = EvaluatePolynomial(d, s);
            if (std::abs(dv) == 0.0)
                break;
            const Complex next = s - v / dv;
            if (!(std::abs(EvaluatePolynomial(p, next)) < std::abs(v)))
                break;
            s = next;
        }
        // A root whose imaginary part is noise of a real one is written as real.
        if (std::abs(s.imag()) <= 1e-12 * std::abs(s))
            s = Complex(s.real(), 0.0);
        roots.push_back(s);
    }
    std::sort(roots.begin(), roots.end(), [](Complex a, Complex b) {
        return a.real() != b.real() ? a.real() > b.real() : a.imag() > b.imag();
    });
    return roots;
}

Complex RationalFunction::operator()(Complex s) const {
    return EvaluatePolynomial(num, s) / EvaluatePolynomial(den, s);
}

LoopTransferFunctions LoopTransferFunctionsOf(const LoopModel& m, const LoopConfig& c,
                                              PoleChoice poles) {
    LoopTransferFunctions t;
    if (c.category == LoopCategory::ADPLL) {
        // G = ka / s with ka as the model forms it.
        const double kn = static_cast<double>(static_cast<std::uint64_t>(m.K) * m.ADPLLN);
        const double mf0 = static_cast<double>(m.M) * static_cast<double>(m.ADPLLf0);
        const double ka = c.adpllDetector == ADPLLDetector::Exor ? 2.0 * mf0 / kn : mf0 / kn;
        t.G = {{ka}, {1.0, 0.0}};
    } else {
        const FilterConstants& f = m.filter;
        const bool passive = c.filter == LoopFilterType::PassiveLL;
        const bool pi = c.filter == LoopFilterType::ActivePI && c.order != 1;
        const double t1 = f.Tau1, t2 = f.Tau2, t3 = f.Tau3, t4 = f.Tau4, t5 = f.Tau5;
        Polynomial num{static_cast<double>(f.Ka)};
        Polynomial den{1.0};
        // The same factors the model evaluates, multiplied out.
        switch (c.order) {
            case 2:
                num = MultiplyPolynomials(num, Lag(t2));
                den = pi ? Polynomial{t1, 0.0} : Lag(passive ? t1 + t2 : t1);
                break;
            case 3:
                if (passive) {
                    num = MultiplyPolynomials(num, Lag(t2 + t3));
                    den = {t1 * t3, t1 + t2 + t3, 1.0};
                } else {
                    num = MultiplyPolynomials(num, Lag(t2 + t3));
                    den = MultiplyPolynomials(pi ? Polynomial{t1, 0.0} : Lag(t1), Lag(t3));
                }
                break;
            case 4:
            case 5: {
                const bool extra = c.order == 5;
                num = MultiplyPolynomials(num, Lag(extra ? t2 + t3 : t2));
                den = pi ? Polynomial{t1, 0.0} : Lag(t1);
                if (extra)
                    den = MultiplyPolynomials(den, Lag(t3));
                if (poles == PoleChoice::Complex) {
                    const double ws = 2.0 * std::numbers::pi * static_cast<double>(f.fs);
                    den = MultiplyPolynomials(
                        den, {1.0 / (ws * ws), 2.0 * static_cast<double>(f.zeta) / ws, 1.0});
                } else {
                    den = MultiplyPolynomials(den, MultiplyPolynomials(Lag(t4), Lag(t5)));
                }
                break;
            }
            default:  // order 1: no filter
                break;
        }
        t.F = RationalFunction{num, den};
        const double loopGain = static_cast<double>(m.K0) * static_cast<double>(m.KdEff);
        Polynomial gNum = num;
        for (double& a : gNum)
            a *= loopGain;
        t.G = {gNum, MultiplyPolynomials(den, {static_cast<double>(m.NEff), 0.0})};
    }
    t.H = {t.G.num, AddPolynomials(t.G.den, t.G.num)};
    return t;
}

ZerosPolesGain ZerosPolesGainOf(const RationalFunction& f) {
    ZerosPolesGain z;
    const Polynomial num = Trimmed(f.num);
    const Polynomial den = Trimmed(f.den);
    z.zeros = PolynomialRoots(num);
    z.poles = PolynomialRoots(den);
    z.gain = num.empty() || den.empty() ? 0.0 : num.front() / den.front();
    return z;
}

}  // namespace pw
