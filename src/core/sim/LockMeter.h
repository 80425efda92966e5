#pragma once

// The measuring a run does of its own acquisition while it runs. The loops hand the meter the
// phase error of every step (degrees, unwrapped: a slip adds or takes a whole 360); the meter
// keeps per block of steps the extremes, the last value and the sums for the rms, in a side
// array sized once when the engine is made, and beside it every value as a float offset from
// its block's start. Finish resolves the settled value, slips, final frequency error and rms
// phase error from the blocks, then finds the last value outside the band inside the one
// block where the loop last left it, so the lock time is exact to one value (one reference
// period in the engine) however long the run, and nothing walks the trace afterwards.
//
// Why every value and not a coarser second level: the band is centred on the settled value,
// known only at the end, and which value was the last outside it depends on that centre to
// any precision, so no summary of fixed size gives it exactly. One float per reference period
// is a small fraction of the trace, which holds several records of two floats per period; the
// per-step cost stays a few compares and adds and one store per period.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/design/Detectors.h"
#include "core/sim/RunMeasures.h"

namespace pw {

// The half-width of the detector's linear range around its rest point, in degrees: the
// multiplier and the EXOR 90, the JK flip-flop 180, the PFD 360. A loop can rest only where
// the detector's output balances the filter; within this distance of the rest point the
// characteristic pulls the error back (a restoring slope), beyond it (the multiplier's and
// the EXOR's other balance point, half a turn away) it pushes it off.
double DetectorHalfRange(PDModel pd);

// Degrees either side of the settled phase error within which a loop counts as in lock, when
// the user gives none: a tenth of the detector's half range, so that "in lock" means the same
// distance from the slip boundary for every detector.
double DefaultLockBand(PDModel pd);

// A frequency tolerance typed (Hz): a finite number above 0.
bool LockToleranceAcceptable(double hz);
std::optional<double> ParseLockTolerance(const std::string& text);

// What Finish holds a run's end to.
struct LockCriteria {
    double band = 0.0;   // degrees either side of the settled value
    bool noise = false;  // whether the rms is wanted
    // The detector's rest point (degrees, the error's value there; whole turns apart are the
    // same point) and its half range: a settled value farther than that from every rest point
    // is a balance the loop does not return to. Infinite: no such test.
    double restPhase = 0.0;
    double halfRange = std::numeric_limits<double>::infinity();
    // Hz; not finite: none asked for. With one, the final frequency error must lie within it,
    // and the frequency lock time is measured.
    double frequencyTolerance = std::numeric_limits<double>::quiet_NaN();
};

// A band the user typed: a finite number above 0 and at most 180 degrees (a wider band would
// take a slip for lock).
bool LockBandAcceptable(double degrees);

// A band typed as text ("5", "2.5", "1e1"; "." or the user's decimal separator): the number
// when the whole text is one and acceptable, else nothing.
std::optional<double> ParseLockBand(const std::string& text);

class LockMeter {
  public:
    // The most blocks a run is split into.
    // A longer run takes several reference periods per block; the lock time is then found
    // within its block from the values kept beside the blocks.
    static constexpr std::uint32_t kMaxBlocks = 8192;

    LockMeter();

    // What the loop keeps of the current block, as a local so that it stays in registers:
    // the extremes, the last value, and the sums relative to the value before the block.
    struct Tally {
        double ref = 0.0;
        double min = 0.0;
        double max = 0.0;
        double last = 0.0;
        double sum = 0.0;
        double sumSq = 0.0;
        std::uint32_t filled = 0;
        std::uint32_t size = 1;
        float* value = nullptr;  // where this value goes among the ones kept beside the blocks

        // One value of the phase error in degrees; true when the block is full and the loop
        // must hand it to Flush.
        bool Add(double e) {
            *value++ = static_cast<float>(e - ref);

            min = e < min ? e : min;
            max = e > max ? e : max;
            const double d = e - ref;
            sum += d;
            sumSq += d * d;
            last = e;
            return ++filled == size;
        }
    };

