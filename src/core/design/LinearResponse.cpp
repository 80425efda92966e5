#include "core/design/LinearResponse.h"

#include <algorithm>
#include <cmath>

namespace pw {
namespace {

using Matrix = std::vector<long double>;  // row-major, size m*m

// Drops exact leading zeros, so that a caller may pass a polynomial padded to a common length.
std::vector<double> Trimmed(const std::vector<double>& p) {
    auto first = std::find_if(p.begin(), p.end(), [](double c) { return c != 0.0; });
    return {first, p.end()};
}

bool AllFinite(const std::vector<double>& p) {
    return std::all_of(p.begin(), p.end(), [](double c) { return std::isfinite(c); });
}

Matrix Multiply(const Matrix& a, const Matrix& b, std::size_t m) {
    Matrix c(m * m, 0.0L);
    for (std::size_t i = 0; i < m; ++i) {
        for (std::size_t k = 0; k < m; ++k) {
            const long double aik = a[i * m + k];
            if (aik == 0.0L) {
                continue;
            }
            for (std::size_t j = 0; j < m; ++j) {
                c[i * m + j] += aik * b[k * m + j];
            }
        }
    }
    return c;
}

// e^M by scaling and squaring with a Taylor series: M is scaled until its norm is below 1/2,
// where 24 terms leave an error far below long double's resolution.
Matrix Exponential(Matrix m, std::size_t size) {
    long double norm = 0.0L;
    for (std::size_t j = 0; j < size; ++j) {
        long double column = 0.0L;
        for (std::size_t i = 0; i < size; ++i) {
            column += std::fabs(m[i * size + j]);
        }
        norm = std::max(norm, column);
    }
    int squarings = 0;
    while (norm > 0.5L && squarings < 1000) {
        norm /= 2.0L;
        ++squarings;
    }
    const long double scale = std::ldexp(1.0L, -squarings);
    for (long double& v : m) {
        v *= scale;
    }
    Matrix result(size * size, 0.0L);
    Matrix term(size * size, 0.0L);
    for (std::size_t i = 0; i < size; ++i) {
        result[i * size + i] = 1.0L;
        term[i * size + i] = 1.0L;
    }
    for (int k = 1; k <= 24; ++k) {
        term = Multiply(term, m, size);
        for (long double& v : term) {
            v /= static_cast<long double>(k);
        }
        for (std::size_t i = 0; i < size * size; ++i) {
            result[i] += term[i];
        }
    }
    for (int i = 0; i < squarings; ++i) {
        result = Multiply(result, result, size);
    }
    return result;
}

}  // namespace

LinearResponseResult LinearResponse(const RationalFunction& f, LinearStimulus stimulus, double dt,
                                    std::size_t count) {
    LinearResponseResult r;
    if (!AllFinite(f.num) || !AllFinite(f.den)) {
        r.failure = "a coefficient of the transfer function is not a finite number";
        return r;
    }
    if (!(dt > 0.0) || !std::isfinite(dt)) {
        r.failure = "the time step must be a positive number";
        return r;
    }
    const std::vector<double> num = Trimmed(f.num);
    const std::vector<double> den = Trimmed(f.den);
    if (den.empty()) {
        r.failure = "the denominator of the transfer function is zero";
        return r;
    }
    if (num.size() > den.size()) {
        r.failure = "the transfer function is not proper (its numerator has the higher degree)";
        return r;
    }
    const std::size_t n = den.size() - 1;
    if (n > kLinearResponseMaxOrder) {
        r.failure = "the transfer function's order is too high for the time response";
        return r;
    }
    r.values.assign(count, 0.0);
    if (num.empty() || count == 0) {
        return r;
    }

    // Monic denominator a[k] (a[0] = 1) and the numerator padded to the same length.
    std::vector<long double> a(n + 1), b(n + 1, 0.0L);
    for (std::size_t k = 0; k <= n; ++k) {
        a[k] = static_cast<long double>(den[k]) / den[0];
    }
    for (std::size_t k = 0; k < num.size(); ++k) {
        b[n + 1 - num.size() + k] = static_cast<long double>(num[k]) / den[0];
    }
    if (n == 0) {
        // A constant: the step response is that constant, the impulse response is the
        // feed-through alone, which is left out.
        std::fill(r.values.begin(), r.values.end(),
                  stimulus == LinearStimulus::Step ? static_cast<double>(b[0]) : 0.0);
        return r;
    }

    // Time is scaled by t0 so that the scaled coefficients a[k] * t0^k are at most one: t0 is
    // the inverse of a bound on the poles' magnitudes.
    long double bound = 0.0L;
    for (std::size_t k = 1; k <= n; ++k) {
        if (a[k] != 0.0L) {
            bound = std::max(bound, std::pow(std::fabs(a[k]), 1.0L / static_cast<long double>(k)));
        }
    }
    const long double t0 = bound > 0.0L ? 1.0L / bound : 1.0L;
    std::vector<long double> as(n + 1), bs(n + 1);
    for (std::size_t k = 0; k <= n; ++k) {
        as[k] = a[k] * std::pow(t0, static_cast<long double>(k));
        bs[k] = b[k] * std::pow(t0, static_cast<long double>(k));
    }
    // Direct feed-through and the strictly proper rest: c(s) = b(s) - d * a(s).
    const long double d = bs[0];
    std::vector<long double> c(n);  // c[i]: coefficient of sigma^i
    for (std::size_t i = 0; i < n; ++i) {
        c[i] = bs[n - i] - d * as[n - i];
    }

    // Controllable canonical form, augmented by the input as a state of its own for the step:
    // e^([A B; 0 0] h) holds the transition matrix and the step's zero-order-hold input column.
    const std::size_t m = n + 1;
    Matrix aug(m * m, 0.0L);
    const long double h = static_cast<long double>(dt) / t0;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        aug[i * m + i + 1] = h;
    }
    for (std::size_t j = 0; j < n; ++j) {
        aug[(n - 1) * m + j] = -as[n - j] * h;
    }
    aug[(n - 1) * m + n] = h;
    const Matrix e = Exponential(aug, m);

    std::vector<long double> x(n, 0.0L), next(n);
    if (stimulus == LinearStimulus::Impulse) {
        x[n - 1] = 1.0L;
    }
    const long double outScale = stimulus == LinearStimulus::Impulse ? 1.0L / t0 : 1.0L;
    const long double input = stimulus == LinearStimulus::Step ? 1.0L : 0.0L;
    for (std::size_t k = 0; k < count; ++k) {
        long double y = stimulus == LinearStimulus::Step ? d : 0.0L;
        for (std::size_t i = 0; i < n; ++i) {
            y += c[i] * x[i];
        }
        const double value = static_cast<double>(y * outScale);
        if (!std::isfinite(value)) {
            r.values.clear();
            r.failure = "the time response grows beyond the range of numbers (an unstable loop)";
            return r;
        }
        r.values[k] = value;
        for (std::size_t i = 0; i < n; ++i) {
            long double v = e[i * m + n] * input;
            for (std::size_t j = 0; j < n; ++j) {
                v += e[i * m + j] * x[j];
            }
            next[i] = v;
        }
        x.swap(next);
    }
    return r;
}

}  // namespace pw
