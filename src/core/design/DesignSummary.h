#pragma once

// The two configuration summaries that the filter design dialog and the Bode window show in
// their read-only memos (configMemo and frequencyMemo in both). Lines end with CR LF except the
// last line of some variants.

#include <string>

#include "core/design/LoopConfig.h"
#include "core/params/PLLParams.h"

namespace pw {

// The configuration memo: "PLL type: LPLL\r\n", "PD type: Multiplier\r\n", the filter line, the
// oscillator line (LPLL/DPLL); for the ADPLL its detector, "Loop filter: K counter\r\n" and
// "Divide-by-N ratio N: <ADPLLN>".
std::string ConfigSummaryText(const PLLParams& p, const LoopConfig& c);

// The frequency memo: "Center frequency: <f0> Hz\r\n", "PLL order: <n>\r\n" and, with the scaler,
// "Divide-by-N counter scale factor N = <N>" (LPLL/DPLL); the centre frequency only for the
// ADPLL.
std::string FrequencySummaryText(const PLLParams& p, const LoopConfig& c);

}  // namespace pw
