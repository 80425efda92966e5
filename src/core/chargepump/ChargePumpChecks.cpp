#include "core/chargepump/ChargePumpChecks.h"

#include <array>
#include <cmath>

namespace pw {

namespace {

bool PositiveUpTo(double v, double max) {
    return v > 0.0 && v <= max;
}

bool Finite(double v) {
    return std::isfinite(v);
}

const std::array<ChargePumpRule, 18> kRules = {{
    {"CPIcp", "Icp must be positive and at most 100 mA",
     [](const ChargePumpSettings& s) { return PositiveUpTo(s.icpA, kChargePumpMaxIcpA); }},
    {"CPKvco", "Kvco must be positive and at most 1e12 Hz/V",
     [](const ChargePumpSettings& s) { return PositiveUpTo(s.kvcoHzPerV, kChargePumpMaxHz); }},
    {"CPN", "N must be a whole number from 1 to 16777216",
     [](const ChargePumpSettings& s) {
         return s.n >= 1.0 && s.n <= kChargePumpMaxN && std::floor(s.n) == s.n;
     }},
    {"CPfPFD", "fPFD must be positive and at most 1e12 Hz",
     [](const ChargePumpSettings& s) { return PositiveUpTo(s.fPfdHz, kChargePumpMaxHz); }},
    {"CPVmin", "Vmin must be a finite voltage",
     [](const ChargePumpSettings& s) { return Finite(s.vMinV); }},
    {"CPVmax", "Vmax must be larger than Vmin",
     [](const ChargePumpSettings& s) { return Finite(s.vMaxV) && s.vMaxV > s.vMinV; }},
    {"CPOrder", "The filter order must be 2, 3 or 4",
     [](const ChargePumpSettings& s) { return s.order >= 2 && s.order <= 4; }},
    {"CPfc", "fc must be positive and at most a tenth of fPFD",
     [](const ChargePumpSettings& s) {
         return s.fcHz > 0.0 && s.fcHz <= kChargePumpMaxFcFraction * s.fPfdHz;
     }},
    {"CPPhaseMargin", "The phase margin must lie between 0 and 90 degrees",
     [](const ChargePumpSettings& s) { return s.phaseMarginDeg > 0.0 && s.phaseMarginDeg < 90.0; }},
    {"CPGamma", "Gamma must be positive and at most 100",
     [](const ChargePumpSettings& s) { return PositiveUpTo(s.gamma, 100.0); }},
    {"CPT31", "T31 must lie between 0 and 1",
     [](const ChargePumpSettings& s) { return s.order < 3 || (s.t31 > 0.0 && s.t31 < 1.0); }},
    {"CPT43", "T43 must lie between 0 and 1",
     [](const ChargePumpSettings& s) { return s.order < 4 || (s.t43 > 0.0 && s.t43 < 1.0); }},
    {"CPLockJump", "The frequency jump must be positive and at most 1e12 Hz",
     [](const ChargePumpSettings& s) { return PositiveUpTo(s.lockJumpHz, kChargePumpMaxHz); }},
    {"CPLockTol", "The lock tolerance must be positive",
     [](const ChargePumpSettings& s) { return s.lockTolerance > 0.0 && Finite(s.lockTolerance); }},
    {"CPLockTol", "The lock tolerance must be smaller than the frequency jump",
     [](const ChargePumpSettings& s) { return LockToleranceHz(s) < s.lockJumpHz; }},
    {"CPResetDelay", "The reset delay must be at least 0 and below half the comparison period",
     [](const ChargePumpSettings& s) {
         return s.resetDelayS >= 0.0 && s.resetDelayS < 0.5 / s.fPfdHz;
     }},
    {"CPMismatch", "The mismatch must lie within -50 % to 50 %",
     [](const ChargePumpSettings& s) { return std::abs(s.mismatchPercent) <= 50.0; }},
    {"CPLeakage", "The leakage must be smaller than the pump current",
     [](const ChargePumpSettings& s) { return std::abs(s.leakageA) < s.icpA; }},
}};

}  // namespace

std::span<const ChargePumpRule> ChargePumpRules() {
    return kRules;
}

std::optional<ChargePumpRule> CheckChargePumpSettings(const ChargePumpSettings& s) {
    for (const ChargePumpRule& r : kRules) {
        if (!r.holds(s))
            return r;
    }
    return std::nullopt;
}

}  // namespace pw
