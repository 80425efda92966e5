#pragma once

// The two configuration summaries that the filter design dialog and the Bode window show in
// their read-only memos (configMemo and frequencyMemo in both). Lines end with CR LF except the
// last line of some variants.

#include <string>

#include "core/design/Acquisition.h"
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

// The acquisition estimates as lines, "acquisition:" (or "acquisition: not estimated (why)")
// and the hold, lock-in and pull-in figures indented under it, each line ending in CR LF: the
// lines `design` prints after the loop figures, for the filter design dialog's summary.
std::string AcquisitionSummaryText(const AcquisitionEstimate& e);

}  // namespace pw
