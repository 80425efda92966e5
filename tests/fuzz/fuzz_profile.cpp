// Feeds arbitrary bytes to the phase-noise profile reader and holds every profile it accepts to
// its promise: the level at any offset is a finite number between the levels of its points, so
// that the analysis never meets an overflow the reader let through. Any breach aborts with what
// broke.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/noise/NoiseProfile.h"

namespace {

[[noreturn]] void Fail(const std::string& source, double f, double level) {
    std::fprintf(stderr, "profile %s: level %g at %g Hz\n", source.c_str(), level, f);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const pw::ProfileFileResult r = pw::ParseProfileFile(bytes, {"ref", "vco", "pd"});
    if (!r.file) {
        if (r.error.empty()) {
            std::fprintf(stderr, "profile refused without a reason\n");
            std::abort();
        }
        return 0;
    }
    for (const auto& entry : r.file->profiles) {
        const std::string& name = entry.first;
        const pw::NoiseProfile& profile = entry.second;
        const auto& pts = profile.Points();
        double lo = pts.front().dbcHz;
        double hi = lo;
        for (const pw::NoisePoint& p : pts) {
            lo = std::min(lo, p.dbcHz);
            hi = std::max(hi, p.dbcHz);
        }
        // Every point, a point between each pair, and the far ends of the offsets analysed.
        auto probe = [&](double f) {
            const double level = profile.LevelAt(f);
            if (!std::isfinite(level) || level < lo - 1e-9 || level > hi + 1e-9)
                Fail(name, f, level);
        };
        probe(1e-300);
        probe(pw::kNoiseMaxOffsetHz);
        for (std::size_t i = 0; i < pts.size(); ++i) {
            probe(pts[i].offsetHz);
            if (i + 1 < pts.size())
                probe(std::sqrt(pts[i].offsetHz) * std::sqrt(pts[i + 1].offsetHz));
        }
    }
    return 0;
}
