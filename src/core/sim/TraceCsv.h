#pragma once

// A run's trace as comma-separated values: the time of each record from the record spacing,
// then both recorded signals, under a header naming them with their units. The same text the
// command line's `simulate --csv` writes.

#include <iosfwd>
#include <vector>

#include "core/sim/SimulRun.h"

namespace pw {

// The header line for a run of the sampled loop (LPLL, DPLL) or of the ADPLL's event loop.
const char* TraceCsvHeader(bool adpll);

// `linear`, when given, is a fourth column of one value per record: the linear-theory curve of
// the second signal.
void WriteTraceCsv(std::ostream& out, const FloatVectorType& trace, double recordSpacing,
                   bool adpll, const std::vector<float>* linear = nullptr);

}  // namespace pw
