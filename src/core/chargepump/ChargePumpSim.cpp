/*
 * Simulates the loop in time from event to event: between reference edges, divider edges, pump
 * resets, samples and rail crossings the pump current is constant, so the filter and the VCO's
 * phase advance in closed form. RunChargePump fills in the parts, checks the run, derives the
 * Plant and lets an Engine step through it. Each reference edge yields a record, which goes
 * through the Thinner into the trace and through the BandWatches into the measures.
 * LinearOverlayOf answers the same stimulus by linear theory. Voltages inside the engine count
 * from the VCO's centre voltage.
 */
#include "core/chargepump/ChargePumpSim.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <random>

#include "core/chargepump/ChargePumpBuild.h"
#include "core/chargepump/ChargePumpChecks.h"
#include "core/chargepump/ChargePumpDesign.h"
#include "core/chargepump/ChargePumpFigures.h"
#include "core/chargepump/ChargePumpFilterModes.h"
#include "core/design/LinearResponse.h"
#include "core/design/PartDraws.h"

namespace pw {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kInf = std::numeric_limits<double>::infinity();

// The run looks at the stop flag and reports progress once per this many periods.
constexpr std::int64_t kChunkPeriods = 4096;
// More events than this within one reference period means times that no longer advance.
constexpr std::int64_t kMaxEventsPerPeriod = 100000;
// The rail search halves an interval at most this often (to 2^-60 of it).
constexpr int kRailDepth = 60;

std::string Number(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.4g", v);
    return buf;
}

// The finite test is needed because infinity equals its own floor.
bool WholeNumber(double v) {
    return std::isfinite(v) && v == std::floor(v);
}

// A moment of the run: whole nominal reference periods and seconds into the period, in [0, T).
struct Clock {
    // Splitting the time keeps its resolution late in a run. At 1 MHz, after a million periods, a
    // plain double of seconds steps by about 2e-16 s, while an offset below 1 us steps by about
    // 2e-22 s.
    std::int64_t period = 0;
    double offset = 0.0;
};

Clock Normalized(Clock c, double t0) {
    // The floor also handles negative offsets: -0.2 T becomes 0.8 T of the period before.
    if (c.offset >= t0 || c.offset < 0.0) {
        const double k = std::floor(c.offset / t0);
        c.period += static_cast<std::int64_t>(k);
        c.offset -= k * t0;
        // Rounding can land on the far end of the range. With T = 1e-6, an offset of -1e-30 gives
        // k = -1 and then exactly T, which this step turns back into offset 0 of the original
        // period.
        if (c.offset >= t0) {
            c.offset -= t0;
            ++c.period;
        } else if (c.offset < 0.0) {
            c.offset += t0;
            --c.period;
        }
    }
    return c;
}

// later - earlier in seconds; exact to the rounding of the offsets for nearby moments.
double Between(const Clock& later, const Clock& earlier, double t0) {
    return static_cast<double>(later.period - earlier.period) * t0 +
           (later.offset - earlier.offset);
}

Clock Advanced(Clock c, double h, double t0) {
    c.offset += h;
    return Normalized(c, t0);
}

// Joins the two parts and so loses the fine resolution. It serves the figures handed out, while
// step lengths come from Between.
double Seconds(const Clock& c, double t0) {
    return static_cast<double>(c.period) * t0 + c.offset;
}

// The result lies within -pi to pi, so 350 degrees becomes -10 degrees.
double Wrapped(double rad) {
    return std::remainder(rad, kTwoPi);
}

// Gaussian deviates from a seeded std::mt19937_64, mapped by our own Box-Muller (a standard
// distribution's algorithm differs between libraries), so a seed gives the same run everywhere.
class Gaussian {
  public:
    explicit Gaussian(std::uint64_t seed) : engine_(seed) {}
    double Next() {
        // Taking the number from 1 keeps 0 away from the logarithm. Every deviate uses two draws
        // and drops the sine partner, so the sequence depends on the seed and the number of calls
        // alone.
        const double u1 = 1.0 - UnitInterval(engine_());  // (0, 1]
        const double u2 = UnitInterval(engine_());
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(kTwoPi * u2);
    }

  private:
    std::mt19937_64 engine_;
};

// The records of a bucket of periods kept for the trace: the first, the last, and each display
// channel's lowest and highest.
class Thinner {
  public:
    // The output vector is held by reference and must outlive this object. A partly filled bucket
    // reaches it through a final Flush by the owner.
    Thinner(std::vector<ChargePumpTracePoint>& out, std::int64_t bucket)
        : out_(out), bucket_(bucket) {}

    void Add(const ChargePumpTracePoint& p) {
        if (bucket_ == 1) {
            out_.push_back(p);
            return;
        }
        // Indices run on across buckets and identify a record when Flush looks for duplicates.
        const std::int64_t index = count_++;
        if (filled_ == 0) {
            // The first record of a bucket fills every slot, so the comparisons below have a value
            // to start from. Slot 0 holds the first record, slot 1 the last, and slots 2 + 2c and
            // 3 + 2c the lowest and highest of channel c.
            kept_[0] = {index, p};
            for (int c = 0; c < kChannels; ++c)
                kept_[2 + 2 * c] = kept_[3 + 2 * c] = kept_[0];
        }
        kept_[1] = {index, p};
        for (int c = 0; c < kChannels; ++c) {
            const double v = Channel(p, c);
            // The strict comparison keeps the earliest of equal extremes.
            if (v < Channel(kept_[2 + 2 * c].point, c))
                kept_[2 + 2 * c] = {index, p};
            if (v > Channel(kept_[3 + 2 * c].point, c))
                kept_[3 + 2 * c] = {index, p};
        }
        if (++filled_ == bucket_)
            Flush();
    }

    void Flush() {
        if (filled_ == 0)
            return;
        // The slots are put back in time order and repeated records written once. If a bucket's
        // first record is also the lowest in Vtune, it fills two slots but gives one trace row, so
        // a bucket yields between 1 and 10 rows.
        std::array<Kept, kKept> sorted = kept_;
        std::sort(sorted.begin(), sorted.end(),
                  [](const Kept& a, const Kept& b) { return a.index < b.index; });
        std::int64_t last = -1;
        for (const Kept& k : sorted) {
            if (k.index != last)
                out_.push_back(k.point);
            last = k.index;
        }
        // Marks the bucket empty, so another Flush writes nothing and the next Add fills all slots
        // afresh.
        filled_ = 0;
    }

    static constexpr int kChannels = 4;
    static constexpr int kKept = 2 + 2 * kChannels;

  private:
    struct Kept {
        std::int64_t index = 0;
        ChargePumpTracePoint point;
    };
    static double Channel(const ChargePumpTracePoint& p, int c) {
        switch (c) {
            case 0:
                return p.vTuneV;
            case 1:
                return p.phaseErrorRad;
            case 2:
                return p.frequencyHz;
            default:
                return p.pumpCurrentA;
        }
    }

