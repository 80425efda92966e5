#pragma once

// The noise generator's start state of run `index` of a batch seeded with `seed`: the
// SplitMix64 finaliser of seed + (index + 1) * 0x9E3779B97F4A7C15, its upper 32 bits. Every
// run of a batch is thus reproduced alone from (seed, index), whatever the order, the thread
// or the shard it ran in; neighbouring indices get unrelated states.

#include <cstdint>

namespace pw {

constexpr std::uint64_t SplitMix64(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

constexpr std::uint32_t RunSeedState(std::uint64_t seed, std::uint64_t index) {
    return static_cast<std::uint32_t>(SplitMix64(seed + (index + 1) * 0x9E3779B97F4A7C15ull) >> 32);
}

}  // namespace pw
