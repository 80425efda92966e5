#pragma once

// Reading values off the Bode panes: the frequency under a pixel column and both curves'
// magnitude and phase there, and the readout text shown while the mouse hovers over them.
//
// The values are interpolated between the computed points, linearly in log-frequency, which
// is how the curves are drawn: the readout agrees with the picture, also after the design
// dialog has changed the loop and the plot has not been redrawn yet.

#include <string>

#include "core/bode/BodeData.h"

namespace pw {

struct BodeReading {
    bool valid = false;      // false: the column is outside the plot or the computed points
    double frequency = 0.0;  // Hz
    double openDb = 0.0;
    double openDeg = 0.0;
    double closedDb = 0.0;
    double closedDeg = 0.0;
};

// The frequency at pixel column x of plot rectangle r (the axis of the computation d), with
// the open- and closed-loop values interpolated between the two computed points around it.
BodeReading ReadBodeAtColumn(const BodeData& d, const BodePlotRect& r, int x);

// "f = 1.234E3 Hz   open: 12.3 dB  -95.2 deg   closed: 1.2 dB  -20.1 deg" in the general
// format of four digits; a value that is not a finite number reads "-". Empty when invalid.
std::string BodeReadoutText(const BodeReading& b);

}  // namespace pw