    std::vector<ChargePumpTracePoint>& out_;
    std::int64_t bucket_;
    std::int64_t count_ = 0;
    std::int64_t filled_ = 0;
    std::array<Kept, kKept> kept_{};
};

// The last time a quantity was outside its band, placed linearly between the records around
// its last way in; nothing while it is outside.
class BandWatch {
  public:
    // Expects the error as a magnitude and the times in rising order; an error equal to the band
    // counts as inside. With a band of 1000 Hz, 3000 Hz at 10 us and 500 Hz at 11 us, the fraction
    // is 2000 / 2500 = 0.8 and the entry is placed at 10.8 us.
    void Add(double t, double error, double band) {
        if (error > band) {
            inside_ = false;
        } else if (!inside_) {
            inside_ = true;
            if (started_) {
                const double frac =
                    prevError_ > error ? (prevError_ - band) / (prevError_ - error) : 0.0;
                entered_ = prevT_ + (t - prevT_) * frac;
            } else {
                // With no earlier record to interpolate from, the entry is the record's own time.
                entered_ = t;
            }
        }
        started_ = true;
        prevT_ = t;
        prevError_ = error;
    }
    std::optional<double> Since(double t0) const {
        if (!started_ || !inside_)
            return std::nullopt;
        return std::max(0.0, entered_ - t0);
    }

  private:
    bool started_ = false;
    bool inside_ = false;
    double entered_ = 0.0;
    double prevT_ = 0.0;
    double prevError_ = 0.0;
};

// The constants of one run, derived once in RunChargePump. The Engine keeps references to this and
// to its modes, so it must outlive the Engine.
struct Plant {
    ChargePumpFilterModes modes;
    double t0 = 0.0;  // nominal reference period
    double fPfd = 0.0;
    double n = 0.0;
    double kvco = 0.0;
    double vCenter = 0.0;
    double vLow = 0.0, vHigh = 0.0;  // the rails, from vCenter
    double f0 = 0.0;                 // N fPFD, the VCO at vCenter
    double iUp = 0.0, iDown = 0.0, iLeak = 0.0;
    double resetS = 0.0;
};

// Without a stated centre the middle of the rails is used: 2.5 V for rails at 0 and 5 V.
double CenterOf(const ChargePumpSettings& s, const ChargePumpSimOptions& o) {
    return o.vcoCenterV ? *o.vcoCenterV : 0.5 * (s.vMinV + s.vMaxV);
}

// Leaves the error untouched on success, so callers pass an empty string and test it before they
// use the parts.
ChargePumpParts PartsOfRun(const ChargePumpRun& run, std::string& error) {
    if (run.parts)
        return *run.parts;
    const ChargePumpDesign d = DesignChargePump(run.settings);
    if (!d.ok)
        error = d.error;
    return d.parts;
}

// The run with its parts filled in (the design's when it has none), so that the check and the
// run that follow design at most once; the design's error when there is none.
ChargePumpRun WithParts(const ChargePumpRun& run, std::string& error) {
    ChargePumpRun out = run;
    // Settings that break a rule are not designed for. The parts then stay empty with no error
    // set, and CheckChargePumpRun reports the rule.
    if (!out.parts && !CheckChargePumpSettings(run.settings)) {
        const ChargePumpParts parts = PartsOfRun(run, error);
        if (error.empty())
            out.parts = parts;
    }
    return out;
}

// The loop advanced from event to event.
class Engine {
  public:
    // Sets the loop up at rest at t = 0. The run, plant and result are held by reference and must
    // outlive the engine. The two noise sources have separate generators with different seeds, so
    // switching one on or off does not shift the other's draws.
    Engine(const ChargePumpRun& run, const Plant& plant, ChargePumpRunResult& result)
        : run_(run),
          p_(plant),
          m_(plant.modes),
          r_(result),
          refNoise_(run.options.seed),
          vcoNoise_(run.options.seed ^ 0x9e3779b97f4a7c15ULL) {
        const ChargePumpSimOptions& o = run.options;
        const ChargePumpStimulus& st = run.stimulus;
        nowN_ = p_.n;
        if (o.noise.referenceFloorDbcHz) {
            // The noise density over a band of fPFD gives the edge jitter in radians, and 2 pi
            // fPFD turns that into seconds. At -150 dBc/Hz and 1 MHz: sqrt(1e-15 * 1e6) = 3.2e-5
            // rad, or about 5 ps.
            refJitterS_ = std::sqrt(std::pow(10.0, *o.noise.referenceFloorDbcHz / 10.0) * p_.fPfd) /
                          (kTwoPi * p_.fPfd);
        }
        if (o.noise.vcoLevelDbcHz) {
            // The deviation of a frequency offset held for one period. A level of -120 dBc/Hz at 1
            // MHz offset with fPFD = 1 MHz gives 1e6 * sqrt(1e-12 * 1e6) = 1000 Hz.
            vcoSigmaHz_ = o.noise.vcoOffsetHz *
                          std::sqrt(std::pow(10.0, *o.noise.vcoLevelDbcHz / 10.0) * p_.fPfd);
        }
        stimAt_ = st.atPeriod;
        switch (st.kind) {
            case ChargePumpStimulusKind::DividerJump:
                target_ = st.nTo * p_.fPfd;
                break;
            case ChargePumpStimulusKind::ReferenceStep:
                target_ = p_.n * st.fRefToHz;
                // The new reference period in units of the nominal one: 0.8 for a step from 1 MHz
                // to 1.25 MHz.
                refRatio_ = p_.fPfd / st.fRefToHz;
                break;
            case ChargePumpStimulusKind::PhaseStep:
                target_ = p_.f0;
                // 90 degrees at a period of 1 us is 0.25 us. RefEdge subtracts it, so a positive
                // step brings the edges forward.
                phaseShiftS_ = st.phaseStepDeg / 360.0 * p_.t0;
                break;
            case ChargePumpStimulusKind::None:
                target_ = p_.f0;
                break;
        }
        // The divider edge at t = 0 counts as already past, and DividerEdgeActs first sees edge 1.
        // A jump at period 0 therefore has to be applied here.
        if (st.kind == ChargePumpStimulusKind::DividerJump && stimAt_ == 0)
            nowN_ = st.nTo;
        const ChargePumpSettings& s = run.settings;
        // A tolerance in ppm refers to the frequency after the stimulus: 10 ppm of a 100 MHz
        // target is 1000 Hz.
        tolHz_ = s.lockToleranceInPpm ? s.lockTolerance * 1.0e-6 * target_ : s.lockTolerance;
        vTarget_ = (target_ - p_.f0) / p_.kvco;  // from vCenter
        // Unless given, the voltage band is the frequency tolerance seen through the VCO gain: 1
        // kHz at 20 MHz/V is 50 uV.
        bandV_ = o.settleBandV ? *o.settleBandV : tolHz_ / p_.kvco;
        bandRad_ = o.phaseBandDeg * std::numbers::pi / 180.0;
        const ChargePumpSteadyPulse pulse = SteadyPulseOf(s, o);
        steadyRad_ = kTwoPi * p_.fPfd * pulse.leadS;

        const std::int64_t records = o.periods + 1;
        const std::int64_t cap = o.maxTraceRecords;
        // Rounded up so that all buckets together stay within the cap. With 100001 records and a
        // cap of 2000 there is room for 200 buckets of 10 rows, and (100001 + 199) / 200 = 501
        // periods go into each. The cap must be at least 10, or the divisor is 0.
        bucket_ =
            records <= cap ? 1 : (records + cap / Thinner::kKept - 1) / (cap / Thinner::kKept);
        r_.periodsPerBucket = bucket_;
        r_.trace.reserve(static_cast<std::size_t>(std::min<std::int64_t>(records, cap)));
        if (o.samplesPerPeriod > 0 && o.sampleFromPeriod <= o.periods) {
            sampling_ = true;
            samplesPer_ = o.samplesPerPeriod;
            // Samples are numbered from t = 0 on a fixed grid. With 4 per period from period 90 of
            // 100, the indices run from 360 up to, but not including, 404. The run ends at the
            // reference edge numbered 100, so the last ones can remain untaken.
            sampleIndex_ = o.sampleFromPeriod * static_cast<std::int64_t>(samplesPer_);
            sampleEnd_ = (o.periods + 1) * static_cast<std::int64_t>(samplesPer_);
            r_.samples.reserve(static_cast<std::size_t>(sampleEnd_ - sampleIndex_));
        }
        // The start: locked, the divider's edge at t = 0 already seen, the reference's due.
        dn_ = true;
        nextRef_ = RefEdge(0);
        lastRef_ = nextRef_;
        DrawVcoNoise();
    }

