#pragma once

// The loop filter's own noise: the thermal noise of each resistor of the drawn circuit and the
// input voltage noise of its operational amplifiers, carried to the filter's output Uf by the
// nodal solution of the built netlist and from there, as a noise voltage at the VCO's tuning
// input, to the output phase.
//
// Units and conventions. K0 is the loop model's VCO gain in rad/s per volt, so a voltage density
// S_v (V^2/Hz) at the tuning input is a free-running phase density S_phi = K0^2 S_v / (2 pi f)^2;
// the loop takes it to the output through 1 - H like the VCO's own noise, and the budget's
// single-sideband level is L = S_phi / 2 (see PhaseNoise.h). The detector drives Ud from a
// voltage source, so Ud is held at 0 for every noise source of the filter.

#include <optional>
#include <string>
#include <vector>

#include "core/design/LoopModel.h"
#include "core/noise/PhaseNoise.h"
#include "core/params/PLLParams.h"
#include "core/schematic/FilterNetlist.h"

namespace pw {

inline constexpr double kBoltzmannJPerK = 1.380649e-23;
inline constexpr double kFilterNoiseDefaultKelvin = 290.0;
inline constexpr double kFilterNoiseDefaultOpAmpNv = 10.0;  // nV/sqrt(Hz)
inline constexpr double kFilterNoiseMaxKelvin = 1.0e4;
inline constexpr double kFilterNoiseMaxOpAmpNv = 1.0e6;

struct FilterNoiseSettings {
    double temperatureK = kFilterNoiseDefaultKelvin;
    // The op-amps' input voltage-noise density in nV/sqrt(Hz), flat above cornerHz; below it
    // the 1/f part: e_n^2 (1 + corner/f). 0 leaves the op-amps' noise out.
    double opAmpNv = kFilterNoiseDefaultOpAmpNv;
    double opAmpCornerHz = 0.0;
};

// The setting a check refuses first, in the order temperature, op-amp noise, op-amp corner,
// and why.
enum class FilterNoiseSetting { Temperature, OpAmpNoise, OpAmpCorner };
struct FilterNoiseSettingsFault {
    FilterNoiseSetting setting = FilterNoiseSetting::Temperature;
    std::string why;
};
std::optional<FilterNoiseSettingsFault> FindFilterNoiseSettingsFault(const FilterNoiseSettings& s);
// Why the settings cannot be used (FindFilterNoiseSettingsFault's text), or nothing.
std::optional<std::string> CheckFilterNoiseSettings(const FilterNoiseSettings& s);

// The netlist of the configuration's drawing with the parts, when every part the drawing has
// is a positive finite value (parts calculated for another drawing leave some at 0); else
// nothing, and `why` says so.
std::optional<FilterNetlist> FilterNoiseNetlist(const LoopConfig& c, const BuiltParts& parts,
                                                std::string& why);

// The netlist the budget takes the filter's noise from when the caller has the chosen C1 (and
// C4 of a second section, in farads) rather than built parts: the other parts calculated as
// the components calculation does and rounded to E24 as the schematic window builds them.
// Nothing when no part can be chosen or the drawing cannot be built, and `why` says so.
std::optional<FilterNetlist> FilterNoiseNetlistFromCapacitors(const PLLParams& p,
                                                              const LoopConfig& c, PoleChoice poles,
                                                              float c1, float c4, std::string& why);

// Whether the drawn filter has an operational amplifier (whose noise the settings may leave
// out).
bool HasOpAmp(const FilterNetlist& n);

// One source's voltage density at Uf.
struct UfNoise {
    std::string name;  // "R1", ..., or "U1", "U2" for each op-amp
    bool opAmp = false;
    double v2PerHz = 0.0;  // V^2/Hz at Uf
};

// The filter's noise sources of netlist n as they reach Uf at f Hz, resistors in the netlist's
// order then the op-amps (none when the settings leave them out). Nothing when the nodal
// equations are singular there.
std::optional<std::vector<UfNoise>> FilterNoiseAtUf(const FilterNetlist& n,
                                                    const FilterNoiseSettings& s, double f);

// The output phase density (power ratio, the budget's S) of a voltage density at the VCO
// input: K0^2 S_v / (2 pi f)^2 * |1 - H|^2 / 2.
double TuningNoiseToOutput(double k0, double v2PerHz, double f, const NoiseTransfer& t);

// The budget's contributors of the filter: one per resistor ("R1", "R2", ...) and one "Opamp"
// for the power sum of the op-amps' input noise (left out when e_n is 0). A density that cannot
// be solved is NaN, which the budget reports.
std::vector<NoiseContributor> FilterNoiseContributors(const FilterNetlist& n, const LoopModel& m,
                                                      const FilterNoiseSettings& s);

}  // namespace pw
