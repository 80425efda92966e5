#pragma once

// Phase detector models. In sampled mode a detector integrates its output analytically over the
// whole sample and delivers the sample's average as Ud; in event mode (the ADPLL) it only
// follows the reference and DCO levels. A detector reads the record and the run's set-up and
// works on the signals it is handed; it keeps only its own state (the reference's sign, its
// flip-flop, the next oscillator edge). Step is deliberately not virtual and is defined here:
// the loop picks the concrete class from the run's detector model and calls its Step
// directly, so the per-sample work is compiled into the loop with the signals in registers.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/params/PLLParams.h"
#include "core/sim/LoopState.h"

namespace pw {

// The single-precision pi the models use where they say so.
inline constexpr float kPiPrime = 3.14159f;
inline constexpr float kPi = 3.14159265358979f;
// Phase boundaries of the oscillator square wave; the phase is held in double.
inline constexpr double kPiD = 3.14159265358979323846;
inline constexpr double kTwoPiD = 2.0 * kPiD;

// Number of floats per reference period in the reference table, and the offsets of its
// elements: the crossing count, four crossing times (-1 when absent), four quarter samples.
inline constexpr int kRefRecordSize = 9;
inline constexpr int kRefCrossCount = 0;
inline constexpr int kRefCrossTime = 1;
inline constexpr int kRefQuarterSample = 5;

// The most oscillator half-turns one integration segment of a sample walks before the
// detector gives up on the sample: far above what a run is admitted with (the set-up refuses
// more than 1e4 per sample), so that only a phase that no longer advances (NaN, infinity, or
// so large that adding pi leaves it unchanged) trips it.
inline constexpr int kPDMaxHalfTurnsPerSegment = 1 << 16;

// What a detector's Init needs besides the record and the set-up: the run's reference table
// and two controls of the simulation panel.
struct PDRunInputs {
    const float* RefTable = nullptr;  // kRefRecordSize floats per period
    unsigned RefPeriods = 0;          // periods in RefTable
    bool AddNoise = false;            // "Add noise" checked
    bool PhiStep = false;             // "phi-step" checked
};

// One sample as a detector sees it: the period it lies in, its start and end in reference
// periods, the oscillator's phase slope over it and the output integrated so far.
struct SampleFrame {
    unsigned period = 0;
    float t0 = 0.0f;      // start of the sample within the period
    float t1 = 0.0f;      // its end
    float length = 1.0f;  // t1 - t0
    float slope = 0.0f;   // oscillator phase advance per reference period over the sample
    float out = 0.0f;     // the output integrated so far, as an average over the sample
};

class PD {
  public:
    PD(const PLLParams* params, const RunSetup* setup) : Params(params), Setup(setup) {}
    virtual ~PD() = default;
    PD(const PD&) = delete;
    PD& operator=(const PD&) = delete;

    // Sampled mode: the start of a run (the reference's sign, the flip-flop).
    virtual void Init() {}

    // Hands the detector the run's reference table and panel state; the set-up calls this
    // before Init. It takes the samples per period from the record and clears the runaway
    // mark of an earlier run.
    void Attach(const PDRunInputs& run);

    // The step at which the oscillator phase stopped advancing through the half-turns of a
    // sample (see kPDMaxHalfTurnsPerSegment), or 0. The loop looks at it between chunks of
    // samples.
    std::uint32_t RunawayStep() const { return RunawayStep_; }

    const PLLParams* Params;
    const RunSetup* Setup;
    float RefSign = -1.0f;
    int State = 0;

  protected:
    PDRunInputs Run;

    // Framing common to every sampled step: the period, the sample's ends and the slope.
    SampleFrame BeginSample(const SampledSignals& s) const;
    // Reference crossings of the sample (c1, c2; -1 when absent).
    void CollectCrossings(const SampleFrame& f, float& c1, float& c2) const;
    // Oscillator phase at time t of the sample.
    static double PhaseAt(const SampleFrame& f, const SampledSignals& s, float t) {
        return s.Theta2Start + static_cast<double>(f.slope * (t - f.t0));
    }
    // Time at which the oscillator reaches phase phi inside the sample.
    static float TimeAtPhase(const SampleFrame& f, const SampledSignals& s, double phi) {
        return f.t0 + static_cast<float>(phi - s.Theta2Start) / f.slope;
    }

