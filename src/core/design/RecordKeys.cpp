#include "core/design/RecordKeys.h"

#include <algorithm>
#include <string>
#include <utility>
#include <variant>

#include "core/design/LoopConfig.h"
#include "core/design/LoopFlags.h"
#include "core/params/CapacitorUnits.h"
#include "core/params/Convert.h"
#include "core/params/ParamTable.h"

namespace pw {

namespace {

std::string Indexed(const char* name, int i) {
    return std::string(name) + "[" + std::to_string(i) + "]";
}

bool IsCapacitorUnitSlot(ParamSlot slot) {
    return slot == SlotC1Unit || slot == SlotC4Unit;
}

// The name of a stored unit index ("3" -> "nF"); a text that is no index stays as it is.
std::string CapacitorUnitText(const PLLParams& p, ParamSlot slot) {
    std::string text = p.ParamTexts[slot];
    for (std::size_t i = 0; i < kCapacitorUnits.size(); ++i) {
        if (text == std::to_string(i)) {
            return kCapacitorUnits[i];
        }
    }
    return text;
}

// The index text of a unit name, "nF" -> "3" ("µF" is "uF"); nothing for another text.
std::optional<std::string> CapacitorUnitIndexText(std::string_view name) {
    if (name == "\u00b5F" || name == "\u03bcF") {
        name = "uF";
    }
    for (std::size_t i = 0; i < kCapacitorUnits.size(); ++i) {
        if (name == kCapacitorUnits[i]) {
            return std::to_string(i);
        }
    }
    return std::nullopt;
}

std::vector<PersistedItem> BuildItems() {
    std::vector<PersistedItem> items;
    for (const ParamFlagRow& f : ParamFlagRows()) {
        auto member = f.member;
        items.push_back(
            {f.name, [member](const PLLParams& p) { return std::to_string(p.*member); }});
    }
    const auto textOf = [](ParamSlot slot) {
        return [slot](const PLLParams& p) { return std::string(p.ParamTexts[slot]); };
    };
    for (ParamSlot slot : SlotFileOrder()) {
        const ParamSlotRow& row = ParamSlotRowOf(slot);
        if (row.entry == SlotEntry::None) {
            // The texts kept as loaded have no meaning to show, nor can they be set.
            continue;
        }
        if (IsCapacitorUnitSlot(slot)) {
            items.push_back(
                {row.key, [slot](const PLLParams& p) { return CapacitorUnitText(p, slot); }});
            continue;
        }
        if (row.entry == SlotEntry::Unsigned) {
            // An unsigned value may differ from its text ("-1" is stored as 4294967295).
            auto member = std::get<std::uint32_t PLLParams::*>(row.member);
            items.push_back({row.key, [slot, member](const PLLParams& p) {
                                 const std::string v = std::to_string(p.*member);
                                 std::string shown = p.ParamTexts[slot];
                                 if (shown == v) {
                                     return shown;
                                 }
                                 shown += " (stored as ";
                                 shown += v;
                                 shown += ")";
                                 return shown;
                             }});
            continue;
        }
        items.push_back({row.key, textOf(slot)});
    }
    for (int i = 0; i < kItemColorCount; ++i) {
        items.push_back({Indexed("ItemColor", i), [i](const PLLParams& p) {
                             return std::to_string(static_cast<std::uint32_t>(p.ItemColor[i]));
                         }});
    }
    for (int i = 0; i < kCustomColorCount; ++i) {
        items.push_back({Indexed("CustomColors", i), [i](const PLLParams& p) {
                             return std::to_string(static_cast<std::uint32_t>(p.CustomColors[i]));
                         }});
    }
    for (int i = 0; i < 2; ++i) {
        items.push_back({Indexed("PenWidth", i),
                         [i](const PLLParams& p) { return std::to_string(p.PenWidth[i]); }});
    }
    items.push_back(
        {"AxisFontSize", [](const PLLParams& p) { return std::to_string(p.AxisFontSize); }});
    items.push_back(
        {"PrinterFontSize", [](const PLLParams& p) { return std::to_string(p.PrinterFontSize); }});
    items.push_back(
        {"AxisFontName", [](const PLLParams& p) { return std::string(p.AxisFontName); }});
    items.push_back(
        {"PrinterFontName", [](const PLLParams& p) { return std::string(p.PrinterFontName); }});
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
        // A name is a whole line of the file: a line break would split it, a NUL end it.
        for (const char c : value) {
            const auto u = static_cast<unsigned char>(c);
            if (u < 0x20 || u == 0x7F) {
                return "a font name cannot hold a control character such as a line break (\"" +
                       ShownText(value) + "\")";
            }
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
            return "unknown key \"" + ShownText(key) + "\"";
        }
        const auto v = TextToInt(value);
        if (!v) {
            return kInvalidIntegerFormat;
        }
        if (*v < t.lo || *v > t.hi) {
            return std::string(key) + " must lie between " + std::to_string(t.lo) + " and " +
                   std::to_string(t.hi);
        }
        if (name == "ItemColor")
            p.ItemColor[index] = *v;
        if (name == "CustomColors")
            p.CustomColors[index] = *v;
        if (name == "PenWidth")
            p.PenWidth[index] = *v;
        if (name == "AxisFontSize")
            p.AxisFontSize = *v;
        if (name == "PrinterFontSize")
            p.PrinterFontSize = *v;
        if (name == "AxisFontStyle")
            p.AxisFontStyle[index] = static_cast<std::uint32_t>(*v);
        if (name == "PrinterFontStyle")
            p.PrinterFontStyle[index] = static_cast<std::uint32_t>(*v);
        return std::nullopt;
    }
    return "unknown key \"" + ShownText(key) + "\"";
}

}  // namespace

