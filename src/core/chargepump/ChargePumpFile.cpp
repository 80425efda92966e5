/*
 * Converts a charge-pump record to key=value text and back, and keeps that text in a file next to
 * the parameter file. One constant table pairs each key with a getter and a setter; the writer
 * walks it in order and the parser looks keys up in it, so both directions share one list. Loading
 * goes from path to text to a setter per line, and the entry rules run once at the end on the
 * whole record. Saving builds the full text first and then hands it to ReplaceFile. Failures come
 * back as messages or as a problem with a line number, never as a half-read record.
 */
#include "core/chargepump/ChargePumpFile.h"

#include <array>
#include <charconv>
#include <cmath>
#include <fstream>
#include <ostream>
#include <set>
#include <sstream>
#include <system_error>
#include <utility>
#include <vector>

#include "core/chargepump/ChargePumpChecks.h"
#include "core/chargepump/ChargePumpSummary.h"
#include "core/params/FileReplace.h"

namespace pw {

namespace {

// The shortest text that reads back as the same double.
std::string NumberText(double v) {
    // The longest shortest-form double, such as -1.7976931348623157e+308, takes 24 characters, so
    // 32 always suffice and the result code needs no test. The form is whichever is shorter: 200
    // gives 200, while 20.0e6 gives 2e+07.
    std::array<char, 32> buf{};
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v);
    return std::string(buf.data(), r.ptr);
}

// A plain decimal number (sign, digits, point, exponent), the whole text; no locale.
std::optional<double> ReadNumber(std::string_view t) {
    // from_chars accepts a leading minus but no leading plus, so the plus is removed first.
    if (!t.empty() && t.front() == '+')
        t.remove_prefix(1);
    double v = 0.0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    // The end pointer must reach the end of the text, which refuses 1,5 and 5k, where reading
    // stops early. from_chars also reads inf and nan, hence the finiteness test; 1e999 fails
    // through the error code.
    if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

using Member = double ChargePumpSettings::*;

// The member pointer is a template argument rather than a function argument, so each instantiation
// is a plain function that fits the table's function pointer.
template <Member m>
std::string GetNumber(const ChargePumpRecord& r) {
    return NumberText(r.settings.*m);
}

// Only the syntax is judged here: -1 for CPIcp is stored, and the rule check on the whole record
// refuses it later. A text that does not read leaves the record unchanged.
template <Member m>
std::optional<std::string> SetNumber(ChargePumpRecord& r, std::string_view t) {
    const auto v = ReadNumber(t);
    if (!v)
        return "expected a number such as 1.5e-3";
    r.settings.*m = *v;
    return std::nullopt;
}

// Compares with the names ESeriesName produces, the same ones GetSeries writes, so a written
// series reads back. A new series must be added to this list as well, or its saved name is
// refused.
std::optional<ESeries> ReadSeries(std::string_view t) {
    for (ESeries s : {ESeries::E12, ESeries::E24, ESeries::E96}) {
        if (t == ESeriesName(s))
            return s;
    }
    return std::nullopt;
}

template <ESeries ChargePumpRecord::*m>
std::string GetSeries(const ChargePumpRecord& r) {
    return ESeriesName(r.*m);
}

template <ESeries ChargePumpRecord::*m>
std::optional<std::string> SetSeries(ChargePumpRecord& r, std::string_view t) {
    const auto s = ReadSeries(t);
    if (!s)
        return "expected E12, E24 or E96";
    r.*m = *s;
    return std::nullopt;
}

// The order here is the order of the lines in the file. The size must match the number of entries:
// a larger one would leave a null key at the end, which FindChargePumpItem would then compare
// against.
const std::array<ChargePumpItem, 21> kItems = {{
    {"kind",
     "the loop the program works on: chargepump or voltage (the configured LPLL/DPLL/ADPLL)",
     [](const ChargePumpRecord& r) { return std::string(r.selected ? "chargepump" : "voltage"); },
     [](ChargePumpRecord& r, std::string_view t) -> std::optional<std::string> {
         if (t != "chargepump" && t != "voltage")
             return "expected chargepump or voltage";
         r.selected = t == "chargepump";
         return std::nullopt;
     }},
    {"CPIcp", "pump current Icp, A (0 < Icp <= 0.1)", GetNumber<&ChargePumpSettings::icpA>,
     SetNumber<&ChargePumpSettings::icpA>},
    {"CPKvco", "VCO gain Kvco, Hz/V (0 < Kvco <= 1e12)", GetNumber<&ChargePumpSettings::kvcoHzPerV>,
     SetNumber<&ChargePumpSettings::kvcoHzPerV>},
    {"CPN", "divider N, a whole number 1..16777216", GetNumber<&ChargePumpSettings::n>,
     SetNumber<&ChargePumpSettings::n>},
    {"CPfPFD", "reference (comparison) frequency fPFD, Hz (0 < fPFD <= 1e12)",
     GetNumber<&ChargePumpSettings::fPfdHz>, SetNumber<&ChargePumpSettings::fPfdHz>},
    {"CPVmin", "lower end of the VCO's tuning range (the pump's lower rail), V",
     GetNumber<&ChargePumpSettings::vMinV>, SetNumber<&ChargePumpSettings::vMinV>},
    {"CPVmax", "upper end of the VCO's tuning range (the pump's upper rail), V, above Vmin",
     GetNumber<&ChargePumpSettings::vMaxV>, SetNumber<&ChargePumpSettings::vMaxV>},
    {"CPOrder", "order of the passive filter: 2, 3 or 4",
     [](const ChargePumpRecord& r) { return std::to_string(r.settings.order); },
     [](ChargePumpRecord& r, std::string_view t) -> std::optional<std::string> {
         int v = 0;
         const auto x = std::from_chars(t.data(), t.data() + t.size(), v);
         // Reading as an int stops at the point in 3.0, so that text is refused. A whole number
         // such as 7 passes here and is left to the entry rules.
         if (t.empty() || x.ec != std::errc() || x.ptr != t.data() + t.size())
             return "expected 2, 3 or 4";
         r.settings.order = v;
         return std::nullopt;
     }},
    {"CPfc", "loop bandwidth fc (where |G| = 1), Hz (0 < fc <= fPFD/10)",
     GetNumber<&ChargePumpSettings::fcHz>, SetNumber<&ChargePumpSettings::fcHz>},
    {"CPPhaseMargin", "phase margin at fc, deg (0 < phi < 90)",
     GetNumber<&ChargePumpSettings::phaseMarginDeg>,
     SetNumber<&ChargePumpSettings::phaseMarginDeg>},
    {"CPGamma", "gamma: 1 puts the phase margin's peak at fc (0 < gamma <= 100)",
     GetNumber<&ChargePumpSettings::gamma>, SetNumber<&ChargePumpSettings::gamma>},
    {"CPT31", "pole ratio T3/T1, orders 3 and 4 (0 < T31 < 1)", GetNumber<&ChargePumpSettings::t31>,
     SetNumber<&ChargePumpSettings::t31>},
    {"CPT43", "pole ratio T4/T3, order 4 (0 < T43 < 1)", GetNumber<&ChargePumpSettings::t43>,
     SetNumber<&ChargePumpSettings::t43>},
    {"CPLockJump", "frequency jump of the lock-time estimate, Hz (0 < jump <= 1e12)",
     GetNumber<&ChargePumpSettings::lockJumpHz>, SetNumber<&ChargePumpSettings::lockJumpHz>},
    {"CPLockTol", "lock tolerance, Hz or ppm (CPLockTolUnit), below the jump",
     GetNumber<&ChargePumpSettings::lockTolerance>, SetNumber<&ChargePumpSettings::lockTolerance>},
    {"CPLockTolUnit", "unit of the lock tolerance: Hz or ppm (of N fPFD)",
     [](const ChargePumpRecord& r) {
         return std::string(r.settings.lockToleranceInPpm ? "ppm" : "Hz");
     },
     [](ChargePumpRecord& r, std::string_view t) -> std::optional<std::string> {
         if (t != "Hz" && t != "ppm")
             return "expected Hz or ppm";
         // Only the meaning of CPLockTol changes, its number is not converted, so the two keys may
         // come in either order. With N = 200 and fPFD = 1 MHz, a tolerance of 10 ppm stands for
         // 2000 Hz.
         r.settings.lockToleranceInPpm = t == "ppm";
         return std::nullopt;
     }},
    {"CPResetDelay",
     "the detector's reset delay (anti-backlash pulse), s (0 <= delay < 1/(2 fPFD))",
     GetNumber<&ChargePumpSettings::resetDelayS>, SetNumber<&ChargePumpSettings::resetDelayS>},
    {"CPMismatch", "the pump's up/down current mismatch, % of Icp (-50..50)",
     GetNumber<&ChargePumpSettings::mismatchPercent>,
     SetNumber<&ChargePumpSettings::mismatchPercent>},
    {"CPLeakage", "the leakage drawn from the pump node, A (|leakage| < Icp)",
     GetNumber<&ChargePumpSettings::leakageA>, SetNumber<&ChargePumpSettings::leakageA>},
    {"CPResistors", "preferred-number series of the built resistors: E12, E24 or E96",
     GetSeries<&ChargePumpRecord::resistors>, SetSeries<&ChargePumpRecord::resistors>},
    {"CPCapacitors", "preferred-number series of the built capacitors: E12, E24 or E96",
     GetSeries<&ChargePumpRecord::capacitors>, SetSeries<&ChargePumpRecord::capacitors>},
}};

}  // namespace

// Also the starting point of the parser, so changing a value here changes the meaning of files
// that leave that key out. Settings not assigned here keep the initial values of
// ChargePumpSettings.
ChargePumpRecord DefaultChargePumpRecord() {
    ChargePumpRecord r;
    ChargePumpSettings& s = r.settings;
    s.icpA = 5.0e-3;
    s.kvcoHzPerV = 20.0e6;
    s.n = 200.0;
    s.fPfdHz = 1.0e6;
    s.vMinV = 0.5;
    s.vMaxV = 4.5;
    s.order = 3;
    s.fcHz = 10.0e3;
    s.phaseMarginDeg = 50.0;
    s.gamma = 1.0;
    s.t31 = 0.25;
    s.t43 = 0.25;
    return r;
}

std::filesystem::path ChargePumpFileOf(const std::filesystem::path& paramsFile) {
    std::filesystem::path p = paramsFile;
    // Appends to the name without a separator and keeps the old extension, so PARAMS.A and
    // PARAMS.B do not end up sharing one file.
    p += ".chargepump";
    return p;
}

std::span<const ChargePumpItem> ChargePumpItems() {
    return kItems;
}

// Works by exclusion: a new item that takes words instead of a number must be named here too, or
// it counts as a number. An unknown key gives false.
bool IsChargePumpNumberItem(std::string_view key) {
    return FindChargePumpItem(key) != nullptr && key != "kind" && key != "CPLockTolUnit" &&
           key != "CPResistors" && key != "CPCapacitors";
}

const ChargePumpItem* FindChargePumpItem(std::string_view key) {
    for (const ChargePumpItem& item : ChargePumpItems()) {
        if (key == item.key)
            return &item;
    }
    return nullptr;
}

std::optional<std::string> CheckChargePumpRecord(const ChargePumpRecord& r) {
    if (auto rule = CheckChargePumpSettings(r.settings))
        return std::string(rule->key) + ": " + rule->message;
    return std::nullopt;
}

std::string ChargePumpFileText(const ChargePumpRecord& r) {
    std::string text = "# Phasewright charge-pump loop\n";
    for (const ChargePumpItem& item : ChargePumpItems()) {
        text += item.key;
        text += '=';
        text += item.get(r);
        text += '\n';
    }
    return text;
}

ChargePumpLoad ParseChargePumpFile(std::string_view text) {
    ChargePumpLoad load;
    load.exists = true;
    // Lines are applied to this working copy; load.record receives it only after every line and
    // rule has passed.
    ChargePumpRecord r = DefaultChargePumpRecord();
    std::set<std::string, std::less<>> seen;
    int line = 0;
    // The line each rule's key was given on, so that a broken rule points at its entry.
    std::vector<std::pair<std::string, int>> lines;
    // Puts the defaults in the result, so a damaged file yields none of its values, not even those
    // read before the bad line.
    const auto fail = [&](int at, std::string message) {
        load.record = DefaultChargePumpRecord();
        load.problem = ChargePumpFileProblem{at, std::move(message)};
        return load;
    };
    while (!text.empty()) {
        ++line;
        const std::size_t end = text.find('\n');
        std::string_view l = text.substr(0, end);
        // Text ending in a line feed leaves an empty rest, so no extra line is counted; a last
        // line without one is still read.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!l.empty() && l.back() == '\r')
            l.remove_suffix(1);
        if (l.empty() || l.front() == '#')
            continue;
        // Splits at the first equals sign and trims nothing, so a space before the sign becomes
        // part of the key and makes it unknown.
        const std::size_t eq = l.find('=');
        if (eq == std::string_view::npos)
            return fail(line, "expected KEY=VALUE");
        const std::string_view key = l.substr(0, eq);
        const ChargePumpItem* item = FindChargePumpItem(key);
        if (item == nullptr)
            return fail(line, "unknown key \"" + std::string(key) + "\"");
        if (!seen.emplace(key).second)
            return fail(line, std::string(key) + " is given twice");
        if (auto e = item->set(r, l.substr(eq + 1)))
            return fail(line, std::string(key) + ": " + *e);
        lines.emplace_back(std::string(key), line);
    }
    // The rules wait until all lines are read because some relate two entries, such as fc to
    // fPFD/10, and the lines may come in any order.
    if (auto rule = CheckChargePumpSettings(r.settings)) {
        // Stays 0 when the rule's key was not in the file. For example, CPfPFD=5e4 alone lowers
        // the limit on fc to 5 kHz while fc keeps its default of 10 kHz, so a rule reported under
        // CPfc has no line to point at.
        int at = 0;
        for (const auto& [key, l] : lines) {
            if (key == rule->key)
                at = l;
        }
        return fail(at, std::string(rule->key) + ": " + rule->message);
    }
    load.record = r;
    return load;
}

ChargePumpLoad LoadChargePumpFile(const std::filesystem::path& paramsFile) {
    const std::filesystem::path file = ChargePumpFileOf(paramsFile);
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        // A missing file is not a problem: exists stays false, problem stays empty, and the
        // defaults select the voltage loop.
        ChargePumpLoad load;
        load.record = DefaultChargePumpRecord();
        return load;
    }
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in && !in.eof()) {
        ChargePumpLoad load;
        load.record = DefaultChargePumpRecord();
        load.exists = true;
        load.problem = ChargePumpFileProblem{0, "the file cannot be read"};
        return load;
    }
    return ParseChargePumpFile(text.str());
}

// Writes the record as given, without applying the entry rules. Run CheckChargePumpRecord first,
// since a file that breaks a rule is reported as damaged on the next load and its values are
// dropped.
std::optional<std::string> SaveChargePumpFile(const ChargePumpRecord& r,
                                              const std::filesystem::path& paramsFile) {
    const std::filesystem::path file = ChargePumpFileOf(paramsFile);
    const std::string text = ChargePumpFileText(r);
    const ReplaceResult res = ReplaceFile(file, [&](std::ostream& out) {
        out << text;
        // Passes the stream's state back to ReplaceFile, so that a failed write is not taken for a
        // finished one.
        return static_cast<bool>(out);
    });
    if (res.outcome != ReplaceOutcome::Replaced)
        return "Cannot save " + file.string() + ": " + res.error;
    return std::nullopt;
}

}  // namespace pw
