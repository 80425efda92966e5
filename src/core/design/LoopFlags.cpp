#include "core/design/LoopFlags.h"

#include <array>
#include <utility>
#include <vector>

#include "core/design/Detectors.h"
#include "core/design/LoopConfig.h"

namespace pw {

namespace {

struct Choice {
    const char* name;
    std::uint32_t PLLParams::*flag;
};

struct Group {
    const char* key;
    std::vector<Choice> choices;
};

std::vector<Choice> DetectorChoices(LoopCategory category) {
    std::vector<Choice> choices;
    for (const DetectorRow& d : DetectorRows(category)) {
        choices.push_back({d.setName, d.flag});
    }
    return choices;
}

const std::vector<Group>& Groups() {
    static const std::vector<Group> groups = {
        {"category",
         {{"LPLL", &PLLParams::ConfigLPLL},
          {"DPLL", &PLLParams::ConfigDPLL},
          {"ADPLL", &PLLParams::ConfigADPLL}}},
        {"order",
         {{"1", &PLLParams::ConfigPLLOrder1},
          {"2", &PLLParams::ConfigPLLOrder2},
          {"3", &PLLParams::ConfigPLLOrder3},
          {"4", &PLLParams::ConfigPLLOrder4},
          {"5", &PLLParams::ConfigPLLOrder5}}},
        {"detector", DetectorChoices(LoopCategory::DPLL)},
        {"adpll-detector", DetectorChoices(LoopCategory::ADPLL)},
        {"filter",
         {{"passive-lead-lag", &PLLParams::ConfigPassiveLL},
          {"active-lead-lag", &PLLParams::ConfigActiveLL},
          {"active-pi", &PLLParams::ConfigActivePI}}},
        {"oscillator",
         {{"VCO", &PLLParams::ConfigVCO}, {"VCO+scaler", &PLLParams::ConfigVCOScaler}}},
        {"poles",
         {{"real", &PLLParams::FiltDesignRealPoles},
          {"complex", &PLLParams::FiltDesignComplexPoles}}},
        {"stimulus", {{"f-step", &PLLParams::Simulfstep}, {"phi-step", &PLLParams::Simulphistep}}},
    };
    return groups;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool TakeActiveFilterAtHighOrder(PLLParams& p) {
    const LoopConfig c = LoopConfigFromFlags(p);
    // As in the dialog, whatever the category: the choice stays sound when it changes later.
    if (c.order < 4 || c.filter != LoopFilterType::PassiveLL) {
        return false;
    }
    p.ConfigPassiveLL = 0;
    p.ConfigActiveLL = 1;
    p.ConfigActivePI = 0;
    return true;
}

bool IsFlagGroupKey(std::string_view key) {
    for (const Group& g : Groups()) {
        if (key == g.key) {
            return true;
        }
    }
    return false;
}

std::string FlagGroupChoices(std::string_view key) {
    std::string choices;
    for (const Group& g : Groups()) {
        if (key != g.key) {
            continue;
        }
        for (const Choice& c : g.choices) {
            choices += choices.empty() ? "" : "|";
            choices += c.name;
        }
    }
    return choices;
}

std::optional<std::string> SetFlagGroup(PLLParams& p, std::string_view key,
                                        std::string_view value) {
    for (const Group& g : Groups()) {
        if (key != g.key) {
            continue;
        }
        for (const Choice& c : g.choices) {
            if (SameIgnoringCase(value, c.name)) {
                for (const Choice& other : g.choices) {
                    p.*(other.flag) = 0;
                }
                p.*(c.flag) = 1;
                return std::nullopt;
            }
        }
        return "unknown value \"" + std::string(value) + "\" for " + g.key + " (one of " +
               FlagGroupChoices(key) + ")";
    }
    return "unknown key \"" + std::string(key) + "\"";
}

std::string DescribeConfiguration(const PLLParams& p) {
    const LoopConfig c = LoopConfigFromFlags(p);
    const char* category = c.category == LoopCategory::LPLL   ? "LPLL"
                           : c.category == LoopCategory::DPLL ? "DPLL"
                                                              : "ADPLL";
    std::string s = std::string(category) + DetectorOf(c).description;
    if (c.category == LoopCategory::ADPLL) {
        return s + ", K counter and ID counter";
    }
    s += ", order " + std::to_string(c.order);
    if (c.order > 1) {
        s += c.filter == LoopFilterType::PassiveLL  ? ", passive lead-lag filter"
             : c.filter == LoopFilterType::ActiveLL ? ", active lead-lag filter"
                                                    : ", active PI filter";
    }
    if (c.order >= 4) {
        s += PoleChoiceFromFlags(p) == PoleChoice::Real ? " (second section: real poles)"
                                                        : " (second section: complex poles)";
    }
    s += c.oscillator == OscillatorType::VCO ? ", VCO" : ", VCO with divide-by-N scaler";
    return s;
}

}  // namespace pw
