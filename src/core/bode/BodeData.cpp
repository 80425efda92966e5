#include "core/bode/BodeData.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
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

// One point in the units of the plot. Where the float evaluation gives a magnitude that is zero,
// infinite or not a number, the double one is taken, so that a response that is an ordinary
// number stays one; everywhere else the values are the float ones, bit for bit.
struct PointValues {
    double openMag2 = 0.0;  // as evaluated, for the axis limits
    double closedMag2 = 0.0;
    float openDb = 0.0f;
    float openDeg = 0.0f;
    float closedDb = 0.0f;
    float closedDeg = 0.0f;
    bool wide = false;              // from the double evaluation
    const char* problem = nullptr;  // set: the point cannot be shown, and why
};

// A subnormal |G|^2 (below about -376 dB) has lost most of its bits; the double evaluation
// takes over there too.
bool Showable(float mag2) {
    return mag2 >= std::numeric_limits<float>::min() && Finite(mag2);
}

const char* MagnitudeProblem(double mag2) {
    if (std::isnan(mag2))
        return "is not a number; check the loop gain, the divider and the time constants";
    if (!(mag2 > 0.0))
        return "is zero, which has no place on a dB axis; narrow the frequency range";
    if (!std::isfinite(mag2))
        return "is infinite; narrow the frequency range or check the loop gain and the time "
               "constants";
    return nullptr;
}

PointValues EvaluatePoint(const LoopModel& m, const LoopConfig& c, PoleChoice poles, float f,
                          LoopResponse* floatResponse = nullptr) {
    const LoopResponse r = CalcTransferFunctions(m, c, poles, f);
    if (floatResponse)
        *floatResponse = r;
    PointValues v;
    if (Showable(r.OpenLoopMag2) && Showable(r.ClosedLoopMag2) && Finite(r.OpenLoopPhase) &&
        Finite(r.ClosedLoopPhase)) {
        v.openMag2 = r.OpenLoopMag2;
        v.closedMag2 = r.ClosedLoopMag2;
        v.openDb = 10.0f * std::log10(r.OpenLoopMag2);
        v.openDeg = ToDegrees(r.OpenLoopPhase);
        v.closedDb = 10.0f * std::log10(r.ClosedLoopMag2);
        v.closedDeg = ToDegrees(r.ClosedLoopPhase);
        return v;
    }
    const WideLoopResponse w = CalcTransferFunctionsWide(m, c, poles, f);
    v.wide = true;
    v.openMag2 = w.OpenLoopMag2;
    v.closedMag2 = w.ClosedLoopMag2;
    v.problem = MagnitudeProblem(w.OpenLoopMag2);
    if (!v.problem)
        v.problem = MagnitudeProblem(w.ClosedLoopMag2);
    if (!v.problem && !(std::isfinite(w.OpenLoopPhase) && std::isfinite(w.ClosedLoopPhase)))
        v.problem = "has no defined phase; check the loop gain, the divider and the time constants";
    v.openDb = static_cast<float>(10.0 * std::log10(w.OpenLoopMag2));
    v.openDeg = ToDegrees(static_cast<float>(w.OpenLoopPhase));
    v.closedDb = static_cast<float>(10.0 * std::log10(w.ClosedLoopMag2));
    v.closedDeg = ToDegrees(static_cast<float>(w.ClosedLoopPhase));
    return v;
}

std::string PointError(float f, const PointValues& v) {
    return "The loop response at " + FormatGeneral(f, 6) + " Hz " + v.problem;
}

std::string GridLabel(float value) {
    return FormatFixed(value + 0.1f, 3, 0);
}

}  // namespace

std::span<const DesignEntry> BodeEntries() {
    return kBodeEntries;
}

namespace {

const std::array<BodeEntryRule, 4> kBodeRules = {{
    {1, "fMin must be positive", "EditBodefMin"},
    {2, "fMax must be positive", "EditBodefMax"},
    {3, "fMax must be greater than fMin", "EditBodefMax"},
    {4, "NumPoints must be positive", "EditBodeNumPoints"},
}};

// Whether the values in p break rule `code` of kBodeRules.
bool BreaksBodeRule(std::uint32_t code, const PLLParams& p) {
    switch (code) {
        case 1:
            return !(p.BodefMin > 0.0f);
        case 2:
            return !(p.BodefMax > 0.0f);
        case 3:
            return !(p.BodefMax > p.BodefMin);
        default:
            return p.BodeNumPoints < 1 || p.BodeNumPoints > 2147483647u;
    }
}

}  // namespace

std::optional<BodeEntryRule> CheckBodeEntries(const PLLParams& p) {
    for (const BodeEntryRule& rule : kBodeRules) {
        if (BreaksBodeRule(rule.code, p))
            return rule;
    }
    return std::nullopt;
}

std::span<const BodeEntryRule> BodeEntryRules() {
    return kBodeRules;
}

float DecadeBelow(float f) {
    return PowerOfTenAtOrBelow(f);
}

