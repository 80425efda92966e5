#include "core/batch/ShardRows.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/params/Convert.h"

namespace pw {

namespace {

std::vector<std::string_view> Split(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = line.find(',', start);
        fields.push_back(line.substr(start, at == std::string_view::npos ? line.npos : at - start));
        if (at == std::string_view::npos) {
            return fields;
        }
        start = at + 1;
    }
}

// A field as messages show it: at most 40 characters, control characters as '?'.
std::string Shown(std::string_view s) {
    std::string shown;
    for (const char c : s.substr(0, 40)) {
        shown += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
    }
    return shown;
}

std::optional<std::size_t> Whole(std::string_view s) {
    const auto v = ParseWholeNumber(s, std::numeric_limits<std::size_t>::max());
    return v ? std::optional<std::size_t>(static_cast<std::size_t>(*v)) : std::nullopt;
}

// A number the whole field spells, or nothing.
std::optional<double> Number(std::string_view s) {
    const std::string text(s);
    if (text.empty() || text.front() == ' ') {
        return std::nullopt;
    }
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(v)) {
        return std::nullopt;
    }
    return v;
}

// "3, 7, 12 and 40 more": the first few of a list of indices.
std::string IndexList(const std::vector<std::size_t>& v) {
    std::string text;
    const std::size_t shown = std::min<std::size_t>(v.size(), 10);
    for (std::size_t i = 0; i < shown; ++i) {
        text += (i == 0 ? "" : ", ") + std::to_string(v[i]);
    }
    if (v.size() > shown) {
        text += " and " + std::to_string(v.size() - shown) + " more";
    }
    return text;
}

}  // namespace

bool ShardRows::Fail(std::string text) {
    error_ = std::move(text);
    return false;
}

std::string ShardRows::Where(const Row& r) const {
    return sources_[r.source] + ":" + std::to_string(r.line);
}

bool ShardRows::ReadHeader(const std::string& source, std::string_view line) {
    if (!header_.empty()) {
        if (line != header_) {
            return Fail(source + ": the header \"" + Shown(line) + "\" is not \"" + Shown(header_) +
                        "\" of " + sources_.front() + ": these are not rows of one batch");
        }
        return true;
    }
    const std::vector<std::string_view> f = Split(line);
    const bool framed = f.size() >= 5 && f[0] == "index" && f[1] == "point" && f[2] == "run" &&
                        f[3] == "seed" && f.back() == "status";
    if (!framed) {
        return Fail(source + ":1: \"" + Shown(line) +
                    "\" is not the header of a batch's rows (index,point,run,seed,...,status)");
    }
    SweepLayout layout;
    for (std::size_t i = 4; i + 1 < f.size(); ++i) {
        if (const auto m = BatchMeasureOfColumn(f[i])) {
            layout.measures.push_back(*m);
        } else if (layout.measures.empty() && layout.keyNames.size() < kGridMaxAxes &&
                   !f[i].empty()) {
            layout.keyNames.emplace_back(f[i]);
        } else {
            return Fail(source + ":1: the column \"" + Shown(f[i]) +
                        "\" is neither a key of the grid nor a measure");
        }
    }
    if (layout.measures.empty()) {
        return Fail(source + ":1: the header names no measure");
    }
    header_ = std::string(line);
    layout_ = std::move(layout);
    return true;
}

bool ShardRows::ReadRow(std::string_view line, std::size_t lineNumber) {
    const std::vector<std::string_view> f = Split(line);
    const std::string where = sources_.back() + ":" + std::to_string(lineNumber);
    const std::size_t keys = layout_.keyNames.size();
    const std::size_t columns = 5 + keys + layout_.measures.size();
    if (f.size() != columns) {
        return Fail(where + ": " + std::to_string(f.size()) + " fields where the header has " +
                    std::to_string(columns));
    }
    Row r;
    const auto index = Whole(f[0]);
    const auto point = Whole(f[1]);
    const auto run = Whole(f[2]);
    if (!index || !point || !run || !Whole(f[3])) {
        return Fail(where + ": index, point, run and seed must be whole numbers");
    }
    r.index = *index;
    r.point = *point;
    r.run = *run;
    for (std::size_t j = 0; j < keys; ++j) {
        const auto v = Number(f[4 + j]);
        // The grid writes each value as its stored text; any other text is not a grid's.
        if (!v || GridValueText(*v) != f[4 + j]) {
            return Fail(where + ": \"" + Shown(f[4 + j]) + "\" is not a value of the key " +
                        layout_.keyNames[j]);
        }
        r.keys[j] = *v;
    }
    r.figures = figures_.size();
    for (std::size_t k = 0; k < layout_.measures.size(); ++k) {
        const std::string_view t = f[4 + keys + k];
        if (t.empty()) {
            figures_.push_back(std::numeric_limits<double>::quiet_NaN());
            continue;
        }
        const auto v = Number(t);
        if (!v) {
            return Fail(where + ": \"" + Shown(t) + "\" is not a figure of " +
                        BatchMeasureColumn(layout_.measures[k]));
        }
        figures_.push_back(*v);
    }
    const std::string_view status = f.back();
    if (status != "ok" && status != "failed") {
        return Fail(where + ": the status \"" + Shown(status) + "\" is neither ok nor failed");
    }
    r.failed = status == "failed";
    r.source = sources_.size() - 1;
    r.line = lineNumber;
    rows_.push_back(r);
    return true;
}

