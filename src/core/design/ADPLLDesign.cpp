#include "core/design/ADPLLDesign.h"

#include <algorithm>
#include <cmath>

#include "core/design/Detectors.h"
#include "core/params/NumberFormat.h"

namespace pw {

namespace {

// M*f0/(K*N*d), d the detector's gain divisor, with K*N formed in 64 bits.
float ADPLLF3db(std::uint32_t m, std::uint32_t k, std::uint32_t n, float f0, const LoopConfig& c) {
    const auto kn = static_cast<float>(static_cast<std::uint64_t>(k) * n);
    return static_cast<float>(m) * f0 / (kn * DetectorOf(c.adpllDetector).gainDivisor);
}

std::string ADPLLText(float v) {
    return FormatFixed(v, 9, 1);
}

}  // namespace

ADPLLFrequencyResult CalcADPLLFrequencyParams(LoopModel& m, PLLParams& p, const LoopConfig& c) {
    m.M = p.M;
    m.K = p.K;
    m.ADPLLN = p.ADPLLN;
    const auto twoKN = static_cast<float>(2ull * m.K * m.ADPLLN);
    const float unCapped = static_cast<float>(m.M) * m.ADPLLf0 / twoKN;
    const float cap = m.ADPLLf0 / 3.0f;
    ADPLLFrequencyResult r;
    r.fH = std::min(unCapped, cap);
    r.f3db = ADPLLF3db(m.M, m.K, m.ADPLLN, m.ADPLLf0, c);
    if (!std::isfinite(r.fH) || !std::isfinite(r.f3db)) {
        r.error = "M * f0 = " + FormatGeneral(static_cast<double>(m.M) * m.ADPLLf0, 6) +
                  " Hz lies beyond the numbers the design can handle; lower M or f0";
        return r;
    }
    p.fH = r.fH;
    p.ADPLLf3db = r.f3db;
    r.fHText = ADPLLText(r.fH);
    r.f3dbText = ADPLLText(r.f3db);
    return r;
}

ADPLLParamsResult CalcADPLLParams(LoopModel& m, const PLLParams& p, const LoopConfig& c) {
    ADPLLParamsResult r;
    const float fH = p.fH;
    const float wanted =
        std::ceil(static_cast<float>(2ull * kADPLLDesignK * kADPLLDesignN) * fH / m.ADPLLf0);
    // The entry takes signed 32-bit numbers; a larger M could never be read back.
    constexpr float kFirstTooLarge = 2147483648.0f;  // 2^31
    if (!(wanted >= 1.0f && wanted < kFirstTooLarge)) {
        r.error = "M = 256*fH/f0 does not fit the M entry (1 to 2147483647); choose a smaller fH";
        return r;
    }
    const float f3db =
        ADPLLF3db(static_cast<std::uint32_t>(wanted), kADPLLDesignK, kADPLLDesignN, m.ADPLLf0, c);
    if (!std::isfinite(f3db)) {
        r.error =
            "The designed f3db lies beyond the numbers the design can handle; choose a "
            "smaller fH or f0";
        return r;
    }
    r.ok = true;
    r.M = static_cast<std::uint32_t>(wanted);
    r.K = kADPLLDesignK;
    r.N = kADPLLDesignN;
    r.fH = fH;
    r.f3db = ADPLLF3db(r.M, r.K, r.N, m.ADPLLf0, c);
    m.fH = fH;
    m.ADPLLf3db = r.f3db;
    r.MText = std::to_string(r.M);
    r.KText = std::to_string(r.K);
    r.NText = std::to_string(r.N);
    r.fHText = ADPLLText(fH);
    r.f3dbText = ADPLLText(r.f3db);
    return r;
}

void StoreADPLLEntryTexts(PLLParams& p, const ADPLLParamsResult& r) {
    SetSlotText(p, SlotfH, r.fHText.c_str());
    SetSlotText(p, SlotM, r.MText.c_str());
    SetSlotText(p, SlotK, r.KText.c_str());
    SetSlotText(p, SlotADPLLN, r.NText.c_str());
}

}  // namespace pw
