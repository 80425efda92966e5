#include "core/sim/models/PLLLF.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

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

FilterSimplification LF::InitLeadLag(float tauP, float gain) {
    const PLLParams& P = *Params;
    const float f1 = Setup->f1;
    FilterSimplification out;
    Ts = 1.0f / (static_cast<float>(P.SimulnSamp) * f1);
    PFDDriven_ = Setup->types.pd == PDModel::PFD;
    Gain = gain;
    const float r = Ts / kPiPrime;
    XIn = Setup->supplyMid;
    YOut = Setup->supplyMid;
    if (r >= tauP) {
        // The pole cannot be represented: run without the filter.
        if (r >= P.Tau2) {
            out.minRatio =
                CombineRatios({RequiredRatio(P.Tau2, f1, false), RequiredRatio(P.Tau1, f1, false)});
        } else {
            out.minRatio = CombineRatios({RequiredRatio(P.Tau1, f1, false)});
        }
        out.warned = true;
        out.bypassed = true;
        out.tau1Used = 0.0f;
        out.tau2Used = 0.0f;
        return out;
    }
    float Tz;
    if (r >= P.Tau2) {
        // The zero cannot be represented: drop it.
        Tz = 0.0f;
        out.warned = true;
        out.tau1Used = tauP;
        out.tau2Used = 0.0f;
        out.minRatio = CombineRatios({RequiredRatio(P.Tau2, f1, false)});
    } else {
        Tz = Ts / (2.0f * std::tan(Ts / (2.0f * P.Tau2)));
    }
    const float g = (2.0f / Ts) * std::tan(Ts / (2.0f * tauP));
    const float D = 1.0f + 2.0f / (Ts * g);
    B0 = Gain * (1.0f + 2.0f * Tz / Ts) / D;
    B1 = Gain * (1.0f - 2.0f * Tz / Ts) / D;
    const float l = 2.0f / (g * Ts);
    A1 = (1.0f - l) / (1.0f + l);
    return out;
}

// ---- LF_PassiveLL ----

FilterSimplification LF_PassiveLL::Init() {
    return InitLeadLag(Params->Tau1 + Params->Tau2, 1.0f);
}

float LF_PassiveLL::Charge(float A, float B) {
    const PLLParams& P = *Params;
    const float f1 = Setup->f1;
    const float tauSum = P.Tau1 + P.Tau2;
    float x = XIn;
    if (A > 0.0f) {
        x += A * (P.PDSatP - x) / (tauSum * f1);
    }
    x = std::min(x, P.USupP);
    if (B > 0.0f) {
        x += B * (P.PDSatN - x) / (tauSum * f1);
    }
    x = std::max(x, P.USupN);
    XIn = x;
    return x + ((P.PDSatP - x) * A + (P.PDSatN - x) * B) * static_cast<float>(P.SimulnSamp) *
                   P.Tau2 / tauSum;
}

// ---- LF_ActiveLL ----

FilterSimplification LF_ActiveLL::Init() {
    return InitLeadLag(Params->Tau1, Params->Ka);
}

float LF_ActiveLL::Charge(float A, float B) {
    const PLLParams& P = *Params;
    const float f1 = Setup->f1;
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
    return y + (dU * A + dD * B - (A + B) * y) * static_cast<float>(P.SimulnSamp);
}

// ---- LF_ActivePI ----

FilterSimplification LF_ActivePI::Init() {
    const PLLParams& P = *Params;
    const float f1 = Setup->f1;
    FilterSimplification out;
    Ts = 1.0f / (static_cast<float>(P.SimulnSamp) * f1);
    PFDDriven_ = Setup->types.pd == PDModel::PFD;
    float Tz;
    if (Ts / kPiPrime >= P.Tau2) {
        Tz = 0.0f;
        // Without a zero (Tau2 = 0) there is nothing to warn about.
        if (P.Tau2 != 0.0f) {
            out.warned = true;
            out.tau1Used = P.Tau1;
            out.tau2Used = 0.0f;
            out.minRatio = CombineRatios({RequiredRatio(P.Tau2, f1, true)});
        }
    } else {
        Tz = Ts / (2.0f * std::tan(Ts / (2.0f * P.Tau2)));
    }
    B0 = (Ts / 2.0f + Tz) / P.Tau1;
    B1 = (Ts / 2.0f - Tz) / P.Tau1;
    A1 = -1.0f;
    XIn = Setup->supplyMid;
    YOut = Setup->supplyMid;
    return out;
}

float LF_ActivePI::Charge(float A, float B) {
    const PLLParams& P = *Params;
    const float mid = Setup->supplyMid;
    const float f1 = Setup->f1;
    float y = YOut;
    float dU = 0.0f;
    float dD = 0.0f;
    if (A > 0.0f) {
        dU = ChargeActive<true>(y, y + (P.PDSatP - mid) * P.Tau2 / P.Tau1,
                                A * (P.PDSatP - mid) / (P.Tau1 * f1), A, P.LFSatP, P.Tau2, f1);
    }
    if (B > 0.0f) {
        dD = ChargeActive<false>(y, y + (P.PDSatN - mid) * P.Tau2 / P.Tau1,
                                 B * (P.PDSatN - mid) / (P.Tau1 * f1), B, P.LFSatN, P.Tau2, f1);
    }
    YOut = y;
    return y + (dU * A + dD * B - (A + B) * y) * static_cast<float>(P.SimulnSamp);
}

// ---- LF_KCounter ----

FilterSimplification LF_KCounter::Init() {
    UpCount = 0;
    DownCount = 0;
    return {};
}

void LF_KCounter::Step(EventSignals& e) {
    const std::uint32_t K = Params->K;
    if (e.PDState == 1) {
        UpCount = (UpCount + 1 == K) ? 0 : UpCount + 1;
        e.KCarry = UpCount >= K / 2;
    } else {
        DownCount = (DownCount + 1 == K) ? 0 : DownCount + 1;
        e.KBorrow = DownCount >= K / 2;
    }
}

}  // namespace pw
