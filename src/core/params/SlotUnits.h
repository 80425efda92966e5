#pragma once

// The unit of each typed value, in plain ASCII so that every window and the CLI can show it:
// frequencies in hertz, time constants in seconds, voltages in volts, the detector gain in
// volts per radian and the oscillator gain in radians per second per volt. Counters, ratios
// and gains without a unit give "".

#include "core/params/PLLParams.h"

namespace pw {

// "Hz", "s", "V", "V/rad", "rad/s/V", "deg", "dB" or "" for a slot in 0..43; "" outside.
const char* SlotUnit(int slot);

}  // namespace pw
