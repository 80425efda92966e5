#include "core/sim/LockMeter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "core/params/Convert.h"

namespace pw {

double DefaultLockBand(PDModel pd) {
    switch (pd) {
        case PDModel::JK:
            return 18.0;
        case PDModel::PFD:
            return 36.0;
        case PDModel::Multiplier:
        case PDModel::Exor:
            break;
    }
    return 9.0;
}

bool LockBandAcceptable(double degrees) {
    return std::isfinite(degrees) && degrees > 0.0 && degrees <= 180.0;
}

// One block beyond the most a run uses, so that the block after the last full one is always
// there to be the current one.
std::optional<double> ParseLockBand(const std::string& text) {
    if (text.empty() || text.size() > 32) {
        return std::nullopt;
    }
    std::string t = text;
    const char sep = UserDecimalSeparator();
    if (sep != '.') {
        std::replace(t.begin(), t.end(), sep, '.');
    }
    double v = 0.0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size() || !LockBandAcceptable(v)) {
        return std::nullopt;
    }
    return v;
}

// Values for a run of one per block sized with the blocks, so that a run short enough to need
// no more allocates nothing; a longer one grows them once, beside its trace.
LockMeter::LockMeter() : blocks_(kMaxBlocks + 1), values_(kMaxBlocks + 1) {}

LockMeter::Tally LockMeter::Start(std::uint64_t steps, std::uint32_t stepsPerPeriod,
                                  double stepSeconds, double start, double boundary) {
    const std::uint64_t perPeriod = std::max<std::uint32_t>(stepsPerPeriod, 1);
    const std::uint64_t periods = (steps + perPeriod - 1) / perPeriod;
    const std::uint64_t periodsPerBlock =
        std::max<std::uint64_t>(1, (periods + kMaxBlocks - 1) / kMaxBlocks);
    blockSteps_ = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(periodsPerBlock * perPeriod, 0xffffffffu));
    stepSeconds_ = stepSeconds;
    used_ = 0;
    // Room for every block the meter can store, whole, so that a run with a value more than
    // planned still writes inside.
    const std::size_t room = static_cast<std::size_t>(blocks_.size()) * blockSteps_;
    if (values_.size() < room) {
        values_.resize(room);
    }
    Open(tally_, start);
    slipLeave_ = boundary + kSlipHysteresis;
    return tally_;
}

