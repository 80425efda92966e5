#pragma once

// The small histogram of the phase margin over the tolerance draws in the schematic window: the
// counts and their texts come in as values, painting only maps them to pixels.

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

#include <vector>

namespace pw {

class Canvas;

struct ToleranceHistogramView {
    std::vector<int> counts;  // equal bins from the lowest to the highest value, left to right
    QString title;            // over the bars ("Phase margin, 1000 draws")
    QString lowText;          // under the left and the right end
    QString highText;
};

inline const QColor kHistogramBarColor{0, 0, 160};
inline const QColor kHistogramFrameColor{128, 128, 128};

// White area with a grey frame, the bars scaled to the largest count, the title at the top
// left and the end texts under the frame, in `font`. An empty view paints the frame alone.
void PaintToleranceHistogram(Canvas& canvas, const QRect& area, const ToleranceHistogramView& v,
                             const QFont& font);

}  // namespace pw
