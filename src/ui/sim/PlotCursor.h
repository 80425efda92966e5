#pragma once

// Reading values off the signal display: the record under a pixel column of the plot and the
// readout text shown while the mouse hovers over it.

#include <cstddef>
#include <string>

#include "core/sim/SignalAxes.h"
#include "core/sim/SimulRun.h"

namespace pw {

struct CursorReading {
    bool valid = false;      // false: the column is outside the time axis or there is no record
    std::size_t record = 0;  // the record nearest the column's time
    double seconds = 0.0;    // that record's time from the start of the run
    float first = 0.0f;      // its two values (Ud and Uf, or Theta_E and delta_f2)
    float second = 0.0f;
};

// The record nearest the time at pixel column x of plot rectangle r, whose time axis is a
// (axis values in units of 10^-XExp seconds); spacing is the seconds between two records.
CursorReading ReadAtColumn(const SignalAxes& a, const PlotRect& r, double spacing,
                           const FloatVectorType& trace, int x);

// The time in seconds at pixel column x (not held to the axis; NaN without a time axis).
double SecondsAtColumn(const SignalAxes& a, const PlotRect& r, int x);

// ---- Zooming and panning the time axis ----
//
// The time axis shows window `pos` (0..100) of `zoom` equal windows over the run's `duration`
// seconds: the window starts (zoom - 1) * pos / 100 windows in.

inline constexpr int kMinZoom = 1;
inline constexpr int kMaxZoom = 16;

// The zoom factor `steps` wheel steps from `zoom`, held to 1..16.
int ZoomStep(int zoom, int steps);

// The window position that puts `seconds` at `fraction` (0..1) of the plot's width with
// `zoom` windows (0 for a single window), held to 0..100 where the run's ends stop it.
float PositionPlacing(double seconds, double fraction, float duration, int zoom);

// The window position after dragging by dx pixels from `startPos` on a plot `width` pixels
// wide: the curves follow the mouse, so dragging to the right shows earlier times. Held to
// 0..100; a single window does not move.
float PannedPosition(float startPos, int dx, int width, int zoom);

// ---- Markers ----

// The readout line of the markers: one set shows its record ("A: t = ...   Ud = ..."), both
// set show B - A ("Δt = ... ms   ΔUd = ... mV   ΔUf = ... mV"); empty with neither.
std::string MarkerReadoutText(const CursorReading& a, const CursorReading& b,
                              const SignalAxes& axes, bool adpll);

// "t = 1.234 ms   Ud = 2500 mV   Uf = 2498 mV" (the ADPLL: Theta_E in deg, delta_f2 in Hz), in
// the units the axes' titles give (t [ms], Ud [mV], Uf [mV], delta_f2 [kHz]: the prefixes of
// `axes`), in the general format of four digits; a value that is not a finite number reads "-".
std::string CursorReadoutText(const CursorReading& c, const SignalAxes& axes, bool adpll);

}  // namespace pw
