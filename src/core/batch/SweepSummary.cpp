#include "core/batch/SweepSummary.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <ostream>

#include "core/batch/Grid.h"

namespace pw {

SweepLayout LayoutOf(const SweepPlan& plan) {
    return SweepLayout{plan.keyNames, plan.measures};
}

double RowFigure(double v) {
    const std::string text = SweepCsvNumber(v);
    return text.empty() ? std::numeric_limits<double>::quiet_NaN()
                        : std::strtod(text.c_str(), nullptr);
}

SweepTally::SweepTally(std::size_t measureCount, PointSink sink)
    : measureCount_(measureCount), sink_(std::move(sink)), figures_(measureCount) {}

void SweepTally::Add(std::size_t point, const std::vector<double>& keyValues,
                     const std::vector<double>& figures, bool failed) {
    if (open_ && point < current_.point) {
        return;
    }
    if (open_ && point != current_.point) {
        Finish();
    }
    if (!open_) {
        open_ = true;
        current_ = SweepPointSummary{};
        current_.point = point;
        current_.values = keyValues;
        for (std::vector<double>& f : figures_) {
            f.clear();
        }
    }
    ++current_.runs;
    current_.failed += failed ? 1 : 0;
    for (std::size_t k = 0; k < measureCount_ && k < figures.size(); ++k) {
        figures_[k].push_back(figures[k]);
    }
}

void SweepTally::Add(const SweepPlan& plan, const BatchResult& r) {
    std::vector<double> figures;
    figures.reserve(plan.measures.size());
    for (const BatchMeasure m : plan.measures) {
        figures.push_back(RowFigure(BatchMeasureValue(r.measures, m)));
    }
    const std::size_t point = r.index / plan.runs;
    Add(point, plan.grid.PointValues(point), figures, !r.outcome.failure.empty());
}

void SweepTally::Finish() {
    if (!open_) {
        return;
    }
    open_ = false;
    current_.measures.clear();
    for (std::vector<double>& f : figures_) {
        current_.measures.push_back(Summarize(f));
        f.clear();
        f.shrink_to_fit();
    }
    sink_(current_);
}

std::string SweepSummaryCsvHeader(const SweepLayout& layout) {
    std::string csv = "point";
    for (const std::string& k : layout.keyNames) {
        csv += "," + k;
    }
    csv += ",runs,failed";
    for (const BatchMeasure bm : layout.measures) {
        const std::string n = BatchMeasureColumn(bm);
        for (const char* figure : {"_count", "_mean", "_sd", "_p5", "_p50", "_p95"}) {
            csv += ',';
            csv += n;
            csv += figure;
        }
    }
    return csv + "\n";
}

std::string SweepSummaryCsvLine(const SweepPointSummary& s) {
    std::string csv = std::to_string(s.point);
    for (const double v : s.values) {
        csv += "," + GridValueText(v);
    }
    csv += "," + std::to_string(s.runs) + "," + std::to_string(s.failed);
    for (const MeasureSummary& ms : s.measures) {
        csv += "," + std::to_string(ms.count) + "," + SweepCsvNumber(ms.mean) + "," +
               SweepCsvNumber(ms.sd) + "," + SweepCsvNumber(ms.p5) + "," + SweepCsvNumber(ms.p50) +
               "," + SweepCsvNumber(ms.p95);
    }
    return csv + "\n";
}

std::string SweepSummaryCsv(const SweepPlan& plan, const std::vector<SweepPointSummary>& points) {
    std::string csv = SweepSummaryCsvHeader(LayoutOf(plan));
    for (const SweepPointSummary& s : points) {
        csv += SweepSummaryCsvLine(s);
    }
    return csv;
}

TextSpool::TextSpool() : file_(std::tmpfile()) {}

TextSpool::~TextSpool() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

void TextSpool::Append(const std::string& text) {
    size_ += text.size();
    if (file_ == nullptr) {
        memory_ += text;
    } else if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) {
        failed_ = true;
    }
}

bool TextSpool::CopyTo(std::ostream& out) {
    if (file_ == nullptr) {
        out << memory_;
        return static_cast<bool>(out);
    }
    if (failed_ || std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0) {
        return false;
    }
    char buf[1 << 16];
    std::size_t left = size_;
    while (left > 0) {
        const std::size_t n = std::fread(buf, 1, std::min(sizeof buf, left), file_);
        if (n == 0) {
            return false;
        }
        out.write(buf, static_cast<std::streamsize>(n));
        left -= n;
    }
    // Further text goes after what was read.
    std::fseek(file_, 0, SEEK_END);
    return static_cast<bool>(out);
}

ReplaceResult WriteSweepSummary(const std::filesystem::path& file, const std::string& header,
                                TextSpool& lines) {
    return ReplaceFile(file, [&](std::ostream& out) {
        out << header;
        return lines.CopyTo(out) && static_cast<bool>(out);
    });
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
