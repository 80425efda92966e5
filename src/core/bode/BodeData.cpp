#include "core/bode/BodeData.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "core/params/NumberFormat.h"

namespace pw {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// The multiple-of-90 searches below step from 0; for finite inputs they end within a few
// steps. The bound only guards against a value the callers have not screened.
constexpr int kMaxSteps = 400;

constexpr std::array<DesignEntry, 3> kBodeEntries = {{
    {"EditBodefMin", SlotBodefMin},
    {"EditBodefMax", SlotBodefMax},
    {"EditBodeNumPoints", SlotBodeNumPoints},
}};

float ToDegrees(float rad) {
    return rad * 180.0f * (1.0f / kPi);
}

// Powers of ten are taken as the nearest float of 10^k, not as repeated products of 0.1f: the
// products drift above 10^-k (0.1f * 0.1f > 0.01f), so a typed limit of 0.01 would open the
// axis a decade too low and the dB grid would miss its multiples of 20. Above 1 both agree
// exactly (10^k is a float up to 10^10).
float Pow10(int k) {
    return static_cast<float>(std::pow(10.0, k));
}
constexpr int kMinExponent = -45;  // the smallest float is 1.4e-45
constexpr int kMaxExponent = 39;   // 10^39 is beyond the float range

float PowerOfTenAtOrAbove(float x) {
    int k = 0;
    if (!(1.0f < x)) {
        while (!(Pow10(k) < x) && k > kMinExponent)
            --k;
        ++k;
    } else {
        while (Pow10(k) < x && k < kMaxExponent)
            ++k;
    }
    return Pow10(k);
}

float PowerOfTenAtOrBelow(float x) {
    int k = 0;
    if (!(1.0f < x)) {
        while (Pow10(k) > x && k > kMinExponent)
            --k;
    } else {
        while (!(Pow10(k) > x) && k < kMaxExponent)
            ++k;
        --k;
    }
    return Pow10(k);
}

float NinetyAtOrAbove(float x) {
    float v = 0.0f;
    int steps = 0;
    if (!(0.0f < x)) {
        while (!(v < x) && ++steps < kMaxSteps)
            v -= 90.0f;
        v += 90.0f;
    } else {
        while (v < x && ++steps < kMaxSteps)
            v += 90.0f;
    }
    return v;
}

float NinetyAtOrBelow(float x) {
    float v = 0.0f;
    int steps = 0;
    if (!(0.0f < x)) {
        while (v > x && ++steps < kMaxSteps)
            v -= 90.0f;
    } else {
        while (!(v > x) && ++steps < kMaxSteps)
            v += 90.0f;
        v -= 90.0f;
    }
    return v;
}

bool Finite(float v) {
    return std::isfinite(v);
}

// k of a power of ten found above, 10^k; rounding the logarithm also gives the right k for the
// subnormal powers, which lie up to 40 % off 10^k.
int DecadeExponent(float decade) {
    return static_cast<int>(std::lround(std::log10(decade)));
}

std::string GridLabel(float value) {
    return FormatFixed(value + 0.1f, 3, 0);
}

}  // namespace

std::span<const DesignEntry> BodeEntries() {
    return kBodeEntries;
}

std::optional<BodeEntryRule> CheckBodeEntries(const PLLParams& p) {
    if (!(p.BodefMin > 0.0f))
        return BodeEntryRule{1, "fMin must be positive", "EditBodefMin"};
    if (!(p.BodefMax > 0.0f))
        return BodeEntryRule{2, "fMax must be positive", "EditBodefMax"};
    if (!(p.BodefMax > p.BodefMin)) {
        return BodeEntryRule{3, "fMax must be greater than fMin", "EditBodefMax"};
    }
    if (p.BodeNumPoints < 1 || p.BodeNumPoints > 2147483647u) {
        return BodeEntryRule{4, "NumPoints must be positive", "EditBodeNumPoints"};
    }
    return std::nullopt;
}

float DecadeBelow(float f) {
    return PowerOfTenAtOrBelow(f);
}

float DecadeAbove(float f) {
    return PowerOfTenAtOrAbove(f);
}