    void Run(const ChargePumpRunControl& control) {
        Thinner thinner(r_.trace, bucket_);
        // The thinner lives on this stack frame, so the pointer is valid only while Run executes.
        thinner_ = &thinner;
        const std::int64_t total = run_.options.periods;
        std::int64_t eventsThisPeriod = 0;
        std::int64_t lastRefSeen = -1;
        while (!done_) {
            Step();
            // A new reference edge proves that time moves on, so the event budget starts again.
            if (refIndex_ != lastRefSeen) {
                lastRefSeen = refIndex_;
                eventsThisPeriod = 0;
                if (refIndex_ % kChunkPeriods == 0 && refIndex_ > 0 && !done_) {
                    if (control.progress)
                        control.progress(refIndex_, total);
                    // The flag carries no other data between threads, so relaxed ordering is
                    // enough. A cancelled run still flushes its trace and fills in its measures up
                    // to the last record, and RunChargePump sets ok for it, so callers have to
                    // look at the cancelled flag too.
                    if (control.cancel && control.cancel->load(std::memory_order_relaxed)) {
                        r_.cancelled = true;
                        break;
                    }
                }
            }
            if (++eventsThisPeriod > kMaxEventsPerPeriod) {
                // This way out skips Finish: the trace is emptied and the measures keep their
                // defaults.
                r_.error = "The events stopped advancing at " + Number(Seconds(now_, p_.t0)) + " s";
                r_.trace.clear();
                return;
            }
        }
        thinner.Flush();
        if (control.progress && !r_.cancelled)
            control.progress(total, total);
        Finish();
    }

  private:
    // With both switches on, the difference of the two currents remains. For 1 mA and 4 % mismatch
    // this is 1.02 - 0.98 = 0.04 mA, less the leakage.
    double Current() const { return (up_ ? p_.iUp : 0.0) - (dn_ ? p_.iDown : 0.0) - p_.iLeak; }

    // The time of reference edge m.
    Clock RefEdge(std::int64_t m) {
        // Draws a jitter value for each edge after the first when reference noise is on, so it has
        // to be called once per edge and in order, or the seeded run changes. A step at edge 100
        // with ratio 0.8 puts edge 103 at 3 * 0.8 = 2.4 periods after it: period 102, offset 0.4
        // T.
        Clock c{m, 0.0};
        const ChargePumpStimulus& st = run_.stimulus;
        if (st.kind == ChargePumpStimulusKind::ReferenceStep && m > stimAt_) {
            const double j = static_cast<double>(m - stimAt_);
            const double whole = std::floor(j * refRatio_);
            // j r - whole with one rounding, so the fraction keeps its digits late in the run.
            c = {stimAt_ + static_cast<std::int64_t>(whole),
                 std::fma(j, refRatio_, -whole) * p_.t0};
        }
        if (st.kind == ChargePumpStimulusKind::PhaseStep && m >= stimAt_)
            c.offset -= phaseShiftS_;
        if (refJitterS_ > 0.0 && m > 0)
            c.offset += refJitterS_ * refNoise_.Next();
        // The shift and the jitter can push the offset below 0, which Clock does not allow.
        return Normalized(c, p_.t0);
    }

    void DrawVcoNoise() {
        // The value is held until the next reference edge draws another, so the VCO's frequency
        // has no random change within a step and the phase stays in closed form.
        if (vcoSigmaHz_ > 0.0)
            vcoHz_ = vcoSigmaHz_ * vcoNoise_.Next();
    }

    Clock SampleTime(std::int64_t j) const {
        const std::int64_t per = static_cast<std::int64_t>(samplesPer_);
        // Computed from the index instead of summed, so the grid does not drift: sample 13 at 4
        // per period is period 3, offset 0.25 T.
        return {j / per, static_cast<double>(j % per) * p_.t0 / static_cast<double>(per)};
    }

    // The VCO's frequency while it is held at a rail.
    double RailFrequency() const {
        // Meaningful while clip_ is not 0; at 0 it would answer for the lower rail.
        return p_.f0 + p_.kvco * (clip_ > 0 ? p_.vHigh : p_.vLow) + vcoHz_;
    }

    // The tuning voltage (from vCenter) after s with the current `amps`, from z_.
    double TuneAfter(double s, double amps) const {
        // Works on a copy of the state, so the searches can try any time without moving the loop.
        const ChargePumpModeStep st = ModeStepOf(m_, s);
        ChargePumpModalState z = z_;
        AdvanceModes(m_, st, amps, z);
        return TuneVoltage(m_, z);
    }

    // Tells whether a voltage contradicts the present clip state. At the upper rail that means
    // having come back below it, and unclipped it means lying beyond either rail.
    bool Outside(double v) const {
        if (clip_ > 0)
            return v < p_.vHigh;
        if (clip_ < 0)
            return v > p_.vLow;
        return v > p_.vHigh || v < p_.vLow;
    }

    // The margin left before Outside can become true, negative once it is. Unclipped, with rails
    // at -2.5 and 2.5 V from the centre, a voltage of 2.4 V has a margin of 0.1 V.
    double Distance(double v) const {
        if (clip_ > 0)
            return v - p_.vHigh;
        if (clip_ < 0)
            return p_.vLow - v;
        return std::min(p_.vHigh - v, v - p_.vLow);
    }

