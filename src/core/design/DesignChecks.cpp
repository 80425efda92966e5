#include "core/design/DesignChecks.h"

#include <array>
#include <cstring>

namespace pw {

namespace {

constexpr std::array<DesignEntry, 4> kADPLLEntries = {{
    {"EditFiltDesignADPLLfH", SlotfH},
    {"EditFiltDesignM", SlotM},
    {"EditFiltDesignK", SlotK},
    {"EditFiltDesignN", SlotADPLLN},
}};

constexpr std::array<DesignEntry, 9> kLDPLLEntries = {{
    {"EditFiltDesignLDPLLf3db", Slotf3db},
    {"EditFiltDesignKa", SlotKa},
    {"EditFiltDesignTau1", SlotTau1},
    {"EditFiltDesignTau2", SlotTau2},
    {"EditFiltDesignTau3", SlotTau3},
    {"EditFiltDesignTau4", SlotTau4},
    {"EditFiltDesignTau5", SlotTau5},
    {"EditFiltDesignfs", Slotfs},
    {"EditFiltDesignzeta", Slotzeta},
}};

// The counters arrive through the unsigned entry routine; read as signed they show a negative
// text for what it was.
bool NotPositiveSigned(std::uint32_t v) {
    return static_cast<std::int32_t>(v) < 1;
}

const std::array<DesignCheckRule, 20> kRules = {{
    {1, DesignPanel::ADPLL, "fH must be positive", "EditFiltDesignADPLLfH",
     [](const PLLParams& p) { return !(p.fH > 0.0f); }},
    {2, DesignPanel::ADPLL, "M must be positive", "EditFiltDesignM",
     [](const PLLParams& p) { return NotPositiveSigned(p.M); }},
    {3, DesignPanel::ADPLL, "K must be positive", "EditFiltDesignK",
     [](const PLLParams& p) { return NotPositiveSigned(p.K); }},
    {14, DesignPanel::ADPLL, "K must be integer power of 2 in range 2^3..2^17", "EditFiltDesignK",
     [](const PLLParams& p) { return !IsValidADPLLK(p.K); }},
    {4, DesignPanel::ADPLL, "N must be positive", "EditFiltDesignN",
     [](const PLLParams& p) { return NotPositiveSigned(p.ADPLLN); }},
    {5, DesignPanel::LDPLL, "f3db must be positive", "EditFiltDesignLDPLLf3db",
     [](const PLLParams& p) { return !(p.f3db > 0.0f); }},
    {6, DesignPanel::LDPLL, "Ka must be positive", "EditFiltDesignKa",
     [](const PLLParams& p) { return !(p.Ka > 0.0f); }},
    {15, DesignPanel::LDPLL, "Ka must be in range 1e-15..1e15", "EditFiltDesignKa",
     [](const PLLParams& p) { return !InLoopConstantRange(p.Ka); }},
    {7, DesignPanel::LDPLL, "Tau1 must be positive", "EditFiltDesignTau1",
     [](const PLLParams& p) { return !(p.Tau1 > 0.0f); }},
    {16, DesignPanel::LDPLL, "Tau1 must be in range 1e-15..1e15", "EditFiltDesignTau1",
     [](const PLLParams& p) { return !InLoopConstantRange(p.Tau1); }},
    {8, DesignPanel::LDPLL, "Tau2 must be positive", "EditFiltDesignTau2",
     [](const PLLParams& p) { return !(p.Tau2 > 0.0f); }},
    {17, DesignPanel::LDPLL, "Tau2 must be in range 1e-15..1e15", "EditFiltDesignTau2",
     [](const PLLParams& p) { return !InLoopConstantRange(p.Tau2); }},
    {9, DesignPanel::LDPLL, "Tau3 must be positive", "EditFiltDesignTau3",
     [](const PLLParams& p) { return !(p.Tau3 > 0.0f); }},
    {18, DesignPanel::LDPLL, "Tau3 must be in range 1e-15..1e15", "EditFiltDesignTau3",
     [](const PLLParams& p) { return !InLoopConstantRange(p.Tau3); }},
    {10, DesignPanel::LDPLL, "Tau4 must be positive", "EditFiltDesignTau4",
     [](const PLLParams& p) { return !(p.Tau4 > 0.0f); }},
    {19, DesignPanel::LDPLL, "Tau4 must be in range 1e-15..1e15", "EditFiltDesignTau4",
     [](const PLLParams& p) { return !InLoopConstantRange(p.Tau4); }},
    {11, DesignPanel::LDPLL, "Tau5 must be positive", "EditFiltDesignTau5",
     [](const PLLParams& p) { return !(p.Tau5 > 0.0f); }},
    {20, DesignPanel::LDPLL, "Tau5 must be in range 1e-15..1e15", "EditFiltDesignTau5",
     [](const PLLParams& p) { return !InLoopConstantRange(p.Tau5); }},
    {12, DesignPanel::LDPLL, "fs must be positive", "EditFiltDesignfs",
     [](const PLLParams& p) { return !(p.fs > 0.0f); }},
    {13, DesignPanel::LDPLL, "zeta must be positive", "EditFiltDesignzeta",
     [](const PLLParams& p) { return !(p.zeta > 0.0f); }},
}};

}  // namespace

std::span<const DesignEntry> DesignEntries(DesignPanel panel) {
    if (panel == DesignPanel::ADPLL) {
        return kADPLLEntries;
    }
    return kLDPLLEntries;
}

bool StoreDesignEntry(PLLParams& p, const DesignEntry& e, const char* text) {
    return StoreSlotEntry(p, EntryRow(e), text);
}

const DesignEntry* StoreEntriesFromSlots(PLLParams& p, std::span<const DesignEntry> entries) {
    for (const DesignEntry& e : entries) {
        // The slot is both source and destination: copy the text out first.
        char text[kParamTextSize];
        std::memcpy(text, p.ParamTexts[e.slot], sizeof text);
        text[kParamTextMax] = '\0';
        if (StoreDesignEntry(p, e, text)) {
            return &e;
        }
    }
    return nullptr;
}

std::span<const DesignCheckRule> DesignCheckRules() {
    return kRules;
}

std::optional<DesignCheckRule> CheckDesignEntries(const PLLParams& p, DesignPanel panel) {
    for (const DesignCheckRule& r : kRules) {
        if (r.panel == panel && r.fails(p)) {
            return r;
        }
    }
    return std::nullopt;
}

std::optional<DesignCheckRule> DesignCheckRuleByCode(std::uint32_t code) {
    for (const DesignCheckRule& r : kRules) {
        if (r.code == code) {
            return r;
        }
    }
    return std::nullopt;
}

bool IsValidADPLLK(std::uint32_t k) {
    for (std::uint32_t v = 8; v <= 131072; v *= 2) {
        if (k == v) {
            return true;
        }
    }
    return false;
}

}  // namespace pw