    // Starts a run of `steps` values, `stepsPerPeriod` of them per reference period, one every
    // `stepSeconds`, from the phase error `start` (degrees) before the first step. Blocks hold
    // whole reference periods. `boundary` is how far from the centre of a turn the detector's
    // next turn begins (180 degrees, 360 for the PFD, whose range spans two turns): a slip is
    // counted when the error passes it by kSlipHysteresis, so that noise dithering at the
    // boundary counts once, not at every crossing, and a slip there and back counts twice.
    // The turns are centred on where the error settled, known only at Finish, so the slips
    // are counted there over the values kept; counted from the start value instead, a loop
    // whose stable point lies far from it would take its transient for a slip.
    Tally Start(std::uint64_t steps, std::uint32_t stepsPerPeriod, double stepSeconds, double start,
                double boundary = 180.0);

    // Degrees past the boundary of a turn the error must reach for a slip to count.
    static constexpr double kSlipHysteresis = 45.0;

    // Stores the block (full, or the last one part-filled at the end of the run) and makes t
    // ready for the next. Defined here, so that a loop that keeps its tally in registers
    // calls nothing when a block fills.
    void Flush(Tally& t) {
        if (t.filled == 0) {
            return;
        }
        // A NaN compares false and would leave the extremes alone; the sums carry it.
        if (used_ < blocks_.size()) {
            Block& b = blocks_[used_++];
            b.first = t.ref;
            b.min = t.min;
            b.max = t.max;
            b.last = t.last;
            b.sum = t.sum;
            b.sumSq = t.sumSq;
            b.count = t.filled;
        }
        Open(t, t.last);
    }

    // The values one at a time, for callers that keep no tally of their own.
    void Add(double e) {
        if (tally_.Add(e)) {
            Flush(tally_);
        }
    }
    // Stores what Add has gathered of the last block.
    void End() { Flush(tally_); }

    // The figures of the run; `band` in degrees either side of the settled value, `noise`
    // whether the rms is wanted.
    RunMeasures Finish(double band, bool noise) const {
        LockCriteria c;
        c.band = band;
        c.noise = noise;
        return Finish(c);
    }
    RunMeasures Finish(const LockCriteria& criteria) const;

    // Seconds one block spans (the lock time's resolution).
    double BlockSeconds() const { return static_cast<double>(blockSteps_) * stepSeconds_; }

  private:
    void Open(Tally& t, double ref) {
        t.ref = ref;
        t.min = std::numeric_limits<double>::infinity();
        t.max = -std::numeric_limits<double>::infinity();
        t.last = ref;
        t.sum = 0.0;
        t.sumSq = 0.0;
        t.filled = 0;
        t.size = blockSteps_;
        t.value = values_.data() + static_cast<std::size_t>(used_) * blockSteps_;
    }

    struct Block {
        double first = 0.0;  // the value before the block; the sums are relative to it
        double min = 0.0;
        double max = 0.0;
        double last = 0.0;
        double sum = 0.0;
        double sumSq = 0.0;
        std::uint32_t count = 0;
    };

    // The value at index i of the run (0-based), as the meter holds it.
    double ValueAt(std::uint32_t block, std::uint32_t k) const {
        return blocks_[block].first +
               static_cast<double>(values_[static_cast<std::size_t>(block) * blockSteps_ + k]);
    }
    LockVerdict Verdict(const LockCriteria& c, bool inBandToTheEnd, std::uint32_t firstLocked,
                        double finalFrequencyError) const;
    // Whether the line fitted to the blocks from firstLocked on moves by more than `band`.
    bool Drifts(double band, std::uint32_t firstLocked) const;
    // The frequency lock time of a finished run, into m.
    void FrequencyLock(RunMeasures& m, double tolerance) const;

    std::vector<Block> blocks_;
    // Every value as an offset from its block's first, block after block; sized at Start to
    // the run's values (grown only when a run is longer than all before).
    std::vector<float> values_;
    std::uint32_t used_ = 0;  // blocks stored
    double slipLeave_ = 0.0;  // degrees from a turn's centre at which a slip counts
    std::uint32_t blockSteps_ = 1;
    Tally tally_;
    double stepSeconds_ = 0.0;
};

}  // namespace pw
