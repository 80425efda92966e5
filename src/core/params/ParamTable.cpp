/*
 * Ties the parameter slots and flags to the PLLParams members they fill, and turns typed text into
 * slot contents. The tables are compile-time constants, and static assertions compare the slot
 * table with the file and load orders, so a misplaced row or a slot listed twice stops the build.
 * Typed text enters through StoreTypedText: FitEntryText first finds a spelling that fits the
 * slot, then either StoreSlotEntry sets member and text together or only the text is written.
 * Nothing here keeps state between calls; changes go to the record passed in.
 */
#include "core/params/ParamTable.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "core/params/Convert.h"

namespace pw {

namespace {

using P = PLLParams;
using L = SlotLoad;
using E = SlotEntry;

// Change the size 22 together with the rows: one row too many does not compile, but one too few
// would leave an empty row at the end, and no assertion below looks at this table.
constexpr std::array<ParamFlagRow, 22> kFlagRows = {{
    {"Simulfstep", &P::Simulfstep},
    {"Simulphistep", &P::Simulphistep},
    {"ConfigLPLL", &P::ConfigLPLL},
    {"ConfigDPLL", &P::ConfigDPLL},
    {"ConfigADPLL", &P::ConfigADPLL},
    {"ConfigPLLOrder1", &P::ConfigPLLOrder1},
    {"ConfigPLLOrder2", &P::ConfigPLLOrder2},
    {"ConfigPLLOrder3", &P::ConfigPLLOrder3},
    {"ConfigPLLOrder4", &P::ConfigPLLOrder4},
    {"ConfigPLLOrder5", &P::ConfigPLLOrder5},
    {"ConfigDPLLExor", &P::ConfigDPLLExor},
    {"ConfigDPLLJK", &P::ConfigDPLLJK},
    {"ConfigDPLLPFD", &P::ConfigDPLLPFD},
    {"ConfigPassiveLL", &P::ConfigPassiveLL},
    {"ConfigActiveLL", &P::ConfigActiveLL},
    {"ConfigActivePI", &P::ConfigActivePI},
    {"ConfigVCO", &P::ConfigVCO},
    {"ConfigVCOScaler", &P::ConfigVCOScaler},
    {"ConfigADPLLExor", &P::ConfigADPLLExor},
    {"ConfigADPLLJK", &P::ConfigADPLLJK},
    {"FiltDesignRealPoles", &P::FiltDesignRealPoles},
    {"FiltDesignComplexPoles", &P::FiltDesignComplexPoles},
}};

// A row's position must equal its slot number, because lookups index the table directly. Load and
// entry conversions are separate columns since they can differ: SimulnSamp is loaded as a
// truncated float but typed as an unsigned integer. Rows without a value carry an empty member.
constexpr std::array<ParamSlotRow, kParamSlotCount> kSlotRows = {{
    {SlotSimulf0, "Simulf0", L::Float, E::Float, &P::Simulf0},
    {SlotSimuldf, "Simuldf", L::Float, E::Float, &P::Simuldf},
    {SlotSimuldphi, "Simuldphi", L::Float, E::Float, &P::Simuldphi},
    {SlotSimulnSamp, "SimulnSamp", L::TruncatedFloat, E::Unsigned, &P::SimulnSamp},
    {SlotSimulT, "SimulT", L::Float, E::Float, &P::SimulT},
    {SlotSimulZoomFact, "SimulZoomFact", L::TruncatedFloat, E::Unsigned, &P::SimulZoomFact},
    {SlotSimulSNR, "SimulSNR", L::Float, E::Float, &P::SimulSNR},
    {SlotSimulNoiseBW, "SimulNoiseBW", L::Float, E::Float, &P::SimulNoiseBW},
    {SlotLDPLLf0, "LDPLLf0", L::Float, E::Float, &P::LDPLLf0},
    {SlotKept9, "slot9", L::Kept, E::None, {}},
    {SlotKd, "Kd", L::Float, E::Float, &P::Kd},
    {SlotPDSatP, "PDSatP", L::Float, E::Float, &P::PDSatP},
    {SlotPDSatN, "PDSatN", L::Float, E::Float, &P::PDSatN},
    {SlotLFSatP, "LFSatP", L::Float, E::Float, &P::LFSatP},
    {SlotLFSatN, "LFSatN", L::Float, E::Float, &P::LFSatN},
    {SlotK0, "K0", L::Float, E::Float, &P::K0},
    {SlotN, "N", L::Integer, E::Unsigned, &P::N},
    {SlotVCOSatP, "VCOSatP", L::Float, E::Float, &P::VCOSatP},
    {SlotVCOSatN, "VCOSatN", L::Float, E::Float, &P::VCOSatN},
    {SlotADPLLf0, "ADPLLf0", L::Float, E::Float, &P::ADPLLf0},
    {SlotKept20, "slot20", L::Kept, E::None, {}},
    {SlotUSupP, "USupP", L::Float, E::Float, &P::USupP},
    {SlotUSupN, "USupN", L::Float, E::Float, &P::USupN},
    {Slotf3db, "f3db", L::Float, E::Float, &P::f3db},
    {SlotKa, "Ka", L::Float, E::Float, &P::Ka},
    {SlotTau1, "Tau1", L::Float, E::Float, &P::Tau1},
    {SlotTau2, "Tau2", L::Float, E::Float, &P::Tau2},
    {SlotTau3, "Tau3", L::Float, E::Float, &P::Tau3},
    {SlotTau4, "Tau4", L::Float, E::Float, &P::Tau4},
    {SlotTau5, "Tau5", L::Float, E::Float, &P::Tau5},
    {Slotfs, "fs", L::Float, E::Float, &P::fs},
    {Slotzeta, "zeta", L::Float, E::Float, &P::zeta},
    {SlotUnused32, "slot32", L::Unused, E::None, {}},
    {SlotM, "M", L::Integer, E::Unsigned, &P::M},
    {SlotK, "K", L::Integer, E::Unsigned, &P::K},
    {SlotADPLLN, "ADPLLN", L::Integer, E::Unsigned, &P::ADPLLN},
    {SlotfH, "fH", L::Float, E::Float, &P::fH},
    {SlotBodefMin, "BodefMin", L::Float, E::Float, &P::BodefMin},
    {SlotBodefMax, "BodefMax", L::Float, E::Float, &P::BodefMax},
    {SlotBodeNumPoints, "BodeNumPoints", L::Integer, E::Unsigned, &P::BodeNumPoints},
    {SlotC1Val, "C1Val", L::Float, E::Float, &P::C1Val},
    {SlotC1Unit, "C1Unit", L::Integer, E::Signed, &P::C1Unit},
    {SlotC4Val, "C4Val", L::Float, E::Float, &P::C4Val},
    {SlotC4Unit, "C4Unit", L::Integer, E::Signed, &P::C4Unit},
}};

constexpr std::array<ParamSlot, kParamSlotCount - 1> kFileOrder = {
    // Lines 23 to 54: slots 0 to 31.
    SlotSimulf0, SlotSimuldf, SlotSimuldphi, SlotSimulnSamp, SlotSimulT, SlotSimulZoomFact,
    SlotSimulSNR, SlotSimulNoiseBW, SlotLDPLLf0, SlotKept9, SlotKd, SlotPDSatP, SlotPDSatN,
    SlotLFSatP, SlotLFSatN, SlotK0, SlotN, SlotVCOSatP, SlotVCOSatN, SlotADPLLf0, SlotKept20,
    SlotUSupP, SlotUSupN, Slotf3db, SlotKa, SlotTau1, SlotTau2, SlotTau3, SlotTau4, SlotTau5,
    Slotfs, Slotzeta,
    // Line 55: fH where slot 32 would stand; then 33 to 35 and 37 to 43.
    SlotfH, SlotM, SlotK, SlotADPLLN, SlotBodefMin, SlotBodefMax, SlotBodeNumPoints, SlotC1Val,
    SlotC1Unit, SlotC4Val, SlotC4Unit};

// Conversion stops at the first slot that fails, so this order decides which problem is reported
// and which members have already changed. With both K0 and USupP damaged, USupP is the one named,
// although K0 stands earlier in the file.
constexpr std::array<ParamSlot, kParamSlotCount - 3> kLoadOrder = {
    // The simulation panel's entries.
    SlotSimulf0, SlotSimuldf, SlotSimuldphi, SlotSimulnSamp, SlotSimulT, SlotSimulZoomFact,
    SlotSimulSNR, SlotSimulNoiseBW,
    // The configuration dialog.
    SlotUSupP, SlotUSupN, SlotKd, SlotPDSatP, SlotPDSatN, SlotLFSatP, SlotLFSatN, SlotVCOSatP,
    SlotVCOSatN, SlotK0, SlotN, SlotLDPLLf0, SlotADPLLf0,
    // The filter design dialog, the ADPLL design, the Bode window and the schematic.
    SlotTau1, SlotTau2, SlotTau3, SlotTau4, SlotTau5, Slotfs, Slotzeta, SlotKa, Slotf3db, SlotK,
    SlotM, SlotADPLLN, SlotfH, SlotBodefMin, SlotBodefMax, SlotBodeNumPoints, SlotC1Val, SlotC1Unit,
    SlotC4Val, SlotC4Unit};

// The member alternative each conversion needs: 1 float, 2 unsigned, 3 signed, 0 none.
constexpr bool MemberFitsLoad(const ParamSlotRow& r) {
    // These numbers are positions in the row's member variant, so reordering its alternatives
    // means changing them here and in MemberFitsEntry.
    const std::size_t m = r.member.index();
    switch (r.load) {
        case L::Float:
            return m == 1;
        case L::TruncatedFloat:
            return m == 2;
        case L::Integer:
            // Both widths of sign are allowed, as N is unsigned while C1Unit is signed;
            // MemberFitsEntry then tells them apart.
            return m == 2 || m == 3;
        case L::Kept:
        case L::Unused:
            return m == 0;
    }
    return false;
}

// Stricter than the load check, because StoreSlotEntry picks the variant alternative from the
// entry type alone. A mismatch would make std::get throw at run time.
constexpr bool MemberFitsEntry(const ParamSlotRow& r) {
    const std::size_t m = r.member.index();
    switch (r.entry) {
        case E::Float:
            return m == 1;
        case E::Unsigned:
            return m == 2;
        case E::Signed:
            return m == 3;
        case E::None:
            return m == 0;
    }
    return false;
}

constexpr bool RowsAreConsistent() {
    for (int s = 0; s < kParamSlotCount; ++s) {
        const ParamSlotRow& r = kSlotRows[s];
        // The slot comparison is what lets ParamSlotRowOf and the order tables use a slot number
        // as an index.
        if (r.slot != s || !MemberFitsLoad(r) || !MemberFitsEntry(r)) {
            return false;
        }
    }
    return true;
}
static_assert(RowsAreConsistent(), "a slot row is out of place or its member has the wrong type");

// Each slot that passes `wanted` exactly once, and no other.
template <std::size_t n, typename Wanted>
constexpr bool CoversOnce(const std::array<ParamSlot, n>& order, Wanted wanted) {
    int seen[kParamSlotCount] = {};
    for (ParamSlot s : order) {
        ++seen[s];
    }
    for (int s = 0; s < kParamSlotCount; ++s) {
        // Comparing with exactly 1 or 0 catches three mistakes at once: a slot left out counts 0,
        // a duplicate counts 2, and an unwanted slot counts 1 where 0 is expected.
        if (seen[s] != (wanted(kSlotRows[s]) ? 1 : 0)) {
            return false;
        }
    }
    return true;
}
static_assert(CoversOnce(kFileOrder, [](const ParamSlotRow& r) { return r.load != L::Unused; }),
              "the file stores every slot but the unused one");
static_assert(CoversOnce(kLoadOrder,
                         [](const ParamSlotRow& r) {
                             // Kept slots 9 and 20 are stored in the file as text but have no
                             // member to convert into, hence 41 entries here against 43 in the
                             // file order.
                             return r.load != L::Kept && r.load != L::Unused;
                         }),
              "every slot with a value is converted once");

}  // namespace

// This span and the ones returned below view constants with static storage, so callers may hold
// them for the whole run.
std::span<const ParamFlagRow> ParamFlagRows() {
    return kFlagRows;
}

std::span<const ParamSlotRow> ParamSlotRows() {
    return kSlotRows;
}

// The index is not checked: pass 0 to kParamSlotCount - 1.
const ParamSlotRow& ParamSlotRowOf(int slot) {
    return kSlotRows[static_cast<std::size_t>(slot)];
}

std::span<const ParamSlot> SlotFileOrder() {
    return kFileOrder;
}

std::span<const ParamSlot> SlotLoadOrder() {
    return kLoadOrder;
}

// Matches the key exactly, including case. Searching the file order instead of the whole table
// keeps "slot32" from being found, while the kept "slot9" and "slot20" are. An unknown key gives
// nullptr.
const ParamSlotRow* FindStoredSlot(std::string_view key) {
    for (ParamSlot s : kFileOrder) {
        if (key == kSlotRows[s].key) {
            return &kSlotRows[s];
        }
    }
    return nullptr;
}

// Returns true when the text is refused and false when it was stored, so callers test for failure.
bool StoreSlotEntry(PLLParams& p, const ParamSlotRow& row, std::string_view text) {
    char(&slot)[kParamTextSize] = p.ParamTexts[row.slot];
    switch (row.entry) {
        case E::Float:
            return StoreFloatEntry(text, p.*std::get<float P::*>(row.member), slot);
        case E::Unsigned:
            return StoreUnsignedEntry(text, p.*std::get<std::uint32_t P::*>(row.member), slot);
        case E::Signed: {
            // The number is parsed from the same cut text that is stored, so the slot and its
            // member cannot disagree. A refusal returns before either is written.
            const std::string cut = CutEntryText(text);
            const auto v = TextToInt(cut);
            if (!v) {
                return true;
            }
            p.*std::get<std::int32_t P::*>(row.member) = *v;
            SetSlotText(p, row.slot, cut.c_str());
            return false;
        }
        case E::None:
            break;
    }
    return true;
}

namespace {

// "-1.5e-07" as the reader takes it at its shortest: no "+" and no leading zeros in the
// exponent ("1e+20" -> "1e20", "1e-05" -> "1e-5").
std::string TightExponent(std::string text) {
    const std::size_t e = text.find('e');
    if (e == std::string::npos) {
        return text;
    }
    std::string mantissa = text.substr(0, e);
    std::string exponent = text.substr(e + 1);
    bool negative = false;
    if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) {
        negative = exponent[0] == '-';
        exponent.erase(0, 1);
    }
    // Strips leading zeros but leaves one digit: "07" becomes "7", and "00" becomes "0", which the
    // next test then drops together with the "e".
    exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
    if (exponent == "0") {
        return mantissa;
    }
    return mantissa + "e" + (negative ? "-" : "") + exponent;
}

// The texts of `digits` significant digits (d1 d2 ... dn) times 10^exponent (the exponent of
// d1), as the entry grammar reads them: the usual spellings, plain ("0.00015", "1500") and with
// a point and an exponent ("1.5e-4"), and the one with whole digits before the exponent
// ("15e-5"), which is shorter by the point but harder to read.
struct Spellings {
    std::string plain, pointed, whole;
};
Spellings SpellingsOf(bool negative, const std::string& digits, int exponent) {
    const std::string sign = negative ? "-" : "";
    const int n = static_cast<int>(digits.size());
    Spellings s;
    // The digits end at or before the units place, so zeros fill the gap: "15" with exponent 3
    // gets 3 - 2 + 1 = 2 zeros, giving "1500".
    if (exponent >= n - 1) {
        s.plain = sign + digits + std::string(static_cast<std::size_t>(exponent - n + 1), '0');
    } else if (exponent >= 0) {
        // The point falls inside the digits: "1234" with exponent 1 has two whole digits, giving
        // "12.34".
        const auto whole = static_cast<std::size_t>(exponent) + 1;
        s.plain = sign + digits.substr(0, whole) + "." + digits.substr(whole);
    } else {
        s.plain = sign + "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
    const std::string pointed = n == 1 ? digits : digits.substr(0, 1) + "." + digits.substr(1);
    s.pointed = TightExponent(sign + pointed + "e" + std::to_string(exponent));
    // Moving the point behind the last digit lowers the exponent by n - 1: "15" with exponent -4
    // becomes "15e-5".
    s.whole = TightExponent(sign + digits + "e" + std::to_string(exponent - n + 1));
    return s;
}

// The shortest text that TextToFloat turns into exactly `value`, bit for bit: of the usual
// spellings when one fits a slot, else the shortest of all. The candidates are the value
// rounded to 1 to 9 significant digits; each is checked by the conversion itself, which rounds
// through double.
std::string ShortestFloatText(float value) {
    std::string usual, whole;
    const auto same = [value](const std::string& text) {
        const auto v = TextToFloat(text);
        // Bit for bit: -0 is not 0.
        return v && std::bit_cast<std::uint32_t>(*v) == std::bit_cast<std::uint32_t>(value);
    };
    // The length is tested first to spare a conversion. Only a strictly shorter text replaces the
    // best, so on a tie the earlier offer stays: 100 remains "100" and not "1e2".
    const auto offer = [&same](std::string& best, const std::string& text) {
        if ((best.empty() || text.size() < best.size()) && same(text)) {
            best = text;
        }
    };
    // Nine significant digits are enough to tell any two floats apart, so higher precisions would
    // add nothing.
    for (int precision = 1; precision <= 9; ++precision) {
        char buf[64];
        const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific,
                                     precision - 1);
        if (r.ec != std::errc()) {
            continue;
        }
        // "-d.ddde-XX"
        const std::string s(buf, r.ptr);
        const bool negative = s[0] == '-';
        const std::size_t e = s.find('e');
        std::string digits;
        for (std::size_t i = negative ? 1 : 0; i < e; ++i) {
            if (s[i] != '.') {
                digits += s[i];
            }
        }
        // Trailing zeros carry no value, and the exponent belongs to the first digit, so it stays
        // right without them. One digit must remain, or zero would have no text.
        while (digits.size() > 1 && digits.back() == '0') {
            digits.pop_back();
        }
        const Spellings spelt = SpellingsOf(negative, digits, std::stoi(s.substr(e + 1)));
        offer(usual, spelt.plain);
        offer(usual, spelt.pointed);
        offer(whole, spelt.whole);
    }
    // A usual spelling that fits wins even over a shorter whole one: 0.00015 gives "1.5e-4", not
    // "15e-5".
    if (!usual.empty() && usual.size() <= static_cast<std::size_t>(kParamTextMax)) {
        return usual;
    }
    // With 11 characters available, "-1.23456e-10" needs 12 but "-123456e-15" just fits. The
    // result is empty when no candidate converts back to the value.
    return !whole.empty() && (usual.empty() || whole.size() < usual.size()) ? whole : usual;
}

}  // namespace

