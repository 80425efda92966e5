#include "core/batch/Shard.h"

#include <limits>

#include "core/params/Convert.h"

namespace pw {

namespace {

std::optional<std::size_t> Whole(std::string_view s) {
    const auto v = ParseWholeNumber(s, std::numeric_limits<std::size_t>::max(), kAnyDigitCount);
    return v ? std::optional<std::size_t>(static_cast<std::size_t>(*v)) : std::nullopt;
}

}  // namespace

ShardParse ParseShard(std::string_view text) {
    ShardParse r;
    const std::size_t slash = text.find('/');
    const std::optional<std::size_t> k =
        slash == std::string_view::npos ? std::nullopt : Whole(text.substr(0, slash));
    const std::optional<std::size_t> n =
        slash == std::string_view::npos ? std::nullopt : Whole(text.substr(slash + 1));
    if (!k || !n || *n < 1 || *k < 1 || *k > *n || *n > 1000000) {
        std::string shown;
        for (const char c : text.substr(0, 40)) {
            shown += (static_cast<unsigned char>(c) < 0x20) ? '?' : c;
        }
        r.error = "--shard: expected K/N with 1 <= K <= N <= 1000000, found \"" + shown + "\"";
        return r;
    }
    r.shard = Shard{*k, *n};
    return r;
}

std::vector<std::size_t> ShardIndices(const Shard& s, std::size_t total) {
    std::vector<std::size_t> v;
    for (std::size_t i = s.k - 1; i < total; i += s.n) {
        v.push_back(i);
    }
    return v;
}

}  // namespace pw
