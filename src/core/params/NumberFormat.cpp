#include "core/params/NumberFormat.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace pw {

namespace {

struct Rounded {
    std::string mantissa;  // "d.ddd" with digits - 1 decimals, sign included
    int exponent = 0;
};

// The exact decimal expansion of a double: every binary fraction ends in the decimal system,
// after at most 767 significant digits. Rounding from these digits rounds the value the user
// has, once; rounding from a shorter printed form would round twice (2.34499... printed with
// a few digits reads 2.345, which then rounds up).
struct Expansion {
    bool negative = false;
    std::string digits;  // the significant digits, no sign, no point, no leading zero ("0" for 0)
    int exponent = 0;    // the value is d.ddd x 10^exponent
};

Expansion Expand(double value) {
    // 780 decimals cover the longest expansion with room to spare; the digits beyond it are zeros.
    std::array<char, 800> buf{};
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value,
                                   std::chars_format::scientific, 780);
    const std::string_view s(buf.data(), static_cast<std::size_t>(res.ptr - buf.data()));
    const auto e = s.find('e');
    Expansion x;
    x.negative = s[0] == '-';
    for (std::size_t i = x.negative ? 1 : 0; i < e; ++i) {
        if (s[i] != '.') {
            x.digits += s[i];
        }
    }
    std::from_chars(s.data() + e + 1 + (s[e + 1] == '+' ? 1 : 0), s.data() + s.size(), x.exponent);
    return x;
}

// The first `count` (at least 1) digits of the expansion, rounded with halves away from zero:
// the digit after them decides alone, because the expansion is exact. A carry out of the first
// digit ("999" -> "100") raises the exponent.
Expansion RoundExpansion(const Expansion& x, int count) {
    Expansion r = x;
    const auto n = static_cast<std::size_t>(count);
    r.digits = x.digits.substr(0, n);
    r.digits.resize(n, '0');
    if (n < x.digits.size() && x.digits[n] >= '5') {
        std::size_t i = n;
        for (; i > 0; --i) {
            if (r.digits[i - 1] == '9') {
                r.digits[i - 1] = '0';
            } else {
                ++r.digits[i - 1];
                break;
            }
        }
        if (i == 0) {
            r.digits.insert(r.digits.begin(), '1');
            r.digits.pop_back();
            ++r.exponent;
        }
    }
    return r;
}

// The value rounded to `digits` significant digits (halves away from zero, as a user expects
// 12345 to 4 digits to read 1.235E4), split into mantissa and decimal exponent.
Rounded RoundToSignificant(double value, int digits) {
    const Expansion x = RoundExpansion(Expand(value), digits);
    Rounded r;
    r.mantissa = x.negative ? "-" : "";
    r.mantissa += x.digits[0];
    if (digits > 1) {
        r.mantissa += '.';
        r.mantissa += x.digits.substr(1);
    }
    r.exponent = x.exponent;
    return r;
}

// The digits of x (d.ddd x 10^exponent) written with `decimals` decimals; the positions x
// does not have are zeros. Nothing is rounded here.
std::string FixedText(const Expansion& x, int decimals) {
    auto digitAt = [&](int power) {  // the digit that stands for 10^power
        const int index = x.exponent - power;
        return index >= 0 && index < static_cast<int>(x.digits.size())
                   ? x.digits[static_cast<std::size_t>(index)]
                   : '0';
    };
    std::string s = x.negative ? "-" : "";
    for (int power = std::max(x.exponent, 0); power >= 0; --power) {
        s += digitAt(power);
    }
    if (decimals > 0) {
        s += '.';
        for (int power = -1; power >= -decimals; --power) {
            s += digitAt(power);
        }
    }
    return s;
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
    const Expansion x = RoundExpansion(Expand(value), digits);
    return NoNegativeZero(DropTrailingZeros(FixedText(x, std::max(0, digits - 1 - x.exponent))));
}

std::string FormatExponent(double value, int digits) {
    if (!std::isfinite(value)) {
        return NonFinite(value);
    }
    if (value == 0.0) {
        return "0";
    }
    const Rounded r = RoundToSignificant(value, std::clamp(digits, 1, 17));
    return DropTrailingZeros(r.mantissa) + ExponentText(r.exponent, false);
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
    // One rounding, from the exact value, at whichever comes first: the last significant digit
    // or the last decimal.
    const Expansion x = Expand(value);
    const int kept = std::min(digits, x.exponent + 1 + decimals);
    Expansion shown;
    if (value == 0.0 || kept < 0) {
        shown.digits = "0";
    } else if (kept == 0) {
        // Only the first digit decides: it stands one place below the last decimal.
        shown.digits = x.digits[0] >= '5' ? "1" : "0";
        shown.negative = x.negative;
        shown.exponent = x.exponent + 1;
    } else {
        shown = RoundExpansion(x, kept);
    }
    return NoNegativeZero(FixedText(shown, decimals));
}

}  // namespace pw
