#pragma once

// The phase detectors' plain facts, one row each: the LPLL's multiplier, the DPLL's EXOR, JK
// flip-flop and PFD, the ADPLL's EXOR and JK flip-flop. A row holds the names the texts give
// the detector, the code a run stores for it and the divisor of its gain; the command line, the
// descriptions and summaries, the protocol, the run's set-up and the gain formulas read them
// here. What a detector does (its model class, the sampled loop's dispatch over the models, the
// engine's model slots) and its radio button stay with their own code.

#include <cstdint>
#include <span>

#include "core/design/LoopConfig.h"
#include "core/params/PLLParams.h"

namespace pw {

// The detector model a simulation runs for a row: the LPLL's multiplier and the DPLL's three
// detectors; the ADPLL's EXOR and JK flip-flop run the DPLL's models in their event mode.
enum class PDModel { Multiplier, Exor, JK, PFD };

struct DetectorRow {
    LoopCategory category;  // the loop that uses it
    // The value of `set detector=` / `set adpll-detector=` ("EXOR") and the radio-button flag
    // it sets; both null for the multiplier, the LPLL's only detector.
    const char* setName;
    std::uint32_t PLLParams::*flag;
    const char* description;   // DescribeConfiguration: " with EXOR phase detector"
    const char* summaryLine;   // the configuration memo: "PD type: Exor\r\n"
    const char* protocolLine;  // the simulation protocol: "PD = EXOR\r\n"
    PDModel simulModel;        // the model a run steps
    // What the gain is divided by: KdEff = (PDSatP - PDSatN) / gainDivisor in the DPLL, and
    // f3db = M*f0 / (K*N*gainDivisor) in the ADPLL. 0 for the multiplier, whose Kd is entered.
    float gainDivisor;
    // The damping factor is wn*Tau2/2 whatever the filter, as with the active PI filter.
    bool dampsLikePI;
};

// Every row: the LPLL's, then the DPLL's, then the ADPLL's.
std::span<const DetectorRow> DetectorRows();

// The rows of one loop category, in the order of its enum (DPLLDetector, ADPLLDetector).
std::span<const DetectorRow> DetectorRows(LoopCategory category);

const DetectorRow& DetectorOf(DPLLDetector detector);
const DetectorRow& DetectorOf(ADPLLDetector detector);

// The detector of the configuration's category: the multiplier for the LPLL, c.detector for
// the DPLL, c.adpllDetector for the ADPLL.
const DetectorRow& DetectorOf(const LoopConfig& c);

// The first row whose detector runs `model` (the DPLL's and the ADPLL's EXOR share one, as do
// their JK flip-flops).
const DetectorRow& DetectorOfModel(PDModel model);

}  // namespace pw
