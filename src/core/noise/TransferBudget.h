#pragma once

// The budget over any loop whose transfers are known at each offset: the contributors evaluated
// on the log grid of the curves, summed in power, where each dominates, and the figures of each
// and of the total over the band. AnalysePhaseNoise does the same for the loop model of the
// LPLL/DPLL; this form takes the transfers as a function, so a loop without a LoopModel (the
// charge-pump loop) is carried through the same arithmetic and gives the same NoiseAnalysis.

#include <functional>
#include <vector>

#include "core/noise/PhaseNoise.h"

namespace pw {

// The transfers at an offset in Hz; a transfer that is not ok fails the analysis with a message
// naming the offset.
using NoiseTransferFunction = std::function<NoiseTransfer(double offsetHz)>;

// fOutHz: the output carrier (for the jitter).
NoiseAnalysis AnalyseTransferBudget(const NoiseTransferFunction& transferAt, double fOutHz,
                                    const std::vector<NoiseContributor>& contributors,
                                    const NoiseRange& range, const NoiseBand& band);

}  // namespace pw
