#include "cli/ParamKeys.h"

#include <cstring>

#include "core/params/Convert.h"
#include "core/params/LoopFlags.h"

namespace pw::cli {

namespace {

enum class Kind { Float, Unsigned, Signed, Kept };

struct SlotKey {
    int slot;
    const char* name;
    Kind kind;
};

// Slots in file order with the member their value is parsed into.
constexpr SlotKey kSlotKeys[] = {
    {0, "Simulf0", Kind::Float},        {1, "Simuldf", Kind::Float},
    {2, "Simuldphi", Kind::Float},      {3, "SimulnSamp", Kind::Unsigned},
    {4, "SimulT", Kind::Float},         {5, "SimulZoomFact", Kind::Unsigned},
    {6, "SimulSNR", Kind::Float},       {7, "SimulNoiseBW", Kind::Float},
    {8, "LDPLLf0", Kind::Float},        {9, "slot9", Kind::Kept},
    {10, "Kd", Kind::Float},            {11, "PDSatP", Kind::Float},
    {12, "PDSatN", Kind::Float},        {13, "LFSatP", Kind::Float},
    {14, "LFSatN", Kind::Float},        {15, "K0", Kind::Float},
    {16, "N", Kind::Unsigned},          {17, "VCOSatP", Kind::Float},
    {18, "VCOSatN", Kind::Float},       {19, "ADPLLf0", Kind::Float},
    {20, "slot20", Kind::Kept},         {21, "USupP", Kind::Float},
    {22, "USupN", Kind::Float},         {23, "f3db", Kind::Float},
    {24, "Ka", Kind::Float},            {25, "Tau1", Kind::Float},
    {26, "Tau2", Kind::Float},          {27, "Tau3", Kind::Float},
    {28, "Tau4", Kind::Float},          {29, "Tau5", Kind::Float},
    {30, "fs", Kind::Float},            {31, "zeta", Kind::Float},
    {36, "fH", Kind::Float},            {33, "M", Kind::Unsigned},
    {34, "K", Kind::Unsigned},          {35, "ADPLLN", Kind::Unsigned},
    {37, "BodefMin", Kind::Float},      {38, "BodefMax", Kind::Float},
    {39, "BodeNumPoints", Kind::Unsigned}, {40, "C1Val", Kind::Float},
    {41, "C1Unit", Kind::Signed},       {42, "C4Val", Kind::Float},
    {43, "C4Unit", Kind::Signed},
};

float* FloatMember(PLLParams& p, int slot) {
    switch (slot) {
        case 0: return &p.Simulf0;
        case 1: return &p.Simuldf;
        case 2: return &p.Simuldphi;
        case 4: return &p.SimulT;
        case 6: return &p.SimulSNR;
        case 7: return &p.SimulNoiseBW;
        case 8: return &p.LDPLLf0;
        case 10: return &p.Kd;
        case 11: return &p.PDSatP;
        case 12: return &p.PDSatN;
        case 13: return &p.LFSatP;
        case 14: return &p.LFSatN;
        case 15: return &p.K0;
        case 17: return &p.VCOSatP;
        case 18: return &p.VCOSatN;
        case 19: return &p.ADPLLf0;
        case 21: return &p.USupP;
        case 22: return &p.USupN;
        case 23: return &p.f3db;
        case 24: return &p.Ka;
        case 25: return &p.Tau1;
        case 26: return &p.Tau2;
        case 27: return &p.Tau3;
        case 28: return &p.Tau4;
        case 29: return &p.Tau5;
        case 30: return &p.fs;
        case 31: return &p.zeta;
        case 36: return &p.fH;
        case 37: return &p.BodefMin;
        case 38: return &p.BodefMax;
        case 40: return &p.C1Val;
        case 42: return &p.C4Val;
        default: return nullptr;
    }
}

std::uint32_t* UnsignedMember(PLLParams& p, int slot) {
    switch (slot) {
        case 3: return &p.SimulnSamp;
        case 5: return &p.SimulZoomFact;
        case 16: return &p.N;
        case 33: return &p.M;
        case 34: return &p.K;
        case 35: return &p.ADPLLN;
        case 39: return &p.BodeNumPoints;
        default: return nullptr;
    }
}

std::int32_t* SignedMember(PLLParams& p, int slot) {
    return slot == 41 ? &p.C1Unit : slot == 43 ? &p.C4Unit : nullptr;
}

struct FlagKey {
    const char* name;
    std::uint32_t PLLParams::*flag;
};

constexpr FlagKey kFlagKeys[] = {
    {"Simulfstep", &PLLParams::Simulfstep},
    {"Simulphistep", &PLLParams::Simulphistep},
    {"ConfigLPLL", &PLLParams::ConfigLPLL},
    {"ConfigDPLL", &PLLParams::ConfigDPLL},
    {"ConfigADPLL", &PLLParams::ConfigADPLL},
    {"ConfigPLLOrder1", &PLLParams::ConfigPLLOrder1},
    {"ConfigPLLOrder2", &PLLParams::ConfigPLLOrder2},
    {"ConfigPLLOrder3", &PLLParams::ConfigPLLOrder3},
    {"ConfigPLLOrder4", &PLLParams::ConfigPLLOrder4},
    {"ConfigPLLOrder5", &PLLParams::ConfigPLLOrder5},
    {"ConfigDPLLExor", &PLLParams::ConfigDPLLExor},
    {"ConfigDPLLJK", &PLLParams::ConfigDPLLJK},
    {"ConfigDPLLPFD", &PLLParams::ConfigDPLLPFD},
    {"ConfigPassiveLL", &PLLParams::ConfigPassiveLL},
    {"ConfigActiveLL", &PLLParams::ConfigActiveLL},
    {"ConfigActivePI", &PLLParams::ConfigActivePI},
    {"ConfigVCO", &PLLParams::ConfigVCO},
    {"ConfigVCOScaler", &PLLParams::ConfigVCOScaler},
    {"ConfigADPLLExor", &PLLParams::ConfigADPLLExor},
    {"ConfigADPLLJK", &PLLParams::ConfigADPLLJK},
    {"FiltDesignRealPoles", &PLLParams::FiltDesignRealPoles},
    {"FiltDesignComplexPoles", &PLLParams::FiltDesignComplexPoles},
};

std::string Indexed(const char* name, int i) {
    return std::string(name) + "[" + std::to_string(i) + "]";
}

std::vector<PersistedItem> BuildItems() {
    std::vector<PersistedItem> items;
    for (const FlagKey& f : kFlagKeys) {
        auto member = f.flag;
        items.push_back({f.name, [member](const PLLParams& p) {
                             return std::to_string(p.*member);
                         }});
    }
    for (const SlotKey& k : kSlotKeys) {
        const int slot = k.slot;
        if (k.kind == Kind::Unsigned) {
            // An unsigned value may differ from its text ("-1" is stored as 4294967295).
            items.push_back({k.name, [slot](const PLLParams& p) {
                                 PLLParams& q = const_cast<PLLParams&>(p);
                                 const std::string v = std::to_string(*UnsignedMember(q, slot));
                                 const std::string text = p.ParamTexts[slot];
                                 return text == v ? text : text + " (stored as " + v + ")";
                             }});
            continue;
        }
        items.push_back({k.name, [slot](const PLLParams& p) {
                             return std::string(p.ParamTexts[slot]);
                         }});
    }
    items.push_back({"slot32", [](const PLLParams& p) { return std::string(p.ParamTexts[32]); }});
    for (int i = 0; i < kItemColorCount; ++i) {
        items.push_back({Indexed("ItemColor", i),
                         [i](const PLLParams& p) { return std::to_string(p.ItemColor[i]); }});
    }
    for (int i = 0; i < kCustomColorCount; ++i) {
        items.push_back({Indexed("CustomColors", i),
                         [i](const PLLParams& p) { return std::to_string(p.CustomColors[i]); }});
    }
    for (int i = 0; i < 2; ++i) {
        items.push_back({Indexed("PenWidth", i),
                         [i](const PLLParams& p) { return std::to_string(p.PenWidth[i]); }});
    }
    items.push_back({"AxisFontSize", [](const PLLParams& p) {
                         return std::to_string(p.AxisFontSize);
                     }});
    items.push_back({"PrinterFontSize", [](const PLLParams& p) {
                         return std::to_string(p.PrinterFontSize);
                     }});
    items.push_back({"AxisFontName", [](const PLLParams& p) {
                         return std::string(p.AxisFontName);
                     }});
    items.push_back({"PrinterFontName", [](const PLLParams& p) {
                         return std::string(p.PrinterFontName);
                     }});
    for (int i = 0; i < 4; ++i) {
        items.push_back({Indexed("AxisFontStyle", i),
                         [i](const PLLParams& p) { return std::to_string(p.AxisFontStyle[i]); }});
    }
    for (int i = 0; i < 4; ++i) {
        items.push_back({Indexed("PrinterFontStyle", i), [i](const PLLParams& p) {
                             return std::to_string(p.PrinterFontStyle[i]);
                         }});
    }
    return items;
}

// "Name[3]" -> ("Name", 3); anything else -> (key, -1).
std::pair<std::string, int> SplitIndex(std::string_view key) {
    const auto open = key.find('[');
    if (open == std::string_view::npos || key.back() != ']') {
        return {std::string(key), -1};
    }
    const auto idx = TextToInt(key.substr(open + 1, key.size() - open - 2));
    return {std::string(key.substr(0, open)), idx ? *idx : -2};
}

std::optional<std::string> SetDisplayItem(PLLParams& p, std::string_view key,
                                          std::string_view value) {
    auto [name, index] = SplitIndex(key);
    if (name == "AxisFontName" || name == "PrinterFontName") {
        if (value.size() > static_cast<std::size_t>(kFaceNameMax)) {
            return "a font name has at most 31 characters";
        }
        SetFaceName(name == "AxisFontName" ? p.AxisFontName : p.PrinterFontName,
                    std::string(value).c_str());
        return std::nullopt;
    }
    struct Target {
        const char* name;
        int count;  // 0: not indexed
        std::int32_t lo, hi;
    };
    static const Target targets[] = {
        {"ItemColor", kItemColorCount, 0, 0xFFFFFF},
        {"CustomColors", kCustomColorCount, 0, 0xFFFFFF},
        {"PenWidth", 2, 1, 1000},
        {"AxisFontSize", 0, 1, 1000},
        {"PrinterFontSize", 0, 1, 1000},
        {"AxisFontStyle", 4, 0, 1},
        {"PrinterFontStyle", 4, 0, 1},
    };
    for (const Target& t : targets) {
        if (name != t.name) {
            continue;
        }
        if ((t.count == 0) != (index == -1) || index < -1 || index >= t.count) {
            return "unknown key \"" + std::string(key) + "\"";
        }
        const auto v = TextToInt(value);
        if (!v) {
            return kInvalidIntegerFormat;
        }
        if (*v < t.lo || *v > t.hi) {
            return std::string(key) + " must lie between " + std::to_string(t.lo) + " and " +
                   std::to_string(t.hi);
        }
        if (name == "ItemColor") p.ItemColor[index] = *v;
        if (name == "CustomColors") p.CustomColors[index] = *v;
        if (name == "PenWidth") p.PenWidth[index] = *v;
        if (name == "AxisFontSize") p.AxisFontSize = *v;
        if (name == "PrinterFontSize") p.PrinterFontSize = *v;
        if (name == "AxisFontStyle") p.AxisFontStyle[index] = static_cast<std::uint32_t>(*v);
        if (name == "PrinterFontStyle") p.PrinterFontStyle[index] = static_cast<std::uint32_t>(*v);
        return std::nullopt;
    }
    return "unknown key \"" + std::string(key) + "\"";
}

}  // namespace

const std::vector<PersistedItem>& PersistedItems() {
    static const std::vector<PersistedItem> items = BuildItems();
    return items;
}

std::optional<std::string> SetItem(PLLParams& p, std::string_view key, std::string_view value) {
    if (IsFlagGroupKey(key)) {
        return SetFlagGroup(p, key, value);
    }
    for (const SlotKey& k : kSlotKeys) {
        if (key != k.name) {
            continue;
        }
        switch (k.kind) {
            case Kind::Float:
                if (StoreFloatEntry(value, *FloatMember(p, k.slot), p.ParamTexts[k.slot])) {
                    return kInvalidFloatFormat;
                }
                return std::nullopt;
            case Kind::Unsigned:
                if (StoreUnsignedEntry(value, *UnsignedMember(p, k.slot), p.ParamTexts[k.slot])) {
                    return kInvalidIntegerFormat;
                }
                return std::nullopt;
            case Kind::Signed: {
                const std::string cut = CutEntryText(value);
                const auto v = TextToInt(cut);
                if (!v) {
                    return kInvalidIntegerFormat;
                }
                *SignedMember(p, k.slot) = *v;
                SetSlotText(p, k.slot, cut.c_str());
                return std::nullopt;
            }
            case Kind::Kept:
                break;
        }
        return "\"" + std::string(key) + "\" is kept as loaded and cannot be set";
    }
    return SetDisplayItem(p, key, value);
}

}  // namespace pw::cli
