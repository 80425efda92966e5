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

void StoreLoopConfigFlags(PLLParams& p, const LoopConfig& c) {
    p.ConfigLPLL = c.category == LoopCategory::LPLL;
    p.ConfigDPLL = c.category == LoopCategory::DPLL;
    p.ConfigADPLL = c.category == LoopCategory::ADPLL;
    p.ConfigPLLOrder1 = c.order == 1;
    p.ConfigPLLOrder2 = c.order == 2;
    p.ConfigPLLOrder3 = c.order == 3;
    p.ConfigPLLOrder4 = c.order == 4;
    p.ConfigPLLOrder5 = c.order == 5;
    p.ConfigDPLLExor = c.detector == DPLLDetector::Exor;
    p.ConfigDPLLJK = c.detector == DPLLDetector::JK;
    p.ConfigDPLLPFD = c.detector == DPLLDetector::PFD;
    p.ConfigPassiveLL = c.filter == LoopFilterType::PassiveLL;
    p.ConfigActiveLL = c.filter == LoopFilterType::ActiveLL;
    p.ConfigActivePI = c.filter == LoopFilterType::ActivePI;
    p.ConfigVCO = c.oscillator == OscillatorType::VCO;
    p.ConfigVCOScaler = c.oscillator == OscillatorType::VCOScaler;
    p.ConfigADPLLExor = c.adpllDetector == ADPLLDetector::Exor;
    p.ConfigADPLLJK = c.adpllDetector == ADPLLDetector::JK;
}

PoleChoice PoleChoiceFromFlags(const PLLParams& p) {
    return p.FiltDesignRealPoles ? PoleChoice::Real : PoleChoice::Complex;
}

void StorePoleChoiceFlags(PLLParams& p, PoleChoice poles) {
    p.FiltDesignRealPoles = poles == PoleChoice::Real;
    p.FiltDesignComplexPoles = poles == PoleChoice::Complex;
}

}  // namespace pw
