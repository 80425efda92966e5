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

// The value rounded to `digits` significant digits, split into mantissa and decimal exponent.
Rounded RoundToSignificant(double value, int digits) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", digits - 1, value);
    std::string s(buf);
    const auto e = s.find('e');
    Rounded r;
    r.mantissa = s.substr(0, e);
    r.exponent = std::atoi(s.c_str() + e + 1);
    return r;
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
    std::snprintf(buf, sizeof buf, "%.*f", std::max(0, digits - 1 - r.exponent),
                  std::atof((r.mantissa + "e" + std::to_string(r.exponent)).c_str()));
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
    const double rounded = std::atof((r.mantissa + "e" + std::to_string(r.exponent)).c_str());
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, rounded);
    return NoNegativeZero(buf);
}

}  // namespace pw
