#pragma once

// The arithmetic of a logarithmic frequency axis in whole decades, shared by every plot with
// such an axis (the Bode window, the phase-noise plot): the grid lines m * 10^k with their
// labels, and the mapping of a value to a pixel. Pure functions, no drawing.

#include <string>
#include <vector>

namespace pw {

// A vertical line of the frequency grid: m * d for the decade d, m = 1..9.
struct BodeFreqLine {
    float logFrequency = 0.0f;
    int m = 1;
    bool thick = false;  // m = 1 and m = 5
    std::string label;   // "1e<exp>" at m = 1, "5" at m = 5, else empty
};

struct BodeFreqGrid {
    std::vector<BodeFreqLine> lines;
    std::string endLabel;  // "1e<exp>" under DecadeEnd (no line there)
    float endLogFrequency = 0.0f;
};

// k of a power of ten 10^k (a float near it); rounding the logarithm also gives the right k for
// the subnormal powers, which lie up to 40 % off 10^k.
int DecadeExponent(float decade);

// The lines of numDecades decades from decadeStart (a power of ten) and the end label under
// decadeEnd; nothing when decadeStart is not a positive finite number.
BodeFreqGrid DecadeGridLines(float decadeStart, int numDecades, float decadeEnd);

// Pixel of y = offset + slope * value, truncated toward zero, held within ±kAxisPixelBound (a
// value far outside the window, such as -inf dB, is held at a bound; NaN at the upper one).
inline constexpr int kAxisPixelBound = 100000;
int AxisPixel(float offset, float slope, float value);

}  // namespace pw
