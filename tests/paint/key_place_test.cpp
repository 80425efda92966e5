// Where a plot's key goes, counted over the curves' segments.

#include <gtest/gtest.h>

#include <QPolygon>
#include <QRect>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "paint/KeyPlace.h"

namespace pw {
namespace {

// Every point of the segments followed pixel by pixel, in 64-bit arithmetic, counted when it
// falls in the box: what the count must equal however it skips the far parts.
int WalkedCount(const QRect& box, const QPolygon& c) {
    int n = 0;
    for (int i = 1; i < c.size(); ++i) {
        const long long ax = c[i - 1].x(), ay = c[i - 1].y();
        const long long dx = c[i].x() - ax, dy = c[i].y() - ay;
        const long long steps = std::max({std::llabs(dx), std::llabs(dy), 1LL});
        for (long long s = 0; s <= steps; ++s) {
            const long long x = ax + dx * s / steps, y = ay + dy * s / steps;
            if (x >= box.left() && x <= box.right() && y >= box.top() && y <= box.bottom())
                ++n;
        }
    }
    return n;
}

// Curves clipped at a far pixel bound (a magnitude far off the axis) run a hundred thousand
// pixels past the pane: their points near the key's box count as every other curve's, with no
// overflow of the coordinates' products.
TEST(KeyPlace, FarCurvesCountAsWalkedPixelByPixel) {
    const QRect box(10, 20, 60, 30);
    const std::vector<QPolygon> cases = {
        QPolygon({QPoint(0, 0), QPoint(100, 100)}),
        QPolygon({QPoint(-100179, 35), QPoint(99664, 40)}),
        QPolygon({QPoint(40, -100000), QPoint(41, 100000)}),
        QPolygon({QPoint(-90000, -60000), QPoint(95000, 70000), QPoint(30, 30)}),
        QPolygon({QPoint(5, 25), QPoint(5, 25)}),
        QPolygon({QPoint(-50000, 100), QPoint(50000, 100)}),  // passes below the box
    };
    for (const QPolygon& c : cases) {
        SCOPED_TRACE(c.first().x());
        EXPECT_EQ(CurvePointsInside(box, {c}), WalkedCount(box, c));
    }
    EXPECT_EQ(CurvePointsInside(box, {cases[5]}), 0);
}

// The key goes to the corner the curves leave free: here a line along the top edge.
TEST(KeyPlace, TakesTheCornerTheCurvesLeaveFree) {
    const QRect area(0, 0, 400, 300);
    const QPolygon top({QPoint(0, 10), QPoint(399, 10)});
    const QPoint at = KeyPlace(area, QSize(100, 40), {top});
    EXPECT_EQ(at, QPoint(2, 300 - 2 - 40));
    EXPECT_EQ(KeyPlace(area, QSize(100, 40), {}), QPoint(2, 2));  // nothing in the way: top left
}

}  // namespace
}  // namespace pw
