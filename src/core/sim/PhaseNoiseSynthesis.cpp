#include "core/sim/PhaseNoiseSynthesis.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "core/design/Fft.h"
#include "core/sim/GaussianNoise.h"

namespace pw {

double PhaseNoiseTable::DensityAt(double f) const {
    const std::size_t n = offsetHz.size();
    if (n == 0 || densityRad2.size() != n) {
        return 0.0;
    }
    if (f <= offsetHz.front()) {
        return densityRad2.front();
    }
    if (f >= offsetHz.back()) {
        return densityRad2.back();
    }
    const auto it = std::upper_bound(offsetHz.begin(), offsetHz.end(), f);
    const std::size_t i = static_cast<std::size_t>(it - offsetHz.begin());
    const double f0 = offsetHz[i - 1];
    const double f1 = offsetHz[i];
    const double s0 = densityRad2[i - 1];
    const double s1 = densityRad2[i];
    if (!(s0 > 0.0) || !(s1 > 0.0)) {
        // A zero density has no logarithm: linear between the two.
        return s0 + (s1 - s0) * (f - f0) / (f1 - f0);
    }
    const double u = std::log(f / f0) / std::log(f1 / f0);
    return std::exp(std::log(s0) + u * (std::log(s1) - std::log(s0)));
}

std::vector<double> SynthesisePhaseNoise(const PhaseNoiseTable& table, double sampleHz,
                                         std::size_t count, std::uint64_t seed) {
    std::vector<double> out(count, 0.0);
    if (count == 0 || table.empty() || !(sampleHz > 0.0)) {
        return out;
    }
    // At least twice the run, so that the series' periodicity (the record wraps round) lies
    // beyond it.
    std::size_t size = 2;
    while (size < 2 * count) {
        size *= 2;
    }
    GaussianNoise gauss(seed);
    const double binHz = sampleHz / static_cast<double>(size);
    std::vector<std::complex<double>> bins(size);
    // x[n] = Re sum_k Z_k e^(2 pi i k n / size) over 0 < k < size / 2, E|Z_k|^2 = 2 S(f_k) df:
    // each bin carries the power S df. The forward transform of conj(Z) gives conj(x)'s sum,
    // whose real part is the same.
    for (std::size_t k = 1; k < size / 2; ++k) {
        const double f = static_cast<double>(k) * binHz;
        const double scale = std::sqrt(table.DensityAt(f) * binHz);
        const double re = gauss.Normal() * scale;
        const double im = gauss.Normal() * scale;
        bins[k] = {re, -im};
    }
    TransformInPlace(bins);
    for (std::size_t n = 0; n < count; ++n) {
        out[n] = bins[n].real();
    }
    return out;
}

}  // namespace pw
