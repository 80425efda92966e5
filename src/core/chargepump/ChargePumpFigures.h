#pragma once

// What a charge-pump loop built from given parts does: its open and closed loop, the crossing
// frequency and phase margin there, the closed loop's 3-dB bandwidth and peaking, the filter's
// zero and poles and the closed loop's poles, and the lock time to a frequency tolerance after
// a frequency jump. The design's figures are these of its own parts, so "designed" and "given
// parts" are one computation.
//
// The closed loop here is H(s) = G / (1 + G), from the reference to the divided VCO (so 1 at DC);
// the output frequency follows a jump of the target through the same H.

#include <complex>
#include <optional>
#include <string>
#include <vector>

#include "core/chargepump/ChargePumpNetwork.h"
#include "core/chargepump/ChargePumpSettings.h"
#include "core/design/TransferFunction.h"

namespace pw {

// G(s) = Icp Kvco Z(s) / (N s) with Z from the drawn network. Nothing where the network is
// singular.
std::optional<std::complex<double>> OpenLoopAt(const ChargePumpParts& p,
                                               const ChargePumpSettings& s,
                                               std::complex<double> sValue);

// G and H as polynomials in s (highest power first), from the coefficients of the parts.
struct ChargePumpTransfer {
    RationalFunction open;
    RationalFunction closed;
};
ChargePumpTransfer TransferOf(const ChargePumpParts& p, const ChargePumpSettings& s);

struct LockTimeResult {
    std::optional<double> seconds;
    std::string error;  // when there is no estimate: an unstable loop, a jump beyond the rails
};

// The last time the output frequency after a jump of jumpHz lies further than toleranceHz from
// its final value, in the linear loop: the step response of H, exact at 20000 samples over forty
// time constants of the closed loop's slowest pole (core/design/LinearResponse), the crossing
// placed between the two samples around it by linear interpolation. The jump must fit in the
// tuning range: jumpHz / Kvco volts within Vmax - Vmin. A tolerance at or above the jump is met
// at once (0 s).
LockTimeResult LockTimeOf(const ChargePumpTransfer& t, const ChargePumpSettings& s, double jumpHz,
                          double toleranceHz);

struct ChargePumpFigures {
    bool ok = false;
    std::string error;
    double fcHz = 0.0;  // |G| = 1
    double phaseMarginDeg = 0.0;
    double f3dbHz = 0.0;     // |H| = 1/sqrt(2), above the peak
    double peakingDb = 0.0;  // the largest |H| in dB (0 when H never exceeds 1)
    double peakHz = 0.0;
    double zeroHz = 0.0;                // 1 / (2 pi T2)
    std::vector<double> filterPolesHz;  // of the impedance apart from s = 0, ascending
    std::vector<std::complex<double>> closedLoopPoles;  // of H, rad/s
    LockTimeResult lock;                                // for the settings' jump and tolerance
};

// The figures of the parts (which must pass CheckParts) in the loop of the settings.
ChargePumpFigures FiguresOfParts(const ChargePumpParts& p, const ChargePumpSettings& s);

}  // namespace pw