    // How far the tuning voltage can move within [a, b] from its value at a.
    double Reach(double a, double b, double amps) const {
        // Adds up the magnitudes of what each mode can contribute: a ramp for mode 0 and a
        // decaying exponential for the others. Opposing terms are not set against each other, so
        // the true movement can be smaller but not larger. Times count from the present state z_,
        // and expm1 keeps the digits when the interval is much shorter than a time constant.
        const double w = b - a;
        double reach = std::abs(m_.tune[0] * m_.input[0] * amps) * w;
        for (int k = 1; k < m_.size; ++k) {
            const double lam = m_.rate[k];
            const double ak = m_.tune[k] * (m_.input[k] * amps / lam - z_[k]);
            reach += std::abs(ak) * std::exp(-lam * a) * -std::expm1(-lam * w);
        }
        return reach;
    }

    // Reach over the whole step [0, h].
    double ReachOver(const ChargePumpModeStep& st, double amps) const {
        // The decay factors of the step are at hand already, so this bound costs no further
        // exponentials.
        double reach = std::abs(m_.tune[0] * m_.input[0] * amps) * st.h;
        for (int k = 1; k < m_.size; ++k) {
            const double ak = m_.tune[k] * (m_.input[k] * amps / m_.rate[k] - z_[k]);
            reach += std::abs(ak) * (1.0 - st.decay[k]);
        }
        return reach;
    }

    // The earliest moment in [a, b] at which the tuning voltage passes to the other side of a
    // rail than the VCO's clip state says (a on the state's side), and the moment just past it.
    // Whether the tuning voltage is monotonic over [a, b]: its slope is a constant and a sum of
    // exponentials, each term monotonic, so the slope's range over [a, b] lies within the sum of
    // the terms' ranges.
    bool Monotonic(double a, double b, double amps) const {
        // A false answer does not prove that the voltage turns. It just makes RailSearch halve the
        // interval once more.
        double lo = m_.tune[0] * m_.input[0] * amps, hi = lo;
        for (int k = 1; k < m_.size; ++k) {
            const double c = m_.tune[k] * (m_.input[k] * amps - m_.rate[k] * z_[k]);
            const double ta = c * std::exp(-m_.rate[k] * a), tb = c * std::exp(-m_.rate[k] * b);
            lo += std::min(ta, tb);
            hi += std::max(ta, tb);
        }
        return lo > 0.0 || hi < 0.0;
    }

    // The moment just past the way out in [lo, hi] (lo on the state's side, hi past a rail).
    double Bisect(double lo, double hi, double amps) const {
        // Halving ends when no double lies between the two ends, well before the limit of 200.
        // Returning the upper end guarantees a voltage past the rail, so the clip state changed
        // there agrees with it.
        for (int i = 0; i < 200; ++i) {
            const double c = 0.5 * (lo + hi);
            if (c <= lo || c >= hi)
                break;
            (Outside(TuneAfter(c, amps)) ? hi : lo) = c;
        }
        return hi;
    }

    // The halving stops where the bound rules a crossing out or the voltage is monotonic (then
    // its end alone tells), so only an extremum close to a rail is looked at closely.
    std::optional<double> RailSearch(double a, double b, double va, double amps, int depth) const {
        // The voltage at a is passed in to save computing it again, and must belong to that time.
        // A margin larger than the reach proves that there is no crossing.
        if (Distance(va) > Reach(a, b, amps))
            return std::nullopt;
        if (depth >= kRailDepth || Monotonic(a, b, amps)) {
            return Outside(TuneAfter(b, amps)) ? std::optional<double>(Bisect(a, b, amps))
                                               : std::nullopt;
        }
        // The left half goes first, so the crossing returned is the earliest one found.
        const double mid = 0.5 * (a + b);
        const double vm = TuneAfter(mid, amps);
        if (const auto left = RailSearch(a, mid, va, amps, depth + 1))
            return left;
        // The right half may be searched only from a point on the state's side, so a midpoint
        // already past the rail is resolved here.
        if (Outside(vm))
            return Bisect(a, mid, amps);
        return RailSearch(mid, b, vm, amps, depth + 1);
    }

    // The phase the VCO gains over s (unclipped) from the present state, and its frequency at s.
    void PhaseAfter(double s, double amps, double& cycles, double& frequency) const {
        const ChargePumpModeStep st = ModeStepOf(m_, s);
        cycles = (p_.f0 + vcoHz_) * s + p_.kvco * TuneIntegral(m_, st, amps, z_);
        ChargePumpModalState z = z_;
        AdvanceModes(m_, st, amps, z);
        frequency = p_.f0 + vcoHz_ + p_.kvco * TuneVoltage(m_, z);
    }

    // The moment in [0, h] at which the VCO completes the divider's count, its phase at h
    // being past it: Newton's iteration on the closed-form phase, kept inside the bracket.
    double DividerEdge(double h, double amps, double cyclesAtH) const {
        // A count that is already complete makes the edge due at once.
        const double need = nowN_ - theta_;
        if (need <= 0.0)
            return 0.0;
        // At a rail the frequency is constant, so a division gives the time without iteration.
        if (clip_ != 0)
            return std::clamp(need / RailFrequency(), 0.0, h);
        double lo = 0.0, hi = h;
        // The first guess assumes a constant frequency: 40 of 100 cycles missing over 1 us starts
        // at 0.4 us.
        double s = h * need / cyclesAtH;
        for (int i = 0; i < 100; ++i) {
            double cycles = 0.0, f = 0.0;
            PhaseAfter(s, amps, cycles, f);
            const double g = cycles - need;
            if (g == 0.0)
                return s;
            (g > 0.0 ? hi : lo) = s;
            // The frequency is the slope of the phase, which makes this a Newton step. The negated
            // test sends a step outside the bracket, and one that is not a number, to the
            // midpoint.
            double next = s - g / f;
            if (!(next > lo && next < hi))
                next = 0.5 * (lo + hi);
            if (std::abs(next - s) <= 4.0 * std::numeric_limits<double>::epsilon() * s ||
                next == lo || next == hi)
                return next;
            s = next;
        }
        return s;
    }