bool ShardRows::Read(const std::string& source, std::string_view text) {
    sources_.push_back(source);
    std::size_t start = 0;
    std::size_t lineNumber = 0;
    bool headerSeen = false;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (!headerSeen) {
            if (!ReadHeader(source, line)) {
                return false;
            }
            headerSeen = true;
            continue;
        }
        if (line == header_) {
            continue;
        }
        if (!ReadRow(line, lineNumber)) {
            return false;
        }
    }
    if (!headerSeen) {
        return Fail(source + ": empty, not the rows of a batch");
    }
    return true;
}

bool ShardRows::Summarise(std::optional<std::size_t> total, const SweepTally::PointSink& sink) {
    if (rows_.empty()) {
        return Fail("no rows to summarise");
    }
    std::sort(rows_.begin(), rows_.end(),
              [](const Row& a, const Row& b) { return a.index < b.index; });
    std::vector<std::size_t> twice;
    for (std::size_t i = 1; i < rows_.size(); ++i) {
        if (rows_[i].index == rows_[i - 1].index &&
            (twice.empty() || twice.back() != rows_[i].index)) {
            twice.push_back(rows_[i].index);
        }
    }
    if (!twice.empty()) {
        const Row& first = *std::find_if(rows_.begin(), rows_.end(),
                                         [&](const Row& r) { return r.index == twice.front(); });
        const Row& second = *(&first + 1);
        return Fail("index " + IndexList(twice) + (twice.size() == 1 ? " is" : " are") +
                    " given twice (index " + std::to_string(twice.front()) + " in " + Where(first) +
                    " and " + Where(second) + ")");
    }
    const std::size_t highest = rows_.back().index;
    const std::size_t count = total ? *total : highest + 1;
    if (highest >= count) {
        return Fail("index " + std::to_string(highest) + " (" + Where(rows_.back()) +
                    ") is past the batch of " + std::to_string(count) + " runs");
    }
    std::vector<std::size_t> missing;
    std::size_t expected = 0;
    for (const Row& r : rows_) {
        for (; expected < r.index; ++expected) {
            missing.push_back(expected);
        }
        expected = r.index + 1;
    }
    for (; expected < count; ++expected) {
        missing.push_back(expected);
    }
    if (!missing.empty()) {
        const std::string of = total ? "the batch's " + std::to_string(count) + " runs"
                                     : "the runs 0.." + std::to_string(highest);
        return Fail(std::to_string(missing.size()) + " of " + of +
                    (missing.size() == 1 ? " is" : " are") + " missing: index " +
                    IndexList(missing));
    }
    // Runs per point, from a row past the first point; a batch of one point has them all.
    std::size_t runs = count;
    for (const Row& r : rows_) {
        if (r.point > 0) {
            runs = (r.index - std::min(r.run, r.index)) / r.point;
            break;
        }
    }
    // Every row checked before the first point is handed on: a fault prints nothing.
    const Row* previous = nullptr;
    for (const Row& r : rows_) {
        if (runs == 0 || r.point != r.index / runs || r.run != r.index % runs) {
            return Fail(Where(r) + ": index " + std::to_string(r.index) + " is not point " +
                        std::to_string(r.point) + ", run " + std::to_string(r.run) +
                        " of one batch of " + std::to_string(runs) + " runs per point");
        }
        if (previous != nullptr && previous->point == r.point && previous->keys != r.keys) {
            return Fail(Where(r) + ": point " + std::to_string(r.point) +
                        " has other key values than in " + Where(*previous));
        }
        previous = &r;
    }
    std::vector<double> keys(layout_.keyNames.size());
    std::vector<double> figures(layout_.measures.size());
    SweepTally tally(layout_.measures.size(), sink);
    for (const Row& r : rows_) {
        std::copy_n(r.keys.begin(), keys.size(), keys.begin());
        std::copy_n(figures_.begin() + static_cast<std::ptrdiff_t>(r.figures), figures.size(),
                    figures.begin());
        tally.Add(r.point, keys, figures, r.failed);
    }
    tally.Finish();
    return true;
}

}  // namespace pw
