#include "core/params/NumberFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace pw {

namespace {

struct Rounded {
    std::string mantissa;  // "d.ddd" with digits - 1 decimals, sign included
    int exponent = 0;
};

// The value rounded to `digits` significant digits (halves away from zero, as a user expects
// 12345 to 4 digits to read 1.235E4), split into mantissa and decimal exponent.
Rounded RoundToSignificant(double value, int digits) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.20e", value);
    const std::string s(buf);
    const auto e = s.find('e');
    int exponent = std::atoi(s.c_str() + e + 1);
    const bool negative = s[0] == '-';
    std::string all;  // the significant digits, without sign and point
    for (std::size_t i = negative ? 1 : 0; i < e; ++i) {
        if (s[i] != '.') {
            all += s[i];
        }
    }
    std::string kept = all.substr(0, static_cast<std::size_t>(digits));
    if (all[static_cast<std::size_t>(digits)] >= '5') {
        int i = digits - 1;
        for (; i >= 0; --i) {
            if (kept[static_cast<std::size_t>(i)] == '9') {
                kept[static_cast<std::size_t>(i)] = '0';
            } else {
                ++kept[static_cast<std::size_t>(i)];
                break;
            }
        }
        if (i < 0) {
            kept.insert(kept.begin(), '1');
            kept.pop_back();
            ++exponent;
        }
    }
    Rounded r;
    r.mantissa = negative ? "-" : "";
    r.mantissa += kept[0];
    if (digits > 1) {
        r.mantissa += '.';
        r.mantissa += kept.substr(1);
    }
    r.exponent = exponent;
    return r;
}

// The rounded number itself, read back from its mantissa and exponent.
double ValueOf(const Rounded& r) {
    return std::atof((r.mantissa + "e" + std::to_string(r.exponent)).c_str());
}

std::string DropTrailingZeros(std::string s) {
    if (s.find('.') == std::string::npos) {
        return s;
    }
    while (!s.empty() && s.back() == '0') {
        s.pop_back();
    }
    if (!s.empty() && s.back() == '.') {
        s.pop_back();
    }
    return s;
}

// "-0", "-0.000" and the like lose their sign.
std::string NoNegativeZero(std::string s) {
    if (!s.empty() && s[0] == '-' &&
        std::all_of(s.begin() + 1, s.end(), [](char c) { return c == '0' || c == '.'; })) {
        s.erase(0, 1);
    }
    return s;
}

std::string NonFinite(double value) {
    if (std::isnan(value)) {
        return "NAN";
    }
    return value < 0 ? "-INF" : "INF";
}

std::string ExponentText(int exponent, bool withPlus) {
    std::string s = "E";
    if (exponent < 0) {
        s += '-';
    } else if (withPlus) {
        s += '+';
    }
    s += std::to_string(std::abs(exponent));
    return s;
}

}  // namespace

std::string FormatGeneral(double value, int digits) {
    if (!std::isfinite(value)) {
        return NonFinite(value);
    }
    digits = std::clamp(digits, 1, 17);
    if (value == 0.0) {
        return "0";
    }
    const Rounded r = RoundToSignificant(value, digits);
    if (r.exponent < -4 || r.exponent >= digits) {
        return DropTrailingZeros(r.mantissa) + ExponentText(r.exponent, false);
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", std::max(0, digits - 1 - r.exponent), ValueOf(r));
    return NoNegativeZero(DropTrailingZeros(buf));
}

std::string FormatFixed(double value, int digits, int decimals) {
    if (!std::isfinite(value)) {
        return NonFinite(value);
    }
    digits = std::clamp(digits, 1, 17);
    decimals = std::clamp(decimals, 0, 18);
    if (value == 0.0) {
        value = 0.0;  // no "-0.00"
    }
    const Rounded r = RoundToSignificant(value, digits);
    if (value != 0.0 && r.exponent >= digits) {
        return r.mantissa + ExponentText(r.exponent, true);
    }
    double rounded = ValueOf(r);
    // Then to `decimals` decimals, again with halves away from zero: printf alone would round
    // an exact half (2.5) to even.
    const int kept = r.exponent + 1 + decimals;
    if (value != 0.0 && kept < digits) {
        if (kept <= 0) {
            const char lead = r.mantissa[r.mantissa[0] == '-' ? 1 : 0];
            rounded =
                (kept == 0 && lead >= '5') ? std::copysign(std::pow(10.0, -decimals), value) : 0.0;
        } else {
            const Rounded r2 = RoundToSignificant(rounded, kept);
            rounded = ValueOf(r2);
        }
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, rounded);
    return NoNegativeZero(buf);
}

}  // namespace pw
