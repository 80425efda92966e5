#pragma once

// Phase noise of a given spectrum as a time series, for the reference's and the oscillator's
// noise of a run. The spectrum comes as a table of one-sided densities S_phi (rad^2/Hz) at
// rising offsets, read between them on straight lines in log-frequency and log-density (so a
// power-law segment is exact between its ends) and flat beyond the ends: the profile's own
// rule. The callers fill the table from the budget's sources (core/noise: flat, power-law
// segments, Leeson, the profile file), so a run and the budget take the same noise.
//
// The series is made by spectral synthesis: every frequency bin of a record of a power of two
// samples, at least twice the run, gets a complex normal amplitude of the variance the density
// gives the bin, and the inverse transform turns them into the series, of which the run takes
// the first part. Each bin is an independent normal number, so the series is Gaussian with the
// spectrum asked for down to the lowest bin, sampleHz / record; below it the series holds no
// power (a run of T seconds sees nothing below some 1/(2T) in any case). Drawn from a seed, so
// a run is reproduced.

#include <cstdint>
#include <vector>

namespace pw {

struct PhaseNoiseTable {
    std::vector<double> offsetHz;     // rising, above 0
    std::vector<double> densityRad2;  // S_phi at each offset, rad^2/Hz (one-sided), >= 0

    bool empty() const { return offsetHz.empty(); }
    // S_phi at an offset (0 for an empty table).
    double DensityAt(double offsetHz) const;
};

// `count` samples at `sampleHz` of a phase (radians) with the table's spectrum, from `seed`.
std::vector<double> SynthesisePhaseNoise(const PhaseNoiseTable& table, double sampleHz,
                                         std::size_t count, std::uint64_t seed);

}  // namespace pw
