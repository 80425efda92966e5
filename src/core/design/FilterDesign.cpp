#include "core/design/FilterDesign.h"

#include <cmath>
#include <numbers>

#include "core/design/Detectors.h"
#include "core/params/NumberFormat.h"

namespace pw {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

bool IsPassiveLowOrder(const LoopConfig& c) {
    return (c.order == 2 || c.order == 3) && c.filter == LoopFilterType::PassiveLL;
}

// The last steps of both calculations: phase margin, wn and zetaLoop, stored in the model.
bool ComputeFigures(LoopModel& m, const LoopConfig& c, PoleChoice poles, LoopFigures& out,
                    std::string& error) {
    const PhaseMarginResult pm = CalcPhaseMargin(m, c, poles);
    if (!pm.ok) {
        error = pm.error;
        return false;
    }
    out.phaseMargin = pm.phaseMargin;
    out.crossoverFreq = pm.crossoverFreq;
    out.phaseMarginText = FormatFixed(pm.phaseMargin, 4, 1);
    m.wn = CalcNaturalFreq(m, c);
    m.zetaLoop = CalcDampingFactor(m, c);
    out.wn = m.wn;
    out.zetaLoop = m.zetaLoop;
    out.zetaLoopText = FormatFixed(m.zetaLoop, 5, 3);
    // Gains and time constants at the far ends of their ranges can still overflow the loop's
    // products; nothing is shown from such a loop.
    const char* what = !std::isfinite(pm.phaseMargin) ? "phase margin"
                       : !std::isfinite(m.wn)         ? "natural frequency"
                       : !std::isfinite(m.zetaLoop)   ? "damping factor"
                                                      : nullptr;
    if (what) {
        error = std::string("The loop's ") + what +
                " is not a finite number: the loop gain K0 * Kd * Ka / N or a time constant "
                "lies beyond what the design can compute with; bring them closer to 1";
        return false;
    }
    return true;
}

}  // namespace

PhaseMarginResult CalcPhaseMargin(const LoopModel& m, const LoopConfig& c, PoleChoice poles) {
    PhaseMarginResult r;
    const FreqSearch fc = CalcCrossoverFreq(m, c, poles);
    if (!fc) {
        r.error = fc.error;
        return r;
    }
    const float phi = CalcTransferFunctions(m, c, poles, fc.f).OpenLoopPhase;
    r.ok = true;
    r.crossoverFreq = fc.f;
    r.phaseMargin = (phi + kPi) * 180.0f / kPi;
    return r;
}

float CalcNaturalFreq(const LoopModel& m, const LoopConfig& c) {
    if (c.order == 1) {
        return 0.0f;
    }
    const float t =
        c.filter == LoopFilterType::PassiveLL ? m.filter.Tau1 + m.filter.Tau2 : m.filter.Tau1;
    return std::sqrt(m.K0 * m.KdEff * m.filter.Ka / (static_cast<float>(m.NEff) * t));
}

float CalcDampingFactor(const LoopModel& m, const LoopConfig& c) {
    if (c.order == 1) {
        return 0.0f;
    }
    if (c.filter == LoopFilterType::ActivePI || DetectorOf(c).dampsLikePI) {
        return m.wn * m.filter.Tau2 / 2.0f;
    }
    return (m.wn / 2.0f) *
           (m.filter.Tau2 + static_cast<float>(m.NEff) / (m.K0 * m.KdEff * m.filter.Ka));
}

FrequencyParamsResult CalcFrequencyParams(LoopModel& m, PLLParams& p, const LoopConfig& c,
                                          PoleChoice poles) {
    FrequencyParamsResult r;
    RefreshFilterConstants(m, p, c);
    const FreqSearch f3db = CalcF3db(m, c, poles);
    if (!f3db) {
        r.error = f3db.error;
        return r;
    }
    const LoopModel before = m;
    if (!ComputeFigures(m, c, poles, r.figures, r.error)) {
        m = before;
        return r;
    }
    r.ok = true;
    r.f3db = f3db.f;
    r.f3dbText = FormatGeneral(f3db.f, 6);
    p.f3db = f3db.f;
    return r;
}

