#pragma once

// The reference noise's random numbers: x <- 22695477 x + 1 mod 2^32, returning bits 16..30
// (0..32767). A run owns its generator as a value, so that runs on different threads share
// nothing and each is reproduced from the state it started from. The simulation engine keeps
// one and carries it from run to run: the first noisy run after the program starts begins at
// state 1, a further one continues where the last left off.

#include <cstdint>

namespace pw {

class NoiseGenerator {
  public:
    static constexpr std::uint32_t kFirstState = 1;

    constexpr NoiseGenerator() = default;
    constexpr explicit NoiseGenerator(std::uint32_t state) : x_(state) {}

    constexpr std::uint32_t Next() {
        x_ = 22695477u * x_ + 1u;
        return (x_ >> 16) & 0x7fffu;
    }
    constexpr std::uint32_t State() const { return x_; }
    constexpr void SetState(std::uint32_t x) { x_ = x; }

  private:
    std::uint32_t x_ = kFirstState;
};

}  // namespace pw
