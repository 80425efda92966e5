#include "core/batch/Grid.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/params/Convert.h"

namespace pw {

namespace {

// A printable version of a piece of the user's text for a message.
std::string Shown(std::string_view s) {
    std::string out;
    for (const char c : s) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", u);
            out += buf;
        } else {
            out += c;
        }
        if (out.size() > 40) {
            out += "...";
            break;
        }
    }
    return out;
}

std::vector<std::string_view> Split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = s.find(sep, start);
        parts.push_back(s.substr(start, at == std::string_view::npos ? s.npos : at - start));
        if (at == std::string_view::npos) {
            return parts;
        }
        start = at + 1;
    }
}

// A finite number written out in full (no spaces, nothing after it).
std::optional<double> Number(std::string_view s) {
    if (s.empty() || s.size() > 40) {
        return std::nullopt;
    }
    const std::string text(s);
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(v) ||
        text.find_first_of(" \t\r\nxXpP") != std::string::npos) {
        return std::nullopt;
    }
    return v;
}

}  // namespace

double GridAxis::Value(std::size_t k) const {
    if (count <= 1) {
        return from;
    }
    const double f = static_cast<double>(k) / static_cast<double>(count - 1);
    if (k == count - 1) {
        return to;
    }
    if (log) {
        return from * std::pow(to / from, f);
    }
    return from + (to - from) * f;
}

GridAxisParse ParseGridAxis(std::string_view text) {
    GridAxisParse r;
    const std::size_t eq = text.find('=');
    if (eq == std::string_view::npos || eq == 0) {
        r.error = "expected KEY=FROM:TO:COUNT[:log], found \"" + Shown(text) + "\"";
        return r;
    }
    GridAxis a;
    a.key = std::string(text.substr(0, eq));
    const std::vector<std::string_view> parts = Split(text.substr(eq + 1), ':');
    if (parts.size() < 3 || parts.size() > 4) {
        r.error =
            a.key + ": expected FROM:TO:COUNT[:log], found \"" + Shown(text.substr(eq + 1)) + "\"";
        return r;
    }
    const std::optional<double> from = Number(parts[0]);
    const std::optional<double> to = Number(parts[1]);
    if (!from || !to) {
        r.error = a.key + ": \"" + Shown(!from ? parts[0] : parts[1]) + "\" is not a finite number";
        return r;
    }
    const std::string_view c = parts[2];
    const std::optional<std::uint64_t> count = ParseWholeNumber(c, kGridMaxCount, kAnyDigitCount);
    if (!count || *count < 1) {
        r.error = a.key + ": the count \"" + Shown(c) + "\" is not a whole number from 1 to " +
                  std::to_string(kGridMaxCount);
        return r;
    }
    if (parts.size() == 4) {
        if (parts[3] != "log") {
            r.error = a.key + ": \"" + Shown(parts[3]) + "\" after the count must be \"log\"";
            return r;
        }
        if (!(*from > 0.0 && *to > 0.0)) {
            r.error = a.key + ": a log range needs FROM and TO above 0";
            return r;
        }
        a.log = true;
    }
    a.from = *from;
    a.to = *to;
    a.count = static_cast<std::size_t>(*count);
    r.axis = a;
    return r;
}

std::size_t Grid::PointCount() const {
    std::size_t n = 1;
    for (const GridAxis& a : axes) {
        n *= a.count;
    }
    return n;
}

std::vector<double> Grid::PointValues(std::size_t i) const {
    std::vector<double> v(axes.size());
    for (std::size_t j = axes.size(); j-- > 0;) {
        v[j] = axes[j].Value(i % axes[j].count);
        i /= axes[j].count;
    }
    return v;
}

std::string GridValueText(double v) {
    char buf[40];
    // Plain digits where they fit ("250", not "2.5e+02"), exponents for the very large.
    const bool plain = std::fabs(v) < 1e10;
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, v);
        const std::string_view t(buf);
        if (plain && std::fabs(v) >= 1.0 && t.find('e') != t.npos) {
            continue;
        }
        if (std::strtod(buf, nullptr) == v && t.size() <= 11) {
            return buf;
        }
    }
    // No text of 11 characters holds the value exactly: the most digits that fit.
    for (int precision = 17; precision >= 1; --precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, v);
        if (std::string_view(buf).size() <= 11) {
            return buf;
        }
    }
    return buf;
}

}  // namespace pw
