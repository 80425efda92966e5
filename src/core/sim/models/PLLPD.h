#pragma once

// Phase detector models. In sampled mode a detector integrates its output analytically over the
// whole sample and delivers the sample's average as Ud; in event mode (the ADPLL) it only
// follows the reference and DCO levels. A detector reads the record and the run's set-up and
// works on the signals it is handed; it keeps only its own state (the reference's sign, its
// flip-flop, the next oscillator edge). Step is deliberately not virtual and is defined here:
// the loop picks the concrete class from the run's detector model and calls its Step
// directly, so the per-sample work is compiled into the loop with the signals in registers.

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
    float EdgeTol = 0.006f;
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

  protected:
    // The events of an edge-triggered sample: the set by the rising reference crossing, the
    // resets by oscillator edges before and after it. Advances RefSign and NextOscEdge.
    EdgeEvents FindEdgeEvents(const SampleFrame& f, const SampledSignals& s);
};

class PD_JK : public PD_Edge {
  public:
    using PD_Edge::PD_Edge;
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

}  // namespace pw
