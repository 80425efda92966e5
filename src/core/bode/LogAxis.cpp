#include "core/bode/LogAxis.h"

#include <cmath>

namespace pw {

int DecadeExponent(float decade) {
    return static_cast<int>(std::lround(std::log10(decade)));
}

BodeFreqGrid DecadeGridLines(float decadeStart, int numDecades, float decadeEnd) {
    BodeFreqGrid g;
    if (!(decadeStart > 0.0f && std::isfinite(decadeStart)))
        return g;
    float decade = decadeStart;
    long exponent = DecadeExponent(decadeStart);
    for (int i = 0; i < numDecades; ++i) {
        for (int m = 1; m <= 9; ++m) {
            BodeFreqLine l;
            l.m = m;
            l.logFrequency = std::log10(static_cast<float>(m) * decade);
            l.thick = m == 1 || m == 5;
            if (m == 1) {
                l.label = "1e" + std::to_string(exponent);
            } else if (m == 5) {
                l.label = "5";
            }
            g.lines.push_back(l);
        }
        decade *= 10.0f;
        ++exponent;
    }
    g.endLabel = "1e" + std::to_string(exponent);
    g.endLogFrequency = std::log10(decadeEnd);
    return g;
}

int AxisPixel(float offset, float slope, float value) {
    const double v = static_cast<double>(offset) + static_cast<double>(slope) * value;
    if (std::isnan(v))
        return kAxisPixelBound;
    if (v > kAxisPixelBound)
        return kAxisPixelBound;
    if (v < -kAxisPixelBound)
        return -kAxisPixelBound;
    return static_cast<int>(v);
}

}  // namespace pw
