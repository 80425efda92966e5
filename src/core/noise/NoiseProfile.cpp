#include "core/noise/NoiseProfile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "core/params/Convert.h"

namespace pw {

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

}  // namespace

std::string NoiseNumberText(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

std::string QuotedNoiseText(std::string_view s) {
    std::string out;
    for (char ch : s.substr(0, 24)) {
        const auto u = static_cast<unsigned char>(ch);
        out += (u >= 0x20 && u < 0x7f) ? ch : '?';
    }
    if (s.size() > 24)
        out += "...";
    return "\"" + out + "\"";
}

std::string NoiseOffsetRuleText(double f) {
    if (f > 0.0 && f < kNoiseMinOffsetHz)
        return "at least " + NoiseNumberText(kNoiseMinOffsetHz) + " Hz";
    return "a positive number of Hz up to " + NoiseNumberText(kNoiseMaxOffsetHz);
}

std::optional<std::string> CheckNoisePoints(const std::vector<NoisePoint>& points) {
    if (points.empty())
        return "a noise profile needs at least one point";
    for (std::size_t i = 0; i < points.size(); ++i) {
        const NoisePoint& p = points[i];
        const std::string at = "point " + std::to_string(i + 1) + ": ";
        if (!std::isfinite(p.offsetHz) || !(p.offsetHz >= kNoiseMinOffsetHz) ||
            p.offsetHz > kNoiseMaxOffsetHz)
            return at + "the offset must be " + NoiseOffsetRuleText(p.offsetHz);
        if (i > 0 && !(p.offsetHz > points[i - 1].offsetHz))
            return at + "the offsets must increase from point to point (" +
                   NoiseNumberText(points[i - 1].offsetHz) + " Hz, then " +
                   NoiseNumberText(p.offsetHz) + " Hz)";
        if (!std::isfinite(p.dbcHz) || p.dbcHz < kNoiseMinDbc || p.dbcHz > kNoiseMaxDbc)
            return at + "the level must lie between " + NoiseNumberText(kNoiseMinDbc) + " and " +
                   NoiseNumberText(kNoiseMaxDbc) + " dBc/Hz";
    }
    return std::nullopt;
}

NoiseProfile::NoiseProfile(std::vector<NoisePoint> points) : points_(std::move(points)) {
    if (const auto why = CheckNoisePoints(points_))
        throw std::invalid_argument(*why);
}

NoiseProfile NoiseProfile::Flat(double dbcHz) {
    return NoiseProfile({{1.0, dbcHz}});
}

double NoiseProfile::LevelAt(double f) const {
    if (f <= points_.front().offsetHz)
        return points_.front().dbcHz;
    if (f >= points_.back().offsetHz)
        return points_.back().dbcHz;
    // The first point above f; the one before it is at or below f.
    const auto hi = std::upper_bound(points_.begin(), points_.end(), f,
                                     [](double v, const NoisePoint& p) { return v < p.offsetHz; });
    const auto lo = hi - 1;
    const double t = std::log10(f / lo->offsetHz) / std::log10(hi->offsetHz / lo->offsetHz);
    return lo->dbcHz + t * (hi->dbcHz - lo->dbcHz);
}

std::optional<double> ParseNoiseNumber(std::string_view text) {
    const std::string s = WithDecimalPoint(Trim(text));
    std::string_view v = s;
    if (!v.empty() && v.front() == '+')
        v.remove_prefix(1);
    if (v.empty() || v.front() == '+' || (s.front() == '+' && v.front() == '-'))
        return std::nullopt;
    // from_chars reads "nan" and "inf" too; neither is a level or an offset.
    const char first = v.front() == '-' && v.size() > 1 ? v[1] : v.front();
    if (!(std::isdigit(static_cast<unsigned char>(first)) || first == '.'))
        return std::nullopt;
    double d = 0.0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), d);
    if (ec != std::errc() || end != v.data() + v.size() || !std::isfinite(d))
        return std::nullopt;
    return d;
}

ProfileFileResult ParseProfileFile(std::string_view text,
                                   const std::vector<std::string>& knownSources) {
    ProfileFileResult r;
    if (text.size() > kNoiseMaxProfileBytes) {
        r.error = "the file is larger than " + std::to_string(kNoiseMaxProfileBytes) +
                  " bytes; a profile has at most " + std::to_string(kNoiseMaxProfilePoints) +
                  " points";
        return r;
    }
    if (text.find('\0') != std::string_view::npos) {
        r.error = "the file is not text (it holds a zero byte)";
        return r;
    }
    std::map<std::string, std::vector<NoisePoint>> points;
    bool header = false;
    std::size_t count = 0;
    std::size_t lineNo = 0;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        const std::size_t nl = text.find('\n', pos);
        const std::string_view raw =
            text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        ++lineNo;
        const std::string_view line = Trim(raw);
        const std::string at = "line " + std::to_string(lineNo) + ": ";
        if (line.find('\r') != std::string_view::npos) {
            r.error = at + "a carriage return inside the line; lines end in LF or CR LF";
            return r;
        }
        if (line.empty() || line.front() == '#')
            continue;
        std::vector<std::string_view> fields;
        std::size_t start = 0;
        while (true) {
            const std::size_t comma = line.find(',', start);
            fields.push_back(Trim(line.substr(start, comma - start)));
            if (comma == std::string_view::npos)
                break;
            start = comma + 1;
        }
        if (!header) {
            if (fields.size() != 3 || fields[0] != "offset_hz" || fields[1] != "source" ||
                fields[2] != "dbc_hz") {
                r.error = at + "the first line must be the header offset_hz,source,dbc_hz";
                return r;
            }
            header = true;
            continue;
        }
        if (fields.size() != 3) {
            r.error = at + "expected 3 fields (offset_hz,source,dbc_hz), found " +
                      std::to_string(fields.size());
            return r;
        }
        const std::string source(fields[1]);
        if (std::find(knownSources.begin(), knownSources.end(), source) == knownSources.end()) {
            std::string names;
            for (const std::string& k : knownSources) {
                if (!names.empty())
                    names += ", ";
                names += k;
            }
            r.error = at + "unknown source " + QuotedNoiseText(fields[1]);
            r.error += " (the sources are " + names + ")";
            return r;
        }
        const auto offset = ParseNoiseNumber(fields[0]);
        if (!offset) {
            r.error = at + "the offset " + QuotedNoiseText(fields[0]) + " is not a number";
            return r;
        }
        const auto level = ParseNoiseNumber(fields[2]);
        if (!level) {
            r.error = at + "the level " + QuotedNoiseText(fields[2]) + " is not a number";
            return r;
        }
        if (++count > kNoiseMaxProfilePoints) {
            r.error = at + "more than " + std::to_string(kNoiseMaxProfilePoints) + " points";
            return r;
        }
        points[source].push_back({*offset, *level});
        // Checked point by point, so that the message can name the line.
        if (const auto why = CheckNoisePoints(points[source])) {
            const std::string_view w = *why;
            r.error = at + source + ": " + std::string(w.substr(w.find(": ") + 2));
            return r;
        }
    }
    if (!header) {
        r.error = "the file is empty; its first line must be the header offset_hz,source,dbc_hz";
        return r;
    }
    if (points.empty()) {
        r.error = "the file holds no points after its header";
        return r;
    }
    ProfileFile f;
    for (auto& [name, pts] : points)
        f.profiles.emplace(name, NoiseProfile(std::move(pts)));
    r.file = std::move(f);
    return r;
}

}  // namespace pw