BodeComputation ComputeBode(const LoopModel& m, const LoopConfig& c, PoleChoice poles,
                            const BodeRange& range) {
    BodeComputation out;
    BodeData& d = out.data;
    if (!(range.fMin > 0.0f && Finite(range.fMin) && range.fMax > range.fMin &&
          Finite(range.fMax) && range.pointsPerDecade >= 1)) {
        out.error = "The frequency range must be positive with fMax greater than fMin";
        return out;
    }
    d.DecadeStart = DecadeBelow(range.fMin);
    d.DecadeEnd = DecadeAbove(range.fMax);
    if (!(d.DecadeStart > 0.0f && Finite(d.DecadeEnd))) {
        out.error = "The frequency range lies outside the numbers the plot can handle";
        return out;
    }
    // Ends more than 38 decades apart (a tiny fMin) overflow the float ratio; their count then
    // comes from the exponents of the two powers of ten.
    const float ratio = d.DecadeEnd / d.DecadeStart;
    d.NumDecades = Finite(ratio) ? static_cast<int>(std::floor(std::log10(ratio + 0.1f)))
                                 : DecadeExponent(d.DecadeEnd) - DecadeExponent(d.DecadeStart);
    const std::uint64_t numPoints =
        static_cast<std::uint64_t>(d.NumDecades) * range.pointsPerDecade + 1;
    if (numPoints > kBodeMaxPoints) {
        out.error = "Too many points: " + std::to_string(numPoints) + " requested, at most " +
                    std::to_string(kBodeMaxPoints) + " per plot; lower Pts/Dec";
        return out;
    }
    d.NumPoints = static_cast<std::uint32_t>(numPoints);
    d.PointsPerDecade = range.pointsPerDecade;

    d.StartResponse = CalcTransferFunctions(m, c, poles, d.DecadeStart);
    d.EndResponse = CalcTransferFunctions(m, c, poles, d.DecadeEnd);
    const std::array<float, 4> mags = {d.StartResponse.OpenLoopMag2, d.EndResponse.OpenLoopMag2,
                                       d.StartResponse.ClosedLoopMag2,
                                       d.EndResponse.ClosedLoopMag2};
    const std::array<float, 4> phases = {
        ToDegrees(d.StartResponse.OpenLoopPhase), ToDegrees(d.EndResponse.OpenLoopPhase),
        ToDegrees(d.StartResponse.ClosedLoopPhase), ToDegrees(d.EndResponse.ClosedLoopPhase)};
    for (int i = 0; i < 4; ++i) {
        // A zero or infinite magnitude has no place on a dB axis, and a NaN would leave the
        // limit searches without an answer.
        if (!(mags[i] > 0.0f && Finite(mags[i]) && Finite(phases[i]))) {
            out.error =
                "The loop response at the ends of the range is not a finite number; check the "
                "loop gain, the divider and the time constants";
            return out;
        }
    }
    d.MagMax = *std::max_element(mags.begin(), mags.end());
    d.MagMin = *std::min_element(mags.begin(), mags.end());
    d.PhaseMax = *std::max_element(phases.begin(), phases.end());
    d.PhaseMin = *std::min_element(phases.begin(), phases.end());

    d.MagTop = PowerOfTenAtOrAbove(d.MagMax);
    d.MagBottom = PowerOfTenAtOrBelow(d.MagMin);
    d.PhaseTop = NinetyAtOrAbove(d.PhaseMax);
    d.PhaseBottom = NinetyAtOrBelow(d.PhaseMin);
    // A pane without a span gets one step on either side, so it still has a scale.
    if (d.MagTop == d.MagBottom) {
        d.MagTop *= 10.0f;
        d.MagBottom *= 0.1f;
    }
    if (d.PhaseTop == d.PhaseBottom) {
        d.PhaseTop += 90.0f;
        d.PhaseBottom -= 90.0f;
    }
    d.DbTop = 10.0f * std::log10(d.MagTop);
    d.DbBottom = 10.0f * std::log10(d.MagBottom);
    d.LogDecadeStart = std::log10(d.DecadeStart);
    d.LogDecadeEnd = std::log10(d.DecadeEnd);
    d.FreqFactor = static_cast<float>(std::pow(10.0, 1.0 / range.pointsPerDecade));

    d.BodeLogFreq.reserve(d.NumPoints);
    d.BodeOpenDb.reserve(d.NumPoints);
    d.BodeOpenPhase.reserve(d.NumPoints);
    d.BodeClosedDb.reserve(d.NumPoints);
    d.BodeClosedPhase.reserve(d.NumPoints);
    float f = d.DecadeStart;
    for (std::uint32_t k = 0; k < d.NumPoints; ++k) {
        const LoopResponse r = CalcTransferFunctions(m, c, poles, f);
        d.BodeLogFreq.push_back(std::log10(f));
        d.BodeOpenDb.push_back(10.0f * std::log10(r.OpenLoopMag2));
        d.BodeOpenPhase.push_back(ToDegrees(r.OpenLoopPhase));
        d.BodeClosedDb.push_back(10.0f * std::log10(r.ClosedLoopMag2));
        d.BodeClosedPhase.push_back(ToDegrees(r.ClosedLoopPhase));
        f = f * d.FreqFactor;
    }
    out.ok = true;
    return out;
}