    // One event: take the nearest timed event, shorten the step to a rail crossing if that comes
    // first, shorten it again to a divider edge, advance the state by the result and let the event
    // act. The rail comes before the divider because clipping changes the phase the VCO gains, so
    // the phase over the step is right only if the clip state holds throughout.
    void Step() {
        const double hRef = Between(nextRef_, now_, p_.t0);
        const double hReset = resetPending_ ? Between(resetAt_, now_, p_.t0) : kInf;
        const double hSample = sampling_ && sampleIndex_ < sampleEnd_
                                   ? Between(SampleTime(sampleIndex_), now_, p_.t0)
                                   : kInf;
        // An edge shifted to just before the present moment gives a negative distance. It is then
        // acted on without advancing the filter.
        double h = std::max(0.0, std::min({hRef, hReset, hSample}));
        const double amps = Current();

        ChargePumpModeStep st = ModeStepOf(m_, h);
        bool railEvent = false;
        // Most intervals lie far from both rails: the reach over the whole interval, from the
        // factors just computed, rules a crossing out without a search.
        const double v0 = TuneVoltage(m_, z_);
        if (!(Distance(v0) > ReachOver(st, amps))) {
            if (const auto cross = RailSearch(0.0, h, v0, amps, 0)) {
                // A crossing exactly at h yields to the timed event due there. The next step
                // starts past the rail and finds it.
                if (*cross < h) {
                    h = *cross;
                    railEvent = true;
                    st = ModeStepOf(m_, h);
                }
            }
        }
        // While clipped, the VCO runs at the rail's frequency although the filter's voltage moves
        // on beyond the rail.
        double cycles = clip_ != 0
                            ? RailFrequency() * h
                            : (p_.f0 + vcoHz_) * h + p_.kvco * TuneIntegral(m_, st, amps, z_);
        bool divEvent = false;
        if (theta_ + cycles >= nowN_) {
            const double s = DividerEdge(h, amps, cycles);
            divEvent = true;
            // The divider edge falls no later than the crossing and wins. A crossing still ahead
            // is found again by the next step.
            railEvent = false;
            if (s != h) {
                h = s;
                st = ModeStepOf(m_, h);
            }
            // Uses the exact remainder of the count in place of the iteration's result, so no
            // residue from the root search enters the phase.
            cycles = nowN_ - theta_;
        }

        // Has to come before AdvanceModes, because the integral starts from the state at the
        // beginning of the step.
        if (sampling_)
            sampleIntegral_ += TuneIntegral(m_, st, amps, z_);
        AdvanceModes(m_, st, amps, z_);
        theta_ += cycles;
        periodCharge_ += amps * h;
        if (clip_ != 0)
            railSeconds_ += h;
        ++r_.events;

        if (divEvent) {
            now_ = Advanced(now_, h, p_.t0);
            DividerEdgeActs();
        } else if (railEvent) {
            now_ = Advanced(now_, h, p_.t0);
            const double v = TuneVoltage(m_, z_);
            // Leaving a rail leads to the unclipped state first, so a swing from one rail to the
            // other takes two events.
            clip_ = clip_ != 0 ? 0 : (v > p_.vHigh ? 1 : -1);
        } else {
            // The timed events due at h, in the order reset, sample, reference edge.
            const bool reset = hReset <= h, sample = hSample <= h, ref = hRef <= h;
            // Takes over the event's stored time instead of adding h, which keeps rounding from
            // building up over the run.
            if (ref)
                now_ = nextRef_;
            else if (reset)
                now_ = resetAt_;
            else
                now_ = SampleTime(sampleIndex_);
            // A reset falling together with a reference edge must act first, or the edge would
            // find the pump still on and count as a slip.
            if (reset) {
                up_ = dn_ = false;
                resetPending_ = false;
            }
            if (sample)
                TakeSample();
            if (ref)
                ReferenceEdgeActs();
        }
    }

    void TakeSample() {
        // The first sample sets the origin: later phases are counted from its time, its cycle
        // position and the divider value in force then. A divider jump after it therefore shows as
        // growing excess phase.
        if (r_.samples.empty()) {
            sampleStart_ = now_;
            sampleTheta_ = theta_;
            sampleCycles_ = 0.0;
            sampleN_ = nowN_;
        }
        ChargePumpSample smp;
        smp.tS = Seconds(now_, p_.t0);
        smp.vTuneV = p_.vCenter + TuneVoltage(m_, z_);
        const double span = Between(now_, lastSample_, p_.t0);
        // The first sample has no interval behind it and reports the momentary voltage in place of
        // a mean.
        smp.meanVTuneV =
            r_.samples.empty() || !(span > 0.0) ? smp.vTuneV : p_.vCenter + sampleIntegral_ / span;
        sampleIntegral_ = 0.0;
        lastSample_ = now_;
        // Whole cycles and whole periods are subtracted first, where both are integers, so the
        // small remainder keeps its digits in a long run. With N = 100, three periods on, two
        // counts completed and 99.5 cycles since: 200 - 300 + 99.5 = -0.5 cycle, or -pi.
        const double wholeCycles =
            sampleCycles_ - sampleN_ * static_cast<double>(now_.period - sampleStart_.period);
        smp.excessPhaseRad = kTwoPi * (wholeCycles + (theta_ - sampleTheta_) -
                                       sampleN_ * (now_.offset - sampleStart_.offset) / p_.t0);
        r_.samples.push_back(smp);
        ++sampleIndex_;
    }

    void DividerEdgeActs() {
        ++divCount_;
        theta_ = 0.0;
        // The completed count has to be added before nowN_ can change below.
        periodCycles_ += nowN_;
        sampleCycles_ += nowN_;
        // The edge numbered stimAt_ ends the last count with the old divider, and the new value
        // applies from there on.
        if (run_.stimulus.kind == ChargePumpStimulusKind::DividerJump && divCount_ == stimAt_)
            nowN_ = run_.stimulus.nTo;
        // The reference edge of the same number has come already, so the offset is 0 or positive:
        // the divider is late. ReferenceEdgeActs covers the other order, with an offset of 0 or
        // less.
        if (refIndex_ - 1 == divCount_)
            lastOffset_ = Between(now_, lastRef_, p_.t0);
        lastDiv_ = now_;
        // The edge finds the down current on or a reset running. The detector cannot take it in,
        // so it is logged as a slip, though it still counts in divCount_ and in the phase error.
        if (resetPending_ || dn_) {
            Slip(-1);
            return;
        }
        dn_ = true;
        if (up_)
            ArmReset();
    }

    void ReferenceEdgeActs() {
        const std::int64_t m = refIndex_;
        // Record reads the sums of the period that ends here and the time of the edge before, so
        // it must run before they are replaced below.
        Record(m);
        if (divCount_ == m)
            lastOffset_ = Between(lastDiv_, now_, p_.t0);
        lastRef_ = now_;
        periodCharge_ = 0.0;
        periodCycles_ = 0.0;
        periodTheta_ = theta_;
        ++refIndex_;
        // The edge numbered periods is recorded and ends the run, which makes periods + 1 records.
        // No noise is drawn for an edge beyond it.
        if (m >= run_.options.periods) {
            done_ = true;
            return;
        }
        nextRef_ = RefEdge(refIndex_);
        DrawVcoNoise();
        // The mirror of the divider's case: a second reference edge before the reset is over has
        // no effect on the pump and is logged as a slip in the other direction.
        if (resetPending_ || up_) {
            Slip(+1);
            return;
        }
        up_ = true;
        if (dn_)
            ArmReset();
    }

