#include "core/params/Convert.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace pw {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && IsBlank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Set once at start and read by every conversion afterwards; atomic so that a conversion on
// another thread never reads it half set.
std::atomic<char> userSeparator{'.'};

bool UsableSeparator(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u > 0x20 && u < 0x7F && !IsDigit(c) && c != '+' && c != '-' && c != 'e' && c != 'E';
}

}  // namespace

void SetUserDecimalSeparator(char separator) {
    userSeparator = UsableSeparator(separator) ? separator : '.';
}

char UserDecimalSeparator() {
    return userSeparator;
}

char EnvironmentDecimalSeparator() {
    // The user's numeric locale is looked at in a locale object of its own (newlocale reads
    // LC_ALL, LC_NUMERIC and LANG as setlocale(LC_NUMERIC, "") would), so the program's "C"
    // numeric locale is never touched.
    char separator = '.';
    if (const locale_t user = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr))) {
        const char* radix = nl_langinfo_l(RADIXCHAR, user);
        if (radix && std::strlen(radix) == 1) {
            separator = radix[0];
        }
        freelocale(user);
    }
    return UsableSeparator(separator) ? separator : '.';
}

std::optional<float> TextToFloat(std::string_view text) {
    const std::string_view s = TrimBlanks(text);
    const char localeSep = UserDecimalSeparator();
    // Validate the grammar and build a plain "[-]digits[.digits][e[-]digits]" copy.
    std::string plain;
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        if (s[i] == '-') {
            plain += '-';
        }
        ++i;
    }
    int mantissaDigits = 0;
    while (i < s.size() && IsDigit(s[i])) {
        plain += s[i++];
        ++mantissaDigits;
    }
    if (i < s.size() && (s[i] == '.' || s[i] == localeSep)) {
        plain += '.';
        ++i;
        while (i < s.size() && IsDigit(s[i])) {
            plain += s[i++];
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0) {
        return std::nullopt;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        plain += 'e';
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
            if (s[i] == '-') {
                plain += '-';
            }
            ++i;
        }
        int expDigits = 0;
        while (i < s.size() && IsDigit(s[i])) {
            plain += s[i++];
            ++expDigits;
        }
        if (expDigits == 0) {
            return std::nullopt;
        }
    }
    if (i != s.size()) {
        return std::nullopt;
    }
    double d = 0.0;
    const auto res = std::from_chars(plain.data(), plain.data() + plain.size(), d);
    if (res.ec == std::errc::result_out_of_range) {
        // Underflow rounds to zero like any tiny float; overflow is rejected below.
        bool tiny = plain.find("e-") != std::string::npos;
        if (!tiny) {
            return std::nullopt;
        }
        d = 0.0;
    } else if (res.ec != std::errc() || res.ptr != plain.data() + plain.size()) {
        return std::nullopt;
    }
    if (std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) {
        return std::nullopt;
    }
    return static_cast<float>(d);
}

std::string WithDecimalPoint(std::string_view text) {
    std::string out(text);
    const char separator = UserDecimalSeparator();
    if (separator != '.') {
        std::replace(out.begin(), out.end(), separator, '.');
    }
    return out;
}

std::optional<std::int32_t> TextToInt(std::string_view text) {
    std::string_view s = TrimBlanks(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) {
        return std::nullopt;
    }
    std::int64_t v = 0;
    for (char c : s) {
        if (!IsDigit(c)) {
            return std::nullopt;
        }
        v = v * 10 + (c - '0');
        if (v > static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1) {
            return std::nullopt;
        }
    }
    if (negative) {
        v = -v;
    }
    if (v < std::numeric_limits<std::int32_t>::min() ||
        v > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(v);
}

std::optional<std::uint64_t> ParseWholeNumber(std::string_view text, std::uint64_t max,
                                              std::size_t maxDigits) {
    if (text.empty() || text.size() > maxDigits) {
        return std::nullopt;
    }
    std::uint64_t v = 0;
    for (const char c : text) {
        if (!IsDigit(c)) {
            return std::nullopt;
        }
        const auto d = static_cast<std::uint64_t>(c - '0');
        if (v > (max - d) / 10 || d > max) {
            return std::nullopt;
        }
        v = v * 10 + d;
    }
    return v;
}

std::optional<std::int32_t> TextToTruncatedInt(std::string_view text) {
    const auto f = TextToFloat(text);
    if (!f) {
        return std::nullopt;
    }
    const double t = std::trunc(static_cast<double>(*f));
    if (t < std::numeric_limits<std::int32_t>::min() ||
        t > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(t);
}

std::string ShownPath(const std::filesystem::path& path) {
    const std::string& s = path.native();
    if (s.size() <= kShownPathMax)
        return s;
    constexpr std::size_t head = 40;
    constexpr std::size_t tail = kShownPathMax - head - 3;
    return s.substr(0, head) + "..." + s.substr(s.size() - tail);
}

std::string ShownText(std::string_view text, std::size_t length) {
    std::string shown;
    for (const char c : text.substr(0, kShownTextMax)) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            static const char hex[] = "0123456789ABCDEF";
            shown += "\\x";
            shown += hex[u >> 4];
            shown += hex[u & 0xF];
        } else {
            shown += c;
        }
    }
    if (std::max(length, text.size()) > kShownTextMax) {
        shown += "...";
    }
    return shown;
}

std::string CutEntryText(std::string_view text) {
    return std::string(text.substr(0, kParamTextMax));
}

namespace {
void StoreSlot(char (&slot)[kParamTextSize], const std::string& text) {
    std::memset(slot, 0, kParamTextSize);
    std::memcpy(slot, text.data(), std::min<std::size_t>(text.size(), kParamTextMax));
}
}  // namespace

bool StoreFloatEntry(std::string_view text, float& value, char (&slot)[kParamTextSize]) {
    const std::string cut = CutEntryText(text);
    const auto v = TextToFloat(cut);
    if (!v) {
        return true;
    }
    value = *v;
    StoreSlot(slot, WithDecimalPoint(cut));
    return false;
}

bool StoreUnsignedEntry(std::string_view text, std::uint32_t& value, char (&slot)[kParamTextSize]) {
    const std::string cut = CutEntryText(text);
    const auto v = TextToInt(cut);
    if (!v) {
        return true;
    }
    value = static_cast<std::uint32_t>(*v);
    StoreSlot(slot, cut);
    return false;
}

}  // namespace pw
