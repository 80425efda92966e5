#include "core/sim/LockMeter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "core/params/Convert.h"

namespace pw {

double DetectorHalfRange(PDModel pd) {
    switch (pd) {
        case PDModel::JK:
            return 180.0;
        case PDModel::PFD:
            return 360.0;
        case PDModel::Multiplier:
        case PDModel::Exor:
            break;
    }
    return 90.0;
}

double DefaultLockBand(PDModel pd) {
    return DetectorHalfRange(pd) / 10.0;
}

bool LockToleranceAcceptable(double hz) {
    return std::isfinite(hz) && hz > 0.0;
}

bool LockBandAcceptable(double degrees) {
    return std::isfinite(degrees) && degrees > 0.0 && degrees <= 180.0;
}

namespace {

// A number typed as text, "." or the user's decimal separator, the whole text one number.
std::optional<double> ParseTypedNumber(const std::string& text) {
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
    if (r.ec != std::errc() || r.ptr != t.data() + t.size()) {
        return std::nullopt;
    }
    return v;
}

}  // namespace

std::optional<double> ParseLockBand(const std::string& text) {
    const std::optional<double> v = ParseTypedNumber(text);
    if (!v || !LockBandAcceptable(*v)) {
        return std::nullopt;
    }
    return v;
}

std::optional<double> ParseLockTolerance(const std::string& text) {
    const std::optional<double> v = ParseTypedNumber(text);
    if (!v || !LockToleranceAcceptable(*v)) {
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

RunMeasures LockMeter::Finish(const LockCriteria& criteria) const {
    RunMeasures m;
    const double band = criteria.band;
    const bool noise = criteria.noise;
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
    m.settledPhase = settled;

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
    const bool inBandToTheEnd = used - firstLocked >= dwell;
    std::uint64_t entry = 0;
    if (inBandToTheEnd) {
        // Inside the block before the locked ones, the value after the last one outside the
        // band. Its values are offsets from the block's first, so the band is moved by it
        // rather than the values, which keeps the float offsets' precision.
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

    if (LockToleranceAcceptable(criteria.frequencyTolerance)) {
        m.frequencyTolerance = criteria.frequencyTolerance;
        FrequencyLock(m, criteria.frequencyTolerance);
    }
    m.verdict = Verdict(criteria, inBandToTheEnd, firstLocked, m.finalFrequencyError);
    // With a tolerance, settled means within it at the end, period by period, too.
    if (m.verdict == LockVerdict::Locked && std::isfinite(m.frequencyTolerance) &&
        !std::isfinite(m.frequencyLockTime)) {
        m.verdict = LockVerdict::FrequencyOff;
    }
    m.locked = m.verdict == LockVerdict::Locked || m.verdict == LockVerdict::NeverLeftBand;
    if (m.locked) {
        m.lockTime = static_cast<double>(entry) * stepSeconds_;
        // Never left: the value before the first step was inside too, and none after it left.
        if (entry == 0 && std::fabs(blocks_[0].first - settled) <= band) {
            m.verdict = LockVerdict::NeverLeftBand;
        }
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

LockVerdict LockMeter::Verdict(const LockCriteria& c, bool inBandToTheEnd,
                               std::uint32_t firstLocked, double finalFrequencyError) const {
    if (!inBandToTheEnd) {
        return LockVerdict::OutsideBand;
    }
    const std::uint32_t used = used_;
    const Block& last = blocks_[used - 1];
    const double settled = last.first + last.sum / static_cast<double>(last.count);
    // A balance the loop returns to: within the detector's half range of a rest point. Half a
    // turn from it the multiplier and the EXOR balance too, but any disturbance moves the
    // error away, so a run that starts there and stays has not acquired anything.
    if (std::isfinite(c.halfRange)) {
        const double off = std::remainder(settled - c.restPhase, 360.0);
        if (!(std::fabs(off) < c.halfRange)) {
            return LockVerdict::Unstable;
        }
    }
    // Resting, not drifting: the straight line fitted to the blocks' means over the stretch in
    // the band may not move by more than the band across it. A frequency error the band cannot
    // hold for long crosses it within the stretch however slowly; an error settling into its
    // rest point, or ringing about it, moves by less than the band between entry and end.
    // With noise the error wanders inside the band by itself, and a line fitted to a short
    // stretch of it moves by as much as the band: such a run is held to the band (and to a
    // frequency tolerance, when one is given) alone.
    if (!c.noise && Drifts(c.band, firstLocked)) {
        return LockVerdict::Drifting;
    }
    if (LockToleranceAcceptable(c.frequencyTolerance) &&
        !(std::fabs(finalFrequencyError) <= c.frequencyTolerance)) {
        return LockVerdict::FrequencyOff;
    }
    return LockVerdict::Locked;
}

bool LockMeter::Drifts(double band, std::uint32_t firstLocked) const {
    const std::uint32_t used = used_;
    const Block& last = blocks_[used - 1];
    const double settled = last.first + last.sum / static_cast<double>(last.count);
    double w = 0.0, st = 0.0, se = 0.0, stt = 0.0, ste = 0.0;
    for (std::uint32_t i = firstLocked; i < used; ++i) {
        const Block& b = blocks_[i];
        const double n = b.count;
        const double t = static_cast<double>(i) * blockSteps_ + (n + 1.0) / 2.0;
        const double e = b.sum / n + (b.first - settled);
        w += n;
        st += n * t;
        se += n * e;
        stt += n * t * t;
        ste += n * t * e;
    }
    const double span = static_cast<double>(used - firstLocked) * blockSteps_;
    const double varT = stt / w - (st / w) * (st / w);
    double drift = 0.0;
    if (used - firstLocked >= 2 && varT > 0.0) {
        drift = (ste / w - (st / w) * (se / w)) / varT * span;
    } else {
        drift = last.last - last.first;  // one block: its own drift
    }
    return std::fabs(drift) > band;
}

// The oscillator's frequency over each value's step from the error's change (the error is
// the reference's phase minus the oscillator's, so a faster oscillator makes it fall), held
// against the final one from the end backwards: the lock time is the end of the last step
// outside the tolerance.
void LockMeter::FrequencyLock(RunMeasures& m, double tolerance) const {
    if (!std::isfinite(m.finalFrequencyError) || !(stepSeconds_ > 0.0)) {
        return;
    }
    const double perDegree = 1.0 / (360.0 * stepSeconds_);
    std::uint64_t index = 0;  // values before the one being looked at
    for (std::uint32_t i = 0; i < used_; ++i) {
        index += blocks_[i].count;
    }
    for (std::uint32_t i = used_; i-- > 0;) {
        const Block& b = blocks_[i];
        for (std::uint32_t k = b.count; k-- > 0;) {
            const double e = ValueAt(i, k);
            const double before = k > 0 ? ValueAt(i, k - 1) : b.first;
            const double f = -(e - before) * perDegree;
            --index;
            if (!(std::fabs(f - m.finalFrequencyError) <= tolerance)) {
                if (i + 1 == used_ && k + 1 == b.count) {
                    return;  // outside at the end: not in lock by frequency
                }
                m.frequencyLockTime = static_cast<double>(index + 1) * stepSeconds_;
                return;
            }
        }
    }
    m.frequencyLockTime = 0.0;
    m.frequencyNeverLeft = true;
}

}  // namespace pw
