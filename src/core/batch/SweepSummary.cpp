#include "core/batch/SweepSummary.h"

#include <ostream>

#include "core/batch/Grid.h"
#include "core/batch/Measures.h"

namespace pw {

SweepTally::SweepTally(const SweepPlan& plan)
    : plan_(plan),
      values_(plan.grid.PointCount(), std::vector<std::vector<double>>(plan.measures.size())),
      failed_(plan.grid.PointCount(), 0) {}

void SweepTally::Add(const BatchResult& r) {
    const std::size_t point = r.index / plan_.runs;
    failed_[point] += r.outcome.failure.empty() ? 0 : 1;
    for (std::size_t k = 0; k < plan_.measures.size(); ++k) {
        values_[point][k].push_back(BatchMeasureValue(r.measures, plan_.measures[k]));
    }
}

std::vector<SweepPointSummary> SweepTally::Points() const {
    std::vector<SweepPointSummary> points;
    for (std::size_t point = 0; point < values_.size(); ++point) {
        const std::size_t taken = values_[point].empty() ? 0 : values_[point].front().size();
        if (taken == 0 && !plan_.measures.empty()) {
            continue;
        }
        SweepPointSummary s;
        s.point = point;
        s.values = plan_.grid.PointValues(point);
        s.runs = taken;
        s.failed = failed_[point];
        for (const std::vector<double>& v : values_[point]) {
            s.measures.push_back(Summarize(v));
        }
        points.push_back(std::move(s));
    }
    return points;
}

std::string SweepSummaryCsv(const SweepPlan& plan, const std::vector<SweepPointSummary>& points) {
    std::string csv = "point";
    for (const std::string& k : plan.keyNames) {
        csv += "," + k;
    }
    csv += ",runs,failed";
    for (const BatchMeasure bm : plan.measures) {
        const std::string n = BatchMeasureText(bm);
        for (const char* figure : {"_count", "_mean", "_sd", "_p5", "_p50", "_p95"}) {
            csv += ',';
            csv += n;
            csv += figure;
        }
    }
    csv += "\n";
    for (const SweepPointSummary& s : points) {
        csv += std::to_string(s.point);
        for (const double v : s.values) {
            csv += "," + GridValueText(v);
        }
        csv += "," + std::to_string(s.runs) + "," + std::to_string(s.failed);
        for (const MeasureSummary& ms : s.measures) {
            csv += "," + std::to_string(ms.count) + "," + SweepCsvNumber(ms.mean) + "," +
                   SweepCsvNumber(ms.sd) + "," + SweepCsvNumber(ms.p5) + "," +
                   SweepCsvNumber(ms.p50) + "," + SweepCsvNumber(ms.p95);
        }
        csv += "\n";
    }
    return csv;
}

ReplaceResult WriteSweepSummary(const std::filesystem::path& file, const SweepPlan& plan,
                                const std::vector<SweepPointSummary>& points) {
    const std::string csv = SweepSummaryCsv(plan, points);
    return ReplaceFile(file, [&](std::ostream& out) {
        out << csv;
        return static_cast<bool>(out);
    });
}

}  // namespace pw
