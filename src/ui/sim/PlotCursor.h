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

// "t = 1.234E-3 s   Ud = 2.5 V   Uf = 2.498 V" (the ADPLL: Theta_E in deg, delta_f2 in Hz), in
// the general format of four digits; a value that is not a finite number reads "-".
std::string CursorReadoutText(const CursorReading& c, bool adpll);

}  // namespace pw
