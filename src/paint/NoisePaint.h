#pragma once

// The phase-noise picture: white plot area, level grid in dBc/Hz, the decade offset grid of the
// shared log axis (core/bode/LogAxis), a curve per contributor and the total, and the colour
// key. One routine for the window and, through the window, the printer.

#include <QColor>
#include <QRect>
#include <QString>

#include "core/noise/PhaseNoise.h"

namespace pw {

class Canvas;

// The level axis of a budget: whole 10 dB steps from below the lowest finite level shown (at
// most kNoiseShownDecibels under the highest) to above the highest.
struct NoiseLevelAxis {
    double topDb = 0.0;
    double bottomDb = 0.0;
};
inline constexpr double kNoiseShownDecibels = 150.0;
NoiseLevelAxis NoiseLevelAxisFor(const NoiseAnalysis& a);

// The colour of the i-th contributor's curve and key line; the total is black.
QColor NoiseCurveColor(std::size_t i);

void PaintNoise(Canvas& canvas, const NoiseAnalysis& a, const QRect& plot, const QColor& face);
// The empty plot area with a note in it.
void PaintNoiseNote(Canvas& canvas, const QRect& plot, const QString& note);

}  // namespace pw
