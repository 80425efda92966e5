#pragma once

// The type codes a run keeps in PLLParams (SimulLoopType, SimulPDType, SimulLFType,
// SimulOSCType). They are part of the stored record, so the values are fixed; the set-up
// assigns them from the configuration and the models, loops, axes and protocol pick their
// behaviour by them.

#include <cstdint>

// SimulPDType: kPDMul, kPDExor, kPDJK and kPDPFD stand with the detectors' table, whose rows
// carry them (the design calculations read that table and may not look into the simulation).
#include "core/design/Detectors.h"

namespace pw {

// SimulLoopType
inline constexpr std::int32_t kLoopLPLL = 1;
inline constexpr std::int32_t kLoopDPLL = 2;
inline constexpr std::int32_t kLoopADPLL = 3;

// SimulLFType; kLFKCounter is the ADPLL's.
inline constexpr std::int32_t kLFPassiveLL = 1;
inline constexpr std::int32_t kLFActiveLL = 2;
inline constexpr std::int32_t kLFActivePI = 3;
inline constexpr std::int32_t kLFKCounter = 4;

// SimulOSCType; kOscIDCounter is the ADPLL's.
inline constexpr std::int32_t kOscVCO = 1;
inline constexpr std::int32_t kOscVCOScaler = 2;
inline constexpr std::int32_t kOscIDCounter = 3;

}  // namespace pw
