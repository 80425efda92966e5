#pragma once

// The reference spurs of the charge-pump loop: the tuning voltage's ripple at the harmonics of
// the comparison frequency and the sidebands of the VCO's output at N fPFD +- k fPFD, in dBc.
//
// Measured: the locked loop (no stimulus, no noise) run until its start transient has died away,
// then sampled evenly over a record of whole periods; the output's phase against the carrier
// phi(t) gives the spectrum of the output e^(j phi) and Vtune its ripple, each through a
// Hann-windowed FFT. With whole periods in the record every harmonic falls on its own bin, and
// the ratio of a sideband's bin to the carrier's needs no correction for the window.
//
// Estimated: the pump's current in the periodic steady state (ChargePumpSteadyPulse: the leading
// signal's pulse, the overlap of both, the leakage throughout) as a Fourier series I_k, through the
// filter and the loop's own correction, V_k = Z(j w_k) I_k / (1 + G(j w_k)), to the output's phase
// phi_k = Kvco V_k / (j k fPFD) (the VCO integrating 2 pi Kvco V), and the sideband of that
// narrowband FM: |phi_k| of the carrier, 20 log10 |phi_k| dBc on either side. It holds while the
// phase ripple is far below a radian and the loop's bandwidth far below fPFD; for leakage alone
// and a pulse far shorter than the period it is the familiar I_k = leakage.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/chargepump/ChargePumpNetwork.h"
#include "core/chargepump/ChargePumpSettings.h"
#include "core/chargepump/ChargePumpSim.h"

namespace pw {

struct ChargePumpSpurLine {
    int harmonic = 0;
    double offsetHz = 0.0;  // k fPFD from the carrier
    // The simulated sidebands above and below the carrier, dBc, and the tuning ripple's peak
    // amplitude at k fPFD, V.
    double upperDbc = 0.0;
    double lowerDbc = 0.0;
    double rippleV = 0.0;
    // The frequency-domain estimate of both.
    double estimateDbc = 0.0;
    double estimateRippleV = 0.0;
};

struct ChargePumpSpurEstimate {
    bool ok = false;
    std::string error;
    ChargePumpSteadyPulse pulse;
    std::vector<ChargePumpSpurLine> lines;  // estimate fields only
};

// The estimate for harmonics 1..harmonics (the parts must pass CheckParts).
ChargePumpSpurEstimate EstimateChargePumpSpurs(const ChargePumpParts& p,
                                               const ChargePumpSettings& s,
                                               const ChargePumpSimOptions& o, int harmonics);

struct ChargePumpSpurRequest {
    ChargePumpSettings settings;
    std::optional<ChargePumpParts> parts;  // nothing: the design's
    // The pump's non-idealities, the VCO's centre and the seed; the stimulus, noise, samples and
    // run length are set by the measurement.
    ChargePumpSimOptions options;
    // Periods run before the record; nothing: forty time constants of the closed loop's slowest
    // pole.
    std::optional<std::int64_t> settlePeriods;
    std::uint32_t recordPeriods = 16;      // a power of two
    std::uint32_t samplesPerPeriod = 256;  // a power of two, above twice the harmonics
    int harmonics = 5;
};

inline constexpr int kChargePumpMaxSpurHarmonics = 64;

struct ChargePumpSpurResult {
    bool ok = false;
    bool cancelled = false;
    std::string error;
    std::int64_t settlePeriods = 0;
    ChargePumpSteadyPulse pulse;
    std::vector<ChargePumpSpurLine> lines;
};

ChargePumpSpurResult MeasureChargePumpSpurs(const ChargePumpSpurRequest& request,
                                            const ChargePumpRunControl& control = {});

}  // namespace pw
