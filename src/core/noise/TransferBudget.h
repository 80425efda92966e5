#pragma once

// The budget over any loop whose transfers are known at each offset: the contributors evaluated
// on the log grid of the curves, summed in power, where each dominates, and the figures of each
// and of the total over the band. The one body of the budget's arithmetic: AnalysePhaseNoise
// hands it the loop model's transfers (LPLL/DPLL), the charge-pump loop its own.

#include <functional>
#include <string>
#include <vector>

#include "core/noise/PhaseNoise.h"

namespace pw {

// The transfers at an offset in Hz; a transfer that is not ok fails the analysis with a message
// naming the offset.
using NoiseTransferFunction = std::function<NoiseTransfer(double offsetHz)>;

// fOutHz: the output carrier (for the jitter). badHint ends the message of a transfer that is
// not a number (what the caller's user can change).
NoiseAnalysis AnalyseTransferBudget(const NoiseTransferFunction& transferAt, double fOutHz,
                                    const std::vector<NoiseContributor>& contributors,
                                    const NoiseRange& range, const NoiseBand& band,
                                    const std::string& badHint = "");

}  // namespace pw
