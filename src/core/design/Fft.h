#pragma once

// The discrete Fourier transform of a power-of-two number of complex points, by the iterative
// radix-2 Cooley-Tukey algorithm: X[k] = sum over n of x[n] e^(-2 pi i k n / L) (no scaling). The
// charge-pump loop's reference spurs, a run's phase-noise spectrum (Welch's segments) and the
// synthesis of phase noise of a given spectrum all take it; it lives here, below the subsystems
// that share it, and is held to the direct sum in the tests.

#include <complex>
#include <vector>

namespace pw {

// Transforms in place; false (and the data unchanged) when the size is not a power of two.
bool TransformInPlace(std::vector<std::complex<double>>& data);

// The periodic Hann window of L points, w[n] = (1 - cos(2 pi n / L)) / 2: a record of whole
// periods keeps each harmonic in its own bin, and the window's side lobes keep a residual
// transient out of the others.
std::vector<double> HannWindow(std::size_t size);

}  // namespace pw
