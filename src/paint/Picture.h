#pragma once

// A picture is its size and the paint routine that draws it through a Canvas, on whatever
// device the caller chooses (the screen, a QImage, an SVG or PDF writer, the printer): the same
// code draws it everywhere, so every copy shows what the screen shows.

#include <QSize>

#include <functional>

namespace pw {

class Canvas;

// Draws the picture with its top-left corner at (0, 0) and its size the picture's.
using PaintRoutine = std::function<void(Canvas& canvas)>;

// The resolution pictures are laid out in: one picture pixel is one screen pixel, and the
// paint routines' fonts, sized in points, fit their lines at this resolution.
inline constexpr int kPictureDpi = 96;

struct Picture {
    QSize size;
    PaintRoutine paint;
};

}  // namespace pw
