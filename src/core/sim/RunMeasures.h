#pragma once

// What a run measures about its own acquisition, taken while the loop runs (no pass over the
// trace afterwards): whether and when it locked, how many cycles it slipped, where its
// frequency ended, and with noise how much its phase wanders in lock. Sweeps, Monte Carlo
// batches, the panel and the CLI all read these figures.

#include <cstdint>
#include <limits>

namespace pw {

struct RunMeasures {
    static constexpr double kNotMeasured = std::numeric_limits<double>::quiet_NaN();

    bool measured = false;  // the run went to its end and filled the figures below
    bool locked = false;    // the run ended in lock
    // Seconds from the start of the run after which the loop stayed in lock to the end;
    // kNotMeasured when it did not lock.
    double lockTime = kNotMeasured;
    // Slip events: passages of the phase error from the turn it rested near to a neighbour,
    // either way (LockMeter.h says how noise at the boundary is kept from counting twice).
    std::int64_t cycleSlips = 0;
    // Whole turns between the error's extremes and where it settled, on either side; slips
    // there and back leave no trace here.
    std::int64_t netTurns = 0;
    // The oscillator's (divided) frequency minus the reference's at the end of the run, in Hz.
    double finalFrequencyError = kNotMeasured;
    // With noise: the rms phase error in lock, in degrees; kNotMeasured without noise or lock.
    double phaseErrorRms = kNotMeasured;
};

}  // namespace pw