    // x / (t1 - t0). With a power-of-two nSamp the sample length is exactly 1/nSamp, and the
    // division is the exact multiplication by nSamp.
    float PerSample(const SampleFrame& f, float x) const {
        return PowerOfTwoSamples_ ? x * SamplesF_ : x / f.length;
    }
    std::uint32_t Samples_ = 1;
    bool PowerOfTwoSamples_ = true;
    float SamplesF_ = 1.0f;
    // Where each sample of a period starts and ends, r / nSamp and that plus 1 / nSamp, formed
    // once for the run.
    std::vector<float> SampleStarts_;
    std::vector<float> SampleEnds_;

    // Half-turn number m of the oscillator phase at the sample start (m pi <= theta2 <
    // (m+1) pi). A sample starts where the previous one ended, so m is carried over in the
    // signals instead of being found by a division every sample; it is found afresh at the
    // first sample of a run or whenever the phase does not continue.
    static double StartHalfTurn(const SampledSignals& s) {
        if (s.Theta2Start == s.halfTurnPhase) {
            return s.halfTurn;
        }
        return std::floor(s.Theta2Start / kPiD);
    }
    static void EndHalfTurn(SampledSignals& s, double m) {
        s.halfTurn = m;
        s.halfTurnPhase = s.Theta2End;
    }

    // Marks the run as runaway at `step` and gives the oscillator phase to leave behind: not
    // a number, so that the samples left before the loop looks walk no half-turns at all.
    // (Taking the step rather than the signals keeps them in the loop's registers.)
    double MarkRunaway(std::uint32_t step) {
        if (RunawayStep_ == 0) {
            RunawayStep_ = step > 1 ? step : 1;
        }
        return std::numeric_limits<double>::quiet_NaN();
    }
    std::uint32_t RunawayStep_ = 0;

    // Sign of the oscillator square wave in half-turn number m (m = floor(theta / pi)): +1
    // while m is even. m is a whole number held in double; the guard keeps a non-finite phase
    // from reaching the integer conversion.
    static float ParitySign(double m) {
        if (!(std::fabs(m) < 9.0e18)) {
            return 1.0f;
        }
        return (static_cast<std::int64_t>(m) & 1) ? -1.0f : 1.0f;
    }
};

class PD_MUL : public PD {
  public:
    using PD::PD;
    void Step(SampledSignals& s);

  private:
    // Integrates from (ta, thetaA) to (tb, thetaB); m is the half-turn number at thetaA on
    // entry and at thetaB on return.
    void IntegrateSegment(SampleFrame& f, SampledSignals& s, float ta, double thetaA, float tb,
                          double thetaB, int q, double& m);
};

class PD_EXOR : public PD {
  public:
    using PD::PD;
    void Init() override;
    void Step(SampledSignals& s);  // sampled mode
    // Event mode: the start of a run from the levels, and the step at a level change.
    void InitEvents(EventSignals& e);
    void StepEvent(EventSignals& e);

  private:
    void IntegrateSegment(SampleFrame& f, SampledSignals& s, float ta, double thetaA, float tb,
                          double thetaB, double& m);
};

// Shared by the JK flip-flop and the PFD: set event, reset events and the next oscillator edge.
struct EdgeEvents {
    bool set = false;
    bool resetBefore = false;
    bool resetAfter = false;
    float ts = 0.0f;
    float rb = 0.0f;
    float ra = 0.0f;
};

// Common part of the two edge-triggered detectors.
class PD_Edge : public PD {
  public:
    using PD::PD;

    double NextOscEdge = 0.0;  // radians: the next rising oscillator edge still to be processed
    // How far past a sample's end (radians) an oscillator edge is still taken in that sample.
    // The JK flip-flop takes one up to 0.006 rad early: its sample then averages a little
    // above its level and the next one makes up for it, which its voltage-driven filter takes
    // as it comes. The PFD takes an edge only in the sample it falls in: taken early it would
    // leave an on-time that is negative, which the filters' charge cannot take (Uf jumped by
    // |B| nSamp Uf and the PI's integrator lost the pulse).
    double EdgeTol = 0.0;

