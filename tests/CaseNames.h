#pragma once

// Names for the cases of parameterised tests. A table case is named by its PrintTo, and the
// suite takes that text as the test's name too (::testing::PrintToStringParamName, or the
// case's own name field): CTest shows both, so they must be readable and the same in every
// build, never the bytes of the struct. gtest accepts letters, digits and '_' only; these
// helpers spell texts and numbers that way.

#include <charconv>
#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

#include "core/design/LoopConfig.h"

namespace pw::names {

// Letters and digits as they are; '.' becomes 'p' (4.5 -> 4p5), '-' "Minus", '+' "Plus", and
// a run of other characters one '_' (so " 2000" and "2000" stay apart). An empty text is
// "Empty".
inline std::string Word(std::string_view text) {
    if (text.empty())
        return "Empty";
    std::string out;
    for (const char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            out += c;
        } else if (c == '.') {
            out += 'p';
        } else if (c == '-') {
            out += "Minus";
        } else if (c == '+') {
            out += "Plus";
        } else if (out.empty() || out.back() != '_') {
            out += '_';
        }
    }
    return out;
}

// The shortest text that reads back as the same value, as a word: 1.1e6f -> "1p1e6",
// -0.45f -> "Minus0p45", 5e-7f -> "5eMinus7", 2000 -> "2000".
template <typename T>
std::string Number(T value) {
    static_assert(std::is_arithmetic_v<T>);
    if constexpr (std::is_same_v<T, bool>) {
        return value ? "true" : "false";
    } else if constexpr (std::is_integral_v<T>) {
        return Word(std::to_string(value));
    } else {
        char buffer[64];
        const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
        std::string text = ec == std::errc() ? std::string(buffer, end) : std::string("NaN");
        // "1.1e+06" reads better as "1.1e6".
        const std::size_t e = text.find('e');
        if (e != std::string::npos) {
            std::string mantissa = text.substr(0, e);
            std::string exponent = text.substr(e + 1);
            const bool negative = !exponent.empty() && exponent[0] == '-';
            if (!exponent.empty() && (exponent[0] == '-' || exponent[0] == '+'))
                exponent.erase(0, 1);
            while (exponent.size() > 1 && exponent[0] == '0')
                exponent.erase(0, 1);
            text = mantissa + "e" + (negative ? "-" : "") + exponent;
        }
        return Word(text);
    }
}

inline std::string Part(char c) {
    return Word(std::string_view(&c, 1));
}
inline std::string Part(std::string_view text) {
    return Word(text);
}
inline std::string Part(const char* text) {
    return text ? Word(text) : std::string("None");
}
inline std::string Part(const std::string& text) {
    return Word(text);
}
template <typename T, typename = std::enable_if_t<std::is_arithmetic_v<T>>>
std::string Part(T value) {
    return Number(value);
}

// The configuration's choices by the names of their enumerators.
inline std::string Part(LoopCategory c) {
    switch (c) {
        case LoopCategory::LPLL:
            return "LPLL";
        case LoopCategory::DPLL:
            return "DPLL";
        case LoopCategory::ADPLL:
            return "ADPLL";
    }
    return "Category" + std::to_string(static_cast<int>(c));
}
inline std::string Part(DPLLDetector d) {
    switch (d) {
        case DPLLDetector::Exor:
            return "Exor";
        case DPLLDetector::JK:
            return "JK";
        case DPLLDetector::PFD:
            return "PFD";
    }
    return "Detector" + std::to_string(static_cast<int>(d));
}
inline std::string Part(ADPLLDetector d) {
    switch (d) {
        case ADPLLDetector::Exor:
            return "Exor";
        case ADPLLDetector::JK:
            return "JK";
    }
    return "Detector" + std::to_string(static_cast<int>(d));
}
inline std::string Part(LoopFilterType f) {
    switch (f) {
        case LoopFilterType::PassiveLL:
            return "PassiveLL";
        case LoopFilterType::ActiveLL:
            return "ActiveLL";
        case LoopFilterType::ActivePI:
            return "ActivePI";
    }
    return "Filter" + std::to_string(static_cast<int>(f));
}
inline std::string Part(OscillatorType o) {
    switch (o) {
        case OscillatorType::VCO:
            return "VCO";
        case OscillatorType::VCOScaler:
            return "VCOScaler";
    }
    return "Oscillator" + std::to_string(static_cast<int>(o));
}
inline std::string Part(PoleChoice p) {
    switch (p) {
        case PoleChoice::Real:
            return "Real";
        case PoleChoice::Complex:
            return "Complex";
    }
    return "Poles" + std::to_string(static_cast<int>(p));
}

// The parts as words, joined by '_': Join("From", 2000.0f, "To", 1.1e6f) is
// "From_2000_To_1p1e6".
template <typename... Parts>
std::string Join(const Parts&... parts) {
    std::string out;
    ((out += (out.empty() ? "" : "_") + Part(parts)), ...);
    return out;
}

}  // namespace pw::names

// A configuration choice as a table case prints as its enumerator's name: gtest prints an enum
// class it has no printer for as its bytes.
namespace pw {

inline void PrintTo(LoopCategory c, std::ostream* os) {
    *os << names::Part(c);
}
inline void PrintTo(DPLLDetector d, std::ostream* os) {
    *os << names::Part(d);
}
inline void PrintTo(ADPLLDetector d, std::ostream* os) {
    *os << names::Part(d);
}
inline void PrintTo(LoopFilterType f, std::ostream* os) {
    *os << names::Part(f);
}
inline void PrintTo(OscillatorType o, std::ostream* os) {
    *os << names::Part(o);
}
inline void PrintTo(PoleChoice p, std::ostream* os) {
    *os << names::Part(p);
}

}  // namespace pw
