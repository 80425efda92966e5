#include "paint/KeyPlace.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace pw {

int CurvePointsInside(const QRect& box, const std::vector<QPolygon>& curves) {
    int inside = 0;
    for (const QPolygon& c : curves) {
        for (int i = 1; i < c.size(); ++i) {
            const QPoint a = c[i - 1];
            const QPoint b = c[i];
            const int steps = std::max({std::abs(b.x() - a.x()), std::abs(b.y() - a.y()), 1});
            // A segment far from the box adds nothing: its bounding box says so at once.
            if (!QRect(a, b).normalized().adjusted(-1, -1, 1, 1).intersects(box))
                continue;
            for (int s = 0; s <= steps; ++s) {
                const QPoint p(a.x() + (b.x() - a.x()) * s / steps,
                               a.y() + (b.y() - a.y()) * s / steps);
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
