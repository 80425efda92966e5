/*
 * Samples each noise source's own density on a log grid, with no loop shaping, and sums the
 * sources into two spectra. The source's name picks both the transfers used and the spectrum it
 * joins. A source not named as the VCO counts as input-referred.
 */
#include "core/noise/SourceSpectrum.h"

#include <cmath>

#include "core/noise/NoiseBudget.h"

namespace pw {

namespace {

double SourceDensity(const NoiseContributor& c, bool vco, double f) {
    NoiseTransfer t;
    t.n = 1.0;
    t.closedMag2 = vco ? 0.0 : 1.0;
    t.errorMag2 = vco ? 1.0 : 0.0;
    t.ok = true;
    return 2.0 * c.outputDensity(f, t);
}

void Add(SourceSpectrum& s, const NoiseContributor& c, bool vco, double toHz) {
    // The first source lays the grid; later ones add by index, which lines up because every call
    // gets the same toHz.
    const bool fresh = s.offsetHz.empty();
    std::size_t i = 0;
    // Whole steps of 1/20 decade counted, so that the grid has no rounding drift.
    for (int step = -20;; ++step, ++i) {
        const double f = std::pow(10.0, step / 20.0);
        if (f > toHz * 1.0001) {
            break;
        }
        const double d = SourceDensity(c, vco, f);
        if (fresh) {
            s.offsetHz.push_back(f);
            s.densityRad2.push_back(d);
        } else if (i < s.densityRad2.size()) {
            s.densityRad2[i] += d;
        }
    }
}

}  // namespace

RunSourceSpectra RunSourceSpectraOf(const std::vector<NoiseContributor>& sources, double toHz) {
    RunSourceSpectra out;
    for (const NoiseContributor& c : sources) {
        const bool vco = c.name == kNoiseVcoName;
        Add(vco ? out.oscillator : out.reference, c, vco, toHz);
    }
    return out;
}

}  // namespace pw
