#pragma once

// The phase-noise budget of the designed loop: each source's noise carried to the output
// through its transfer in the loop, the total as their power sum, and the integrated figures.
//
// Conventions. L(f) is the single-sideband phase-noise density in dBc/Hz; S(f) = 10^(L/10) is
// taken as the one-sided phase spectrum S_phi(f)/2, so the phase variance over a band is
// 2 * integral S df. The loop model's H = G/(1 + G) carries the divider in G, so it is the
// transfer from the reference phase to the divided VCO phase: the reference and the detector
// (referred to its input) reach the VCO output through N*H, 20*log10(N) above their own level
// inside the loop bandwidth; the free-running VCO's noise reaches it through 1 - H = 1/(1 + G).
// The output carrier is N * f_ref.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/design/LoopConfig.h"
#include "core/design/LoopModel.h"
#include "core/noise/NoiseProfile.h"

namespace pw {

// The free-running VCO as engineers usually state it (Leeson's form with a flicker corner):
// S(f) = S1 * (f1/f)^2 * (1 + fc/f) + Sfloor, so 1/f^3 below the corner fc, 1/f^2 above it,
// flat at the floor far out. level: the 1/f^2 part's level in dBc/Hz at offset1 Hz (the
// flicker term adds to it where fc is not far below offset1); corner 0 means no flicker
// region; floor nothing means none (the floor's own flicker term of Leeson's formula is left
// out, it is far below the 1/f^2 part wherever it would matter).
struct LeesonVco {
    double levelDbc = 0.0;
    double offsetHz = 0.0;
    double cornerHz = 0.0;
    std::optional<double> floorDbc;
};
// The parameter a check of the VCO refuses first, in the order level, offset, corner, floor,
// and why, so that a caller can point at the entry or option that gave it.
enum class LeesonParameter { Level, Offset, Corner, Floor };
struct LeesonFault {
    LeesonParameter parameter = LeesonParameter::Level;
    std::string why;
};
std::optional<LeesonFault> FindLeesonFault(const LeesonVco& v);
// Why the parameters make no model (FindLeesonFault's text), or nothing.
std::optional<std::string> CheckLeeson(const LeesonVco& v);
double LeesonLevelAt(const LeesonVco& v, double offsetHz);

// A detector floor given as a normalised figure of merit L_norm (dBc/Hz referred to 1 Hz of
// comparison frequency): L_norm + 10*log10(f_ref) at the detector input. At the output the
// loop adds 20*log10(N) inside the bandwidth.
double DetectorFloorFromFom(double fomDbc, double fRefHz);

// One source's own density, in dBc/Hz against offset.
using NoiseLevel = std::function<double(double offsetHz)>;

// The loop's transfers at one offset, from the model's double evaluation.
struct NoiseTransfer {
    double n = 1.0;           // NEff
    double closedMag2 = 0.0;  // |H|^2
    double errorMag2 = 0.0;   // |1 - H|^2 = |H|^2 / |G|^2
    bool ok = false;          // both finite
};
NoiseTransfer NoiseTransferAt(const LoopModel& m, const LoopConfig& c, PoleChoice poles,
                              double offsetHz);

// A contributor of the budget: its name (a column of the curves, "ref", "vco", "pd", later
// the filter's resistors "R1", ...) and its phase-noise density at the output, as the power
// ratio S(f) (not dB), from the offset and the loop's transfers there.
struct NoiseContributor {
    std::string name;
    std::function<double(double offsetHz, const NoiseTransfer& t)> outputDensity;
};
// A source at the detector input (the reference, the detector floor): S * N^2 * |H|^2.
NoiseContributor InputReferredContributor(std::string name, NoiseLevel level);
// The free-running VCO: S * |1 - H|^2.
NoiseContributor VcoContributor(std::string name, NoiseLevel level);

struct NoiseRange {
    double fromHz = 0.0;
    double toHz = 0.0;
    std::uint32_t points = 0;  // log-spaced, both ends included
};
// Band of the integrated figures.
struct NoiseBand {
    double fromHz = 0.0;
    double toHz = 0.0;
};

inline constexpr std::uint32_t kNoiseMaxPoints = 100000;

// An offset the budget works with: a finite number of Hz from kNoiseMinOffsetHz to
// kNoiseMaxOffsetHz.
bool IsNoiseOffset(double offsetHz);

// Why the range or the band cannot be used, or nothing.
std::optional<std::string> CheckNoiseRange(const NoiseRange& r);
std::optional<std::string> CheckNoiseBand(const NoiseBand& b);

struct NoiseCurve {
    std::string name;
    std::vector<double> dbcHz;  // at NoiseAnalysis::offsetsHz; -inf where the density is 0
};

// An offset range over which one contributor is the largest.
struct NoiseDominance {
    std::string name;
    double fromHz = 0.0;
    double toHz = 0.0;
};

struct NoiseFigures {
    double phaseRmsDeg = 0.0;   // sqrt(2 * integral S df) over the band, in degrees
    double jitterRmsS = 0.0;    // phase rms (rad) / (2 pi f_out)
    double residualFmHz = 0.0;  // sqrt(2 * integral f^2 S df)
};

struct NoiseAnalysis {
    bool ok = false;
    std::string error;
    double fOutHz = 0.0;
    std::vector<double> offsetsHz;
    std::vector<NoiseCurve> contributors;          // in the order given
    NoiseCurve total;                              // name "total"
    std::vector<NoiseDominance> dominance;         // over the range, in offset order
    NoiseFigures figures;                          // of the total over the band
    std::vector<NoiseFigures> contributorFigures;  // each contributor alone over the band
};

// n log-spaced offsets from a to b, both ends exact (the curves' grid and the band's).
std::vector<double> NoiseLogGrid(double a, double b, std::size_t n);

// A power ratio in dB; minus infinity for none.
double NoiseDb(double s);

// Integration grid of the figures: points per decade of the band.
inline constexpr int kNoiseBandPointsPerDecade = 200;

// Integral of a density (power ratio against offset) over the band: on a log grid of
// kNoiseBandPointsPerDecade points per decade, the density is taken as the power law through
// each pair of neighbouring points and integrated exactly, so a flat or a power-law density
// (a profile segment, a 1/f^2 VCO) comes out exact. weightPower 2 gives integral f^2 S df.
double IntegrateDensity(const std::function<double(double)>& density, const NoiseBand& band,
                        int weightPower = 0);

// The budget of the LPLL/DPLL loop m (the ADPLL has no continuous model to carry noise);
// fRefHz the detector's comparison frequency.
NoiseAnalysis AnalysePhaseNoise(const LoopModel& m, const LoopConfig& c, PoleChoice poles,
                                double fRefHz, const std::vector<NoiseContributor>& contributors,
                                const NoiseRange& range, const NoiseBand& band);

}  // namespace pw
