#include "core/design/ConfigChecks.h"

#include <array>
#include <cstring>

#include "core/design/LoopConfig.h"

namespace pw {

namespace {

constexpr std::array<DesignEntry, 1> kADPLLEntries = {{
    {"EditConfigADPLLf0", SlotADPLLf0},
}};

constexpr std::array<DesignEntry, 12> kLDPLLEntries = {{
    {"EditConfigLDPLLf0", SlotLDPLLf0},
    {"EditConfigKd", SlotKd},
    {"EditConfigPDSatP", SlotPDSatP},
    {"EditConfigPDSatN", SlotPDSatN},
    {"EditConfigLFSatP", SlotLFSatP},
    {"EditConfigLFSatN", SlotLFSatN},
    {"EditConfigK0", SlotK0},
    {"EditConfigN", SlotN},
    {"EditConfigVCOSatP", SlotVCOSatP},
    {"EditConfigVCOSatN", SlotVCOSatN},
    {"EditConfigUSupP", SlotUSupP},
    {"EditConfigUSupN", SlotUSupN},
}};

// The supply rule comes first: the saturation limits are checked against a valid supply.
const std::array<ConfigCheckRule, 17> kRules = {{
    {16, DesignPanel::ADPLL, "f0 must be positive", "EditConfigADPLLf0",
     [](const PLLParams& p) { return !(p.ADPLLf0 > 0.0f); }},
    {15, DesignPanel::LDPLL, "U+ must be larger than U-", "EditConfigUSupP",
     [](const PLLParams& p) { return !(p.USupP >= p.USupN); }},
    {1, DesignPanel::LDPLL, "f0 must be positive", "EditConfigLDPLLf0",
     [](const PLLParams& p) { return !(p.LDPLLf0 > 0.0f); }},
    {3, DesignPanel::LDPLL, "Kd must be positive", "EditConfigKd",
     [](const PLLParams& p) { return !(p.Kd > 0.0f); }},
    {17, DesignPanel::LDPLL, "Kd must be in range 1e-15..1e15", "EditConfigKd",
     [](const PLLParams& p) { return !InLoopConstantRange(p.Kd); }},
    {4, DesignPanel::LDPLL, "USat+ must be larger than USat-", "EditConfigPDSatP",
     [](const PLLParams& p) { return !(p.PDSatP >= p.PDSatN); }},
    {5, DesignPanel::LDPLL, "USat+ must be smaller than U+", "EditConfigPDSatP",
     [](const PLLParams& p) { return !(p.PDSatP <= p.USupP); }},
    {6, DesignPanel::LDPLL, "USat- must be larger than U-", "EditConfigPDSatN",
     [](const PLLParams& p) { return !(p.PDSatN >= p.USupN); }},
    {7, DesignPanel::LDPLL, "USat+ must be larger than USat-", "EditConfigLFSatP",
     [](const PLLParams& p) { return !(p.LFSatP >= p.LFSatN); }},
    {8, DesignPanel::LDPLL, "USat+ must be smaller than U+", "EditConfigLFSatP",
     [](const PLLParams& p) { return !(p.LFSatP <= p.USupP); }},
    {9, DesignPanel::LDPLL, "USat- must be larger than U-", "EditConfigLFSatN",
     [](const PLLParams& p) { return !(p.LFSatN >= p.USupN); }},
    {10, DesignPanel::LDPLL, "USat+ must be larger than USat-", "EditConfigVCOSatP",
     [](const PLLParams& p) { return !(p.VCOSatP >= p.VCOSatN); }},
    {11, DesignPanel::LDPLL, "USat+ must be smaller than U+", "EditConfigVCOSatP",
     [](const PLLParams& p) { return !(p.VCOSatP <= p.USupP); }},
    {12, DesignPanel::LDPLL, "USat- must be larger than U-", "EditConfigVCOSatN",
     [](const PLLParams& p) { return !(p.VCOSatN >= p.USupN); }},
    {13, DesignPanel::LDPLL, "K0 must be positive", "EditConfigK0",
     [](const PLLParams& p) { return !(p.K0 > 0.0f); }},
    {18, DesignPanel::LDPLL, "K0 must be in range 1e-15..1e15", "EditConfigK0",
     [](const PLLParams& p) { return !InLoopConstantRange(p.K0); }},
    // N arrives through the unsigned entry routine: an entry of -1 is 4294967295 and must fail.
    {14, DesignPanel::LDPLL, "N must be positive", "EditConfigN",
     [](const PLLParams& p) { return static_cast<std::int32_t>(p.N) < 1; }},
}};

}  // namespace

std::span<const DesignEntry> ConfigEntries(DesignPanel panel) {
    if (panel == DesignPanel::ADPLL) {
        return kADPLLEntries;
    }
    return kLDPLLEntries;
}

std::span<const ConfigCheckRule> ConfigCheckRules() {
    return kRules;
}

std::optional<ConfigCheckRule> CheckConfigEntries(const PLLParams& p, DesignPanel panel) {
    for (const ConfigCheckRule& r : kRules) {
        if (r.panel == panel && r.fails(p)) {
            return r;
        }
    }
    return std::nullopt;
}

std::optional<std::string> ConfigCombinationProblem(const LoopConfig& c) {
    if (c.category != LoopCategory::ADPLL && c.order >= 4 &&
        c.filter == LoopFilterType::PassiveLL) {
        return std::string(
            "A loop of order 4 or 5 needs an active filter: choose the active lead-lag or the "
            "active PI filter");
    }
    return std::nullopt;
}

namespace {

int SlotOfEdit(std::span<const DesignEntry> entries, const char* editName) {
    for (const DesignEntry& e : entries) {
        if (std::strcmp(e.editName, editName) == 0) {
            return e.slot;
        }
    }
    return -1;
}

}  // namespace

std::optional<RecordRuleBreak> CheckRecordRules(const PLLParams& p, const LoopConfig& c,
                                                RecordRules which) {
    if (auto problem = ConfigCombinationProblem(c)) {
        return RecordRuleBreak{*problem, -1};
    }
    const DesignPanel panel =
        c.category == LoopCategory::ADPLL ? DesignPanel::ADPLL : DesignPanel::LDPLL;
    if (auto rule = CheckConfigEntries(p, panel)) {
        return RecordRuleBreak{rule->message, SlotOfEdit(ConfigEntries(panel), rule->focus)};
    }
    if (which == RecordRules::ConfigurationAndDesign) {
        if (auto rule = CheckDesignEntries(p, panel)) {
            return RecordRuleBreak{rule->message, SlotOfEdit(DesignEntries(panel), rule->focus)};
        }
    }
    return std::nullopt;
}

std::string RuleBreakText(const PLLParams& p, const RecordRuleBreak& broken) {
    std::string s = broken.message;
    if (broken.slot >= 0) {
        s += " (";
        s += ParamSlotRowOf(broken.slot).key;
        s += " = ";
        s += p.ParamTexts[broken.slot];
        s += ")";
    }
    return s;
}

std::optional<ConfigCheckRule> ConfigCheckRuleByCode(std::uint32_t code) {
    for (const ConfigCheckRule& r : kRules) {
        if (r.code == code) {
            return r;
        }
    }
    return std::nullopt;
}

}  // namespace pw
