#pragma once

// The component table of a schematic as comma-separated values: one row per part the window
// shows, its designator, its value and its unit as the field shows them.

#include <iosfwd>
#include <span>
#include <string>

namespace pw {

struct ComponentRow {
    std::string designator;  // "R1"
    std::string value;       // "10.0" (empty while not calculated)
    std::string unit;        // "kOhm"
};

// A field's text ("10.0 kOhm", "1.234e-20 Ohm") as value and unit: the unit is the last word.
// A text of blanks (not calculated yet) gives an empty value and unit.
ComponentRow SplitComponentText(const std::string& designator, const std::string& text);

inline constexpr const char* kComponentCsvHeader = "designator,value,unit";

// Fields holding a comma, a quote or a line break are quoted (a value typed with a decimal
// comma stays one field).
void WriteComponentCsv(std::ostream& out, std::span<const ComponentRow> rows);

}  // namespace pw
