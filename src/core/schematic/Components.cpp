#include "core/schematic/Components.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

#include "core/params/NumberFormat.h"

namespace pw {

const std::array<float, 25> kE24 = {1.0f, 1.1f, 1.2f, 1.3f, 1.5f, 1.6f, 1.8f, 2.0f, 2.2f,
                                    2.4f, 2.7f, 3.0f, 3.3f, 3.6f, 3.9f, 4.3f, 4.7f, 5.1f,
                                    5.6f, 6.2f, 6.8f, 7.5f, 8.2f, 9.1f, 10.0f};

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

const char* const kResistorUnits[] = {" Ohm", " kOhm", " MOhm", " GOhm"};
const char* const kCapacitorUnitTexts[] = {" F", " mF", " uF", " nF", " pF"};

constexpr std::array<DesignEntry, 2> kSchemaEntries = {{
    {"EditSchemaC1Val", SlotC1Val},
    {"EditSchemaC4Val", SlotC4Val},
}};

bool HasSecondSection(const LoopConfig& c) {
    return c.order == 4 || c.order == 5;
}

// The smallest values written with a unit prefix; below them the text is the plain value in
// exponent form, and no part is offered for it (UnbuildableComponentsMessage).
constexpr float kSmallestResistor = 1.0e-3f;    // 1.0 mOhm
constexpr float kSmallestCapacitor = 1.0e-15f;  // 1.0 fF

std::string ResistorText(float v) {
    if (v > 1.0e12f || v < kSmallestResistor) {
        // GOhm with three digits cannot hold it, nor mOhm; the plain value in exponent form can.
        return FormatExponent(v, 3) + kResistorUnits[0];
    }
    if (v < 1.0f) {
        return FormatFixed(v * 1000.0f, 3, 1) + " mOhm";
    }
    int unit = 0;
    while (v >= 1000.0f && unit < 3) {
        v = v * 0.001f;
        ++unit;
    }
    return FormatFixed(v, 3, 1) + kResistorUnits[unit];
}

std::string CapacitorText(float v) {
    if (v < kSmallestCapacitor) {
        return FormatExponent(v, 3) + kCapacitorUnitTexts[0];
    }
    if (v < 1.0e-12f) {
        // Compared in float, so the part of 1 pF stays "1.0 pF".
        return FormatFixed(v * 1.0e15f, 4, 1) + " fF";
    }
    int unit = 0;
    // The float is compared with the double threshold, so a value that rounds to 1 nF lies
    // just below it and reads 1000.0 pF.
    if (static_cast<double>(v) < 1.0e-9) {
        v = v * 1.0e12f;
        unit = 4;
    } else {
        while (v < 1.0f && unit < 4) {
            v = v * 1000.0f;
            ++unit;
        }
    }
    return FormatFixed(v, 4, 1) + kCapacitorUnitTexts[unit];
}

}  // namespace

