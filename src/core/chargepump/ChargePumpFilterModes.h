#pragma once

// The passive filter of the charge-pump loop in the time domain, advanced exactly over an
// interval in which the pump's current is constant.
//
// State: the capacitor voltages x = (v1, v2, v3, v4) of the drawn ladder (C1 at the pump node,
// C2 behind R2, C3 behind R3, C4 behind R4; as many as the order), C dx/dt = -G x + e1 i, with
// C the diagonal of the capacitances and G the conductance matrix of the resistors. With
// y = C^(1/2) x the system matrix M = C^(-1/2) G C^(-1/2) is symmetric and positive
// semidefinite: no resistor goes to ground, so its null space is exactly u0 = C^(1/2) 1 / sqrt(A0)
// (every capacitor at one voltage, no current flows), the filter's integrator, and its other
// eigenvalues are positive. The modes are u0 (set exactly, rate 0) and the eigenvectors of M on
// the complement of u0 (a Householder basis, then Jacobi rotations of the small symmetric
// matrix), so the modal coordinates z = Q^T y decouple:
//   dz_k/dt = -lambda_k z_k + beta_k i,   V(tune) = sum gamma_k z_k,
// and over h with i constant, exactly,
//   z_k(h) = e^(-lambda_k h) z_k + beta_k i h phi1(lambda_k h),
//   integral of z_k over [0, h] = h phi1(lambda_k h) z_k + beta_k i h^2 phi2(lambda_k h),
// with phi1(x) = (1 - e^-x) / x and phi2(x) = (x - 1 + e^-x) / x^2 (1 and 1/2 at x = 0). Mode 0
// is the capacitors' total charge over sqrt(A0): beta_0 = gamma_0 = 1 / sqrt(A0). No time step,
// no truncation: the only errors are the rounding of these few products.

#include <array>

#include "core/chargepump/ChargePumpNetwork.h"

namespace pw {

inline constexpr int kChargePumpMaxModes = 4;

struct ChargePumpFilterModes {
    int size = 0;                                           // capacitors (the order)
    std::array<double, kChargePumpMaxModes> rate{};         // lambda_k, 1/s; rate[0] = 0
    std::array<double, kChargePumpMaxModes> input{};        // beta_k per ampere into C1
    std::array<double, kChargePumpMaxModes> tune{};         // gamma_k: V(tune) = sum gamma_k z_k
    std::array<double, kChargePumpMaxModes> capacitance{};  // C1..C4
    // x_i = sum_k toVoltage[i][k] z_k and z_k = sum_i fromVoltage[k][i] x_i.
    std::array<std::array<double, kChargePumpMaxModes>, kChargePumpMaxModes> toVoltage{};
    std::array<std::array<double, kChargePumpMaxModes>, kChargePumpMaxModes> fromVoltage{};
    int tuneIndex = 0;  // the capacitor at the tuning node: C1 for order 2, else C3 or C4
    double totalCapacitance = 0.0;
};

// The modes of the parts (which must pass CheckParts).
ChargePumpFilterModes FilterModesOf(const ChargePumpParts& p);

using ChargePumpModalState = std::array<double, kChargePumpMaxModes>;

// The per-mode factors of one interval h >= 0: e^(-lambda h), h phi1, h^2 phi2.
struct ChargePumpModeStep {
    double h = 0.0;
    std::array<double, kChargePumpMaxModes> decay{};
    std::array<double, kChargePumpMaxModes> hPhi1{};
    std::array<double, kChargePumpMaxModes> h2Phi2{};
};
ChargePumpModeStep ModeStepOf(const ChargePumpFilterModes& m, double h);

// phi1 and phi2 of x >= 0, to full precision also near 0 (a series there).
double ModePhi1(double x);
double ModePhi2(double x);

// The state after the step with the pump's current `amps` throughout.
void AdvanceModes(const ChargePumpFilterModes& m, const ChargePumpModeStep& s, double amps,
                  ChargePumpModalState& z);

// The tuning voltage of a state.
double TuneVoltage(const ChargePumpFilterModes& m, const ChargePumpModalState& z);

// The integral of the tuning voltage over the step from state z with current `amps`.
double TuneIntegral(const ChargePumpFilterModes& m, const ChargePumpModeStep& s, double amps,
                    const ChargePumpModalState& z);

// The tuning voltage's rate of change at the end of the step (from z at its start).
double TuneSlope(const ChargePumpFilterModes& m, const ChargePumpModeStep& s, double amps,
                 const ChargePumpModalState& z);

// The capacitor voltages of a state, and the state of given capacitor voltages.
std::array<double, kChargePumpMaxModes> CapacitorVoltages(const ChargePumpFilterModes& m,
                                                          const ChargePumpModalState& z);
ChargePumpModalState StateOfVoltages(const ChargePumpFilterModes& m,
                                     const std::array<double, kChargePumpMaxModes>& x);

// The capacitors' total charge sum C_i v_i of a state, from its capacitor voltages.
double CapacitorCharge(const ChargePumpFilterModes& m, const ChargePumpModalState& z);

}  // namespace pw