BodeCalculator::Outcome BodeCalculator::Calculate(bool entriesRead, const PLLParams& p,
                                                  const LoopModel& m, const LoopConfig& c,
                                                  PoleChoice poles) {
    Outcome o;
    if (entriesRead) {
        o.entryError = CheckBodeEntries(p);
        if (!o.entryError) {
            range_ = BodeRange{p.BodefMin, p.BodefMax, p.BodeNumPoints};
        }
    }
    if (!range_) {
        o.error = "No valid frequency range has been entered yet";
        return o;
    }
    BodeComputation comp = ComputeBode(m, c, poles, *range_);
    if (!comp.ok) {
        o.error = comp.error;
        return o;
    }
    data_ = std::move(comp.data);
    o.computed = true;
    return o;
}

BodePlotRect BodePlotRectFor(int width, int height) {
    BodePlotRect r;
    r.PlotLeft = static_cast<int>(std::floor(0.05 * width));
    r.PlotRight = static_cast<int>(std::floor(0.75 * width));
    r.PlotTop = static_cast<int>(std::floor(0.05 * height));
    r.PlotBottom = static_cast<int>(std::floor(0.75 * height));
    r.PlotMiddle = (r.PlotTop + r.PlotBottom) / 2;
    return r;
}

BodeMapping MapBodeAxes(const BodeData& d, const BodePlotRect& r) {
    BodeMapping m;
    m.DbSlope = static_cast<float>(r.PlotTop - r.PlotMiddle) / (d.DbTop - d.DbBottom);
    m.DbOffset = static_cast<float>(r.PlotTop) - m.DbSlope * d.DbTop;
    m.DegSlope = static_cast<float>(r.PlotMiddle - r.PlotBottom) / (d.PhaseTop - d.PhaseBottom);
    m.DegOffset = static_cast<float>(r.PlotMiddle) - m.DegSlope * d.PhaseTop;
    m.LogFreqSlope =
        static_cast<float>(r.PlotRight - r.PlotLeft) / (d.LogDecadeEnd - d.LogDecadeStart);
    m.LogFreqOffset = static_cast<float>(r.PlotLeft) - m.LogFreqSlope * d.LogDecadeStart;
    return m;
}

std::vector<BodeGridLine> MagnitudeGridLines(float dbTop, float dbBottom) {
    std::vector<BodeGridLine> lines;
    if (!(Finite(dbTop) && Finite(dbBottom) && dbTop >= dbBottom))
        return lines;
    const int count = static_cast<int>(std::floor((dbTop - dbBottom + 0.1f) * 0.1f + 1.0f));
    for (int i = 0; i < count && i < kMaxSteps; ++i) {
        BodeGridLine l;
        l.value = dbTop - 10.0f * static_cast<float>(i);
        l.thick = std::fabs(std::fmod(l.value, 20.0f)) < 0.1f;
        l.labelled = l.thick && i != count - 1;
        if (l.labelled)
            l.label = GridLabel(l.value);
        lines.push_back(l);
    }
    return lines;
}

std::vector<BodeGridLine> PhaseGridLines(float phaseTop, float phaseBottom) {
    std::vector<BodeGridLine> lines;
    if (!(Finite(phaseTop) && Finite(phaseBottom) && phaseTop >= phaseBottom))
        return lines;
    const int count = static_cast<int>(std::floor((phaseTop - phaseBottom + 0.1f) / 90.0f + 1.0f));
    for (int j = 0; j < count && j < kMaxSteps; ++j) {
        BodeGridLine l;
        l.value = phaseTop - 90.0f * static_cast<float>(j);
        l.labelled = true;
        l.label = GridLabel(l.value);
        lines.push_back(l);
    }
    return lines;
}

BodeFreqGrid FrequencyGridLines(const BodeData& d) {
    BodeFreqGrid g;
    if (!(d.DecadeStart > 0.0f && Finite(d.DecadeStart)))
        return g;
    float decade = d.DecadeStart;
    long exponent = DecadeExponent(d.DecadeStart);
    for (int i = 0; i < d.NumDecades; ++i) {
        for (int m = 1; m <= 9; ++m) {
            BodeFreqLine l;
            l.m = m;
            l.logFrequency = std::log10(static_cast<float>(m) * decade);
            l.thick = m == 1 || m == 5;
            if (m == 1) {
                l.label = "1e" + std::to_string(exponent);
            } else if (m == 5) {
                l.label = "5";
            }
            g.lines.push_back(l);
        }
        decade *= 10.0f;
        ++exponent;
    }
    g.endLabel = "1e" + std::to_string(exponent);
    g.endLogFrequency = std::log10(d.DecadeEnd);
    return g;
}

}  // namespace pw
