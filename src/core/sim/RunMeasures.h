#pragma once

// What a run measures about its own acquisition, taken while the loop runs (no pass over the
// trace afterwards): whether and when it locked, how many cycles it slipped, where its
// frequency ended, and with noise how much its phase wanders in lock. Sweeps, Monte Carlo
// batches, the panel and the CLI all read these figures.

#include <cstdint>
#include <limits>

namespace pw {

// What the meter made of the run's end: in lock (from a time on, or from the start), or why
// not.
enum class LockVerdict {
    NotMeasured,
    Locked,         // entered the band at lockTime and stayed to the end
    NeverLeftBand,  // in the band from the first value to the last: no lock time to tell
    OutsideBand,    // the error was outside the band at the end, or not in it for long enough
    Drifting,       // inside the band, but drifting through it: a frequency error it cannot hold
    Unstable,       // resting off the detector's restoring slope (its unstable balance point)
    // With a tolerance asked for: the final frequency error beyond it, or the frequency not
    // within it of its final value at the end.
    FrequencyOff,
};

struct RunMeasures {
    static constexpr double kNotMeasured = std::numeric_limits<double>::quiet_NaN();

    bool measured = false;  // the run went to its end and filled the figures below
    bool locked = false;    // the run ended in lock (Locked or NeverLeftBand)
    LockVerdict verdict = LockVerdict::NotMeasured;
    // Where the phase error settled, in degrees (the mean of the last block).
    double settledPhase = kNotMeasured;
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
    // The frequency tolerance asked for (Hz), kNotMeasured when none was.
    double frequencyTolerance = kNotMeasured;
    // With a tolerance: seconds from the start after which the oscillator's frequency (per
    // reference period, at the detector) stayed within it of its final value; 0 when it never
    // left it, kNotMeasured without a tolerance or when the last period is outside it.
    double frequencyLockTime = kNotMeasured;
    bool frequencyNeverLeft = false;  // with a tolerance: within it from the first period
};

}  // namespace pw
