#include "core/noise/PhaseNoise.h"

#include "core/noise/TransferBudget.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

namespace pw {

namespace {

double Power(double dbc) {
    return std::pow(10.0, dbc / 10.0);
}

}  // namespace

double NoiseDb(double s) {
    return s > 0.0 ? 10.0 * std::log10(s) : -std::numeric_limits<double>::infinity();
}

std::vector<double> NoiseLogGrid(double a, double b, std::size_t n) {
    std::vector<double> f(n);
    const double la = std::log10(a);
    const double step = n > 1 ? (std::log10(b) - la) / static_cast<double>(n - 1) : 0.0;
    for (std::size_t i = 0; i < n; ++i)
        f[i] = std::pow(10.0, la + step * static_cast<double>(i));
    f.front() = a;
    f.back() = b;
    return f;
}

bool IsNoiseOffset(double f) {
    return std::isfinite(f) && f >= kNoiseMinOffsetHz && f <= kNoiseMaxOffsetHz;
}

std::optional<LeesonFault> FindLeesonFault(const LeesonVco& v) {
    if (!std::isfinite(v.levelDbc) || v.levelDbc < kNoiseMinDbc || v.levelDbc > kNoiseMaxDbc)
        return LeesonFault{LeesonParameter::Level, "the VCO level must lie between " +
                                                       NoiseNumberText(kNoiseMinDbc) + " and " +
                                                       NoiseNumberText(kNoiseMaxDbc) + " dBc/Hz"};
    if (!IsNoiseOffset(v.offsetHz))
        return LeesonFault{LeesonParameter::Offset,
                           "the VCO level's offset must be " + NoiseOffsetRuleText(v.offsetHz)};
    if (!std::isfinite(v.cornerHz) || v.cornerHz < 0.0 || v.cornerHz > kNoiseMaxOffsetHz)
        return LeesonFault{
            LeesonParameter::Corner,
            "the VCO flicker corner must be 0 (none) or a positive number of Hz up to " +
                NoiseNumberText(kNoiseMaxOffsetHz)};
    if (v.floorDbc &&
        (!std::isfinite(*v.floorDbc) || *v.floorDbc < kNoiseMinDbc || *v.floorDbc > kNoiseMaxDbc))
        return LeesonFault{LeesonParameter::Floor, "the VCO floor must lie between " +
                                                       NoiseNumberText(kNoiseMinDbc) + " and " +
                                                       NoiseNumberText(kNoiseMaxDbc) + " dBc/Hz"};
    return std::nullopt;
}

std::optional<std::string> CheckLeeson(const LeesonVco& v) {
    if (auto fault = FindLeesonFault(v))
        return std::move(fault->why);
    return std::nullopt;
}

double LeesonLevelAt(const LeesonVco& v, double f) {
    const double r = v.offsetHz / f;
    double s = Power(v.levelDbc) * r * r * (1.0 + v.cornerHz / f);
    if (v.floorDbc)
        s += Power(*v.floorDbc);
    return NoiseDb(s);
}

double DetectorFloorFromFom(double fomDbc, double fRefHz) {
    return fomDbc + 10.0 * std::log10(fRefHz);
}

NoiseTransfer NoiseTransferAt(const LoopModel& m, const LoopConfig& c, PoleChoice poles,
                              double offsetHz) {
    const WideLoopResponse w = CalcTransferFunctionsWide(m, c, poles, static_cast<float>(offsetHz));
    NoiseTransfer t;
    t.n = static_cast<double>(m.NEff);
    t.closedMag2 = w.ClosedLoopMag2;
    // |1 - H| = |1/(1 + G)| = |H| / |G|. Where |G| is infinite (an integrator at a vanishing
    // offset) the error transfer is 0; where |G| underflows to 0 H is 0 too and 1 - H is 1.
    if (w.OpenLoopMag2 > 0.0)
        t.errorMag2 = w.ClosedLoopMag2 / w.OpenLoopMag2;
    else if (w.OpenLoopMag2 == 0.0)
        t.errorMag2 = 1.0;
    else
        t.errorMag2 = std::numeric_limits<double>::quiet_NaN();
    t.ok = std::isfinite(t.closedMag2) && std::isfinite(t.errorMag2) && t.closedMag2 >= 0.0 &&
           t.errorMag2 >= 0.0;
    return t;
}

NoiseContributor InputReferredContributor(std::string name, NoiseLevel level) {
    return {std::move(name), [level = std::move(level)](double f, const NoiseTransfer& t) {
                return Power(level(f)) * t.n * t.n * t.closedMag2;
            }};
}

NoiseContributor VcoContributor(std::string name, NoiseLevel level) {
    return {std::move(name), [level = std::move(level)](double f, const NoiseTransfer& t) {
                return Power(level(f)) * t.errorMag2;
            }};
}

std::optional<std::string> CheckNoiseRange(const NoiseRange& r) {
    for (const double f : {r.fromHz, r.toHz})
        if (f > 0.0 && f < kNoiseMinOffsetHz)
            return "the offsets of the range must be " + NoiseOffsetRuleText(f);
    if (!IsNoiseOffset(r.fromHz) || !IsNoiseOffset(r.toHz))
        return "the offsets of the range must be positive numbers of Hz up to " +
               NoiseNumberText(kNoiseMaxOffsetHz);
    if (!(r.toHz > r.fromHz))
        return "the range must end above its start";
    if (r.points < 2 || r.points > kNoiseMaxPoints)
        return "the number of points must lie between 2 and " + std::to_string(kNoiseMaxPoints);
    return std::nullopt;
}

std::optional<std::string> CheckNoiseBand(const NoiseBand& b) {
    for (const double f : {b.fromHz, b.toHz})
        if (f > 0.0 && f < kNoiseMinOffsetHz)
            return "the band's offsets must be " + NoiseOffsetRuleText(f);
    if (!IsNoiseOffset(b.fromHz) || !IsNoiseOffset(b.toHz))
        return "the band's offsets must be positive numbers of Hz up to " +
               NoiseNumberText(kNoiseMaxOffsetHz);
    if (!(b.toHz > b.fromHz))
        return "the band must end above its start";
    return std::nullopt;
}

double IntegrateDensity(const std::function<double(double)>& density, const NoiseBand& band,
                        int weightPower) {
    const double decades = std::log10(band.toHz / band.fromHz);
    const auto n = static_cast<std::size_t>(std::ceil(decades * kNoiseBandPointsPerDecade)) + 1;
    const std::vector<double> f = NoiseLogGrid(band.fromHz, band.toHz, std::max<std::size_t>(n, 2));
    auto weighted = [&](double x) { return density(x) * std::pow(x, weightPower); };
    double sum = 0.0;
    double sa = weighted(f[0]);
    for (std::size_t i = 1; i < f.size(); ++i) {
        const double sb = weighted(f[i]);
        const double fa = f[i - 1];
        const double l = std::log(f[i] / fa);
        if (sa > 0.0 && sb > 0.0) {
            // S = sa * (x/fa)^a between the points: its integral is sa*fa*(e^((a+1)l) - 1)/(a+1).
            const double e = std::log(sb / sa) / l + 1.0;
            const double x = e * l;
            sum += sa * fa * l * (x == 0.0 ? 1.0 : std::expm1(x) / x);
        } else {
            sum += 0.5 * (sa + sb) * (f[i] - fa);
        }
        sa = sb;
    }
    return sum;
}

NoiseAnalysis AnalysePhaseNoise(const LoopModel& m, const LoopConfig& c, PoleChoice poles,
                                double fRefHz, const std::vector<NoiseContributor>& contributors,
                                const NoiseRange& range, const NoiseBand& band) {
    NoiseAnalysis a;
    auto fail = [&](std::string why) {
        a.ok = false;
        a.error = std::move(why);
        return a;
    };
    if (c.category == LoopCategory::ADPLL)
        return fail(
            "the phase-noise budget needs an LPLL or a DPLL: the ADPLL's counters have no "
            "continuous loop model to carry noise through");
    if (!IsNoiseOffset(fRefHz))
        return fail("the reference frequency must be " + NoiseOffsetRuleText(fRefHz));
    if (contributors.empty())
        return fail("no noise source is given");
    if (const auto why = CheckNoiseRange(range))
        return fail(*why);
    if (const auto why = CheckNoiseBand(band))
        return fail(*why);
    return AnalyseTransferBudget([&](double f) { return NoiseTransferAt(m, c, poles, f); },
                                 fRefHz * static_cast<double>(m.NEff), contributors, range, band,
                                 "; check the loop gain, the divider and the time constants");
}

}  // namespace pw
