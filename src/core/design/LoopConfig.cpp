#include "core/design/LoopConfig.h"

#include <cstddef>

#include "core/design/Detectors.h"

namespace pw {

namespace {

// The detector of a category whose flag is set. A damaged record with several set takes the last
// of them, one with none set the first detector.
template <typename Detector>
Detector DetectorFromFlags(const PLLParams& p, LoopCategory category) {
    const auto rows = DetectorRows(category);
    std::size_t chosen = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (p.*rows[i].flag) {
            chosen = i;
        }
    }
    return static_cast<Detector>(chosen);
}

}  // namespace

LoopConfig LoopConfigFromFlags(const PLLParams& p) {
    LoopConfig c;
    c.category = p.ConfigADPLL  ? LoopCategory::ADPLL
                 : p.ConfigDPLL ? LoopCategory::DPLL
                                : LoopCategory::LPLL;
    c.order = p.ConfigPLLOrder1   ? 1
              : p.ConfigPLLOrder2 ? 2
              : p.ConfigPLLOrder3 ? 3
              : p.ConfigPLLOrder4 ? 4
              : p.ConfigPLLOrder5 ? 5
                                  : 1;
    c.detector = DetectorFromFlags<DPLLDetector>(p, LoopCategory::DPLL);
    c.filter = p.ConfigActivePI   ? LoopFilterType::ActivePI
               : p.ConfigActiveLL ? LoopFilterType::ActiveLL
                                  : LoopFilterType::PassiveLL;
    c.oscillator = p.ConfigVCOScaler ? OscillatorType::VCOScaler : OscillatorType::VCO;
    c.adpllDetector = DetectorFromFlags<ADPLLDetector>(p, LoopCategory::ADPLL);
    return c;
}

PoleChoice PoleChoiceFromFlags(const PLLParams& p) {
    return p.FiltDesignRealPoles ? PoleChoice::Real : PoleChoice::Complex;
}

void StorePoleChoiceFlags(PLLParams& p, PoleChoice poles) {
    p.FiltDesignRealPoles = poles == PoleChoice::Real;
    p.FiltDesignComplexPoles = poles == PoleChoice::Complex;
}

}  // namespace pw
