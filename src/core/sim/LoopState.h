#pragma once

// The working state of one simulation run, owned by the engine (SimulEngine) and never kept in
// the record: the record holds what the user entered, the engine reads it and writes only its
// own state, so that one record can feed many engines at once.
//
//  - SimulTypes: which models the run is made of, derived from the configuration in one place
//    (SimulTypesFromConfig in SimulSetup.h);
//  - RunSetup: what the set-up makes of record, configuration and switches (the reference
//    frequency, the rest level, the numbers of periods and steps, the lock band); fixed while
//    the run goes and what the display, the protocol texts and the summaries read afterwards;
//  - FilterSimplification: what the loop filter's set-up had to leave out because the sampling
//    cannot represent a time constant (the sampling-ratio warning);
//  - SampledSignals, EventSignals: the values the models hand each other from one sample (one
//    event) to the next in the sampled loop and in the ADPLL's event loop; SampleAverages:
//    the four-sample means the sampled loop records with "Filter".

#include <cstdint>
#include <limits>

#include "core/design/Detectors.h"
#include "core/design/LoopConfig.h"

namespace pw {

// The loop filter and the oscillator a run steps; the K counter and the I/D counter are the
// ADPLL's.
enum class LFModel { PassiveLL, ActiveLL, ActivePI, KCounter };
enum class OscModel { VCO, VCOScaler, IDCounter };

struct SimulTypes {
    LoopCategory loop = LoopCategory::LPLL;
    PDModel pd = PDModel::Multiplier;
    LFModel lf = LFModel::PassiveLL;
    OscModel osc = OscModel::VCO;

    bool operator==(const SimulTypes&) const = default;
};

struct RunSetup {
    SimulTypes types;
    std::uint32_t nSamp = 1;     // samples per reference period (1 for the ADPLL)
    float f1 = 0.0f;             // the reference frequency: f0, or f0 + df with a frequency step
    float dphiRad = 0.0f;        // the phase step in radians (phase step only)
    float supplyMid = 0.0f;      // (USupP + USupN) / 2, where the signals rest
    float snrLin = 0.0f;         // 10^(SNR/10), with noise only
    std::int32_t periods = 0;    // floor(T f1), the reference periods of the run
    std::uint32_t steps = 0;     // samples (LPLL, DPLL) or periods (ADPLL) the loop takes
    double lockBand = 0.0;       // degrees either side of the settled phase error (LockMeter.h)
    double lockTolerance = 0.0;  // Hz the final frequency may lie off, 0: none asked for
    double restPhase = 0.0;      // the lock meter's phase error at the detector's rest (degrees)
};

// FilterSimplification::minRatio when no sampling ratio can represent the section (a time
// constant of 0).
inline constexpr std::int32_t kLFMinRatioUnbounded = -1;

struct FilterSimplification {
    bool warned = false;        // a time constant was dropped: the sampling-ratio warning
    bool bypassed = false;      // the pole was dropped too: the loop runs without the filter
    std::int32_t minRatio = 0;  // the sampling ratio that would keep the section, or unbounded
    float tau1Used = 0.0f;      // the time constants the run uses instead
    float tau2Used = 0.0f;
};

struct SampledSignals {
    // The sample being computed: its number from 1, its reference period from 0 and its place
    // in that period, (step - 1) / nSamp and (step - 1) % nSamp (the loop counts them on).
    std::uint32_t step = 0;
    std::uint32_t period = 0;
    std::uint32_t sampleInPeriod = 0;
    // The oscillator phase at the start and the end of the sample. The phase is unbounded;
    // held in double so that late in a long run a sample's phase advance keeps its fraction.
    double Theta2Start = 0.0;
    double Theta2End = 0.0;
    float Ud = 0.0f;
    float UdPrev = 0.0f;
    float Uf = 0.0f;
    float UfPrev = 0.0f;
    // The PFD's UP and DOWN on-times within the sample, in reference periods.
    float PFDUpTime = 0.0f;
    float PFDDownTime = 0.0f;
    // The half-turn number m of the oscillator phase where the detector's last sample ended
    // (m pi <= phase < (m+1) pi) and that phase: a sample that starts there carries m on
    // instead of finding it by a division. Not a number before the first sample of a run.
    double halfTurn = 0.0;
    double halfTurnPhase = std::numeric_limits<double>::quiet_NaN();

    // Puts the counters at sample k (from 1) of a run with nSamp samples per period.
    void AtStep(std::uint32_t k, std::uint32_t nSamp) {
        step = k;
        period = (k - 1) / nSamp;
        sampleInPeriod = (k - 1) - period * nSamp;
    }
};

// The "Filter" switch's records: the means of the last four samples of Ud and Uf and those
// samples, newest first.
struct SampleAverages {
    float ud = 0.0f;
    float uf = 0.0f;
    float udDelay[4] = {};
    float ufDelay[4] = {};
};

struct EventSignals {
    std::uint32_t period = 0;  // the reference period being computed, from 1
    // Times of the next K-counter clock, I/D-counter clock and reference edge, in reference
    // periods from the start of the current one.
    float TNextKClock = 0.0f;
    float TNextIDClock = 0.0f;
    float TNextRefEdge = 0.0f;
    std::uint32_t RefEdgeIndex = 0;  // the reference edge TNextRefEdge is
    std::int32_t RefLevel = 0;
    std::int32_t DCOLevel = 0;
    std::int32_t PDState = 0;
    bool RefEdgeFlag = false;  // the reference changed level at this event
    bool DCOEdgeFlag = false;  // the DCO changed level at this event
    bool KCarry = false;
    bool KBorrow = false;
    // The last two rising DCO edges, in reference periods from the start of the run; double
    // for the same reason as the oscillator phase.
    bool DCOEdgeSeen = false;  // a rising edge fell into the current period
    double TDCOEdgePrev = 0.0;
    double TDCOEdge = 0.0;
    // Rising DCO edges since the start: the DCO's whole turns, which the unwrapped phase error
    // holds against the reference's periods.
    std::uint64_t DCORisingEdges = 0;
};

struct LoopState {
    RunSetup run;
    FilterSimplification filter;
    SampledSignals sampled;
    SampleAverages averages;
    EventSignals events;
};

}  // namespace pw
