#pragma once

// Normal random numbers for the noise options that model a continuous noise (the white phase
// noise at the detector input, the profile noise of the reference and the oscillator). The
// reference noise keeps its own congruence (NoiseGenerator.h); these draw from xoshiro256**
// seeded by SplitMix64, with the polar method, so that a run is reproduced from its seed on
// every platform (std::normal_distribution's algorithm is the library's choice).

#include <cmath>
#include <cstdint>

namespace pw {

class GaussianNoise {
  public:
    explicit GaussianNoise(std::uint64_t seed) {
        for (std::uint64_t& w : s_) {
            seed += 0x9e3779b97f4a7c15ULL;
            std::uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
            w = z ^ (z >> 31);
        }
    }

    std::uint64_t NextBits() {
        const std::uint64_t result = Rotl(s_[1] * 5, 7) * 9;
        const std::uint64_t t = s_[1] << 17;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = Rotl(s_[3], 45);
        return result;
    }

    // Uniform in [-1, 1), from the top 53 bits.
    double Symmetric() {
        return static_cast<double>(NextBits() >> 11) * (2.0 / 9007199254740992.0) - 1.0;
    }

    // A standard normal number (mean 0, variance 1).
    double Normal() {
        if (haveSpare_) {
            haveSpare_ = false;
            return spare_;
        }
        double u = 0.0;
        double v = 0.0;
        double r = 0.0;
        do {
            u = Symmetric();
            v = Symmetric();
            r = u * u + v * v;
        } while (r >= 1.0 || r == 0.0);
        const double k = std::sqrt(-2.0 * std::log(r) / r);
        spare_ = v * k;
        haveSpare_ = true;
        return u * k;
    }

  private:
    static std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    std::uint64_t s_[4] = {};
    double spare_ = 0.0;
    bool haveSpare_ = false;
};

}  // namespace pw
