#include "core/schematic/Tolerance.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

namespace pw {

namespace {

struct VariedPart {
    double BuiltParts::*value;
    bool resistor;
};

constexpr std::array<VariedPart, 9> kAllParts = {{
    {&BuiltParts::R1, true},
    {&BuiltParts::R2, true},
    {&BuiltParts::R4, true},
    {&BuiltParts::R5, true},
    {&BuiltParts::C1, false},
    {&BuiltParts::C2, false},
    {&BuiltParts::C3, false},
    {&BuiltParts::C4, false},
    {&BuiltParts::C5, false},
}};

struct Sample {
    bool ok = false;
    double f3db = 0, phaseMargin = 0, zeta = 0;
};

Sample Evaluate(const PLLParams& p, const LoopConfig& c, PoleChoice poles,
                const BuiltParts& parts) {
    Sample s;
    const std::optional<BuiltFilter> f = AnalyseBuiltFilter(c, poles, parts, p);
    if (!f)
        return s;
    const LoopFigureSet fig = LoopFiguresOf(BuiltRecord(p, *f), c, f->poles);
    if (!fig.ok)
        return s;
    s.ok = std::isfinite(fig.f3db) && std::isfinite(fig.phaseMargin) && std::isfinite(fig.zetaLoop);
    s.f3db = fig.f3db;
    s.phaseMargin = fig.phaseMargin;
    s.zeta = fig.zetaLoop;
    return s;
}

}  // namespace

std::optional<std::string> CheckToleranceSettings(const ToleranceSettings& s) {
    return CheckPartTolerances(s.resistorPercent, s.capacitorPercent, s.draws);
}

ToleranceResult AnalyseTolerances(const PLLParams& p, const LoopConfig& c, PoleChoice poles,
                                  const BuiltParts& parts, const ToleranceSettings& s) {
    ToleranceResult r;
    if (auto why = CheckToleranceSettings(s)) {
        r.error = *why;
        return r;
    }
    std::vector<VariedPart> varied;
    for (const VariedPart& v : kAllParts) {
        if (parts.*(v.value) > 0.0)
            varied.push_back(v);
    }
    r.parts = static_cast<int>(varied.size());
    auto tolOf = [&](const VariedPart& v) {
        return (v.resistor ? s.resistorPercent : s.capacitorPercent) / 100.0;
    };

    // The corners: bit i of the corner number puts part i at its upper or lower extreme.
    const std::uint32_t corners = 1u << varied.size();
    double lo[3] = {INFINITY, INFINITY, INFINITY};
    double hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (std::uint32_t k = 0; k < corners; ++k) {
        BuiltParts q = parts;
        for (std::size_t i = 0; i < varied.size(); ++i) {
            const double sign = (k >> i) & 1u ? 1.0 : -1.0;
            q.*(varied[i].value) *= 1.0 + sign * tolOf(varied[i]);
        }
        const Sample x = Evaluate(p, c, poles, q);
        if (!x.ok)
            continue;
        const double v[3] = {x.f3db, x.phaseMargin, x.zeta};
        for (int j = 0; j < 3; ++j) {
            lo[j] = std::min(lo[j], v[j]);
            hi[j] = std::max(hi[j], v[j]);
        }
        ++r.corners;
    }
    if (r.corners == 0) {
        r.error = "No corner of the tolerance box gives a loop whose figures can be found";
        return r;
    }

    std::mt19937_64 gen(s.seed);
    std::vector<double> f3db, zeta;
    f3db.reserve(s.draws);
    zeta.reserve(s.draws);
    r.phaseMargins.reserve(s.draws);
    for (std::uint32_t d = 0; d < s.draws; ++d) {
        if (s.stop && s.stop->load(std::memory_order_relaxed)) {
            r.stopped = true;
            r.error = "stopped";
            return r;
        }
        BuiltParts q = parts;
        // Every part takes its deviate in the fixed order above, so a draw does not depend on
        // which figures succeeded before it.
        for (const VariedPart& v : varied)
            q.*(v.value) *= 1.0 + tolOf(v) * (2.0 * UnitInterval(gen()) - 1.0);
        const Sample x = Evaluate(p, c, poles, q);
        if (!x.ok) {
            ++r.failedDraws;
            continue;
        }
        f3db.push_back(x.f3db);
        r.phaseMargins.push_back(x.phaseMargin);
        zeta.push_back(x.zeta);
    }
    r.draws = s.draws;
    if (f3db.empty()) {
        r.error = "No draw gives a loop whose figures can be found";
        return r;
    }
    auto spread = [](std::vector<double> v, double cmin, double cmax) {
        std::sort(v.begin(), v.end());
        FigureSpread f;
        f.cornerMin = cmin;
        f.cornerMax = cmax;
        f.min = v.front();
        f.p5 = NearestRankPercentile(v, 5);
        f.median = NearestRankPercentile(v, 50);
        f.p95 = NearestRankPercentile(v, 95);
        f.max = v.back();
        return f;
    };
    r.f3db = spread(f3db, lo[0], hi[0]);
    r.phaseMargin = spread(r.phaseMargins, lo[1], hi[1]);
    r.zeta = spread(zeta, lo[2], hi[2]);
    r.ok = true;
    return r;
}

std::vector<int> Histogram(const std::vector<double>& values, double lo, double hi, int bins) {
    std::vector<int> h(static_cast<std::size_t>(std::max(bins, 1)), 0);
    const double width = (hi - lo) / static_cast<double>(h.size());
    for (double v : values) {
        // Clamped before the conversion, so that a value far outside cannot overflow the index.
        const double at = width > 0.0 ? std::floor((v - lo) / width) : 0.0;
        const double last = static_cast<double>(h.size() - 1);
        const double i = std::isnan(at) ? 0.0 : std::clamp(at, 0.0, last);
        ++h[static_cast<std::size_t>(i)];
    }
    return h;
}

}  // namespace pw