EntryTextFit FitEntryText(std::string_view text, SlotEntry entry) {
    // A text short enough is passed on without being parsed, so AsTyped does not mean that it is a
    // number.
    if (text.size() <= static_cast<std::size_t>(kParamTextMax) || entry == E::None) {
        return {EntryTextFit::AsTyped, std::string(text)};
    }
    std::string shortest;
    if (entry == E::Float) {
        // The full text is parsed, since cutting could change the value: "0.0000000015" cut to 11
        // characters would read as 1e-9, whereas the shortest spelling, "1.5e-9", keeps it.
        const auto v = TextToFloat(text);
        if (!v) {
            return {EntryTextFit::NotANumber, {}};
        }
        shortest = ShortestFloatText(*v);
    } else {
        const auto v = TextToInt(text);
        if (!v) {
            return {EntryTextFit::NotANumber, {}};
        }
        shortest = std::to_string(*v);
    }
    // An empty result means no spelling reproduced the value, and it is reported like one that is
    // too long.
    if (shortest.empty() || shortest.size() > static_cast<std::size_t>(kParamTextMax)) {
        return {EntryTextFit::TooLong, shortest};
    }
    return {EntryTextFit::Shortened, shortest};
}

// NotANumber and TooLong return before the record is touched. The returned text is the one stored
// on success, which may differ from what was typed.
EntryTextFit StoreTypedText(PLLParams& p, const ParamSlotRow& row, std::string_view text,
                            TypedTextStore how) {
    EntryTextFit fit = FitEntryText(text, row.entry);
    if (fit.outcome == EntryTextFit::NotANumber || fit.outcome == EntryTextFit::TooLong) {
        return fit;
    }
    // FitEntryText lets a slot without an entry type through as typed, so it is refused here,
    // before StoreSlotEntry is called.
    if (row.entry == E::None ||
        (how == TypedTextStore::WithValue && StoreSlotEntry(p, row, fit.text))) {
        fit.outcome = EntryTextFit::NotANumber;
        return fit;
    }
    // The member keeps its old value until the slot is converted later, as DeriveValues does. A
    // text that already fitted is stored here unparsed.
    if (how == TypedTextStore::TextOnly) {
        SetSlotText(p, row.slot, fit.text.c_str());
    }
    return fit;
}

const char* InvalidEntryMessage(SlotEntry entry) {
    return entry == E::Float ? kInvalidFloatFormat : kInvalidIntegerFormat;
}

}  // namespace pw
