#include "core/schematic/AsBuilt.h"

#include <cmath>
#include <numbers>

#include "core/design/FilterDesign.h"
#include "core/design/LoopModel.h"
#include "core/params/NumberFormat.h"

namespace pw {

namespace {

// The unity-gain Sallen-Key section of R4, R5 (series), C5 (junction to output) and C4 (plus
// input to ground): H(s) = 1 / (1 + s C4 (R4 + R5) + s^2 R4 R5 C4 C5). Writes fs, zeta and, for
// real poles, the two time constants whose product and sum are those coefficients.
void AnalyseSallenKey(const BuiltParts& p, PoleChoice designPoles, BuiltFilter& f) {
    const double a = p.C4 * (p.R4 + p.R5);
    const double b = p.R4 * p.R5 * p.C4 * p.C5;
    const double omega = 1.0 / std::sqrt(b);
    f.constants.fs = static_cast<float>(omega / (2.0 * std::numbers::pi));
    f.constants.zeta = static_cast<float>(a * omega / 2.0);
    const double disc = a * a - 4.0 * b;
    f.poles = designPoles;
    if (designPoles == PoleChoice::Real) {
        if (disc >= 0.0) {
            const double root = std::sqrt(disc);
            f.constants.Tau4 = static_cast<float>((a + root) / 2.0);
            f.constants.Tau5 = static_cast<float>(2.0 * b / (a + root));
        } else {
            f.poles = PoleChoice::Complex;
            f.constants.Tau4 = 0.0f;
            f.constants.Tau5 = 0.0f;
        }
    }
}

double Deviation(double designed, double built) {
    return (built - designed) / designed * 100.0;
}

}  // namespace

std::optional<BuiltFilter> AnalyseBuiltFilter(const LoopConfig& c, PoleChoice designPoles,
                                              const BuiltParts& p, const PLLParams& record) {
    if (c.category == LoopCategory::ADPLL || c.order < 2 || c.order > 5)
        return std::nullopt;
    BuiltFilter f;
    // Constants the drawing does not set keep the record's values, so that the working copy
    // differs from the design only where the parts decide.
    f.constants = FilterConstantsOf(record);
    f.constants.Tau3 = 0.0f;
    const bool secondOrder = c.order == 3 || c.order == 5;
    switch (DrawnFilterType(c)) {
        case LoopFilterType::PassiveLL:
            // F = Z / (R1 + Z), Z = R2 || 1/(s C2) in series with 1/(s C1):
            // (1 + s R2 (C1 + C2)) / (1 + s (R1 C1 + R2 C1 + R2 C2) + s^2 R1 C1 R2 C2),
            // the model's (1 + s (T2 + T3)) / (1 + s (T1 + T2 + T3) + s^2 T1 T3).
            f.constants.Tau1 = static_cast<float>(p.R1 * p.C1);
            f.constants.Tau2 = static_cast<float>(p.R2 * p.C1);
            if (secondOrder)
                f.constants.Tau3 = static_cast<float>(p.R2 * p.C2);
            break;
        case LoopFilterType::ActiveLL:
            // F = -Zf / Zin, Zin = R1 + 1/(s C1); Zf = R2 + 1/(s C2):
            // -(C1/C2) (1 + s R2 C2) / (1 + s R1 C1); or Zf = 1/(s C2) + R2 || 1/(s C3):
            // -(C1/C2) (1 + s R2 (C2 + C3)) / ((1 + s R1 C1)(1 + s R2 C3)).
            f.constants.Ka = static_cast<float>(p.C1 / p.C2);
            f.constants.Tau1 = static_cast<float>(p.R1 * p.C1);
            f.constants.Tau2 = static_cast<float>(p.R2 * p.C2);
            if (secondOrder)
                f.constants.Tau3 = static_cast<float>(p.R2 * p.C3);
            f.inverting = true;
            break;
        case LoopFilterType::ActivePI:
            // F = -Zf / R1, Zf = R2 + 1/(s C1): -(1 + s R2 C1) / (s R1 C1); or
            // Zf = 1/(s C1) + R2 || 1/(s C2): -(1 + s R2 (C1 + C2)) / (s R1 C1 (1 + s R2 C2)).
            f.constants.Tau1 = static_cast<float>(p.R1 * p.C1);
            f.constants.Tau2 = static_cast<float>(p.R2 * p.C1);
            if (secondOrder)
                f.constants.Tau3 = static_cast<float>(p.R2 * p.C2);
            f.inverting = true;
            break;
    }
    f.poles = designPoles;
    if (c.order == 4 || c.order == 5)
        AnalyseSallenKey(p, designPoles, f);
    return f;
}

PLLParams BuiltRecord(const PLLParams& p, const BuiltFilter& built) {
    PLLParams w = p;
    StoreFilterConstants(w, built.constants);
    return w;
}

LoopFigureSet LoopFiguresOf(const PLLParams& p, const LoopConfig& c, PoleChoice poles) {
    LoopFigureSet r;
    LoopModel m = LoadLoopModel(p, c);
    const FreqSearch f3db = CalcF3db(m, c, poles);
    if (!f3db) {
        r.error = f3db.error;
        return r;
    }
    const PhaseMarginResult pm = CalcPhaseMargin(m, c, poles);
    if (!pm.ok) {
        r.error = pm.error;
        return r;
    }
    m.wn = CalcNaturalFreq(m, c);
    m.zetaLoop = CalcDampingFactor(m, c);
    r.ok = true;
    r.f3db = f3db.f;
    r.phaseMargin = pm.phaseMargin;
    r.crossover = pm.crossoverFreq;
    r.wn = m.wn;
    r.zetaLoop = m.zetaLoop;
    return r;
}

AsBuiltReport CompareAsBuilt(const PLLParams& p, const LoopConfig& c, PoleChoice poles,
                             const BuiltParts& parts) {
    AsBuiltReport r;
    r.parts = parts;
    const std::optional<BuiltFilter> f = AnalyseBuiltFilter(c, poles, parts, p);
    if (!f) {
        r.error = "This loop has no filter circuit to build";
        return r;
    }
    r.filter = *f;
    r.designed = LoopFiguresOf(p, c, poles);
    r.built = LoopFiguresOf(BuiltRecord(p, *f), c, f->poles);
    if (!r.designed.ok || !r.built.ok) {
        r.error = !r.designed.ok ? r.designed.error : r.built.error;
        return r;
    }
    auto add = [&](const char* name, const char* unit, double designed, double built) {
        AsBuiltRow row{name,
                       unit,
                       designed,
                       built,
                       Deviation(designed, built),
                       false,
                       kAsBuiltPercentThreshold,
                       false};
        row.beyond = !(std::abs(row.deviation) <= row.threshold);
        r.rows.push_back(row);
    };
    add("f3db", "Hz", r.designed.f3db, r.built.f3db);
    {
        AsBuiltRow pm{"Phase margin",
                      "deg",
                      r.designed.phaseMargin,
                      r.built.phaseMargin,
                      static_cast<double>(r.built.phaseMargin) - r.designed.phaseMargin,
                      true,
                      kAsBuiltPhaseMarginThreshold,
                      false};
        pm.beyond = !(std::abs(pm.deviation) <= pm.threshold);
        r.rows.push_back(pm);
    }
    add("zeta", "", r.designed.zetaLoop, r.built.zetaLoop);
    add("wn", "rad/s", r.designed.wn, r.built.wn);
    add("Crossover", "Hz", r.designed.crossover, r.built.crossover);
    const FilterConstants d = FilterConstantsOf(p);
    const FilterConstants& b = f->constants;
    if (c.filter == LoopFilterType::ActiveLL)
        add("Ka", "", d.Ka, b.Ka);
    add("Tau1", "s", d.Tau1, b.Tau1);
    add("Tau2", "s", d.Tau2, b.Tau2);
    if (c.order == 3 || c.order == 5)
        add("Tau3", "s", d.Tau3, b.Tau3);
    r.secondSection = c.order == 4 || c.order == 5;
    if (r.secondSection) {
        if (poles == PoleChoice::Real && f->poles == PoleChoice::Real) {
            add("Tau4", "s", d.Tau4, b.Tau4);
            add("Tau5", "s", d.Tau5, b.Tau5);
        } else if (poles == PoleChoice::Complex) {
            add("fs", "Hz", d.fs, b.fs);
            add("zeta2", "", d.zeta, b.zeta);
        } else {
            // Designed with real poles, built with a complex pair: compare the section's natural
            // frequency and damping, which both forms have.
            const double w = 1.0 / std::sqrt(static_cast<double>(d.Tau4) * d.Tau5);
            add("fs", "Hz", w / (2.0 * std::numbers::pi), b.fs);
            add("zeta2", "", (static_cast<double>(d.Tau4) + d.Tau5) * w / 2.0, b.zeta);
        }
    }
    r.ok = true;
    return r;
}

std::string AsBuiltThresholdText() {
    return "Marked: deviation beyond " +
           FormatGeneral(static_cast<float>(kAsBuiltPercentThreshold), 3) + " % (phase margin: " +
           FormatGeneral(static_cast<float>(kAsBuiltPhaseMarginThreshold), 3) + " deg)";
}

}  // namespace pw
