#pragma once

// The loop as built: the filter constants the drawn circuit realises with the parts it is built
// from (worked out by hand for each drawing, in closed form in its R and C), and the loop figures
// of the loop with those constants, from the same loop model functions the design uses. Beside
// them the designed figures and the deviation of each, for the schematic window's table and the
// components command.

#include <optional>
#include <string>
#include <vector>

#include "core/design/FilterConstants.h"
#include "core/design/LoopConfig.h"
#include "core/params/PLLParams.h"
#include "core/schematic/FilterNetlist.h"

namespace pw {

// What the drawn circuit realises, in the loop model's terms.
struct BuiltFilter {
    // Ka is C1 / C2 for the active lead-lag filter (the others have no gain: Ka stays the
    // record's). The second section is written both ways: fs and zeta from its circuit, and,
    // when its poles are real, Tau4 and Tau5.
    FilterConstants constants;
    // How the loop model is to evaluate the second section: the design's choice, except that a
    // section designed with real poles whose parts give complex ones is evaluated as complex.
    PoleChoice poles = PoleChoice::Real;
    bool inverting = false;  // the active filters invert: F(s) of the circuit is -F of the model
};

// The closed-form analysis of the configuration's drawing. `designPoles` is the design's pole
// choice. Nothing for order 1 and the ADPLL.
std::optional<BuiltFilter> AnalyseBuiltFilter(const LoopConfig& c, PoleChoice designPoles,
                                              const BuiltParts& parts, const PLLParams& p);

// The record with the filter constants of `built` stored into it (a working copy: what the loop
// model loads for the built loop).
PLLParams BuiltRecord(const PLLParams& p, const BuiltFilter& built);

// The loop figures, each from the design's own functions.
struct LoopFigureSet {
    bool ok = false;
    std::string error;      // a failed search
    float f3db = 0;         // Hz
    float phaseMargin = 0;  // degrees
    float zetaLoop = 0;
    float wn = 0;         // rad/s
    float crossover = 0;  // Hz
};
LoopFigureSet LoopFiguresOf(const PLLParams& p, const LoopConfig& c, PoleChoice poles);

// One row of the comparison.
struct AsBuiltRow {
    std::string name;  // "f3db", "Phase margin", "zeta", "wn", "Crossover", "Ka", "Tau1" ... "fs",
                       // "zeta2"
    std::string unit;  // "Hz", "deg", "", "rad/s", "s"
    double designed = 0;
    double built = 0;
    // Percent, or degrees for the phase margin (deviationInDegrees).
    double deviation = 0;
    bool deviationInDegrees = false;
    double threshold = 0;  // in the deviation's unit
    bool beyond = false;   // |deviation| > threshold (or not a finite number)
};

// The thresholds a deviation is marked beyond.
inline constexpr double kAsBuiltPercentThreshold = 5.0;
inline constexpr double kAsBuiltPhaseMarginThreshold = 3.0;  // degrees

struct AsBuiltReport {
    bool ok = false;
    std::string error;
    BuiltParts parts;
    BuiltFilter filter;
    bool secondSection = false;  // the drawing has the Sallen-Key section
    LoopFigureSet designed;
    LoopFigureSet built;
    std::vector<AsBuiltRow> rows;  // loop figures first, then the filter constants
};

// The comparison for a designed record and the parts it is built from.
AsBuiltReport CompareAsBuilt(const PLLParams& p, const LoopConfig& c, PoleChoice poles,
                             const BuiltParts& parts);

// The threshold sentence shown with the table.
std::string AsBuiltThresholdText();

}  // namespace pw
