#pragma once

// Oscillator models: the VCO, the VCO with a divide-by-N prescaler, and the ADPLL's gate-level
// increment/decrement counter with its divide-by-ADPLLN output (the DCO).

#include <cstdint>

#include "core/params/PLLParams.h"

namespace pw {

class OSC {
  public:
    explicit OSC(PLLParams* params) : Params(params) {}
    OSC(const OSC&) = delete;
    OSC& operator=(const OSC&) = delete;

    PLLParams* Params;
    float UCtl = 0.0f;
    float Omega = 0.0f;

  protected:
    void StepVCO(std::uint32_t n);
};

class OSC_VCO : public OSC {
  public:
    using OSC::OSC;
    void Step() { StepVCO(1); }
};

class OSC_VCO_N : public OSC {
  public:
    using OSC::OSC;
    void Step() { StepVCO(Params->N); }
};

// A clocked D flip-flop: the output Q and the input D it takes at the next clock.
struct ClockedFF {
    bool Q = false;
    bool D = false;
};

class OSC_ID_Counter : public OSC {
  public:
    using OSC::OSC;
    void Init();
    void Step();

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
