#pragma once

// Component values of the loop filter: from the time constants, Ka and the chosen capacitors
// C1 (and C4 for the second section) to the resistors and other capacitors, rounded to E24 and
// written with a unit the way the schematic window shows them. Also the drawing, caption and
// visible rows per configuration, and the C1/C4 entry rules.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/design/DesignChecks.h"
#include "core/design/LoopConfig.h"
#include "core/params/CapacitorUnits.h"
#include "core/params/PLLParams.h"

namespace pw {

// The unit list index of a unit name ("nF" -> 3), or nothing.
std::optional<int> CapacitorUnitIndex(const char* name);

// value * 10^(-3*unitIndex) in farads; nothing for an index outside 0..4 (a list without a
// selection).
std::optional<float> CapacitorFarads(float value, int unitIndex);

// The text every value field is blanked to: 16 spaces.
inline constexpr const char* kBlankValueText = "                ";

// The E24 table: the 24 values and 10.0 at index 24.
extern const std::array<float, 25> kE24;

// The nearest E24 step of a positive finite value (halves up in log space); nothing for zero,
// negative and non-finite values, whose normalisation would never end.
std::optional<float> RoundE24(float value);

// The text ShowComponentValue writes: kind 'R' (ohms) "51.0 kOhm", "510.0 mOhm", kind 'C'
// (farads) "1000.0 pF", "510.0 fF". A value that cannot be rounded shows "not positive" or
// "not finite"; a resistance above 10^12 ohms or below 1 mOhm, a capacitance below 1 fF is
// written in exponent form ("1.5E12 Ohm", "5.1E-5 Ohm", "2.2E-16 F").
std::string ComponentValueText(char kind, float value);

// The value fields of the window.
enum class ComponentField { R1, R2, R4, R5, C2, C3, C5 };

// Object name of the field ("stSchemaR1Val").
const char* ComponentFieldName(ComponentField f);

struct ComponentValue {
    ComponentField field;
    char kind = 'R';     // 'R' or 'C'
    float value = 0.0f;  // computed, SI units, before rounding
    std::string text;    // what the field shows
};

struct ComponentsResult {
    // The fields written, in the order the calculation writes them; the others keep their text.
    std::vector<ComponentValue> values;
    float zetaUsed = 0.0f;   // the second section's damping (computed for real poles)
    float omegaUsed = 0.0f;  // and its natural frequency, rad/s
};

// CalculateComponents for the configuration and pole choice; c1 and c4 in farads (c4 is used
// for loop orders 4 and 5 only). Order 1 writes nothing.
ComponentsResult CalculateComponents(const PLLParams& p, const LoopConfig& c, PoleChoice poles,
                                     float c1, float c4);

// When a computed value has no part to build it with (its text says "not finite" or "not
// positive", or it lies below 1 mOhm or 1 fF: a capacitor far from the design's scale), the
// sentence that says which and what to do; nothing otherwise.
std::optional<std::string> UnbuildableComponentsMessage(const ComponentsResult& r);

// Drawing, caption and visible rows of the window for a configuration.
struct SchematicLayout {
    const char* drawingFile = nullptr;  // "PassiveLL1.wmf"; nullptr for order 1 (empty drawing)
    const char* caption = "";           // "First-order passive lead-lag filter"
    bool section1 = true;
    bool c2Row = false;
    bool c3Row = false;
    bool section2 = false;
};
SchematicLayout SchematicFor(const LoopConfig& c);

// The entries of the window in reading order: EditSchemaC1Val, then EditSchemaC4Val for loop
// orders 4 and 5 only.
std::span<const DesignEntry> SchemaEntries(const LoopConfig& c);
// Both entries, C1 and C4, whatever the loop.
std::span<const DesignEntry> AllSchemaEntries();

struct SchemaEntryRule {
    std::uint32_t code;
    const char* message;
    const char* focus;
};

// Rule 1 "C1 must be positive"; rule 2 (orders 4 and 5) "C4 must be positive"; then the unit
// lists: rule 3 "Select a unit for C1", rule 4 (orders 4 and 5) "Select a unit for C4" when the
// list's index (the UI's selection, or the stored C1Unit / C4Unit) lies outside 0..4.
std::optional<SchemaEntryRule> CheckSchemaEntries(const PLLParams& p, const LoopConfig& c,
                                                  int c1Unit, int c4Unit);

// Rules 1 to 4 as a list in checking order (those of C4 apply to orders 4 and 5 only), for the
// entries' tooltips.
std::span<const SchemaEntryRule> SchemaEntryRules();

}  // namespace pw
