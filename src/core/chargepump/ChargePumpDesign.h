#pragma once

// The charge-pump loop designed from the engineer's targets: the time constants that make the
// open loop cross 0 dB exactly at fc with exactly the phase margin asked for, and the parts of
// the passive filter that realise them.
//
// The conditions. With x = 2 pi fc, the poles of the impedance T1, T3 = T31 T1 and T4 = T43 T3
// (those of the order) and the zero T2, the phase margin at fc is
//   phi = atan(x T2) - atan(x T1) - atan(x T3) - atan(x T4),
// and its slope against frequency there is zero when
//   T2 / (1 + x^2 T2^2) = S,  S = sum of Ti / (1 + x^2 Ti^2) over the poles,
// whose larger root is T2* = (1 + sqrt(1 - 4 x^2 S^2)) / (2 x^2 S). The design takes
// T2 = gamma T2*: gamma = 1 puts the margin's peak exactly at fc. For order 2, S = T1/(1 + x^2
// T1^2) and T2* = 1/(x^2 T1), the usual T2 = gamma / (x^2 T1); for orders 3 and 4 it is the exact
// form of the usual T2 = gamma / (x^2 (T1 + T3 + T4)), which the sum approximates. The margin falls
// steadily as T1 grows, so T1 is found by bisection; a peak at fc needs 2 x S <= 1, which bounds
// T1 and so the lowest margin the pole ratios allow. A0 then makes |G(j x)| = 1.
//
// The parts. Order 2 is determined by the coefficients. Order 3 leaves one part free: C1 is the
// one at which C3 is largest (dC3/dC1 = 0), the largest capacitor at the VCO input, where the
// VCO's own input capacitance and leakage matter least. Order 4 leaves two free: of all the parts
// that realise the coefficients, the ones with the largest C4, for the same reason (found by a
// search over the ratios R4/R3 and C4/C3).

#include <optional>
#include <string>

#include "core/chargepump/ChargePumpFigures.h"
#include "core/chargepump/ChargePumpNetwork.h"
#include "core/chargepump/ChargePumpSettings.h"

namespace pw {

struct ChargePumpTimeConstants {
    int order = 2;
    double t1 = 0.0, t2 = 0.0, t3 = 0.0, t4 = 0.0;  // s; t3, t4 zero below their order
    double a0 = 0.0;                                // F, the total capacitance
};

// The coefficients of the impedance the time constants describe.
ImpedanceCoefficients CoefficientsOf(const ChargePumpTimeConstants& t);

struct TimeConstantsResult {
    std::optional<ChargePumpTimeConstants> constants;
    std::string error;  // when no time constants meet the targets
};
// The time constants for the settings (which must pass CheckChargePumpSettings).
TimeConstantsResult DesignTimeConstants(const ChargePumpSettings& s);

struct PartsResult {
    std::optional<ChargePumpParts> parts;
    std::string error;  // when no passive filter realises the time constants
};
// The parts that realise the time constants, chosen as the header says.
PartsResult PartsOf(const ChargePumpTimeConstants& t);

struct ChargePumpDesign {
    bool ok = false;
    std::string error;  // the broken entry rule, or why no design exists
    ChargePumpTimeConstants constants;
    ImpedanceCoefficients coefficients;
    ChargePumpParts parts;
    ChargePumpFigures figures;  // of the parts (as computed, before any rounding)
};

// Checks the settings against the entry rules, designs the time constants and the parts, and
// evaluates the parts' loop.
ChargePumpDesign DesignChargePump(const ChargePumpSettings& s);

}  // namespace pw
