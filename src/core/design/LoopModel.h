#pragma once

// The frequency-domain model of the configured loop: its constants, the open- and closed-loop
// gain at one frequency, and the two frequency searches built on it. Everything is single
// precision on purpose: the design results (f3db of the defaults ~ 4055 Hz) come from float
// arithmetic and float search steps.

#include <complex>
#include <cstdint>
#include <string>

#include "core/design/FilterConstants.h"
#include "core/design/LoopConfig.h"
#include "core/params/PLLParams.h"

namespace pw {

// The working set of loop constants. The filter design dialog holds the one instance of the
// run; the design calculations, the Bode window and the simulation set-up all evaluate it.
struct LoopModel {
    // The loop filter; filter.Ka is KaEff, the active lead-lag gain, 1.0 for the other filters
    // and for order 1.
    FilterConstants filter;
    float KdEff = 0.0f;  // effective detector gain
    float K0 = 0.0f;     // VCO gain; K0*KdEff*KaEff/NEff is the loop gain in 1/s
    std::uint32_t NEff = 1;
    std::uint32_t M = 0;
    std::uint32_t K = 0;
    std::uint32_t ADPLLN = 0;
    float wn = 0.0f;        // natural frequency of the loop, rad/s
    float zetaLoop = 0.0f;  // damping factor of the loop
    float ADPLLf3db = 0.0f;
    float ADPLLf0 = 0.0f;
    float fH = 0.0f;
};

// KaEff: PLLParams.Ka for the active lead-lag filter at orders 2 to 5, otherwise 1.0.
float EffectiveKa(const PLLParams& p, const LoopConfig& c);

// KdEff: Kd for the LPLL, otherwise (PDSatP - PDSatN) over the DPLL detector's gain divisor
// (pi, 2pi or 4pi for the EXOR, the JK flip-flop and the PFD; Detectors.h).
float EffectiveKd(const PLLParams& p, const LoopConfig& c);

// NEff: N with the VCO + scaler, otherwise 1.
std::uint32_t EffectiveN(const PLLParams& p, const LoopConfig& c);

// The model as the filter design dialog loads it each time it opens.
LoopModel LoadLoopModel(const PLLParams& p, const LoopConfig& c);

// Copies the filter constants from the record, with KaEff by the same rule as loading; K0,
// KdEff and NEff stay as loaded. Both LPLL/DPLL design calculations start with this.
void RefreshFilterConstants(LoopModel& m, const PLLParams& p, const LoopConfig& c);

// One evaluation, eight floats in this order.
struct LoopResponse {
    std::complex<float> OpenLoop;    // G(j*2*pi*f)
    float OpenLoopMag2 = 0.0f;       // |G|^2 (squared, not |G|)
    float OpenLoopPhase = 0.0f;      // arg G in radians as a sum of terms, never wrapped
    std::complex<float> ClosedLoop;  // H = G / (1 + G)
    float ClosedLoopMag2 = 0.0f;     // |H|^2
    float ClosedLoopPhase = 0.0f;    // arg H in radians
};

// G and H at f Hz (f > 0) for the configuration and the pole choice of the second section.
LoopResponse CalcTransferFunctions(const LoopModel& m, const LoopConfig& c, PoleChoice poles,
                                   float f);

// The same evaluation in double precision, for where the float one overflows or underflows:
// far out in a wide frequency range of a high-order loop |G|^2 leaves the float range (or
// becomes inf/inf) although the response itself is an ordinary number. Only the magnitudes
// and the phases (radians, summed as in LoopResponse).
struct WideLoopResponse {
    double OpenLoopMag2 = 0.0;
    double OpenLoopPhase = 0.0;
    double ClosedLoopMag2 = 0.0;
    double ClosedLoopPhase = 0.0;
};
WideLoopResponse CalcTransferFunctionsWide(const LoopModel& m, const LoopConfig& c,
                                           PoleChoice poles, float f);

// Result of a frequency search. The searches step a float frequency by decades, then by
// 10^0.1, 10^0.01 and 10^0.001; for a loop that passes the entry checks they end after some
// tens of evaluations. A degenerate loop (zero or non-finite gain, NEff = 0) would make the
// plain search run forever, so it is bounded and reports a failure instead.
struct FreqSearch {
    bool ok = false;
    float f = 0.0f;       // Hz, valid when ok
    int evaluations = 0;  // calls of CalcTransferFunctions
    std::string error;    // when !ok: a sentence for the user

    explicit operator bool() const { return ok; }
};

// Bounds of a search: it fails when the frequency leaves this range or after this many
// evaluations. Both lie far outside anything a checked loop needs.
inline constexpr float kSearchMinFreq = 1.0e-30f;
inline constexpr float kSearchMaxFreq = 1.0e30f;
inline constexpr int kSearchMaxEvaluations = 10000;

// Where OpenLoopMag2 falls through 1.0.
FreqSearch CalcCrossoverFreq(const LoopModel& m, const LoopConfig& c, PoleChoice poles);

// Where ClosedLoopMag2 falls through 0.5: the closed loop's -3 dB frequency.
FreqSearch CalcF3db(const LoopModel& m, const LoopConfig& c, PoleChoice poles);

}  // namespace pw
