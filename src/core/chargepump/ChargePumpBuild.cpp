#include "core/chargepump/ChargePumpBuild.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

namespace pw {

namespace {

constexpr std::array<double, 12> kE12 = {1.0, 1.2, 1.5, 1.8, 2.2, 2.7,
                                         3.3, 3.9, 4.7, 5.6, 6.8, 8.2};
constexpr std::array<double, 24> kE24 = {1.0, 1.1, 1.2, 1.3, 1.5, 1.6, 1.8, 2.0,
                                         2.2, 2.4, 2.7, 3.0, 3.3, 3.6, 3.9, 4.3,
                                         4.7, 5.1, 5.6, 6.2, 6.8, 7.5, 8.2, 9.1};
constexpr std::array<double, 96> kE96 = {
    1.00, 1.02, 1.05, 1.07, 1.10, 1.13, 1.15, 1.18, 1.21, 1.24, 1.27, 1.30, 1.33, 1.37, 1.40, 1.43,
    1.47, 1.50, 1.54, 1.58, 1.62, 1.65, 1.69, 1.74, 1.78, 1.82, 1.87, 1.91, 1.96, 2.00, 2.05, 2.10,
    2.15, 2.21, 2.26, 2.32, 2.37, 2.43, 2.49, 2.55, 2.61, 2.67, 2.74, 2.80, 2.87, 2.94, 3.01, 3.09,
    3.16, 3.24, 3.32, 3.40, 3.48, 3.57, 3.65, 3.74, 3.83, 3.92, 4.02, 4.12, 4.22, 4.32, 4.42, 4.53,
    4.64, 4.75, 4.87, 4.99, 5.11, 5.23, 5.36, 5.49, 5.62, 5.76, 5.90, 6.04, 6.19, 6.34, 6.49, 6.65,
    6.81, 6.98, 7.15, 7.32, 7.50, 7.68, 7.87, 8.06, 8.25, 8.45, 8.66, 8.87, 9.09, 9.31, 9.53, 9.76};

// The parts varied, in a fixed order: a draw takes its deviates in this order whatever the
// order of the filter, so the same seed varies the same part the same way.
struct VariedPart {
    double ChargePumpParts::*value;
    bool resistor;
    int fromOrder;
};
constexpr std::array<VariedPart, 7> kVaried = {{
    {&ChargePumpParts::c1, false, 2},
    {&ChargePumpParts::c2, false, 2},
    {&ChargePumpParts::r2, true, 2},
    {&ChargePumpParts::r3, true, 3},
    {&ChargePumpParts::c3, false, 3},
    {&ChargePumpParts::r4, true, 4},
    {&ChargePumpParts::c4, false, 4},
}};

struct Sample {
    bool ok = false;
    double fc = 0, pm = 0, peaking = 0, lock = 0;
};

Sample Evaluate(const ChargePumpParts& p, const ChargePumpSettings& s) {
    Sample x;
    const ChargePumpFigures f = FiguresOfParts(p, s);
    if (!f.ok || !f.lock.seconds)
        return x;
    x = {true, f.fcHz, f.phaseMarginDeg, f.peakingDb, *f.lock.seconds};
    x.ok = std::isfinite(x.fc) && std::isfinite(x.pm) && std::isfinite(x.peaking) &&
           std::isfinite(x.lock);
    return x;
}

}  // namespace

std::span<const double> ESeriesValues(ESeries series) {
    switch (series) {
        case ESeries::E12:
            return kE12;
        case ESeries::E24:
            return kE24;
        case ESeries::E96:
            return kE96;
    }
    return kE24;
}

std::optional<double> RoundToSeries(double value, ESeries series) {
    if (!std::isfinite(value) || !(value > 0.0))
        return std::nullopt;
    const double decade = std::floor(std::log10(value));
    const double scale = std::pow(10.0, decade);
    const double m = value / scale;  // in [1, 10) up to rounding
    const std::span<const double> v = ESeriesValues(series);
    // The candidates: every step of this decade and the next decade's first.
    double best = v.front(), bestDistance = INFINITY;
    for (std::size_t i = 0; i <= v.size(); ++i) {
        const double step = i < v.size() ? v[i] : 10.0;
        const double distance = std::abs(std::log(m / step));
        // On a tie the upper step wins: the steps ascend, so the later one is kept when it is
        // as near up to the rounding of the logarithms.
        if (distance <= bestDistance + 1e-12) {
            best = step;
            bestDistance = distance;
        }
    }
    return best * scale;
}

std::optional<ChargePumpParts> RoundParts(const ChargePumpParts& p, ESeries resistors,
                                          ESeries capacitors) {
    if (CheckParts(p))
        return std::nullopt;
    ChargePumpParts q = p;
    for (const VariedPart& v : kVaried) {
        if (p.order < v.fromOrder)
            continue;
        const auto r = RoundToSeries(p.*(v.value), v.resistor ? resistors : capacitors);
        if (!r)
            return std::nullopt;
        q.*(v.value) = *r;
    }
    return q;
}

std::optional<std::string> CheckChargePumpTolerances(const ChargePumpToleranceSettings& t) {
    return CheckPartTolerances(t.resistorPercent, t.capacitorPercent, t.draws);
}

ChargePumpToleranceResult AnalyseChargePumpTolerances(const ChargePumpParts& p,
                                                      const ChargePumpSettings& s,
                                                      const ChargePumpToleranceSettings& t) {
    ChargePumpToleranceResult r;
    if (auto why = CheckChargePumpTolerances(t)) {
        r.error = *why;
        return r;
    }
    if (auto why = CheckParts(p)) {
        r.error = *why;
        return r;
    }
    std::vector<VariedPart> varied;
    for (const VariedPart& v : kVaried) {
        if (p.order >= v.fromOrder)
            varied.push_back(v);
    }
    r.parts = static_cast<int>(varied.size());
    auto band = [&](const VariedPart& v) {
        return (v.resistor ? t.resistorPercent : t.capacitorPercent) / 100.0;
    };

    std::array<double, 4> lo{INFINITY, INFINITY, INFINITY, INFINITY};
    std::array<double, 4> hi{-INFINITY, -INFINITY, -INFINITY, -INFINITY};
    auto values = [](const Sample& x) {
        return std::array<double, 4>{x.fc, x.pm, x.peaking, x.lock};
    };
    // Bit i of the corner number puts part i at the top or the bottom of its band.
    const std::uint32_t corners = 1u << varied.size();
    for (std::uint32_t c = 0; c < corners; ++c) {
        ChargePumpParts q = p;
        for (std::size_t i = 0; i < varied.size(); ++i)
            q.*(varied[i].value) *= 1.0 + ((c >> i) & 1u ? 1.0 : -1.0) * band(varied[i]);
        const Sample x = Evaluate(q, s);
        if (!x.ok)
            continue;
        const auto v = values(x);
        for (std::size_t j = 0; j < v.size(); ++j) {
            lo[j] = std::min(lo[j], v[j]);
            hi[j] = std::max(hi[j], v[j]);
        }
        ++r.corners;
    }
    if (r.corners == 0) {
        r.error = "No corner of the tolerance box gives a loop whose figures can be found";
        return r;
    }

    std::mt19937_64 gen(t.seed);
    std::array<std::vector<double>, 4> drawn;
    for (auto& d : drawn)
        d.reserve(t.draws);
    for (std::uint32_t d = 0; d < t.draws; ++d) {
        ChargePumpParts q = p;
        for (const VariedPart& v : varied)
            q.*(v.value) *= 1.0 + band(v) * (2.0 * UnitInterval(gen()) - 1.0);
        const Sample x = Evaluate(q, s);
        if (!x.ok) {
            ++r.failedDraws;
            continue;
        }
        const auto v = values(x);
        for (std::size_t j = 0; j < v.size(); ++j)
            drawn[j].push_back(v[j]);
    }
    r.draws = t.draws;
    if (drawn[0].empty()) {
        r.error = "No draw gives a loop whose figures can be found";
        return r;
    }
    auto spread = [&](std::size_t j) {
        std::vector<double> v = drawn[j];
        std::sort(v.begin(), v.end());
        return ChargePumpSpread{lo[j],
                                hi[j],
                                v.front(),
                                NearestRankPercentile(v, 5),
                                NearestRankPercentile(v, 50),
                                NearestRankPercentile(v, 95),
                                v.back()};
    };
    r.fcHz = spread(0);
    r.phaseMarginDeg = spread(1);
    r.peakingDb = spread(2);
    r.lockTimeS = spread(3);
    r.ok = true;
    return r;
}

}  // namespace pw