std::optional<int> CapacitorUnitIndex(const char* name) {
    for (std::size_t i = 0; i < kCapacitorUnits.size(); ++i) {
        if (std::strcmp(kCapacitorUnits[i], name) == 0) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

std::optional<float> CapacitorFarads(float value, int unitIndex) {
    if (unitIndex < 0 || unitIndex > 4) {
        return std::nullopt;
    }
    return static_cast<float>(value * std::pow(10.0, -3.0 * unitIndex));
}

std::optional<float> RoundE24(float x) {
    if (!(x > 0.0f) || !std::isfinite(x)) {
        return std::nullopt;
    }
    float m = x;
    int q = 0;
    if (m > 10.0f) {
        while (m >= 10.0f) {
            m = m * 0.1f;
            ++q;
        }
    } else {
        while (m < 1.0f) {
            m = m * 10.0f;
            --q;
        }
    }
    const float c = 24.0f * std::log10(m);
    int k = static_cast<int>(std::floor(c));
    if (std::fmod(c, 1.0f) >= 0.5f) {
        ++k;
    }
    k = std::clamp(k, 0, 24);
    return static_cast<float>(std::pow(10.0, q) * kE24[static_cast<std::size_t>(k)]);
}

std::string ComponentValueText(char kind, float value) {
    if (!std::isfinite(value)) {
        return "not finite";
    }
    const std::optional<float> v = RoundE24(value);
    if (!v) {
        return "not positive";
    }
    return kind == 'R' ? ResistorText(*v) : CapacitorText(*v);
}

std::optional<std::string> UnbuildableComponentsMessage(const ComponentsResult& r) {
    std::string names;
    for (const ComponentValue& v : r.values) {
        const std::optional<float> part = std::isfinite(v.value) ? RoundE24(v.value) : std::nullopt;
        // Below the smallest prefixed unit the text is a bare exponent form: no part.
        const float smallest = v.kind == 'R' ? kSmallestResistor : kSmallestCapacitor;
        if (part && *part >= smallest) {
            continue;
        }
        names += names.empty() ? "" : ", ";
        // "stSchemaR4Val" -> "R4"
        names += std::string(ComponentFieldName(v.field)).substr(8, 2);
    }
    if (names.empty()) {
        return std::nullopt;
    }
    return names +
           ": no part can be chosen for the value computed from these capacitors; choose C1 "
           "(and C4) nearer the scale of the loop's time constants";
}

const char* ComponentFieldName(ComponentField f) {
    switch (f) {
        case ComponentField::R1:
            return "stSchemaR1Val";
        case ComponentField::R2:
            return "stSchemaR2Val";
        case ComponentField::R4:
            return "stSchemaR4Val";
        case ComponentField::R5:
            return "stSchemaR5Val";
        case ComponentField::C2:
            return "stSchemaC2Val";
        case ComponentField::C3:
            return "stSchemaC3Val";
        case ComponentField::C5:
            return "stSchemaC5Val";
    }
    return "";
}

ComponentsResult CalculateComponents(const PLLParams& p, const LoopConfig& c, PoleChoice poles,
                                     float c1, float c4) {
    ComponentsResult r;
    const float tau1 = p.Tau1, tau2 = p.Tau2, tau3 = p.Tau3, tau4 = p.Tau4, tau5 = p.Tau5;
    const float ka = p.Ka, fs = p.fs;
    float zeta = p.zeta;
    auto show = [&](ComponentField f, float value) {
        const char kind = (f == ComponentField::R1 || f == ComponentField::R2 ||
                           f == ComponentField::R4 || f == ComponentField::R5)
                              ? 'R'
                              : 'C';
        r.values.push_back({f, kind, value, ComponentValueText(kind, value)});
    };
    if (c.order < 2 || c.order > 5) {
        return r;
    }
    // Orders 4 and 5 are built as active PI unless the filter is the active lead-lag.
    const bool activeLL = c.filter == LoopFilterType::ActiveLL;

    // Orders 3 and 5 have the extra pole tau3.
    const bool extraPole = c.order == 3 || c.order == 5;

    const float r1 = tau1 / c1;
    float r2 = 0.0f, c2 = 0.0f, c3 = 0.0f;
    if (activeLL) {
        c2 = c1 / ka;
        r2 = tau2 / c2;
        if (extraPole)
            c3 = tau3 / r2;
    } else {
        r2 = tau2 / c1;
        if (extraPole)
            c2 = tau3 / r2;
    }

    float r4 = 0.0f, r5 = 0.0f, c5 = 0.0f;
    if (HasSecondSection(c)) {
        float omega = 0.0f;
        if (poles == PoleChoice::Real) {
            const float root = std::sqrt(tau4 * tau5);
            omega = 1.0f / root;
            zeta = (tau4 + tau5) / (2.0f * root);
        } else {
            omega = 2.0f * kPi * fs;
        }
        // The unity-gain Sallen-Key low-pass of the drawing, R4 and R5 in series, C5 from their
        // junction to the output, C4 from the follower's input to ground, has
        // H(s) = 1 / (R4 R5 C4 C5 s^2 + C4 (R4 + R5) s + 1). With R5 = R4/2 the s term gives
        // 2 zeta/omega = 3/2 R4 C4 and the s^2 term 1/omega^2 = R4^2 C4 C5 / 2.
        r4 = 4.0f * zeta / (3.0f * omega * c4);
        r5 = 0.5f * r4;
        c5 = 9.0f * c4 / (8.0f * zeta * zeta);
        r.omegaUsed = omega;
        r.zetaUsed = zeta;
    }

    show(ComponentField::R1, r1);
    show(ComponentField::R2, r2);
    if (HasSecondSection(c)) {
        show(ComponentField::R4, r4);
        show(ComponentField::R5, r5);
        show(ComponentField::C5, c5);
    }
    if (activeLL) {
        show(ComponentField::C2, c2);
        if (extraPole)
            show(ComponentField::C3, c3);
    } else if (extraPole) {
        show(ComponentField::C2, c2);
    }
    return r;
}

SchematicLayout SchematicFor(const LoopConfig& c) {
    const bool activeLL = c.filter == LoopFilterType::ActiveLL;
    const bool passive = c.filter == LoopFilterType::PassiveLL;
    switch (c.order) {
        case 2:
            if (passive)
                return {"PassiveLL1.wmf",
                        "First-order passive lead-lag filter",
                        true,
                        false,
                        false,
                        false};
            if (activeLL)
                return {"ActiveLL1.wmf",
                        "First-order active lead-lag filter",
                        true,
                        true,
                        false,
                        false};
            return {"ActivePI1.wmf", "First-order active PI filter", true, false, false, false};
        case 3:
            if (passive)
                return {"PassiveLL2.wmf",
                        "Second-order passive lead-lag filter",
                        true,
                        true,
                        false,
                        false};
            if (activeLL)
                return {"ActiveLL2.wmf",
                        "Second-order active lead-lag filter",
                        true,
                        true,
                        true,
                        false};
            return {"ActivePI2.wmf", "Second-order active PI filter", true, true, false, false};
        case 4:
            if (activeLL)
                return {
                    "ActiveLL3.wmf", "Third-order active lead-lag filter", true, true, false, true};
            return {"ActivePI3.wmf", "Third-order active PI filter", true, false, false, true};
        case 5:
            if (activeLL)
                return {
                    "ActiveLL4.wmf", "Fourth-order active lead-lag filter", true, true, true, true};
            return {"ActivePI4.wmf", "Fourth-order active PI filter", true, true, false, true};
        default:
            return {nullptr, "No filter", false, false, false, false};
    }
}

std::span<const DesignEntry> AllSchemaEntries() {
    return std::span<const DesignEntry>(kSchemaEntries.data(), kSchemaEntries.size());
}

std::span<const DesignEntry> SchemaEntries(const LoopConfig& c) {
    return std::span<const DesignEntry>(kSchemaEntries.data(), HasSecondSection(c) ? 2 : 1);
}

namespace {

const std::array<SchemaEntryRule, 4> kSchemaRules = {{
    {1, "C1 must be positive", "EditSchemaC1Val"},
    {2, "C4 must be positive", "EditSchemaC4Val"},
    {3, "Select a unit for C1", "lbSchemaC1Unit"},
    {4, "Select a unit for C4", "lbSchemaC4Unit"},
}};

// Whether rule `code` of kSchemaRules is broken; rules 2 and 4 hold only with a second section.
bool BreaksSchemaRule(std::uint32_t code, const PLLParams& p, const LoopConfig& c, int c1Unit,
                      int c4Unit) {
    switch (code) {
        case 1:
            return !(p.C1Val > 0.0f);
        case 2:
            return HasSecondSection(c) && !(p.C4Val > 0.0f);
        case 3:
            return c1Unit < 0 || c1Unit > 4;
        default:
            return HasSecondSection(c) && (c4Unit < 0 || c4Unit > 4);
    }
}

}  // namespace

std::optional<SchemaEntryRule> CheckSchemaEntries(const PLLParams& p, const LoopConfig& c,
                                                  int c1Unit, int c4Unit) {
    for (const SchemaEntryRule& rule : kSchemaRules) {
        if (BreaksSchemaRule(rule.code, p, c, c1Unit, c4Unit))
            return rule;
    }
    return std::nullopt;
}

std::span<const SchemaEntryRule> SchemaEntryRules() {
    return kSchemaRules;
}

}  // namespace pw
