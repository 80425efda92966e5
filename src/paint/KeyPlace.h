#pragma once

// Where a plot's key (its title and colour lines) goes: in the corner of the plot area that the
// curves cross least, so that the key never hides the end of a curve when a free corner exists.
// The top-left corner is taken while it is as free as any.

#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QSize>

#include <vector>

namespace pw {

// The top-left point of a box of `box` size inside `area`, `inset` pixels from its edges, at
// the corner (top-left, top-right, bottom-left, bottom-right, in that order of preference)
// where the fewest points of the polylines' segments, followed pixel by pixel, fall inside it.
QPoint KeyPlace(const QRect& area, QSize box, const std::vector<QPolygon>& curves, int inset = 2);

// How many points of the polylines' segments, followed pixel by pixel, fall inside `box`.
int CurvePointsInside(const QRect& box, const std::vector<QPolygon>& curves);

}  // namespace pw
