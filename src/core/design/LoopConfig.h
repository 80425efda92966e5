#pragma once

// The user's loop configuration as a value. The configuration dialog builds it from its radio
// buttons and the filter design dialog adds the pole choice of the second filter section; every
// calculation takes it as an argument instead of reading widgets.

#include "core/params/PLLParams.h"

namespace pw {

enum class LoopCategory { LPLL, DPLL, ADPLL };
// Each value of the two detector enums has its row in Detectors.cpp, in the enum's order.
enum class DPLLDetector { Exor, JK, PFD };
enum class LoopFilterType { PassiveLL, ActiveLL, ActivePI };
enum class OscillatorType { VCO, VCOScaler };
enum class ADPLLDetector { Exor, JK };
enum class PoleChoice { Real, Complex };

struct LoopConfig {
    LoopCategory category = LoopCategory::LPLL;
    int order = 2;  // 1 to 5; meaningless for the ADPLL
    DPLLDetector detector = DPLLDetector::Exor;
    LoopFilterType filter = LoopFilterType::PassiveLL;
    OscillatorType oscillator = OscillatorType::VCO;
    ADPLLDetector adpllDetector = ADPLLDetector::Exor;

    bool operator==(const LoopConfig&) const = default;
};

// The configuration the persisted flags describe. Where a group has no flag set (a damaged
// record) the first choice of the group is taken.
LoopConfig LoopConfigFromFlags(const PLLParams& p);

PoleChoice PoleChoiceFromFlags(const PLLParams& p);
void StorePoleChoiceFlags(PLLParams& p, PoleChoice poles);

}  // namespace pw
