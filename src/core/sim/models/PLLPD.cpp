#include "core/sim/models/PLLPD.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace pw {

namespace {

// Quarter sample 0 of period 0, the level of a noisy reference at the start of the run. A run
// without periods has no table; it then starts like a clean reference.
inline bool FirstQuarterNonNegative(const PDRunInputs& run) {
    return run.RefTable != nullptr && run.RefPeriods > 0 && RefQuarter(run, 0, 0) >= 0.0f;
}

}  // namespace

void PD::Attach(const PDRunInputs& run) {
    Run = run;
    RunawayStep_ = 0;
    Samples_ = Params->SimulnSamp;
    PowerOfTwoSamples_ = (Samples_ & (Samples_ - 1)) == 0;
    SamplesF_ = static_cast<float>(Samples_);
    SampleStarts_.resize(Samples_);
    SampleEnds_.resize(Samples_);
    for (std::uint32_t r = 0; r < Samples_; ++r) {
        SampleStarts_[r] = static_cast<float>(r) / SamplesF_;
        SampleEnds_[r] = SampleStarts_[r] + 1.0f / SamplesF_;
    }
}

// ---- PD_MUL ----

// ---- PD_EXOR ----

void PD_EXOR::Init() {
    RefSign = (Run.AddNoise && FirstQuarterNonNegative(Run)) ? 1.0f : -1.0f;
}

void PD_EXOR::InitEvents(EventSignals& e) {
    State = (e.RefLevel != e.DCOLevel) ? 1 : 0;
    e.PDState = State;
}

void PD_EXOR::StepEvent(EventSignals& e) {
    State = (e.RefLevel != e.DCOLevel) ? 1 : 0;
    e.PDState = State;
    e.RefEdgeFlag = false;
    e.DCOEdgeFlag = false;
}

// ---- Edge-triggered detectors ----

// ---- PD_JK ----

void PD_JK::Init() {
    if (Run.AddNoise && FirstQuarterNonNegative(Run)) {
        RefSign = 1.0f;
        State = 1;
    } else {
        RefSign = -1.0f;
        State = 0;
    }
}

void PD_JK::InitEvents(EventSignals& e) {
    State = (e.RefLevel == 1) ? 1 : 0;
    e.PDState = State;
}

void PD_JK::StepEvent(EventSignals& e) {
    if (e.RefEdgeFlag) {
        if (e.RefLevel == 1) {
            State = 1;
        }
        e.RefEdgeFlag = false;
    }
    if (e.DCOEdgeFlag) {
        if (e.DCOLevel == 1) {
            State = 0;
        }
        e.DCOEdgeFlag = false;
    }
    e.PDState = State;
}

// ---- PD_PFD ----

void PD_PFD::Init() {
    // The reference at the start: a clean one rises at t = 0, inside the run; a noisy one
    // whose first sample is not negative has risen just before it. The oscillator starts on
    // its rising edge (no step, or a negative step taken just after that edge) or, after a
    // positive phase step, behind the reference with its next edge to come. From rest the
    // flip-flops hold what those edges left: UP where the reference rose before the start and
    // the oscillator's edge is still to come, DOWN where the oscillator's edge came and the
    // reference's is still to come, neither where both came or both are to come.
    const bool refRisen = Run.AddNoise && FirstQuarterNonNegative(Run);
    const bool oscEdgeToCome = Run.PhiStep && Setup->dphiRad > 0.0f;
    State = (refRisen ? 1 : 0) - (oscEdgeToCome ? 0 : 1);
    RefSign = refRisen ? 1.0f : -1.0f;
}

}  // namespace pw
