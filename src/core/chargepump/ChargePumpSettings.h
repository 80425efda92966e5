#pragma once

// The charge-pump loop as the engineer states it: the plant (pump current, VCO gain and rails,
// divider, comparison frequency), the filter's order and the design targets (bandwidth, phase
// margin, pole ratios), and the frequency jump the lock time is estimated for. One flat value,
// so that the entry rules (ChargePumpChecks.h), the dialog, `set` and the file reader all speak
// of the same members. Everything here is double precision.
//
// The loop. The phase-frequency detector and pump deliver Icp/(2 pi) A per radian of phase
// error into the passive filter's transimpedance Z(s); the VCO turns the tuning voltage into
// Kvco Hz/V, i.e. 2 pi Kvco rad/s/V; the divider divides by N. The open loop is
//   G(s) = (Icp / 2 pi) (2 pi Kvco) Z(s) / (N s) = Icp Kvco Z(s) / (N s)   (Kvco in Hz/V).
// The filter of order 2 is C1 from the pump node to ground beside R2 in series with C2; order 3
// adds R3 in series to the tuning node and C3 from there to ground; order 4 adds R4 and C4 the
// same way. Its transimpedance is
//   Z(s) = (1 + s T2) / (s (A0 + A1 s + A2 s^2 + A3 s^3)),  T2 = R2 C2,  A0 = C1 + C2 + C3 + C4,
// whose denominator is A0 (1 + s T1)(1 + s T3)(1 + s T4) with real poles.

#include <cstdint>

namespace pw {

// Bounds of the entries: beyond them a value is a typing error or outside what the continuous
// loop model describes.
inline constexpr double kChargePumpMaxIcpA = 0.1;
inline constexpr double kChargePumpMaxN = 16777216.0;  // 2^24
inline constexpr double kChargePumpMaxHz = 1.0e12;     // frequencies and Kvco
// The bandwidth must stay below this fraction of the comparison frequency: the pump delivers
// its charge once per period, and the continuous-time model of the loop holds only well below
// the comparison frequency.
inline constexpr double kChargePumpMaxFcFraction = 0.1;

struct ChargePumpSettings {
    // The plant.
    double icpA = 1.0e-3;        // pump current, A
    double kvcoHzPerV = 20.0e6;  // VCO gain, Hz/V
    double n = 100.0;            // divider, a whole number 1..2^24
    double fPfdHz = 1.0e6;       // reference / comparison frequency, Hz
    double vMinV = 0.0;          // the VCO's tuning range (the pump's rails), V
    double vMaxV = 5.0;
    int order = 3;  // of the filter: 2, 3 or 4

    // The design targets.
    double fcHz = 10.0e3;  // loop bandwidth: where |G| crosses 1
    double phaseMarginDeg = 50.0;
    // 1 puts the phase margin's peak at fc; the zero's time constant T2 scales with gamma.
    double gamma = 1.0;
    double t31 = 0.25;  // T3 / T1 (order 3 and 4)
    double t43 = 0.25;  // T4 / T3 (order 4)

    // The lock-time estimate: a jump of the output frequency, settled when it stays within the
    // tolerance (Hz, or ppm of the final output frequency N fPFD).
    double lockJumpHz = 1.0e6;
    double lockTolerance = 1.0e3;
    bool lockToleranceInPpm = false;

    // The pump's non-idealities: the detector's reset delay (the anti-backlash pulse, both
    // currents on together), the up/down current mismatch in % of Icp and the leakage drawn
    // from the pump node. The loop in time and its reference spurs see them; the design and its
    // linear figures do not.
    double resetDelayS = 1.0e-9;
    double mismatchPercent = 0.0;
    double leakageA = 0.0;
};

// The output frequency N fPFD.
inline double OutputFrequencyHz(const ChargePumpSettings& s) {
    return s.n * s.fPfdHz;
}

// The lock tolerance in Hz.
inline double LockToleranceHz(const ChargePumpSettings& s) {
    return s.lockToleranceInPpm ? s.lockTolerance * 1.0e-6 * OutputFrequencyHz(s) : s.lockTolerance;
}

}  // namespace pw