    // Called once both currents are on. A delay of 0 gives a reset event at the same moment, with
    // no charge delivered in between.
    void ArmReset() {
        resetPending_ = true;
        resetAt_ = Advanced(now_, p_.resetS, p_.t0);
    }

    void Slip(int direction) { r_.slips.push_back({Seconds(now_, p_.t0), direction}); }

    void Record(std::int64_t m) {
        ChargePumpTracePoint pt;
        pt.tS = Seconds(now_, p_.t0);
        const double v = TuneVoltage(m_, z_);
        pt.vTuneV = p_.vCenter + v;
        // Positive when the divider lags. At reference edge 10 with 9 divider edges and 95 of 100
        // cycles done, the error is 2 pi (1 - 0.95) = 0.31 rad. Slipped edges are counted too, so
        // the value is not wrapped and can pass 2 pi.
        pt.phaseErrorRad = kTwoPi * (static_cast<double>(m - divCount_) - theta_ / nowN_);
        const double dt = Between(now_, lastRef_, p_.t0);
        // The first record has no period behind it, so it shows the momentary frequency within the
        // rails and no current.
        if (m == 0 || !(dt > 0.0)) {
            pt.frequencyHz = p_.f0 + p_.kvco * std::clamp(v, p_.vLow, p_.vHigh) + vcoHz_;
            pt.pumpCurrentA = 0.0;
        } else {
            // The mean over the period, taken from the cycles gained. Starting 95 cycles into a
            // count, completing 100 and standing at 97 gives 102 cycles, or 102 MHz over 1 us.
            pt.frequencyHz = (periodCycles_ + theta_ - periodTheta_) / dt;
            pt.pumpCurrentA = periodCharge_ / dt;
        }
        pt.pumpChargeC = periodCharge_;
        pt.filterChargeC = CapacitorCharge(m_, z_);
        thinner_->Add(pt);
        Measure(m, pt, v);
        last_ = pt;
    }

    void Measure(std::int64_t m, const ChargePumpTracePoint& pt, double v) {
        if (m < stimAt_)
            return;
        if (m == stimAt_)
            stimT_ = pt.tS;
        const double t = pt.tS;
        freqWatch_.Add(t, std::abs(pt.frequencyHz - target_), tolHz_);
        // Wrapped, so a loop that locks again whole cycles away after slips still counts as
        // locked. The band lies around the steady error, which leakage and mismatch move away from
        // 0.
        phaseWatch_.Add(t, std::abs(Wrapped(pt.phaseErrorRad - steadyRad_)), bandRad_);
        settleWatch_.Add(t, std::abs(v - vTarget_), bandV_);
        const ChargePumpStimulus& st = run_.stimulus;
        const double jump = target_ - p_.f0;
        // Overshoot counts past the target in the direction of the jump. The largest values start
        // at 0, so a response that stays short of the target reports 0.
        if (jump != 0.0) {
            const double dir = jump > 0 ? 1.0 : -1.0;
            overshootHz_ = std::max(overshootHz_, dir * (pt.frequencyHz - target_));
            overshootV_ = std::max(overshootV_, dir * (v - vTarget_));
        }
        if (st.kind == ChargePumpStimulusKind::PhaseStep && st.phaseStepDeg != 0.0) {
            const double dir = st.phaseStepDeg > 0 ? 1.0 : -1.0;
            // A positive step starts with a positive error, so passing the steady error downwards
            // is the overshoot. Reaching 3 degrees beyond it after a step of 30 gives 10 % in
            // Finish.
            overshootRad_ = std::max(overshootRad_, -dir * (pt.phaseErrorRad - steadyRad_));
        }
    }

    void Finish() {
        ChargePumpMeasures& ms = r_.measures;
        ms.stimulusTimeS = stimT_;
        ms.targetFrequencyHz = target_;
        ms.toleranceHz = tolHz_;
        ms.settleBandV = bandV_;
        ms.lockTimeS = freqWatch_.Since(stimT_);
        ms.phaseLockTimeS = phaseWatch_.Since(stimT_);
        ms.settleTimeS = settleWatch_.Since(stimT_);
        ms.finalFrequencyHz = last_.frequencyHz;
        ms.finalPhaseErrorRad = last_.phaseErrorRad;
        ms.finalVTuneV = last_.vTuneV;
        ms.overshootHz = overshootHz_;
        const double jump = std::abs(target_ - p_.f0);
        ms.overshootPercent = jump > 0.0 ? 100.0 * overshootHz_ / jump : 0.0;
        ms.vTuneOvershootV = overshootV_;
        ms.phaseOvershootRad = overshootRad_;
        const ChargePumpStimulus& st = run_.stimulus;
        // A phase step leaves the target frequency alone, so the percentage above is 0 and is
        // replaced by one relative to the step.
        if (st.kind == ChargePumpStimulusKind::PhaseStep && st.phaseStepDeg != 0.0)
            ms.overshootPercent =
                100.0 * overshootRad_ / (std::abs(st.phaseStepDeg) * std::numbers::pi / 180.0);
        ms.cycleSlips = static_cast<std::int64_t>(r_.slips.size());
        ms.railSeconds = railSeconds_;
        ms.steadyPhaseErrorRad = steadyRad_;
        // The index points at the next edge, so one less is the last edge recorded. This holds for
        // a cancelled run too.
        r_.periods = refIndex_ - 1;
        r_.lastEdgeOffsetS = lastOffset_;
    }

    const ChargePumpRun& run_;
    const Plant& p_;
    const ChargePumpFilterModes& m_;
    ChargePumpRunResult& r_;
    Thinner* thinner_ = nullptr;
    std::int64_t bucket_ = 1;

    Gaussian refNoise_;
    Gaussian vcoNoise_;
    double refJitterS_ = 0.0;
    double vcoSigmaHz_ = 0.0;
    double vcoHz_ = 0.0;

    std::int64_t stimAt_ = 0;
    double refRatio_ = 1.0;
    double phaseShiftS_ = 0.0;
    double target_ = 0.0;
    double tolHz_ = 0.0;
    double vTarget_ = 0.0;
    double bandV_ = 0.0;
    double bandRad_ = 0.0;
    double steadyRad_ = 0.0;

    // The loop's state.
    ChargePumpModalState z_{};  // capacitor voltages from vCenter, in modes
    Clock now_;
    double theta_ = 0.0;  // VCO cycles since the last divider edge
    // The divider's present count, which differs from the plant's value after a divider jump.
    double nowN_ = 0.0;
    bool up_ = false, dn_ = false, resetPending_ = false;
    Clock resetAt_;
    int clip_ = 0;               // +1 at Vmax, -1 at Vmin
    std::int64_t refIndex_ = 0;  // the next reference edge
    std::int64_t divCount_ = 0;  // divider edges after the one at t = 0
    Clock nextRef_;
    bool done_ = false;

    // Per period.
    Clock lastRef_;
    Clock lastDiv_;
    double periodCharge_ = 0.0;
    double periodCycles_ = 0.0;  // the divider's counts completed since the last reference edge
    double periodTheta_ = 0.0;
    // Divider edge minus the reference edge of the same number, in seconds, from the last pair
    // seen.
    double lastOffset_ = 0.0;
    double railSeconds_ = 0.0;

