#pragma once

// Loop filter models: three first-order analogue sections discretised with the bilinear
// transform (prewarped) at the run's sampling interval, the same sections driven by the PFD's
// UP/DOWN on-times, and the ADPLL's K counter. No virtual operations: the loop calls the Step
// of the class the run's filter model names, defined here so that it is compiled into the loop.

#include <algorithm>
#include <cstdint>

#include "core/params/PLLParams.h"
#include "core/sim/LoopState.h"

namespace pw {

class LF {
  public:
    LF(const PLLParams* params, const RunSetup* setup) : Params(params), Setup(setup) {}
    LF(const LF&) = delete;
    LF& operator=(const LF&) = delete;

    const PLLParams* Params;
    const RunSetup* Setup;
    float Ts = 0.0f;  // the sampling interval, 1 / (nSamp f1)
    float Gain = 1.0f;
    float B0 = 0.0f;
    float B1 = 0.0f;
    float A1 = 0.0f;
    float XIn = 0.0f;
    float YOut = 0.0f;

  protected:
    // The section with pole tauP and zero Tau2 and the given gain; says what it left out.
    FilterSimplification InitLeadLag(float tauP, float gain);
    // Uf from Ud/UdPrev by the difference equation (no limiting).
    void StepDifference(SampledSignals& s) const {
        const float mid = Setup->supplyMid;
        s.UfPrev = s.Uf;
        s.Uf = mid + (-A1 * (s.UfPrev - mid) + B0 * (s.Ud - mid) + B1 * (s.UdPrev - mid));
    }
    // Whether the PFD drives the section with its on-times instead of a voltage.
    bool PFDDriven_ = false;
};

class LF_PassiveLL : public LF {
  public:
    using LF::LF;
    FilterSimplification Init();
    void Step(SampledSignals& s);

  private:
    // The output after a PFD sample with the on-times A (UP) and B (DOWN). Takes and returns
    // values, so that the signals of the loop never leave its registers for this rare path.
    float Charge(float A, float B);
};

class LF_ActiveLL : public LF {
  public:
    using LF::LF;
    FilterSimplification Init();
    void Step(SampledSignals& s);

  private:
    // The output after a PFD sample with the on-times A (UP) and B (DOWN). Takes and returns
    // values, so that the signals of the loop never leave its registers for this rare path.
    float Charge(float A, float B);
};

class LF_ActivePI : public LF {
  public:
    using LF::LF;
    FilterSimplification Init();
    void Step(SampledSignals& s);

  private:
    // The output after a PFD sample with the on-times A (UP) and B (DOWN). Takes and returns
    // values, so that the signals of the loop never leave its registers for this rare path.
    float Charge(float A, float B);
};

class LF_KCounter : public LF {
  public:
    using LF::LF;
    FilterSimplification Init();
    void Step(EventSignals& e);

    std::uint32_t UpCount = 0;
    std::uint32_t DownCount = 0;
};

// ---- The per-sample steps ----

inline void LF_PassiveLL::Step(SampledSignals& s) {
    if (!PFDDriven_) {
        StepDifference(s);
        return;
    }
    s.UfPrev = s.Uf;
    s.Uf = Charge(s.PFDUpTime, s.PFDDownTime);
}

inline void LF_ActiveLL::Step(SampledSignals& s) {
    if (!PFDDriven_) {
        StepDifference(s);
        s.Uf = std::max(std::min(s.Uf, Params->LFSatP), Params->LFSatN);
        return;
    }
    s.UfPrev = s.Uf;
    s.Uf = Charge(s.PFDUpTime, s.PFDDownTime);
}

inline void LF_ActivePI::Step(SampledSignals& s) {
    if (!PFDDriven_) {
        StepDifference(s);
        s.Uf = std::max(std::min(s.Uf, Params->LFSatP), Params->LFSatN);
        return;
    }
    s.UfPrev = s.Uf;
    s.Uf = Charge(s.PFDUpTime, s.PFDDownTime);
}

}  // namespace pw