float DecadeAbove(float f) {
    return PowerOfTenAtOrAbove(f);
}

void SetBodeAxisLimits(BodeData& d, const std::array<float, 4>& phases,
                       const std::array<double, 4>& mags, bool wide, bool flatOpenLoop) {
    d.PhaseMax = *std::max_element(phases.begin(), phases.end());
    d.PhaseMin = *std::min_element(phases.begin(), phases.end());
    d.PhaseTop = NinetyAtOrAbove(d.PhaseMax);
    d.PhaseBottom = NinetyAtOrBelow(d.PhaseMin);
    // The open loop of a first-order loop and of the ADPLL is -90 degrees at every frequency:
    // on the limit its whole curve would lie on the frame, so that limit gets one more step of
    // room. Any other curve meets a limit at one end only and keeps the nearest multiples of
    // 90 degrees; only a pane whose limits still coincide gets a step on either side, so that
    // it has a scale.
    if (flatOpenLoop && d.PhaseMax == -90.0f && d.PhaseTop == -90.0f) {
        d.PhaseTop += 90.0f;
    }
    if (flatOpenLoop && d.PhaseMin == -90.0f && d.PhaseBottom == -90.0f) {
        d.PhaseBottom -= 90.0f;
    }
    if (d.PhaseTop == d.PhaseBottom) {
        d.PhaseTop += 90.0f;
        d.PhaseBottom -= 90.0f;
    }
    const double magMax = *std::max_element(mags.begin(), mags.end());
    const double magMin = *std::min_element(mags.begin(), mags.end());
    d.MagMax = static_cast<float>(magMax);
    d.MagMin = static_cast<float>(magMin);
    if (!wide) {
        d.MagTop = PowerOfTenAtOrAbove(d.MagMax);
        d.MagBottom = PowerOfTenAtOrBelow(d.MagMin);
        // A pane without a span gets one step on either side, so it still has a scale.
        if (d.MagTop == d.MagBottom) {
            d.MagTop *= 10.0f;
            d.MagBottom *= 0.1f;
        }
        d.DbTop = 10.0f * std::log10(d.MagTop);
        d.DbBottom = 10.0f * std::log10(d.MagBottom);
    } else {
        // An end beyond the float range: the decades of the dB axis from the exponents.
        double top = std::ceil(std::log10(magMax));
        double bottom = std::floor(std::log10(magMin));
        if (top == bottom) {
            top += 1.0;
            bottom -= 1.0;
        }
        d.MagTop = static_cast<float>(std::pow(10.0, top));
        d.MagBottom = static_cast<float>(std::pow(10.0, bottom));
        d.DbTop = static_cast<float>(10.0 * top);
        d.DbBottom = static_cast<float>(10.0 * bottom);
    }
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
    // Below the normal floats the product f * FreqFactor rounds back to f: the points would not
    // move along the axis.
    if (d.DecadeStart < std::numeric_limits<float>::min()) {
        out.error = "The range starts at " + FormatGeneral(d.DecadeStart, 6) +
                    " Hz, below the smallest frequency the plot can step from (" +
                    FormatGeneral(std::numeric_limits<float>::min(), 6) + " Hz); raise fMin";
        return out;
    }

    const PointValues start = EvaluatePoint(m, c, poles, d.DecadeStart, &d.StartResponse);
    const PointValues end = EvaluatePoint(m, c, poles, d.DecadeEnd, &d.EndResponse);
    for (const auto& [f, v] : {std::pair{d.DecadeStart, start}, std::pair{d.DecadeEnd, end}}) {
        if (v.problem) {
            out.error = PointError(f, v);
            return out;
        }
    }
    SetBodeAxisLimits(d, {start.openDeg, end.openDeg, start.closedDeg, end.closedDeg},
                      {start.openMag2, end.openMag2, start.closedMag2, end.closedMag2},
                      start.wide || end.wide, c.category == LoopCategory::ADPLL || c.order == 1);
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
        const PointValues v = EvaluatePoint(m, c, poles, f);
        if (v.problem) {
            out.error = PointError(f, v);
            out.data = BodeData{};
            return out;
        }
        d.BodeLogFreq.push_back(std::log10(f));
        d.BodeOpenDb.push_back(v.openDb);
        d.BodeOpenPhase.push_back(v.openDeg);
        d.BodeClosedDb.push_back(v.closedDb);
        d.BodeClosedPhase.push_back(v.closedDeg);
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
        l.labelled = l.thick;
        if (l.labelled)
            l.label = GridLabel(l.value);
        // The lowest line is the border the phase pane's top line shares: its label sits above
        // it, the phase label below.
        if (i == count - 1)
            l.place = BodeLabelPlace::Above;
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
        if (j == 0)
            l.place = BodeLabelPlace::Below;
        lines.push_back(l);
    }
    return lines;
}

BodeFreqGrid FrequencyGridLines(const BodeData& d) {
    return DecadeGridLines(d.DecadeStart, d.NumDecades, d.DecadeEnd);
}

}  // namespace pw