RunMeasures LockMeter::Finish(double band, bool noise) const {
    RunMeasures m;
    const std::uint32_t used = used_;
    if (used == 0 || !(band > 0.0)) {
        return m;
    }
    auto countOf = [&](std::uint32_t i) { return blocks_[i].count; };
    for (std::uint32_t i = 0; i < used; ++i) {
        const Block& b = blocks_[i];
        if (!std::isfinite(b.min) || !std::isfinite(b.max) || !std::isfinite(b.sum) ||
            !std::isfinite(b.sumSq)) {
            return m;
        }
    }
    m.measured = true;

    // Where the error settled: the mean of the last block, so a detector's ripple or noise
    // does not move it.
    const std::uint32_t lastIndex = used - 1;
    const Block& last = blocks_[lastIndex];
    const double settled = last.first + last.sum / static_cast<double>(countOf(lastIndex));

    // The lock time: the start of the unbroken run of whole blocks inside the band that
    // reaches the end. A last block with a value outside the band means the run ended
    // unlocked, even if it entered the band within that block.
    auto inBand = [&](const Block& b) {
        return b.min >= settled - band && b.max <= settled + band;
    };
    std::uint32_t firstLocked = used;
    while (firstLocked > 0 && inBand(blocks_[firstLocked - 1])) {
        --firstLocked;
    }
    // The loop must have stayed in the band for the last tenth of the run at least: a drift
    // too slow to leave the band within a block or two is not lock.
    const std::uint32_t dwell = std::max<std::uint32_t>(1, (used + 9) / 10);
    m.locked = used - firstLocked >= dwell;
    if (m.locked) {
        // Inside the block before the locked ones, the value after the last one outside the
        // band. Its values are offsets from the block's first, so the band is moved by it
        // rather than the values, which keeps the float offsets' precision.
        std::uint64_t entry = 0;
        if (firstLocked > 0) {
            const std::uint32_t b = firstLocked - 1;
            const std::size_t begin = static_cast<std::size_t>(b) * blockSteps_;
            const double lo = settled - band - blocks_[b].first;
            const double hi = settled + band - blocks_[b].first;
            std::uint32_t k = blocks_[b].count;
            while (k > 0) {
                const double v = values_[begin + k - 1];
                if (v < lo || v > hi) {
                    break;
                }
                --k;
            }
            entry = begin + k;
        }
        m.lockTime = static_cast<double>(entry) * stepSeconds_;
    }

    // The whole turns the error stood away from where it settled, on either side: slips that
    // went one way and came back do not show here, hence the events counted as the run went.
    double lo = blocks_[0].min;
    double hi = blocks_[0].max;
    for (std::uint32_t i = 1; i < used; ++i) {
        lo = std::min(lo, blocks_[i].min);
        hi = std::max(hi, blocks_[i].max);
    }
    m.netTurns = static_cast<std::int64_t>(std::floor((hi - settled) / 360.0)) +
                 static_cast<std::int64_t>(std::floor((settled - lo) / 360.0));
    // Slip events: the turns are centred on the settled value; the run starts in the one whose
    // boundary holds its first value (the settled one's, where the PFD's range of two turns
    // holds it) and moves a turn each time the error passes the next one's boundary.
    const double boundary = slipLeave_ - kSlipHysteresis;
    double home = settled;
    const double start = blocks_[0].first;
    while (start - home > boundary && std::isfinite(home)) {
        home += 360.0;
    }
    while (home - start > boundary && std::isfinite(home)) {
        home -= 360.0;
    }
    std::int64_t slips = 0;
    for (std::uint32_t i = 0; i < used; ++i) {
        const float* v = values_.data() + static_cast<std::size_t>(i) * blockSteps_;
        const double first = blocks_[i].first;
        for (std::uint32_t k = 0; k < blocks_[i].count; ++k) {
            const double e = first + v[k];
            if (e - home > slipLeave_) {
                home += 360.0;
                ++slips;
            } else if (home - e > slipLeave_) {
                home -= 360.0;
                ++slips;
            }
        }
    }
    m.cycleSlips = slips;

    // The final frequency error from the drift of the error over the last tenth of the run
    // (the dwell): the error is the reference's phase minus the oscillator's, so a faster
    // oscillator makes it fall. Blocks span whole reference periods, so a detector's ripple at
    // the reference's frequency or twice it cancels, and the ADPLL's edge jitter is averaged.
    const std::uint32_t from = used > dwell ? used - dwell - 1 : 0;
    double span = 0.0;
    for (std::uint32_t i = from + 1; i < used; ++i) {
        span += countOf(i);
    }
    double drift = last.last - blocks_[from].last;
    if (from + 1 >= used) {
        span = countOf(lastIndex);
        drift = last.last - last.first;
    }
    if (span > 0.0) {
        m.finalFrequencyError = -drift / (360.0 * span * stepSeconds_);
    }

    // With noise, the spread of the error about its mean over the locked stretch.
    if (noise && m.locked) {
        double count = 0.0;
        double total = 0.0;
        for (std::uint32_t i = firstLocked; i < used; ++i) {
            const double c = countOf(i);
            count += c;
            total += blocks_[i].first * c + blocks_[i].sum;
        }
        const double mean = total / count;
        double sq = 0.0;
        for (std::uint32_t i = firstLocked; i < used; ++i) {
            const Block& b = blocks_[i];
            const double c = countOf(i);
            const double off = b.first - mean;
            sq += b.sumSq + 2.0 * off * b.sum + c * off * off;
        }
        m.phaseErrorRms = std::sqrt(std::max(sq / count, 0.0));
    }
    return m;
}

}  // namespace pw