const std::vector<PersistedItem>& PersistedItems() {
    static const std::vector<PersistedItem> items = BuildItems();
    return items;
}

bool IsPersistedItem(std::string_view key) {
    const std::vector<PersistedItem>& items = PersistedItems();
    return std::any_of(items.begin(), items.end(),
                       [&](const PersistedItem& i) { return i.name == key; });
}

std::optional<std::string> SetItem(PLLParams& p, std::string_view key, std::string_view value,
                                   std::string* note) {
    if (IsFlagGroupKey(key)) {
        // No choice is as long as a quote may be: a longer value is refused here, in the same
        // words, so that the message quotes only its start.
        if (value.size() > kShownTextMax) {
            return "unknown value \"" + ShownText(value) + "\" for " + std::string(key) +
                   " (one of " + FlagGroupChoices(key) + ")";
        }
        return SetFlagGroup(p, key, value);
    }
    if (const ParamSlotRow* row = FindStoredSlot(key)) {
        if (row->entry == SlotEntry::None) {
            return "\"" + std::string(key) + "\" is kept as loaded and cannot be set";
        }
        // A unit is typed by its name (nF) or by its index in the unit list (3).
        const std::optional<std::string> unitIndex =
            IsCapacitorUnitSlot(row->slot) ? CapacitorUnitIndexText(value) : std::nullopt;
        if (unitIndex) {
            value = *unitIndex;
        }
        const EntryTextFit fit = StoreTypedText(p, *row, value, TypedTextStore::WithValue);
        switch (fit.outcome) {
            case EntryTextFit::NotANumber:
                if (IsCapacitorUnitSlot(row->slot)) {
                    std::string names;
                    for (const char* u : kCapacitorUnits) {
                        names += names.empty() ? u : std::string(", ") + u;
                    }
                    return "\"" + ShownText(value) + "\" is not a unit: one of " + names +
                           " (or its index, 0 to " + std::to_string(kCapacitorUnits.size() - 1) +
                           ")";
                }
                return InvalidEntryMessage(row->entry);
            case EntryTextFit::TooLong:
                return "\"" + ShownText(value) +
                       "\" cannot be stored: a value holds at most 11 characters, and the "
                       "shortest text of this one, " +
                       fit.text + ", has " + std::to_string(fit.text.size());
            case EntryTextFit::Shortened:
                if (note) {
                    *note = "stored as " + fit.text + " (a value holds at most 11 characters)";
                }
                break;
            case EntryTextFit::AsTyped:
                break;
        }
        return std::nullopt;
    }
    return SetDisplayItem(p, key, value);
}

ItemAssignment AssignItems(PLLParams& p, const std::vector<std::string>& assignments) {
    ItemAssignment r;
    const std::optional<RecordRuleBreak> before =
        CheckRecordRules(p, LoopConfigFromFlags(p), RecordRules::ConfigurationAndDesign);
    bool filterGiven = false;
    for (std::size_t i = 0; i < assignments.size(); ++i) {
        const std::string& a = assignments[i];
        const auto eq = a.find('=');
        if (eq == std::string::npos || eq == 0) {
            r.malformed = i;
            return r;
        }
        const std::string key = a.substr(0, eq);
        filterGiven = filterGiven || key == "filter";
        std::string note;
        if (auto e = SetItem(p, key, std::string_view(a).substr(eq + 1), &note)) {
            r.refusedKey = key;
            r.refusal = *e;
            return r;
        }
        if (!note.empty()) {
            r.notes.emplace_back(key, note);
        }
    }
    r.filterSwitched = !filterGiven && TakeActiveFilterAtHighOrder(p);
    r.broken = CheckRecordRules(p, LoopConfigFromFlags(p), RecordRules::ConfigurationAndDesign);
    r.brokenBefore = r.broken && before && before->message == r.broken->message &&
                     before->slot == r.broken->slot;
    return r;
}

}  // namespace pw
