#pragma once

// The grid of a sweep: one or two axes, each KEY=FROM:TO:COUNT[:log], and the points they
// span. The first axis is the outer one: point i has value i / count2 of axis 1 and
// i % count2 of axis 2.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pw {

inline constexpr std::size_t kGridMaxCount = 100000;
inline constexpr std::size_t kGridMaxAxes = 2;
// All points of a grid (times its runs per point): beyond this a sweep is refused, since each
// point is checked before anything runs.
inline constexpr std::uint64_t kGridMaxRuns = 1000000;

struct GridAxis {
    std::string key;
    double from = 0.0;
    double to = 0.0;
    std::size_t count = 1;
    bool log = false;

    // Value k of the axis, k < count: from..to in count steps, evenly or in equal ratios;
    // a single count is `from`.
    double Value(std::size_t k) const;
};

// Parses KEY=FROM:TO:COUNT[:log]; on failure the message says what is wrong with the text.
struct GridAxisParse {
    std::optional<GridAxis> axis;
    std::string error;
};
GridAxisParse ParseGridAxis(std::string_view text);

struct Grid {
    std::vector<GridAxis> axes;  // 0..kGridMaxAxes

    std::size_t PointCount() const;
    // The value of each axis at point i.
    std::vector<double> PointValues(std::size_t i) const;
};

// The text a grid value is stored as: the shortest %g text (at most 11 characters, the most a
// parameter slot holds) that reads back as the value, else the closest of 11 characters.
std::string GridValueText(double v);

}  // namespace pw
