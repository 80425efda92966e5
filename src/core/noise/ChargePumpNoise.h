#pragma once

// The phase-noise budget of the charge-pump loop: the phase-frequency detector and pump, the
// reference, the VCO and each filter resistor carried to the output through the loop built from
// the parts, in the budget's conventions (PhaseNoise.h: L = S_phi / 2, H from the reference to
// the divided VCO).
//
// The detector and pump are stated by two figures of merit. The flat floor L_norm (dBc/Hz at
// 1 Hz of comparison frequency) reaches the output in band as L_norm + 10 log fPFD + 20 log N;
// the flicker term L_1/f (dBc/Hz at 1 Hz offset, 1 Hz carrier) as L_1/f + 20 log fout - 10 log f
// at offset f. Both are input-referred here (the loop's N^2 |H|^2 adds 20 log N), so the 1/f term
// enters as L_1/f + 20 log fPFD - 10 log f.
//
// Each resistor's thermal noise 4kTR V^2/Hz reaches the tuning node through the network (the
// pump an ideal current source, ResistorGainsAt) and from there the output like the VCO's own
// noise, through 1 - H (TuningNoiseToOutput, with K0 = 2 pi Kvco rad/s/V).

#include <optional>
#include <string>
#include <vector>

#include "core/chargepump/ChargePumpNetwork.h"
#include "core/chargepump/ChargePumpSettings.h"
#include "core/noise/PhaseNoise.h"

namespace pw {

struct ChargePumpNoiseSources {
    double pfdFloorDbc = -220.0;                   // L_norm
    std::optional<double> pfdFlickerDbc = -260.0;  // L_1/f; nothing leaves the term out
    NoiseLevel reference;                          // the reference's own level; empty: left out
    NoiseLevel vco;                                // the free-running VCO's level; empty: left out
    double temperatureK = 290.0;                   // of the resistors; 0 leaves them out
};

// Why the sources cannot be used, or nothing.
std::optional<std::string> CheckChargePumpNoiseSources(const ChargePumpNoiseSources& n);

// |H|^2 and |1 - H|^2 of the parts' loop at an offset, from the drawn network.
NoiseTransfer ChargePumpNoiseTransferAt(const ChargePumpParts& p, const ChargePumpSettings& s,
                                        double offsetHz);

// The tuning node's voltage density (V^2/Hz) of each resistor's thermal noise at f, "R2", "R3",
// "R4" as the order has them. Nothing where the network is singular.
struct ResistorNoise {
    std::string name;
    double v2PerHz = 0.0;
};
std::optional<std::vector<ResistorNoise>> ResistorNoiseAtTune(const ChargePumpParts& p,
                                                              double temperatureK, double f);

// The contributors in this order: "pfd", "pfd_flicker", "ref", "vco", then "R2", "R3", "R4"
// (each only when the sources give it).
std::vector<NoiseContributor> ChargePumpNoiseContributors(const ChargePumpParts& p,
                                                          const ChargePumpSettings& s,
                                                          const ChargePumpNoiseSources& n);

// The budget over the range and band; the output carrier is N fPFD.
NoiseAnalysis AnalyseChargePumpNoise(const ChargePumpParts& p, const ChargePumpSettings& s,
                                     const ChargePumpNoiseSources& n, const NoiseRange& range,
                                     const NoiseBand& band);

}  // namespace pw
