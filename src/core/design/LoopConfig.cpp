#include "core/design/LoopConfig.h"

namespace pw {

LoopConfig LoopConfigFromFlags(const PLLParams& p) {
    LoopConfig c;
    c.category = p.ConfigADPLL   ? LoopCategory::ADPLL
                 : p.ConfigDPLL  ? LoopCategory::DPLL
                                 : LoopCategory::LPLL;
    c.order = p.ConfigPLLOrder1   ? 1
              : p.ConfigPLLOrder2 ? 2
              : p.ConfigPLLOrder3 ? 3
              : p.ConfigPLLOrder4 ? 4
              : p.ConfigPLLOrder5 ? 5
                                  : 1;
    c.detector = p.ConfigDPLLPFD  ? DPLLDetector::PFD
                 : p.ConfigDPLLJK ? DPLLDetector::JK
                                  : DPLLDetector::Exor;
    c.filter = p.ConfigActivePI   ? LoopFilterType::ActivePI
               : p.ConfigActiveLL ? LoopFilterType::ActiveLL
                                  : LoopFilterType::PassiveLL;
    c.oscillator = p.ConfigVCOScaler ? OscillatorType::VCOScaler : OscillatorType::VCO;
    c.adpllDetector = p.ConfigADPLLJK ? ADPLLDetector::JK : ADPLLDetector::Exor;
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
