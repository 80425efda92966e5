#pragma once

// The Bode picture: white plot area, magnitude and phase grids with their labels, the decade
// lines, titles, the blue frame and the two pairs of curves. One routine for the window, for
// images and (through the window) for the printer.

#include <QColor>
#include <QRect>
#include <QString>

#include "core/bode/BodeData.h"
#include "core/bode/LogAxis.h"

namespace pw {

class Canvas;

// The magnitude pane's title as the Bode window has always shown it, and as the design report
// writes the unit.
inline constexpr const char* kBodeMagnitudeTitle = "Magnitude [db]";
inline constexpr const char* kReportMagnitudeTitle = "Magnitude [dB]";

struct BodePaintSettings {
    BodePlotRect rect;
    QColor face;  // background of the grid labels: the window's button-face colour
    // The as-built curves PaintBodeOverlay will draw over this picture, if any: the key keeps
    // off them too, and takes their line.
    const BodeData* overlay = nullptr;
    // The magnitude pane's title: the window's own caption, or the unit written as a reader of
    // the design report expects it.
    QString magnitudeTitle = QString::fromLatin1(kBodeMagnitudeTitle);
};

// Colours of the picture; fixed, the display preferences do not apply here.
inline const QColor kBodeGridColor{128, 128, 128};
inline const QColor kBodeFrameColor{0, 0, 255};
inline const QColor kBodeOpenColor{255, 0, 0};
inline const QColor kBodeClosedColor{0, 128, 0};

// Draws a computation. The pixel of a mapped value is truncated toward zero; values far
// outside the window (a magnitude of zero is -inf dB) are held at a bound instead. Each pair
// of curves is clipped to its pane, and the titles are drawn over the curves.
void PaintBode(Canvas& canvas, const BodeData& data, const BodePaintSettings& settings);

// Draws another computation over the same frequencies (the loop as built) on the axes of `data`:
// its open- and closed-loop curves in the same colours, dashed, each clipped to its pane, and
// the key "Dashed: as built" under the colour key. PaintBode draws `data` first.
void PaintBodeOverlay(Canvas& canvas, const BodeData& data, const BodeData& overlay,
                      const BodePaintSettings& settings);

// The key line the overlay adds.
inline constexpr const char* kBodeOverlayKey = "Dashed: as built";

// Where the magnitude pane's title and colour key stand (with the overlay's line when
// `overlay` is given): the corner of the pane the curves cross least (KeyPlace).
QRect BodeKeyBox(const BodeData& d, const BodePlotRect& r, const BodeData* overlay,
                 const QString& magnitudeTitle = QString::fromLatin1(kBodeMagnitudeTitle));

// Draws the empty white plot area with a note in it (no computation to show yet).
void PaintBodeNote(Canvas& canvas, const BodePaintSettings& settings, const QString& note);

// The hairline at the hovered column x over both panes (nothing off the plot).
inline const QColor kBodeHairlineColor{0, 0, 0};
void PaintBodeHairline(Canvas& canvas, const BodePlotRect& rect, int x);

// Pixel of y = offset + slope * value, truncated, held within ±kBodePixelBound (the shared
// axis arithmetic of core/bode/LogAxis.h).
inline constexpr int kBodePixelBound = kAxisPixelBound;
inline int BodePixel(float offset, float slope, float value) {
    return AxisPixel(offset, slope, value);
}

}  // namespace pw