    // Samples.
    bool sampling_ = false;
    std::uint32_t samplesPer_ = 0;
    std::int64_t sampleIndex_ = 0;
    std::int64_t sampleEnd_ = 0;
    Clock sampleStart_;
    double sampleTheta_ = 0.0;
    double sampleCycles_ = 0.0;
    double sampleN_ = 0.0;
    Clock lastSample_;
    double sampleIntegral_ = 0.0;  // of Vtune (from vCenter) since the last sample

    // Measures.
    BandWatch freqWatch_, phaseWatch_, settleWatch_;
    double stimT_ = 0.0;
    double overshootHz_ = 0.0, overshootV_ = 0.0, overshootRad_ = 0.0;
    ChargePumpTracePoint last_;
};

}  // namespace

// Returns nothing when the run is valid, otherwise the first rule broken. The settings come first
// because the design and the period 1 / fPFD below depend on them. Ranges are written as negated
// comparisons, so a value that is not a number is refused as well.
std::optional<std::string> CheckChargePumpRun(const ChargePumpRun& run) {
    const ChargePumpSettings& s = run.settings;
    if (const auto rule = CheckChargePumpSettings(s))
        return std::string(rule->message);
    std::string error;
    const ChargePumpParts parts = PartsOfRun(run, error);
    if (!error.empty())
        return error;
    if (auto why = CheckParts(parts))
        return why;
    if (parts.order != s.order)
        return "The parts are of order " + std::to_string(parts.order) + ", the loop of order " +
               std::to_string(s.order);
    const ChargePumpSimOptions& o = run.options;
    const double t0 = 1.0 / s.fPfdHz;
    if (!(o.periods >= 1 && o.periods <= kChargePumpMaxPeriods))
        return "The run must be 1 to " + std::to_string(kChargePumpMaxPeriods) + " periods long";
    if (!(o.resetDelayS >= 0.0 && o.resetDelayS < 0.5 * t0))
        return "The reset delay must be at least 0 and below half the comparison period";
    if (!(std::abs(o.mismatchPercent) <= 50.0))
        return "The mismatch must lie within -50 % to 50 %";
    // The pump has to make up the leaked charge within each period. A leakage equal to the pump
    // current would need the up current on all the time.
    if (!(std::abs(o.leakageA) < s.icpA))
        return "The leakage must be smaller than the pump current";
    const double vc = CenterOf(s, o);
    if (!(vc >= s.vMinV && vc <= s.vMaxV))
        return "The VCO's centre voltage must lie between the rails";
    // The divider needs a VCO that runs forwards at the lowest voltage it can see. The default
    // settings, centred at 2.5 V, give 100 MHz - 20 MHz/V * 2.5 V = 50 MHz.
    if (!(s.n * s.fPfdHz + s.kvcoHzPerV * (s.vMinV - vc) > 0.0))
        return "The VCO's frequency at the lower rail must be positive";
    if (!(o.maxTraceRecords >= kChargePumpMinTraceRecords))
        return "The trace must hold at least " + std::to_string(kChargePumpMinTraceRecords) +
               " records";
    if (!(o.samplesPerPeriod <= kChargePumpMaxSamplesPerPeriod))
        return "At most " + std::to_string(kChargePumpMaxSamplesPerPeriod) + " samples per period";
    if (!(o.sampleFromPeriod >= 0))
        return "The samples must start at a period of the run";
    if (!(o.phaseBandDeg > 0.0 && o.phaseBandDeg <= 180.0))
        return "The phase band must be above 0 and at most 180 degrees";
    if (o.settleBandV && !(*o.settleBandV > 0.0 && std::isfinite(*o.settleBandV)))
        return "The settling band must be a positive number of volts";
    if (o.noise.referenceFloorDbcHz) {
        const double l = *o.noise.referenceFloorDbcHz;
        // The edges' jitter must stay far inside a period.
        if (!(std::isfinite(l) && std::sqrt(std::pow(10.0, l / 10.0) * s.fPfdHz) < 0.05 * kTwoPi))
            return "The reference's noise floor is too high for its edges to stay in order";
    }
    if (o.noise.vcoLevelDbcHz) {
        if (!(std::isfinite(*o.noise.vcoLevelDbcHz) && o.noise.vcoOffsetHz > 0.0 &&
              std::isfinite(o.noise.vcoOffsetHz)))
            return "The VCO's noise needs a finite level at a positive offset";
    }
    const ChargePumpStimulus& st = run.stimulus;
    if (!(st.atPeriod >= 0 && st.atPeriod <= o.periods))
        return "The stimulus must come within the run";
    switch (st.kind) {
        case ChargePumpStimulusKind::DividerJump:
            if (!(WholeNumber(st.nTo) && st.nTo >= 1.0 && st.nTo <= kChargePumpMaxN))
                return "The new divider must be a whole number from 1 to 16777216";
            break;
        case ChargePumpStimulusKind::ReferenceStep:
            if (!(st.fRefToHz >= 0.5 * s.fPfdHz && st.fRefToHz <= 2.0 * s.fPfdHz))
                return "The reference may step to between half and twice its frequency";
            break;
        case ChargePumpStimulusKind::PhaseStep:
            if (!(std::abs(st.phaseStepDeg) < 360.0))
                return "The phase step must lie within -360 to 360 degrees";
            break;
        case ChargePumpStimulusKind::None:
            break;
    }
    return std::nullopt;
}

ChargePumpSteadyPulse SteadyPulseOf(const ChargePumpSettings& s, const ChargePumpSimOptions& o) {
    ChargePumpSteadyPulse p;
    const double m = o.mismatchPercent / 100.0;
    p.upA = s.icpA * (1.0 + 0.5 * m);
    p.downA = s.icpA * (1.0 - 0.5 * m);
    p.leakageA = o.leakageA;
    p.resetS = o.resetDelayS;
    p.periodS = 1.0 / s.fPfdHz;
    // In the steady state the charge over a period is zero: the up current flows for lead plus
    // reset, the down current for the reset, the leakage for the whole period. With 1 mA, 1 uA
    // leakage, 1 us and no mismatch the lead is 1e-12 C / 1e-3 A = 1 ns.
    const double upLead = (p.leakageA * p.periodS + (p.downA - p.upA) * p.resetS) / p.upA;
    const double downLead = ((p.upA - p.downA) * p.resetS - p.leakageA * p.periodS) / p.downA;
    // The two numerators are opposite, so one formula applies at a time, and a negative lead means
    // that the down pulse starts first. A mismatch of 4 % with a 1 ns reset and no leakage gives
    // -0.04 / 0.98 = -0.041 ns.
    p.leadS = upLead >= 0.0 ? upLead : -downLead;
    return p;
}

