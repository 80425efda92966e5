#pragma once

// The budget's sources as the spectra a simulation run synthesises its noise from: each
// source's own one-sided density S_phi = 2 L (rad^2/Hz) on 20 points a decade, read off its
// contributor with the transfers that pass it unchanged, so that a run takes a source (flat,
// power-law segments, Leeson's VCO, the profile file) exactly as the budget does. The points
// are fine enough that straight lines between them in log-log follow Leeson's curve to far
// better than a spectrum's scatter.

#include <vector>

#include "core/noise/PhaseNoise.h"

namespace pw {

struct SourceSpectrum {
    std::vector<double> offsetHz;     // 0.1 Hz to toHz, 20 a decade
    std::vector<double> densityRad2;  // S_phi, rad^2/Hz, one-sided
};

// At the detector input: the sources "ref" and "pd" summed; the oscillator: "vco". A spectrum
// with no source is empty.
struct RunSourceSpectra {
    SourceSpectrum reference;
    SourceSpectrum oscillator;
};
RunSourceSpectra RunSourceSpectraOf(const std::vector<NoiseContributor>& sources, double toHz);

}  // namespace pw
