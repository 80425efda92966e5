#include "core/batch/SweepCurves.h"

namespace pw {

std::vector<SweepCurve> BuildSweepCurves(const SweepPlan& plan,
                                         const std::vector<BatchResult>& rows, BatchMeasure m) {
    std::vector<SweepCurve> curves;
    if (plan.grid.axes.empty() || plan.runs == 0) {
        return curves;
    }
    const std::size_t count1 = plan.grid.axes[0].count;
    const std::size_t count2 = plan.grid.axes.size() > 1 ? plan.grid.axes[1].count : 1;
    // The values of each point's runs, in the order they were delivered.
    std::vector<std::vector<double>> values(count1 * count2);
    for (const BatchResult& r : rows) {
        const std::size_t point = r.index / plan.runs;
        if (point < values.size()) {
            values[point].push_back(BatchMeasureValue(r.measures, m));
        }
    }
    curves.resize(count2);
    for (std::size_t k2 = 0; k2 < count2; ++k2) {
        curves[k2].key2 =
            count2 > 1 || plan.grid.axes.size() > 1 ? plan.grid.axes[1].Value(k2) : 0.0;
        for (std::size_t k1 = 0; k1 < count1; ++k1) {
            const std::vector<double>& v = values[k1 * count2 + k2];
            if (v.empty()) {
                continue;
            }
            curves[k2].points.push_back({plan.grid.axes[0].Value(k1), Summarize(v)});
        }
    }
    return curves;
}

SweepPointCount CountSweepPoints(const std::vector<SweepCurve>& curves) {
    SweepPointCount n;
    for (const SweepCurve& c : curves) {
        for (const SweepCurvePoint& p : c.points) {
            ++n.points;
            if (p.summary.count == 0)
                ++n.withoutValue;
        }
    }
    return n;
}

}  // namespace pw