// Failures come back in the result's error with ok false. The local copy of the run and the plant
// live until the engine has finished, as its references require.
ChargePumpRunResult RunChargePump(const ChargePumpRun& asked, const ChargePumpRunControl& control) {
    ChargePumpRunResult result;
    std::string error;
    const ChargePumpRun run = WithParts(asked, error);
    if (!error.empty()) {
        result.error = error;
        return result;
    }
    if (const auto why = CheckChargePumpRun(run)) {
        result.error = *why;
        return result;
    }
    result.parts = PartsOfRun(run, error);
    const ChargePumpSettings& s = run.settings;
    const ChargePumpSimOptions& o = run.options;
    Plant plant;
    plant.modes = FilterModesOf(result.parts);
    plant.fPfd = s.fPfdHz;
    plant.t0 = 1.0 / s.fPfdHz;
    plant.n = s.n;
    plant.kvco = s.kvcoHzPerV;
    plant.vCenter = CenterOf(s, o);
    // The rails move to the engine's scale, counted from the centre: 0 and 5 V become -2.5 and 2.5
    // V.
    plant.vLow = s.vMinV - plant.vCenter;
    plant.vHigh = s.vMaxV - plant.vCenter;
    plant.f0 = s.n * s.fPfdHz;
    const double mismatch = o.mismatchPercent / 100.0;
    plant.iUp = s.icpA * (1.0 + 0.5 * mismatch);
    plant.iDown = s.icpA * (1.0 - 0.5 * mismatch);
    plant.iLeak = o.leakageA;
    plant.resetS = o.resetDelayS;
    Engine engine(run, plant, result);
    engine.Run(control);
    result.ok = result.error.empty();
    return result;
}

// Computes the response of the linear loop to the same stimulus, one point per reference period,
// with time counted from the stimulus. It applies the same checks as RunChargePump. Rails, slips,
// noise, mismatch and leakage do not enter it.
ChargePumpLinearOverlay LinearOverlayOf(const ChargePumpRun& asked) {
    ChargePumpLinearOverlay o;
    std::string designError;
    const ChargePumpRun run = WithParts(asked, designError);
    if (!designError.empty()) {
        o.error = designError;
        return o;
    }
    if (const auto why = CheckChargePumpRun(run)) {
        o.error = *why;
        return o;
    }
    const ChargePumpParts parts = PartsOfRun(run, designError);
    const ChargePumpStimulus& st = run.stimulus;
    ChargePumpSettings s = run.settings;
    const double f0 = s.n * s.fPfdHz;
    double period = 1.0 / s.fPfdHz;
    double jumpHz = 0.0;       // of the output frequency's target
    double rampRadPerS = 0.0;  // of the reference's phase against the divided VCO's
    double phaseRad = 0.0;
    switch (st.kind) {
        case ChargePumpStimulusKind::DividerJump:
            jumpHz = (st.nTo - s.n) * s.fPfdHz;
            // The phase error starts to ramp at the difference between the reference and the
            // divided VCO. From N = 100 to 101 at 1 MHz that is 1 MHz / 101 = 9901 Hz, times 2 pi.
            rampRadPerS = kTwoPi * jumpHz / st.nTo;
            // The loop after the jump runs with the new divider, so the transfer functions below
            // must see it. The starting frequency f0 was taken before.
            s.n = st.nTo;
            break;
        case ChargePumpStimulusKind::ReferenceStep:
            jumpHz = s.n * (st.fRefToHz - s.fPfdHz);
            rampRadPerS = kTwoPi * (st.fRefToHz - s.fPfdHz);
            // After the step the reference edges come at the new period, and the overlay has to
            // follow that spacing to line up with the records.
            period = 1.0 / st.fRefToHz;
            break;
        case ChargePumpStimulusKind::PhaseStep:
            phaseRad = st.phaseStepDeg * std::numbers::pi / 180.0;
            break;
        case ChargePumpStimulusKind::None:
            break;
    }
    const ChargePumpTransfer t = TransferOf(parts, s);
    // The phase error's transfer E = 1 - H = den(G) / den(H); den(G) ends in s^2.
    RationalFunction errorOverS{t.open.den, t.closed.den};
    // Coefficients run from the highest power down. The last one of den(G) is 0, so dropping it
    // divides by s exactly and avoids a pole at 0 that would have to cancel.
    errorOverS.num.pop_back();  // E / s
    const RationalFunction errorTransfer{t.open.den, t.closed.den};
    RationalFunction closedOverS{t.closed.num, t.closed.den};
    // Appending a zero coefficient multiplies the denominator by s.
    closedOverS.den.push_back(0.0);  // H / s
    // Counts the edges from the stimulus to the end, both included: 951 for a stimulus at period
    // 50 of 1000. The run check keeps this at 1 or more.
    const std::int64_t count64 = run.options.periods - st.atPeriod + 1;
    const auto count = static_cast<std::size_t>(count64);
    o.tS.resize(count);
    o.frequencyHz.assign(count, f0);
    o.phaseErrorRad.assign(count, 0.0);
    for (std::size_t k = 0; k < count; ++k)
        o.tS[k] = static_cast<double>(k) * period;
    // Without a stimulus the flat values set above are the answer.
    if (st.kind == ChargePumpStimulusKind::None) {
        o.ok = true;
        return o;
    }
    // The output's phase in cycles: the target's frequency step through H/s, or the reference
    // phase step (in cycles of the output: N times the step) through H.
    const LinearResponseResult cycles =
        st.kind == ChargePumpStimulusKind::PhaseStep
            ? LinearResponse(t.closed, LinearStimulus::Step, period, count)
            : LinearResponse(closedOverS, LinearStimulus::Step, period, count);
    const LinearResponseResult phase =
        st.kind == ChargePumpStimulusKind::PhaseStep
            ? LinearResponse(errorTransfer, LinearStimulus::Step, period, count)
            : LinearResponse(errorOverS, LinearStimulus::Step, period, count);
    if (!cycles.failure.empty() || !phase.failure.empty()) {
        o.error = !cycles.failure.empty() ? cycles.failure : phase.failure;
        return o;
    }
    // A phase step moves the output by N times as many cycles: 90 degrees at N = 100 is 25 cycles.
    const double cycleScale =
        st.kind == ChargePumpStimulusKind::PhaseStep ? s.n * phaseRad / kTwoPi : jumpHz;
    const double phaseScale = st.kind == ChargePumpStimulusKind::PhaseStep ? phaseRad : rampRadPerS;
    for (std::size_t k = 0; k < count; ++k) {
        // The phase gained over a period divided by the period is a mean frequency, the same kind
        // of figure as the engine records. Point 0 has no predecessor and keeps the starting
        // frequency.
        if (k > 0)
            o.frequencyHz[k] = f0 + cycleScale * (cycles.values[k] - cycles.values[k - 1]) / period;
        o.phaseErrorRad[k] = phaseScale * phase.values[k];
    }
    o.ok = true;
    return o;
}

}  // namespace pw
