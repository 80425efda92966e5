#pragma once

// A slice of a batch for one machine of several: shard K of N (1-based) takes the runs
// i with i mod N == K - 1. Every run keeps its global index and seed, so the rows of all
// shards, merged and sorted by index, equal the rows of the whole batch.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pw {

struct Shard {
    std::size_t k = 1;
    std::size_t n = 1;
};

struct ShardParse {
    std::optional<Shard> shard;
    std::string error;
};
ShardParse ParseShard(std::string_view text);

// The global indices 0..total-1 this shard runs, in order.
std::vector<std::size_t> ShardIndices(const Shard& s, std::size_t total);

}  // namespace pw
