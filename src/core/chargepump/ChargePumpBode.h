#pragma once

// The Bode data of the charge-pump loop built from given parts: the open loop G and the closed
// loop H = G / (1 + G) over whole decades, in the shapes the Bode window draws (the log10 of the
// frequency, magnitude in dB and phase in degrees for both), in double precision. The phases are
// continuous along the grid: the open loop's starts near -180 degrees (the two integrators).

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core/chargepump/ChargePumpNetwork.h"
#include "core/chargepump/ChargePumpSettings.h"

namespace pw {

struct ChargePumpBodeRange {
    double fMinHz = 10.0;
    double fMaxHz = 1.0e6;
    std::uint32_t pointsPerDecade = 50;
};

inline constexpr std::uint64_t kChargePumpBodeMaxPoints = 1000000;

struct ChargePumpBode {
    bool ok = false;
    std::string error;
    double decadeStartHz = 0.0;  // the grid runs over whole decades around the range
    double decadeEndHz = 0.0;
    std::vector<double> logFreq;  // log10(f / Hz)
    std::vector<double> openDb;
    std::vector<double> openPhaseDeg;
    std::vector<double> closedDb;
    std::vector<double> closedPhaseDeg;
};

// The data as CSV: one header row with the units, then one row per point (nine significant
// digits), as `bode --csv` writes it and the Bode window exports it.
void WriteChargePumpBodeCsv(std::ostream& out, const ChargePumpBode& b);

ChargePumpBode ChargePumpBodeOf(const ChargePumpParts& p, const ChargePumpSettings& s,
                                const ChargePumpBodeRange& range);

}  // namespace pw