FreqSearch DesignFilterAt(LoopModel& m, const LoopConfig& c, PoleChoice poles, float x) {
    FilterConstants& f = m.filter;
    const float wx = 2.0f * kPi * x;
    const float tz = kSqrt10 / wx;
    const float tp = 1.0f / (kSqrt10 * 2.0f * kPi * x);
    const float g0 = m.K0 * m.KdEff;
    const auto n = static_cast<float>(m.NEff);
    // The passive filter sees the loop gain through the divider too.
    const float gPassive = g0 / n;
    const bool activeLL = c.filter == LoopFilterType::ActiveLL;
    // Tau1 of the active filters, and the gain of the active lead-lag.
    auto integrator = [&] {
        if (activeLL) {
            f.Ka = 20.0f * kPi * n * x / g0;
            f.Tau1 = 10.0f * tz;
        } else {
            f.Tau1 = tz * tz * g0 / (kSqrt10 * n);
        }
    };
    // Tau2 and Tau3 of the active filters with the extra pole tp.
    auto zeroAndPole = [&] {
        f.Tau3 = tp;
        f.Tau2 = tz - tp;
    };

    switch (c.order) {
        case 2:
            if (c.filter == LoopFilterType::PassiveLL) {
                f.Tau2 = tz;
                f.Tau1 = tz * gPassive / wx - tz;
            } else {
                integrator();
                f.Tau2 = tz;
            }
            break;
        case 3:
            if (c.filter == LoopFilterType::PassiveLL) {
                const float s = tz * gPassive / wx;
                f.Tau1 = s + tp - tz;
                f.Tau2 = tz - s * tp / (s + tp - tz);
                f.Tau3 = tz - f.Tau2;
            } else {
                integrator();
                zeroAndPole();
            }
            break;
        case 4:
            integrator();
            f.Tau2 = tz;
            if (poles == PoleChoice::Real) {
                f.Tau4 = tp;
                f.Tau5 = 0.2f * tp;
            } else {
                f.fs = 5.0f * x;
                f.zeta = kSecondSectionZeta;
            }
            break;
        case 5:
            integrator();
            zeroAndPole();
            if (poles == PoleChoice::Real) {
                f.Tau4 = 0.2f * tp;
                f.Tau5 = 0.2f * f.Tau4;
            } else {
                f.fs = 5.0f / (2.0f * kPi * tp);
                f.zeta = kSecondSectionZeta;
            }
            break;
        default:  // order 1 has no filter to design
            break;
    }
    return CalcF3db(m, c, poles);
}

float MaxPassiveF3db(const LoopModel& m) {
    return m.K0 * m.KdEff / (2.0f * kPi) / static_cast<float>(m.NEff);
}

std::string MaxF3dbWarningText(float maxF3db) {
    return "Maximum f3db frequency with this PLL is " + FormatGeneral(maxF3db, 6) +
           " Hz.\r\n"
           "Note, however, that specifying the max value would\r\n"
           "result in a trivial loop filter, because the zero of\r\n"
           "of the filter would be cancelled by a pole.\r\n"
           "To get a reasonable filter, we recommend to specify\r\n"
           "an f3db of less than half the max value.";
}

FilterParamsResult CalcFilterParams(LoopModel& m, PLLParams& p, const LoopConfig& c,
                                    PoleChoice poles) {
    FilterParamsResult r;
    RefreshFilterConstants(m, p, c);
    const LoopModel refreshed = m;
    const float target = p.f3db;
    r.target = target;

    if (IsPassiveLowOrder(c)) {
        const float maxF3db = MaxPassiveF3db(m);
        if (!std::isfinite(maxF3db)) {
            r.error =
                "The loop gain K0 * Kd / N is not a finite number; the detector's and the "
                "filter's voltage limits or K0 lie beyond what the design can compute with";
            return r;
        }
        if (!(maxF3db >= target)) {
            r.outcome = FilterDesignOutcome::MaxF3dbWarning;
            r.warningText = MaxF3dbWarningText(maxF3db);
            return r;
        }
    }

    auto failed = [&](const std::string& error) {
        m = refreshed;
        r.outcome = FilterDesignOutcome::SearchFailed;
        r.error = error;
        return r;
    };

    float x = target;
    FreqSearch a = DesignFilterAt(m, c, poles, x);
    r.designs = 1;
    if (!a)
        return failed(a.error);
    for (int i = 0;; ++i) {
        const float ratio = a.f / target;
        if (ratio >= kF3dbToleranceLow && ratio <= kF3dbToleranceHigh)
            break;
        if (i >= kMaxDesignCorrections)
            break;
        x = x * target / a.f;
        a = DesignFilterAt(m, c, poles, x);
        ++r.designs;
        if (!a)
            return failed(a.error);
    }
    r.achievedF3db = a.f;

    std::string error;
    if (!ComputeFigures(m, c, poles, r.figures, error))
        return failed(error);

    r.texts = FilterConstantTexts(m.filter);
    StoreFilterConstants(p, m.filter);
    r.outcome = FilterDesignOutcome::Designed;
    return r;
}

}  // namespace pw
