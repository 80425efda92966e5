#pragma once

// Oscillator models: the VCO, the VCO with a divide-by-N prescaler, and the ADPLL's gate-level
// increment/decrement counter with its divide-by-ADPLLN output (the DCO). The VCO's Step is
// defined here so that it is compiled into the sampled loop.

#include <algorithm>
#include <cstdint>

#include "core/params/PLLParams.h"
#include "core/sim/LoopState.h"

namespace pw {

class OSC {
  public:
    OSC(const PLLParams* params, const RunSetup* setup) : Params(params), Setup(setup) {}
    OSC(const OSC&) = delete;
    OSC& operator=(const OSC&) = delete;

    const PLLParams* Params;
    const RunSetup* Setup;

  protected:
    // The VCO's constants for a run with a divider of n: the centre and the floor of its
    // angular frequency and what it divides the advance of a sample by.
    void InitVCO(std::uint32_t n);
    // Advances the oscillator phase by one sample at the frequency Uf sets.
    void StepVCO(SampledSignals& s) const {
        const float uctl = std::max(std::min(s.Uf, satP_), satN_);
        float omega = centre_ + (uctl - mid_) * k0_;
        if (omega <= 0.0f) {
            omega = floor_;
        }
        // The advance is formed in float as the model has it; only the running sum is double.
        const float advance = omega / divisor_;
        s.Theta2Start = s.Theta2End;
        s.Theta2End = s.Theta2Start + static_cast<double>(advance);
    }

  private:
    float centre_ = 0.0f;
    float floor_ = 0.0f;
    float divisor_ = 1.0f;
    float mid_ = 0.0f;
    float satP_ = 0.0f;
    float satN_ = 0.0f;
    float k0_ = 0.0f;
};

class OSC_VCO : public OSC {
  public:
    using OSC::OSC;
    void Init() { InitVCO(1); }
    void Step(SampledSignals& s) const { StepVCO(s); }
};

class OSC_VCO_N : public OSC {
  public:
    using OSC::OSC;
    void Init() { InitVCO(Params->N); }
    void Step(SampledSignals& s) const { StepVCO(s); }
};

// A clocked D flip-flop: the output Q and the input D it takes at the next clock.
struct ClockedFF {
    bool Q = false;
    bool D = false;
};

class OSC_ID_Counter : public OSC {
  public:
    using OSC::OSC;
    void Init(EventSignals& e);
    void Step(EventSignals& e);

    int OutLevel = 0;
    bool CountEnable = true;
    std::uint32_t Count = 0;
    ClockedFF CarrySync[3];
    ClockedFF IncPulse;
    ClockedFF BorrowSync[3];
    ClockedFF DecPulse;
    bool ToggleQ = false;
};

}  // namespace pw