  protected:
    // The events of an edge-triggered sample: the set by the rising reference crossing, the
    // resets by oscillator edges before and after it. Advances RefSign and NextOscEdge.
    EdgeEvents FindEdgeEvents(const SampleFrame& f, const SampledSignals& s);
};

class PD_JK : public PD_Edge {
  public:
    PD_JK(const PLLParams* params, const RunSetup* setup) : PD_Edge(params, setup) {
        EdgeTol = 0.006f;
    }
    void Init() override;
    void Step(SampledSignals& s);  // sampled mode
    void InitEvents(EventSignals& e);
    void StepEvent(EventSignals& e);  // event mode
};

class PD_PFD : public PD_Edge {
  public:
    using PD_Edge::PD_Edge;
    void Init() override;
    void Step(SampledSignals& s);
};

// ---- The per-sample steps ----

// The first rising oscillator edge above phase theta.
inline double NextEdgeAbove(double theta) {
    return kTwoPiD * (std::floor(theta / kTwoPiD) + 1.0);
}

// Quarter sample q of period p of the reference table.
inline float RefQuarter(const PDRunInputs& run, unsigned p, int q) {
    return run.RefTable[static_cast<std::size_t>(p) * kRefRecordSize + kRefQuarterSample + q];
}

[[gnu::always_inline]] inline SampleFrame PD::BeginSample(const SampledSignals& s) const {
    SampleFrame f;
    f.period = s.period;
    f.t0 = SampleStarts_[s.sampleInPeriod];
    f.t1 = SampleEnds_[s.sampleInPeriod];
    f.length = f.t1 - f.t0;
    f.slope = PerSample(f, static_cast<float>(s.Theta2End - s.Theta2Start));
    f.out = 0.0f;
    return f;
}

[[gnu::always_inline]] inline void PD::CollectCrossings(const SampleFrame& f, float& c1,
                                                        float& c2) const {
    c1 = -1.0f;
    c2 = -1.0f;
    const float* rec =
        Run.RefTable + static_cast<std::size_t>(f.period) * kRefRecordSize + kRefCrossTime;
    int taken = 0;
    for (int i = 0; i < 4 && taken < 2; ++i) {
        const float t = rec[i];
        // -1 marks an empty entry and never lies in [t0, t1).
        if (t >= f.t0 && t < f.t1) {
            (taken == 0 ? c1 : c2) = t;
            ++taken;
        }
    }
}

[[gnu::always_inline]] inline void PD_EXOR::IntegrateSegment(SampleFrame& f, SampledSignals& s,
                                                             float ta, double thetaA, float tb,
                                                             double thetaB, double& m) {
    const float satP = Params->PDSatP;
    const float satN = Params->PDSatN;
    double b = (m + 1.0) * kPiD;
    int passes = 0;
    while (thetaB > b) {
        if (++passes > kPDMaxHalfTurnsPerSegment) {
            s.Theta2End = MarkRunaway(s.step);
            break;
        }
        const float oscSign = ParitySign(m);
        const float tbEdge = ta + static_cast<float>(b - thetaA) / f.slope;
        const float U = (RefSign != oscSign) ? satP : satN;
        f.out += PerSample(f, (tbEdge - ta) * U);
        ta = tbEdge;
        thetaA = b;
        b += kPiD;
        m += 1.0;
    }
    const float oscSign = ParitySign(m);
    const float U = (RefSign != oscSign) ? satP : satN;
    f.out += PerSample(f, (tb - ta) * U);
}

[[gnu::always_inline]] inline void PD_EXOR::Step(SampledSignals& s) {
    SampleFrame f = BeginSample(s);
    float c[2];
    int taken = 0;
    {
        const float* rec =
            Run.RefTable + static_cast<std::size_t>(f.period) * kRefRecordSize + kRefCrossTime;
        for (int i = 0; i < 4 && taken < 2; ++i) {
            // -1 marks an empty entry and never lies in [t0, t1).
            if (rec[i] >= f.t0 && rec[i] < f.t1) {
                c[taken++] = rec[i];
            }
        }
    }
    double m = StartHalfTurn(s);
    // The segments between the crossings; each reads the end phase when it starts (a
    // runaway segment leaves it NaN).
    float ta = f.t0;
    double thetaA = s.Theta2Start;
    for (int i = 0; i < taken; ++i) {
        const double thc = PhaseAt(f, s, c[i]);
        IntegrateSegment(f, s, ta, thetaA, c[i], thc, m);
        RefSign = -RefSign;
        ta = c[i];
        thetaA = thc;
    }
    IntegrateSegment(f, s, ta, thetaA, f.t1, s.Theta2End, m);
    EndHalfTurn(s, m);
    s.UdPrev = s.Ud;
    s.Ud = f.out;
}

[[gnu::always_inline]] inline void PD_MUL::Step(SampledSignals& s) {
    SampleFrame f = BeginSample(s);
    const float t0 = f.t0;
    const float t1 = f.t1;
    float d = -1.0f;
    for (float cand : {0.25f, 0.5f, 0.75f}) {
        if (t0 < cand && cand < t1) {
            d = cand;
            break;
        }
    }
    double m = StartHalfTurn(s);
    if (d > 0.0f) {
        const double thetaD = PhaseAt(f, s, d);
        const int q = static_cast<int>(std::floor(4.0f * d));
        IntegrateSegment(f, s, t0, s.Theta2Start, d, thetaD, q - 1, m);
        IntegrateSegment(f, s, d, thetaD, t1, s.Theta2End, q, m);
    } else {
        IntegrateSegment(f, s, t0, s.Theta2Start, t1, s.Theta2End,
                         static_cast<int>(std::floor(4.0f * t0)), m);
    }
    EndHalfTurn(s, m);
    s.UdPrev = s.Ud;
    s.Ud = f.out;
}

inline void PD_MUL::IntegrateSegment(SampleFrame& f, SampledSignals& s, float ta, double thetaA,
                                     float tb, double thetaB, int q, double& m) {
    const PLLParams& P = *Params;
    const float noise = RefQuarter(Run, f.period, q);
    const float h = 0.05f;
    const float gain = P.Kd * kPi / 4.0f;
    const float twoPi = 2.0f * kPi;
    const float lo = P.PDSatN;
    const float hi = P.PDSatP;
    const float mid = Setup->supplyMid;
    float sum = f.out;
    float oscSign = 1.0f;

    // Trapezoidal walk from a to b: full sub-steps while they end before b, then the rest.
    // The sine at a sub-step's end is reused as the next one's start.
    auto walk = [&](float a, float b) {
        // The times lie inside one period; far outside it s += h would stop advancing.
        if (!(a > -1.0f && b < 2.0f)) {
            s.Theta2End = MarkRunaway(s.step);
            return;
        }
        float x = a;
        float sinX = std::sin(twoPi * x);
        float x2 = x + h;
        while (x2 < b) {
            const float sinX2 = std::sin(twoPi * x2);
            const float v = std::clamp(((sinX + sinX2) * gain + noise) * oscSign + mid, lo, hi);
            sum += PerSample(f, v * h);
            x += h;
            x2 += h;
            sinX = sinX2;
        }
        const float v =
            std::clamp(((sinX + std::sin(twoPi * b)) * gain + noise) * oscSign + mid, lo, hi);
        sum += PerSample(f, v * (b - x));
    };

    double b = (m + 1.0) * kPiD;
    int passes = 0;
    while (thetaB > b) {
        if (++passes > kPDMaxHalfTurnsPerSegment) {
            s.Theta2End = MarkRunaway(s.step);
            break;
        }
        oscSign = ParitySign(m);
        const float tbEdge = ta + static_cast<float>(b - thetaA) / f.slope;
        walk(ta, tbEdge);
        ta = tbEdge;
        thetaA = b;
        b += kPiD;
        m += 1.0;
    }
    oscSign = ParitySign(m);
    walk(ta, tb);
    f.out = sum;
}

[[gnu::always_inline]] inline EdgeEvents PD_Edge::FindEdgeEvents(const SampleFrame& f,
                                                                 const SampledSignals& s) {
    float c1, c2;
    CollectCrossings(f, c1, c2);
    EdgeEvents ev;

    // The set event: the rising reference crossing of the sample.
    if (c2 >= 0.0f) {
        ev.set = true;
        ev.ts = (RefSign > 0.0f) ? c2 : c1;
    } else if (c1 >= 0.0f) {
        if (RefSign > 0.0f) {
            RefSign = -1.0f;
        } else {
            ev.set = true;
            ev.ts = c1;
            RefSign = 1.0f;
        }
    }

    // The next oscillator edge; the first sample of a run ignores what an earlier run left.
    double E = (s.step == 1) ? NextEdgeAbove(s.Theta2Start) : NextOscEdge;
    // An edge a little past the sample's end counts as reached up to EdgeTol (see there).
    const double thetaEnd = s.Theta2End;
    auto reached = [&](double edge) { return edge - EdgeTol <= thetaEnd; };

    // Reset events, before and after the set.
    if (ev.set) {
        if (reached(E)) {
            const float te = TimeAtPhase(f, s, E);
            E += kTwoPiD;
            if (te >= ev.ts) {
                ev.resetAfter = true;
                ev.ra = te;
            } else {
                ev.resetBefore = true;
                ev.rb = te;
                const double thetaS = PhaseAt(f, s, ev.ts);
                E = NextEdgeAbove(thetaS);
                if (reached(E)) {
                    ev.resetAfter = true;
                    ev.ra = ev.ts + static_cast<float>(E - thetaS) / f.slope;
                    E += kTwoPiD;
                }
            }
        }
    } else if (reached(E)) {
        ev.resetBefore = true;
        ev.rb = TimeAtPhase(f, s, E);
        E += kTwoPiD;
    }

    // The next edge never lags behind the sample end.
    NextOscEdge = std::max(E, NextEdgeAbove(thetaEnd));
    return ev;
}

[[gnu::always_inline]] inline void PD_JK::Step(SampledSignals& s) {
    const SampleFrame f = BeginSample(s);
    const EdgeEvents ev = FindEdgeEvents(f, s);
    const float t0 = f.t0;
    const float t1 = f.t1;
    const float L = t1 - t0;
    float H = 0.0f;
    const bool q1 = State == 1;
    if (ev.set) {
        if (ev.resetBefore && ev.resetAfter) {
            H = q1 ? (ev.rb - t0) + (ev.ra - ev.ts) : ev.ra - ev.ts;
            State = 0;
        } else if (ev.resetBefore) {
            H = q1 ? (ev.rb - t0) + (t1 - ev.ts) : t1 - ev.ts;
            State = 1;
        } else if (ev.resetAfter) {
            H = q1 ? ev.ra - t0 : ev.ra - ev.ts;
            State = 0;
        } else {
            H = q1 ? L : t1 - ev.ts;
            State = 1;
        }
    } else if (ev.resetBefore) {
        H = q1 ? ev.rb - t0 : 0.0f;
        State = 0;
    } else {
        H = q1 ? L : 0.0f;
    }
    s.UdPrev = s.Ud;
    s.Ud = PerSample(f, H * Params->PDSatP + (L - H) * Params->PDSatN);
}

[[gnu::always_inline]] inline void PD_PFD::Step(SampledSignals& s) {
    const PLLParams& P = *Params;
    const SampleFrame f = BeginSample(s);
    const EdgeEvents ev = FindEdgeEvents(f, s);
    const float t0 = f.t0;
    const float t1 = f.t1;
    const float L = t1 - t0;
    const float ts = ev.ts, rb = ev.rb, ra = ev.ra;
    float A = 0.0f;  // UP time
    float B = 0.0f;  // DOWN time
    const int S = State;
    if (ev.set) {
        if (ev.resetBefore && ev.resetAfter) {
            if (S < 0) {
                B = t1 + ts - t0 - ra;
                State = -1;
            } else if (S == 0) {
                B = t1 + ts - rb - ra;
                State = -1;
            } else {
                A = (rb - t0) + (ra - ts);
                State = 0;
            }
        } else if (ev.resetBefore) {
            if (S < 0) {
                B = ts - t0;
                State = 0;
            } else if (S == 0) {
                B = ts - rb;
                State = 0;
            } else {
                A = (rb - t0) + (t1 - ts);
                State = 1;
            }
        } else if (ev.resetAfter) {
            if (S < 0) {
                B = (ts - t0) + (t1 - ra);
                State = -1;
            } else if (S == 0) {
                A = ra - ts;
                State = 0;
            } else {
                A = ra - t0;
                State = 0;
            }
        } else {
            if (S < 0) {
                B = ts - t0;
                State = 0;
            } else if (S == 0) {
                A = t1 - ts;
                State = 1;
            } else {
                A = L;
                State = 1;
            }
        }
    } else if (ev.resetBefore) {
        if (S < 0) {
            B = L;
            State = -1;
        } else if (S == 0) {
            B = t1 - rb;
            State = -1;
        } else {
            A = rb - t0;
            State = 0;
        }
    } else {
        if (S < 0) {
            B = L;
        } else if (S > 0) {
            A = L;
        }
    }
    const float mid = Setup->supplyMid;
    s.UdPrev = s.Ud;
    s.Ud = ((P.PDSatP - mid) * A + (P.PDSatN - mid) * B) * static_cast<float>(P.SimulnSamp) + mid;
    s.PFDUpTime = A;
    s.PFDDownTime = B;
}

}  // namespace pw
