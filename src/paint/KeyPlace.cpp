#include "paint/KeyPlace.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

namespace pw {

namespace {

// The steps s of 0..steps at which a + d * s / steps (truncated as the walk truncates) may lie
// within lo..hi: a range a little wider than the exact one, so that the walk over it checks
// every point that can be inside and no more. Empty (first > second) when none can.
std::pair<long long, long long> StepsWithin(long long a, long long d, int lo, int hi,
                                            long long steps) {
    if (d == 0)
        return (a >= lo && a <= hi) ? std::pair{0LL, steps} : std::pair{1LL, 0LL};
    const double perStep = static_cast<double>(d) / static_cast<double>(steps);
    double from = (static_cast<double>(lo) - static_cast<double>(a) - 1.0) / perStep;
    double to = (static_cast<double>(hi) - static_cast<double>(a) + 1.0) / perStep;
    if (from > to)
        std::swap(from, to);
    const double first = std::max(0.0, std::floor(from) - 1.0);
    const double last = std::min(static_cast<double>(steps), std::ceil(to) + 1.0);
    return {static_cast<long long>(first), static_cast<long long>(last)};
}

}  // namespace

int CurvePointsInside(const QRect& box, const std::vector<QPolygon>& curves) {
    int inside = 0;
    for (const QPolygon& c : curves) {
        for (int i = 1; i < c.size(); ++i) {
            const QPoint a = c[i - 1];
            const QPoint b = c[i];
            // A segment far from the box adds nothing: its bounding box says so at once.
            if (!QRect(a, b).normalized().adjusted(-1, -1, 1, 1).intersects(box))
                continue;
            // In 64 bits: a curve clipped at a far pixel bound spans more than an int's
            // products. Only the stretch of the segment near the box is walked.
            const long long dx = static_cast<long long>(b.x()) - a.x();
            const long long dy = static_cast<long long>(b.y()) - a.y();
            const long long steps = std::max({std::llabs(dx), std::llabs(dy), 1LL});
            const auto [x0, x1] = StepsWithin(a.x(), dx, box.left(), box.right(), steps);
            const auto [y0, y1] = StepsWithin(a.y(), dy, box.top(), box.bottom(), steps);
            for (long long s = std::max(x0, y0); s <= std::min(x1, y1); ++s) {
                const QPoint p(static_cast<int>(a.x() + dx * s / steps),
                               static_cast<int>(a.y() + dy * s / steps));
                if (box.contains(p))
                    ++inside;
            }
        }
    }
    return inside;
}

QPoint KeyPlace(const QRect& area, QSize box, const std::vector<QPolygon>& curves, int inset) {
    const int left = area.left() + inset;
    const int top = area.top() + inset;
    const int right = std::max(left, area.right() - inset - box.width() + 1);
    const int bottom = std::max(top, area.bottom() - inset - box.height() + 1);
    const QPoint corners[] = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
    QPoint best = corners[0];
    int fewest = std::numeric_limits<int>::max();
    for (const QPoint& c : corners) {
        const int n = CurvePointsInside(QRect(c, box), curves);
        if (n < fewest) {
            fewest = n;
            best = c;
        }
    }
    return best;
}

}  // namespace pw
