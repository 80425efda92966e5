#pragma once

// The charge-pump loop in words, as the command line, the design panel and the report show it:
// the settings, the time constants, the parts with their units and the figures, one line each,
// numbers with six significant digits.

#include <string>
#include <vector>

#include "core/chargepump/ChargePumpDesign.h"
#include "core/chargepump/ChargePumpFile.h"

namespace pw {

// The parts of the order in the network's order, with whether each is a resistor.
struct ChargePumpPartRow {
    const char* name;  // "C1", "R2", ...
    double value;      // F or ohm
    bool resistor;
};
std::vector<ChargePumpPartRow> ChargePumpPartRows(const ChargePumpParts& p);

// "charge-pump PLL, passive filter of order 3"
std::string ChargePumpKindLine(const ChargePumpSettings& s);
// A part's value with an SI prefix and four significant digits: "17.83 nF", "133 ohm",
// "1.2 kohm".
std::string ChargePumpValueText(double value, bool resistor);
// "C1 = 17.83 nF, R2 = 133 ohm, ..." for the parts of the order.
std::string ChargePumpPartsCaption(const ChargePumpParts& p);
// "C1: 1.78313E-8 F"
std::string ChargePumpPartLine(const ChargePumpPartRow& r);
// The plant, the tuning range and the targets.
std::vector<std::string> ChargePumpSettingLines(const ChargePumpRecord& r);
// The time constants and the total capacitance.
std::vector<std::string> ChargePumpConstantLines(const ChargePumpTimeConstants& t);
// fc, margin, f3db, peaking, zero, poles and the lock time of the settings' jump.
std::vector<std::string> ChargePumpFigureLines(const ChargePumpFigures& f,
                                               const ChargePumpSettings& s);
// "E96" ...
const char* ESeriesName(ESeries s);

// What `components` prints of the loop: the kind, the parts designed and built side by side,
// the built loop's figures and, when given, their spread over the tolerances (`t` and `spread`
// together), one line each without line ends.
std::vector<std::string> ChargePumpComponentLines(const ChargePumpRecord& r,
                                                  const ChargePumpParts& designed,
                                                  const ChargePumpParts& built,
                                                  const ChargePumpFigures& builtFigures,
                                                  const ChargePumpToleranceSettings* t,
                                                  const ChargePumpToleranceResult* spread);

// The design report's text of the loop: the settings, the design, the built parts and their
// figures, as lines for the report's sections; the designed parts (for the Bode plot) and the
// built ones (for the schematic).
struct ChargePumpReportText {
    bool ok = false;
    std::string error;
    std::vector<std::string> configuration, design, components;
    ChargePumpParts designed;
    ChargePumpParts built;
    ChargePumpFigures builtFigures;
};
ChargePumpReportText ChargePumpReportOf(const ChargePumpRecord& r);

}  // namespace pw
