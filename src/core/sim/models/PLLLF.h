#pragma once

// Loop filter models: three first-order analogue sections discretised with the bilinear
// transform (prewarped) at the run's sampling interval, the same sections driven by the PFD's
// UP/DOWN on-times, and the ADPLL's K counter. No virtual operations: the loop calls the Step
// of the class SimulLFType names.

#include <cstdint>

#include "core/params/PLLParams.h"

namespace pw {

// LFMinRatio when no sampling ratio can represent the section (a time constant of 0).
inline constexpr std::int32_t kLFMinRatioUnbounded = -1;

class LF {
  public:
    explicit LF(PLLParams* params) : Params(params) {}
    LF(const LF&) = delete;
    LF& operator=(const LF&) = delete;

    PLLParams* Params;
    float Gain = 1.0f;
    float B0 = 0.0f;
    float B1 = 0.0f;
    float A1 = 0.0f;
    float XIn = 0.0f;
    float YOut = 0.0f;

  protected:
    void InitLeadLag();
    // Uf from Ud/UdPrev by the difference equation (no limiting).
    void StepDifference();
};

class LF_PassiveLL : public LF {
  public:
    using LF::LF;
    void Init();
    void Step();
};

class LF_ActiveLL : public LF {
  public:
    using LF::LF;
    void Init();
    void Step();
};

class LF_ActivePI : public LF {
  public:
    using LF::LF;
    void Init();
    void Step();
};

class LF_KCounter : public LF {
  public:
    using LF::LF;
    void Init();
    void Step();

    std::uint32_t UpCount = 0;
    std::uint32_t DownCount = 0;
};

}  // namespace pw
