#include "core/sim/PhaseSpectrum.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "core/design/Fft.h"
#include "core/sim/SimulRun.h"

namespace pw {

PhaseSpectrum WelchPhaseSpectrum(const std::vector<double>& phase, double sampleHz,
                                 std::size_t segment, std::size_t minAverages) {
    PhaseSpectrum out;
    const std::size_t n = phase.size();
    if (segment == 0) {
        // The largest power of two of which (minAverages + 1) halves fit.
        segment = 2;
        while (segment * 2 * (minAverages + 1) / 2 <= n) {
            segment *= 2;
        }
    }
    if (segment < 4 || n < segment || !(sampleHz > 0.0)) {
        return out;
    }
    const std::size_t hop = segment / 2;
    const std::vector<double> w = HannWindow(segment);
    double wSq = 0.0;
    for (double v : w) {
        wSq += v * v;
    }
    std::vector<double> sum(segment / 2, 0.0);
    std::vector<std::complex<double>> data(segment);
    std::size_t count = 0;
    // The trend's design: t centred, so that mean and slope are independent.
    const double mid = static_cast<double>(segment - 1) / 2.0;
    double tSq = 0.0;
    for (std::size_t i = 0; i < segment; ++i) {
        tSq += (static_cast<double>(i) - mid) * (static_cast<double>(i) - mid);
    }
    for (std::size_t start = 0; start + segment <= n; start += hop) {
        double mean = 0.0;
        double slope = 0.0;
        for (std::size_t i = 0; i < segment; ++i) {
            mean += phase[start + i];
            slope += phase[start + i] * (static_cast<double>(i) - mid);
        }
        mean /= static_cast<double>(segment);
        slope /= tSq;
        for (std::size_t i = 0; i < segment; ++i) {
            const double detrended =
                phase[start + i] - mean - slope * (static_cast<double>(i) - mid);
            data[i] = {detrended * w[i], 0.0};
        }
        TransformInPlace(data);
        for (std::size_t k = 1; k < segment / 2; ++k) {
            sum[k] += std::norm(data[k]);
        }
        ++count;
    }
    out.segment = segment;
    out.averages = count;
    out.binHz = sampleHz / static_cast<double>(segment);
    // One-sided density: 2 |X|^2 / (fs sum w^2).
    const double scale = 2.0 / (sampleHz * wSq * static_cast<double>(count));
    for (std::size_t k = 1; k < segment / 2; ++k) {
        out.offsetHz.push_back(static_cast<double>(k) * out.binHz);
        out.dbcHz.push_back(10.0 * std::log10(sum[k] * scale / 2.0));
    }
    constexpr double kNeighbourCorrelation = 0.167;
    out.equivalentAverages =
        static_cast<double>(count) / (1.0 + 2.0 * kNeighbourCorrelation * kNeighbourCorrelation);
    const double rel = 1.645 / std::sqrt(out.equivalentAverages);
    // The wider side of the interval, the one below (1 - rel), or above it when that is none.
    out.halfWidthDb = rel < 1.0 ? -10.0 * std::log10(1.0 - rel) : 10.0 * std::log10(1.0 + rel);
    return out;
}

std::vector<double> LockedOutputPhase(const SimulEngine& engine, double n, double& fromSeconds) {
    fromSeconds = 0.0;
    const RunMeasures& m = engine.Measures();
    if (!m.measured || !m.locked) {
        return {};
    }
    const double f1 = engine.Setup().f1;
    const std::vector<double>& phase = engine.PeriodPhase();
    const std::size_t first = std::min(
        phase.size(),
        std::max(static_cast<std::size_t>(std::ceil(3.0 * m.lockTime * f1)), phase.size() / 10));
    std::vector<double> out(phase.begin() + static_cast<std::ptrdiff_t>(first), phase.end());
    for (double& v : out) {
        v *= n;
    }
    fromSeconds = static_cast<double>(first) / f1;
    return out;
}

double IntegratedPhaseRms(const PhaseSpectrum& s, double fromHz, double toHz) {
    double power = 0.0;
    for (std::size_t k = 0; k < s.offsetHz.size(); ++k) {
        if (s.offsetHz[k] >= fromHz && s.offsetHz[k] <= toHz) {
            power += 2.0 * std::pow(10.0, s.dbcHz[k] / 10.0) * s.binHz;
        }
    }
    return std::sqrt(power);
}

}  // namespace pw
