#pragma once

// The promise of PARAMS.TXT, as one check shared by the property test and the fuzz target:
// every file that loads saves to a file that loads to the same record, and that file saves to
// the same bytes again; a file that does not load leaves the defaults and says why, briefly.

#include <cstring>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>

#include "core/params/Convert.h"
#include "core/params/PLLParams.h"
#include "core/params/ParamFile.h"
#include "core/params/ParamTable.h"

namespace pw::roundtrip {

inline std::string Written(const PLLParams& p) {
    std::ostringstream out;
    WriteParams(out, p);
    return out.str();
}

// The first persisted member (or derived value) in which a and b differ, by name; empty when
// they agree everywhere. Texts and names are compared byte for byte over their whole arrays,
// values bit for bit.
inline std::string FirstDifference(const PLLParams& a, const PLLParams& b) {
    for (const ParamFlagRow& f : ParamFlagRows()) {
        if (a.*f.member != b.*f.member) {
            return f.name;
        }
    }
    for (const ParamSlotRow& row : ParamSlotRows()) {
        if (std::memcmp(a.ParamTexts[row.slot], b.ParamTexts[row.slot], kParamTextSize) != 0) {
            return std::string("text of ") + row.key;
        }
        const bool same = std::visit(
            [&](auto member) {
                if constexpr (std::is_same_v<decltype(member), std::monostate>) {
                    return true;
                } else {
                    return std::memcmp(&(a.*member), &(b.*member), sizeof(a.*member)) == 0;
                }
            },
            row.member);
        if (!same) {
            return std::string("value of ") + row.key;
        }
    }
    const auto sameBytes = [](const auto& x, const auto& y) {
        return std::memcmp(&x, &y, sizeof x) == 0;
    };
    if (!sameBytes(a.ItemColor, b.ItemColor)) {
        return "ItemColor";
    }
    if (!sameBytes(a.CustomColors, b.CustomColors)) {
        return "CustomColors";
    }
    if (!sameBytes(a.PenWidth, b.PenWidth)) {
        return "PenWidth";
    }
    if (a.AxisFontSize != b.AxisFontSize || a.PrinterFontSize != b.PrinterFontSize) {
        return "font size";
    }
    if (!sameBytes(a.AxisFontName, b.AxisFontName)) {
        return "AxisFontName";
    }
    if (!sameBytes(a.PrinterFontName, b.PrinterFontName)) {
        return "PrinterFontName";
    }
    if (!sameBytes(a.AxisFontStyle, b.AxisFontStyle) ||
        !sameBytes(a.PrinterFontStyle, b.PrinterFontStyle)) {
        return "font style";
    }
    return {};
}

inline LoadResult LoadBytes(PLLParams& p, std::string_view bytes) {
    p = ZeroParams();
    std::istringstream in{std::string(bytes)};
    return LoadParams(p, in);
}

// A quoted text in a message may hold kShownTextMax characters, each written as at most four,
// and "...".
inline bool ShortEnough(const std::string& found) {
    return found.size() <= 4 * kShownTextMax + 3;
}

// What broke the promise for this file's bytes; empty when it holds.
inline std::string RoundTripFault(std::string_view bytes) {
    PLLParams first;
    const LoadResult r1 = LoadBytes(first, bytes);
    if (r1.error) {
        if (r1.error->message.empty() || !ShortEnough(r1.error->found)) {
            return "a refusal without a reason, or with a long quote";
        }
        PLLParams defaults = ZeroParams();
        LoadParams(defaults, false, {});
        const std::string d = FirstDifference(first, defaults);
        return d.empty() ? std::string() : "a refused file left " + d + " off its default";
    }
    for (const ParamProblem& w : r1.warnings) {
        if (!ShortEnough(w.found) || w.message.size() > 3 * (4 * kShownTextMax + 3) + 100) {
            return "a warning with a long quote";
        }
    }
    if (const auto why = UnwritableItem(first)) {
        return "a loaded record cannot be saved: " + *why;
    }
    const std::string saved = Written(first);
    PLLParams second;
    const LoadResult r2 = LoadBytes(second, saved);
    if (r2.error) {
        return "the saved file does not load: line " + std::to_string(r2.error->line) + ": " +
               r2.error->message;
    }
    if (!r2.warnings.empty()) {
        return "the saved file loads with a warning: " + r2.warnings.front().message;
    }
    if (const std::string d = FirstDifference(first, second); !d.empty()) {
        return "the saved file loads to another " + d;
    }
    if (Written(second) != saved) {
        return "the saved file saves to other bytes";
    }
    return {};
}

}  // namespace pw::roundtrip
