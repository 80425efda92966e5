#include "core/sim/models/PLLLF.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "core/sim/SimulTypeCodes.h"
#include "core/sim/models/PLLPD.h"

namespace pw {

namespace {

// The sampling ratio a time constant tau needs, ceil(1/(pi' tau f1)) or floor(..) + 1. A time
// constant of 0 describes an absent element and asks for nothing (nullopt-like: returns 0 and
// sets absent); a ratio beyond the 32-bit range cannot be reached by any sampling.
struct RatioTerm {
    bool absent = false;
    bool unbounded = false;
    std::int32_t value = 0;
};

RatioTerm RequiredRatio(float tau, float f1, bool floorPlusOne) {
    RatioTerm t;
    if (tau == 0.0f) {
        t.absent = true;
        return t;
    }
    const float q = 1.0f / (kPiPrime * tau * f1);
    const float r = floorPlusOne ? std::floor(q) + 1.0f : std::ceil(q);
    if (!std::isfinite(r) || r > 2147483520.0f || r < -2147483520.0f) {
        t.unbounded = true;
        return t;
    }
    t.value = static_cast<std::int32_t>(r);
    return t;
}

// The larger of the required ratios, skipping absent elements; unbounded when any present
// element is unbounded or when every element is absent.
std::int32_t CombineRatios(std::initializer_list<RatioTerm> terms) {
    bool any = false;
    std::int32_t best = 0;
    for (const RatioTerm& t : terms) {
        if (t.absent) {
            continue;
        }
        if (t.unbounded) {
            return kLFMinRatioUnbounded;
        }
        best = any ? std::max(best, t.value) : t.value;
        any = true;
    }
    return any ? best : kLFMinRatioUnbounded;
}

// One half (UP or DOWN) of a PFD sample through an active section. While the response v that
// the on-time t would give stays inside the rail sat, the output y takes the charge inc and v
// is held; otherwise the rail is held and y approaches it with Tau2 (or jumps to it without a
// zero). y never passes the rail. Returns the response held during t.
template <bool Up>
inline float ChargeActive(float& y, float v, float inc, float t, float sat, float tau2, float f1) {
    float held;
    if (Up ? v <= sat : v >= sat) {
        y += inc;
        held = v;
    } else {
        held = sat;
        if (tau2 != 0.0f) {
            y += t * (sat - y) / (tau2 * f1);
        } else {
            y = sat;
        }
    }
    y = Up ? std::min(y, sat) : std::max(y, sat);
    return held;
}

}  // namespace

void LF::InitLeadLag() {
    PLLParams& P = *Params;
    P.SimulTs = 1.0f / (static_cast<float>(P.SimulnSamp) * P.Simulf1);
    P.LFWarning = 0;
    P.LFBypass = 0;
    Gain = (P.SimulLFType == kLFActiveLL) ? P.Ka : 1.0f;
    const float Ts = P.SimulTs;
    const float r = Ts / kPiPrime;
    XIn = P.USupMid;
    YOut = P.USupMid;
    if (r >= P.TauP) {
        // The pole cannot be represented: run without the filter.
        if (r >= P.Tau2) {
            P.LFMinRatio = CombineRatios(
                {RequiredRatio(P.Tau2, P.Simulf1, false), RequiredRatio(P.Tau1, P.Simulf1, false)});
        } else {
            P.LFMinRatio = CombineRatios({RequiredRatio(P.Tau1, P.Simulf1, false)});
        }
        P.LFWarning = 1;
        P.LFBypass = 1;
        P.LFTau1Used = 0.0f;
        P.LFTau2Used = 0.0f;
        return;
    }
    float Tz;
    if (r >= P.Tau2) {
        // The zero cannot be represented: drop it.
        Tz = 0.0f;
        P.LFWarning = 1;
        P.LFTau1Used = P.TauP;
        P.LFTau2Used = 0.0f;
        P.LFMinRatio = CombineRatios({RequiredRatio(P.Tau2, P.Simulf1, false)});
    } else {
        Tz = Ts / (2.0f * std::tan(Ts / (2.0f * P.Tau2)));
    }
    const float g = (2.0f / Ts) * std::tan(Ts / (2.0f * P.TauP));
    const float D = 1.0f + 2.0f / (Ts * g);
    B0 = Gain * (1.0f + 2.0f * Tz / Ts) / D;
    B1 = Gain * (1.0f - 2.0f * Tz / Ts) / D;
    const float l = 2.0f / (g * Ts);
    A1 = (1.0f - l) / (1.0f + l);
}

void LF::StepDifference() {
    PLLParams& P = *Params;
    const float mid = P.USupMid;
    P.UfPrev = P.Uf;
    P.Uf = mid + (-A1 * (P.UfPrev - mid) + B0 * (P.Ud - mid) + B1 * (P.UdPrev - mid));
}

// ---- LF_PassiveLL ----

void LF_PassiveLL::Init() {
    Params->TauP = Params->Tau1 + Params->Tau2;
    InitLeadLag();
}

void LF_PassiveLL::Step() {
    PLLParams& P = *Params;
    if (P.SimulPDType != kPDPFD) {
        StepDifference();
        return;
    }
    P.UfPrev = P.Uf;
    const float A = P.PFDUpTime;
    const float B = P.PFDDownTime;
    const float tauSum = P.Tau1 + P.Tau2;
    float x = XIn;
    if (A > 0.0f) {
        x += A * (P.PDSatP - x) / (tauSum * P.Simulf1);
    }
    x = std::min(x, P.USupP);
    if (B > 0.0f) {
        x += B * (P.PDSatN - x) / (tauSum * P.Simulf1);
    }
    x = std::max(x, P.USupN);
    XIn = x;
    P.Uf = x + ((P.PDSatP - x) * A + (P.PDSatN - x) * B) * static_cast<float>(P.SimulnSamp) *
                   P.Tau2 / tauSum;
}

// ---- LF_ActiveLL ----

void LF_ActiveLL::Init() {
    Params->TauP = Params->Tau1;
    InitLeadLag();
}

void LF_ActiveLL::Step() {
    PLLParams& P = *Params;
    if (P.SimulPDType != kPDPFD) {
        StepDifference();
        P.Uf = std::max(std::min(P.Uf, P.LFSatP), P.LFSatN);
        return;
    }
    P.UfPrev = P.Uf;
    const float A = P.PFDUpTime;
    const float B = P.PFDDownTime;
    const float f1 = P.Simulf1;
    float x = XIn;
    float y = YOut;
    float dU = 0.0f;
    float dD = 0.0f;
    if (A > 0.0f) {
        x += A * (P.PDSatP - x) / (P.Tau1 * f1);
        x = std::min(x, 0.95f * P.PDSatP + 0.05f * P.PDSatN);
        dU = ChargeActive<true>(y, y + (P.PDSatP - x) * P.Ka * P.Tau2 / P.Tau1,
                                P.Ka * (P.PDSatP - x) * A / (P.Tau1 * f1), A, P.LFSatP, P.Tau2, f1);
    }
    if (B > 0.0f) {
        x += B * (P.PDSatN - x) / (P.Tau1 * f1);
        x = std::max(x, 0.95f * P.PDSatN + 0.05f * P.PDSatP);
        dD =
            ChargeActive<false>(y, y + (P.PDSatN - x) * P.Ka * P.Tau2 / P.Tau1,
                                P.Ka * (P.PDSatN - x) * B / (P.Tau1 * f1), B, P.LFSatN, P.Tau2, f1);
    }
    XIn = x;
    YOut = y;
    P.Uf = y + (dU * A + dD * B - (A + B) * y) * static_cast<float>(P.SimulnSamp);
}

// ---- LF_ActivePI ----

void LF_ActivePI::Init() {
    PLLParams& P = *Params;
    P.SimulTs = 1.0f / (static_cast<float>(P.SimulnSamp) * P.Simulf1);
    P.LFWarning = 0;
    P.LFBypass = 0;
    const float Ts = P.SimulTs;
    float Tz;
    if (Ts / kPiPrime >= P.Tau2) {
        Tz = 0.0f;
        // Without a zero (Tau2 = 0) there is nothing to warn about.
        if (P.Tau2 != 0.0f) {
            P.LFWarning = 1;
            P.LFTau1Used = P.Tau1;
            P.LFTau2Used = 0.0f;
            P.LFMinRatio = CombineRatios({RequiredRatio(P.Tau2, P.Simulf1, true)});
        }
    } else {
        Tz = Ts / (2.0f * std::tan(Ts / (2.0f * P.Tau2)));
    }
    B0 = (Ts / 2.0f + Tz) / P.Tau1;
    B1 = (Ts / 2.0f - Tz) / P.Tau1;
    A1 = -1.0f;
    XIn = P.USupMid;
    YOut = P.USupMid;
}

void LF_ActivePI::Step() {
    PLLParams& P = *Params;
    if (P.SimulPDType != kPDPFD) {
        StepDifference();
        P.Uf = std::max(std::min(P.Uf, P.LFSatP), P.LFSatN);
        return;
    }
    P.UfPrev = P.Uf;
    const float A = P.PFDUpTime;
    const float B = P.PFDDownTime;
    const float f1 = P.Simulf1;
    float y = YOut;
    float dU = 0.0f;
    float dD = 0.0f;
    if (A > 0.0f) {
        dU =
            ChargeActive<true>(y, y + (P.PDSatP - P.USupMid) * P.Tau2 / P.Tau1,
                               A * (P.PDSatP - P.USupMid) / (P.Tau1 * f1), A, P.LFSatP, P.Tau2, f1);
    }
    if (B > 0.0f) {
        dD = ChargeActive<false>(y, y + (P.PDSatN - P.USupMid) * P.Tau2 / P.Tau1,
                                 B * (P.PDSatN - P.USupMid) / (P.Tau1 * f1), B, P.LFSatN, P.Tau2,
                                 f1);
    }
    YOut = y;
    P.Uf = y + (dU * A + dD * B - (A + B) * y) * static_cast<float>(P.SimulnSamp);
}

// ---- LF_KCounter ----

void LF_KCounter::Init() {
    UpCount = 0;
    DownCount = 0;
    Params->KCarry = 0;
    Params->KBorrow = 0;
    Params->LFWarning = 0;
}

void LF_KCounter::Step() {
    PLLParams& P = *Params;
    const std::uint32_t K = P.K;
    if (P.PDState == 1) {
        UpCount = (UpCount + 1 == K) ? 0 : UpCount + 1;
        P.KCarry = (UpCount >= K / 2) ? 1 : 0;
    } else {
        DownCount = (DownCount + 1 == K) ? 0 : DownCount + 1;
        P.KBorrow = (DownCount >= K / 2) ? 1 : 0;
    }
}

}  // namespace pw
