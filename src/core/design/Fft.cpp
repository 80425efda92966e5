#include "core/design/Fft.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace pw {

bool TransformInPlace(std::vector<std::complex<double>>& data) {
    const std::size_t n = data.size();
    if (n == 0 || (n & (n - 1)) != 0)
        return false;
    // Bit-reversed order.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(data[i], data[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const std::size_t half = len / 2;
        for (std::size_t k = 0; k < half; ++k) {
            // Each twiddle from its own angle, so that rounding does not build up along a stage.
            const double angle =
                -2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(len);
            const std::complex<double> w(std::cos(angle), std::sin(angle));
            for (std::size_t start = 0; start < n; start += len) {
                const std::complex<double> a = data[start + k];
                const std::complex<double> b = w * data[start + k + half];
                data[start + k] = a + b;
                data[start + k + half] = a - b;
            }
        }
    }
    return true;
}

std::vector<double> HannWindow(std::size_t size) {
    std::vector<double> w(size);
    for (std::size_t i = 0; i < size; ++i)
        w[i] = 0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                     static_cast<double>(size)));
    return w;
}

}  // namespace pw
