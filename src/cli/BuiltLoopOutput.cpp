#include "cli/BuiltLoopOutput.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/params/Convert.h"
#include "core/params/NumberFormat.h"
#include "core/schematic/BuiltLoopText.h"

namespace pw::cli {

namespace {

// A plain decimal number, the whole text; a trailing "%" is allowed.
std::optional<double> ParsePercent(std::string t) {
    if (!t.empty() && t.back() == '%')
        t.pop_back();
    if (t.empty() || t.size() > 20)
        return std::nullopt;
    for (char ch : t) {
        if (!(std::isdigit(static_cast<unsigned char>(ch)) || ch == '.' || ch == '-' || ch == '+' ||
              ch == 'e' || ch == 'E'))
            return std::nullopt;
    }
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(t.c_str(), &end);
    if (end != t.c_str() + t.size() || errno == ERANGE || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::string Round17(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

std::string Complex17(std::complex<double> z) {
    if (z.imag() == 0.0)
        return Round17(z.real());
    char buf[90];
    std::snprintf(buf, sizeof buf, "(%.17g%+.17gj)", z.real(), z.imag());
    return buf;
}

std::string List(const Polynomial& p) {
    std::string s = "[";
    for (std::size_t i = 0; i < p.size(); ++i)
        s += (i ? ", " : "") + Round17(p[i]);
    return s + "]";
}

std::string List(const std::vector<std::complex<double>>& v) {
    std::string s = "[";
    for (std::size_t i = 0; i < v.size(); ++i)
        s += (i ? ", " : "") + Complex17(v[i]);
    return s + "]";
}

Json RationalJson(const RationalFunction& r) {
    const ZerosPolesGain z = ZerosPolesGainOf(r);
    auto roots = [](const std::vector<std::complex<double>>& v) {
        Json a = Json::array();
        for (const auto& x : v)
            a.push_back(Json::array({FiniteOrNull(x.real()), FiniteOrNull(x.imag())}));
        return a;
    };
    auto poly = [](const Polynomial& p) {
        Json a = Json::array();
        for (double x : p)
            a.push_back(FiniteOrNull(x));
        return a;
    };
    return Json{{"num", poly(r.num)},
                {"den", poly(r.den)},
                {"zeros", roots(z.zeros)},
                {"poles", roots(z.poles)},
                {"gain", FiniteOrNull(z.gain)}};
}

Json SpreadJson(const FigureSpread& f) {
    return Json{{"corner_min", FiniteOrNull(f.cornerMin)},
                {"min", FiniteOrNull(f.min)},
                {"p5", FiniteOrNull(f.p5)},
                {"median", FiniteOrNull(f.median)},
                {"p95", FiniteOrNull(f.p95)},
                {"max", FiniteOrNull(f.max)},
                {"corner_max", FiniteOrNull(f.cornerMax)}};
}

}  // namespace

std::optional<std::pair<double, double>> ParseTolerancePair(const std::string& text,
                                                            std::string& why) {
    const auto comma = text.find(',');
    if (comma == std::string::npos || text.find(',', comma + 1) != std::string::npos) {
        why =
            "--tolerance takes two percentages, resistors and capacitors, as R,C (for "
            "example 1,5)";
        return std::nullopt;
    }
    const auto r = ParsePercent(text.substr(0, comma));
    const auto c = ParsePercent(text.substr(comma + 1));
    if (!r || !c) {
        why = "--tolerance: \"" + text.substr(0, 40) +
              "\" is not two numbers R,C in percent (for example 1,5)";
        return std::nullopt;
    }
    if (*r < 0.0 || *r >= 100.0 || *c < 0.0 || *c >= 100.0) {
        why = "--tolerance: each tolerance must lie from 0 to below 100 %";
        return std::nullopt;
    }
    return std::make_pair(*r, *c);
}

std::optional<std::uint64_t> ParseCount(const std::string& text, const char* what,
                                        std::uint64_t least, std::uint64_t most, std::string& why) {
    const std::optional<std::uint64_t> number = ParseWholeNumber(text, UINT64_MAX);
    if (!number) {
        why = std::string(what) + ": \"" + text.substr(0, 40) + "\" is not a whole number from " +
              std::to_string(least) + " to " + std::to_string(most);
        return std::nullopt;
    }
    const std::uint64_t v = *number;
    if (v < least || v > most) {
        why = std::string(what) + " must lie from " + std::to_string(least) + " to " +
              std::to_string(most) + " (got " + text + ")";
        return std::nullopt;
    }
    return v;
}

void PrintAsBuiltTable(std::ostream& os, const AsBuiltReport& r) {
    os << AsBuiltTableText(r);
}

Json AsBuiltJson(const AsBuiltReport& r) {
    Json rows = Json::array();
    for (const AsBuiltRow& row : r.rows) {
        rows.push_back(Json{{"name", row.name},
                            {"unit", row.unit},
                            {"designed", FiniteOrNull(row.designed)},
                            {"built", FiniteOrNull(row.built)},
                            {"deviation", FiniteOrNull(row.deviation)},
                            {"deviation_unit", row.deviationInDegrees ? "deg" : "%"},
                            {"threshold", FiniteOrNull(row.threshold)},
                            {"beyond", row.beyond}});
    }
    const BuiltParts& p = r.parts;
    Json parts = Json::object();
    const std::pair<const char*, double> named[] = {
        {"r1_ohm", p.R1}, {"r2_ohm", p.R2}, {"r4_ohm", p.R4}, {"r5_ohm", p.R5}, {"c1_f", p.C1},
        {"c2_f", p.C2},   {"c3_f", p.C3},   {"c4_f", p.C4},   {"c5_f", p.C5}};
    for (const auto& [name, v] : named) {
        if (v > 0.0)
            parts[name] = FiniteOrNull(v);
    }
    return Json{
        {"parts", parts},
        {"second_section_poles", r.filter.poles == PoleChoice::Complex ? "complex" : "real"},
        {"rows", rows}};
}

void PrintToleranceSpread(std::ostream& os, const ToleranceSettings& s, const ToleranceResult& t) {
    os << ToleranceSpreadText(s, t);
}

Json ToleranceJson(const ToleranceSettings& s, const ToleranceResult& t) {
    return Json{{"resistor_percent", FiniteOrNull(s.resistorPercent)},
                {"capacitor_percent", FiniteOrNull(s.capacitorPercent)},
                {"distribution", "uniform within +-tolerance, each part independently"},
                {"draws", t.draws},
                {"seed", s.seed},
                {"failed_draws", t.failedDraws},
                {"parts", t.parts},
                {"corners", t.corners},
                {"percentiles", "nearest rank"},
                {"f3db_hz", SpreadJson(t.f3db)},
                {"phase_margin_deg", SpreadJson(t.phaseMargin)},
                {"zeta", SpreadJson(t.zeta)}};
}

void PrintTransferFunctions(std::ostream& os, const LoopTransferFunctions& t,
                            const std::string& suffix) {
    auto one = [&](const char* name, const RationalFunction& r) {
        const ZerosPolesGain z = ZerosPolesGainOf(r);
        const std::string n = name + suffix;
        os << n << "_num = " << List(r.num) << ";\n";
        os << n << "_den = " << List(r.den) << ";\n";
        os << n << "_zeros = " << List(z.zeros) << ";\n";
        os << n << "_poles = " << List(z.poles) << ";\n";
        os << n << "_gain = " << Round17(z.gain) << ";\n";
    };
    if (t.F)
        one("F", *t.F);
    one("G", t.G);
    one("H", t.H);
}

Json TransferFunctionsJson(const LoopTransferFunctions& t) {
    Json j = Json::object();
    // F(s), G(s) and H(s) of the printed lines.
    if (t.F)
        j["filter_f"] = RationalJson(*t.F);
    j["open_loop_g"] = RationalJson(t.G);
    j["closed_loop_h"] = RationalJson(t.H);
    return j;
}

}  // namespace pw::cli
