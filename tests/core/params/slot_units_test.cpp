// The unit of each typed value: the captions that have always named their unit agree with
// it, and the loop gain K0 * Kd * Ka / N comes out in 1/s, as the loop's theory has it.

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>

#include "core/params/SlotUnits.h"
#include "core/sim/SimulSetup.h"

namespace pw {
namespace {

// "f0 (Hz)" -> "Hz"; "" for a caption without one.
std::string CaptionUnit(const std::string& caption) {
    const auto open = caption.find('(');
    const auto close = caption.find(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return "";
    return caption.substr(open + 1, close - open - 1);
}

std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

TEST(SlotUnits, TheSimulationCaptionsNameTheSameUnits) {
    for (const SimulEntry& e : kSimulEntries) {
        const std::string unit = CaptionUnit(e.caption);
        // "SNR (db)" is the caption's own spelling; "NoiseBW (rel)" a ratio without a unit.
        if (unit == "rel") {
            EXPECT_STREQ(SlotUnit(e.slot), "") << e.caption;
            continue;
        }
        EXPECT_EQ(Lower(SlotUnit(e.slot)), Lower(unit)) << e.caption;
    }
}

TEST(SlotUnits, TableOfTheOtherWindows) {
    const struct {
        int slot;
        const char* unit;
    } cases[] = {
        {SlotBodefMin, "Hz"},
        {SlotBodefMax, "Hz"},
        {SlotBodeNumPoints, ""},
        {SlotUSupP, "V"},
        {SlotUSupN, "V"},
        {SlotPDSatN, "V"},
        {SlotVCOSatP, "V"},
        {SlotTau5, "s"},
        {Slotfs, "Hz"},
        {Slotzeta, ""},
        {SlotKa, ""},
        {SlotM, ""},
        {SlotK, ""},
        {SlotADPLLN, ""},
        {SlotfH, "Hz"},
        {SlotN, ""},
        {SlotC1Val, ""},  // its unit is the window's own list beside it
        {SlotKept9, ""},
        {-1, ""},
        {44, ""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(SlotUnit(c.slot), c.unit) << c.slot;
}

// K0 [rad/s/V] * Kd [V/rad] * Ka [1] / N [1] = 1/s: count the exponents of each base unit.
TEST(SlotUnits, TheLoopGainIsPerSecond) {
    std::map<std::string, int> exponent;
    auto add = [&exponent](const std::string& unit, int sign) {
        // A unit of the form a/b/c: a over b over c.
        std::size_t start = 0;
        bool first = true;
        while (start <= unit.size() && !unit.empty()) {
            const auto slash = unit.find('/', start);
            const std::string part = unit.substr(start, slash - start);
            exponent[part] += first ? sign : -sign;
            first = false;
            if (slash == std::string::npos)
                break;
            start = slash + 1;
        }
    };
    add(SlotUnit(SlotK0), +1);
    add(SlotUnit(SlotKd), +1);
    add(SlotUnit(SlotKa), +1);
    add(SlotUnit(SlotN), -1);
    for (const auto& [unit, e] : exponent) {
        if (unit == "s")
            EXPECT_EQ(e, -1);
        else
            EXPECT_EQ(e, 0) << unit;
    }
    EXPECT_EQ(exponent["s"], -1);
}

}  // namespace
}  // namespace pw
