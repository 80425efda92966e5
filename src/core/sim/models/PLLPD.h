#pragma once

// Phase detector models. In sampled mode a detector integrates its output analytically over the
// whole sample and delivers the sample's average as Ud; in event mode (the ADPLL) it only
// follows the reference and DCO levels. Step is deliberately not virtual: the loop picks the
// concrete class from SimulPDType and calls its Step directly, so the per-sample call can be
// inlined into the loop.

#include <cstdint>

#include "core/params/PLLParams.h"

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

// What a detector's Init needs besides the record: the run's reference table and two controls
// of the simulation panel.
struct PDRunInputs {
    const float* RefTable = nullptr;  // kRefRecordSize floats per period
    unsigned RefPeriods = 0;          // periods in RefTable
    bool AddNoise = false;            // "Add noise" checked
    bool PhiStep = false;             // "phi-step" checked
};

class PD {
  public:
    explicit PD(PLLParams* params) : Params(params) {}
    virtual ~PD() = default;
    PD(const PD&) = delete;
    PD& operator=(const PD&) = delete;

    virtual void Init() {}

    // Hands the detector the run's reference table and panel state; the set-up calls this
    // before Init. It also clears the runaway mark of an earlier run.
    void Attach(const PDRunInputs& run) {
        Run = run;
        RunawayStep_ = 0;
    }

    // The step (SimulStepNo) at which the oscillator phase stopped advancing through the
    // half-turns of a sample (see kPDMaxHalfTurnsPerSegment), or 0. The loop looks at it
    // between chunks of samples.
    std::uint32_t RunawayStep() const { return RunawayStep_; }

    PLLParams* Params;
    float RefSign = -1.0f;
    float OscSign = 1.0f;
    float Out = 0.0f;
    float EdgeTol = 0.006f;
    int State = 0;

  protected:
    PDRunInputs Run;

    // Framing common to every sampled step: SampleTStart/End, the period and the slope.
    // Returns the period index.
    unsigned BeginSample();
    // Reference crossings of the current sample in period p (c1, c2; -1 when absent).
    void CollectCrossings(unsigned p, float& c1, float& c2) const;
    // Oscillator phase at time t of the current sample.
    double PhaseAt(float t) const;
    // Time at which the oscillator reaches phase phi inside the current sample.
    float TimeAtPhase(double phi) const;

    float PhaseSlope = 0.0f;  // radians per reference period

    // x / (SampleTEnd - SampleTStart). With a power-of-two nSamp the sample length is exactly
    // 1/nSamp, and the division is the exact multiplication by nSamp.
    float PerSample(float x) const { return PowerOfTwoSamples_ ? x * SamplesF_ : x / SampleL_; }
    bool PowerOfTwoSamples_ = false;
    float SamplesF_ = 1.0f;
    float SampleL_ = 1.0f;

    // Half-turn number m of the oscillator phase at the sample start (m pi <= theta2 <
    // (m+1) pi). A sample starts where the previous one ended, so m is carried over instead of
    // being found by a division every sample; it is found afresh at the first sample or whenever
    // the phase does not continue.
    double StartHalfTurn();
    void EndHalfTurn(double m);
    double HalfTurnAt_ = 0.0;
    double HalfTurnTheta_ = -1.0;

    // Marks the run as runaway at the current step and leaves the oscillator phase not a
    // number, so that the samples left before the loop looks walk no half-turns at all.
    void MarkRunaway();
    std::uint32_t RunawayStep_ = 0;
};

class PD_MUL : public PD {
  public:
    using PD::PD;
    void Step();

  private:
    // Integrates from (ta, thetaA) to (tb, thetaB); m is the half-turn number at thetaA on
    // entry and at thetaB on return.
    void IntegrateSegment(float ta, double thetaA, float tb, double thetaB, int q, unsigned p,
                          double& m);
};

class PD_EXOR : public PD {
  public:
    using PD::PD;
    void Init() override;
    void Step();       // sampled mode
    void StepEvent();  // event mode

  private:
    void IntegrateSegment(float ta, double thetaA, float tb, double thetaB, double& m);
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
    // The events of an edge-triggered sample in period p: the set by the rising reference
    // crossing, the resets by oscillator edges before and after it. Advances RefSign and
    // NextOscEdge.
    EdgeEvents FindEdgeEvents(unsigned p);
};

class PD_JK : public PD_Edge {
  public:
    using PD_Edge::PD_Edge;
    void Init() override;
    void Step();       // sampled mode
    void StepEvent();  // event mode
};

class PD_PFD : public PD_Edge {
  public:
    using PD_Edge::PD_Edge;
    void Init() override;
    void Step();
};

}  // namespace pw
