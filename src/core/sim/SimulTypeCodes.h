#pragma once

// The type codes a run keeps in PLLParams (SimulLoopType, SimulPDType, SimulLFType,
// SimulOSCType). They are part of the stored record, so the values are fixed; the set-up
// assigns them from the configuration and the models, loops, axes and protocol pick their
// behaviour by them.

#include <cstdint>

namespace pw {

// SimulLoopType
inline constexpr std::int32_t kLoopLPLL = 1;
inline constexpr std::int32_t kLoopDPLL = 2;
inline constexpr std::int32_t kLoopADPLL = 3;

// SimulPDType; the ADPLL uses kPDExor and kPDJK only.
inline constexpr std::int32_t kPDMul = 1;
inline constexpr std::int32_t kPDExor = 2;
inline constexpr std::int32_t kPDJK = 3;
inline constexpr std::int32_t kPDPFD = 4;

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
