#pragma once

// The phase noise of a run's output by Welch's method: the phase series (radians, one value a
// sample) cut into segments of a power of two samples that overlap by half, each with the
// linear trend taken out (a locked loop's phase may still drift by a constant frequency error)
// and weighted by the periodic Hann window, transformed, and the squared magnitudes averaged.
// The one-sided density S_phi(f) comes out in rad^2/Hz, and L(f) = S_phi / 2 in dBc/Hz, as the
// budget states it.
//
// The confidence of a bin: an average of K segments' periodograms is close to a chi-square
// variable of 2 K_eff degrees of freedom, with K_eff = K / (1 + 2 c^2) for the Hann window at
// half overlap (c = 0.167 the correlation of neighbouring segments; Welch 1967), so a bin lies
// within +-`halfWidthDb` of the true density for about 90 % of the bins (1.645 standard
// deviations of the normal approximation).

#include <cstddef>
#include <vector>

namespace pw {

struct PhaseSpectrum {
    std::vector<double> offsetHz;     // bin k's frequency, k = 1 .. segment / 2 - 1
    std::vector<double> dbcHz;        // L(f) = 10 log10(S_phi / 2)
    std::size_t segment = 0;          // samples per segment
    std::size_t averages = 0;         // segments averaged
    double binHz = 0.0;               // the bin spacing, sampleHz / segment
    double equivalentAverages = 0.0;  // K_eff
    double halfWidthDb = 0.0;         // about 90 % of the bins lie within this of the truth
};

// Welch's estimate of `phase` sampled at `sampleHz` with segments of `segment` samples (a power
// of two; the largest that still gives `minAverages` segments when 0). Empty when the series is
// shorter than one segment.
PhaseSpectrum WelchPhaseSpectrum(const std::vector<double>& phase, double sampleHz,
                                 std::size_t segment = 0, std::size_t minAverages = 16);

// The output phase of a completed run that kept its phase (SimulOptions::recordPhase), at
// every reference period: the oscillator's before a prescaler (the kept phase times N), from
// three times the lock time and past the run's first tenth on ("in lock" is within the lock
// band, and the step's tail inside it would add to the lowest offsets). `fromSeconds` says
// where it starts. Empty when the run did not lock.
class SimulEngine;
std::vector<double> LockedOutputPhase(const SimulEngine& engine, double n, double& fromSeconds);

// The rms phase in radians over [fromHz, toHz] of a spectrum's bins, sqrt(sum S_phi df): the
// budget's integrated phase, sqrt(2 integral L df).
double IntegratedPhaseRms(const PhaseSpectrum& s, double fromHz, double toHz);

}  // namespace pw
