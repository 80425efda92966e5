#include "core/batch/Measures.h"

#include <cmath>

namespace pw {

const char* BatchMeasureText(BatchMeasure m) {
    for (const BatchMeasureName& n : kBatchMeasures) {
        if (n.measure == m) {
            return n.name;
        }
    }
    return "";
}

const char* BatchMeasureColumn(BatchMeasure m) {
    for (const BatchMeasureName& n : kBatchMeasures) {
        if (n.measure == m) {
            return n.column;
        }
    }
    return "";
}

std::optional<BatchMeasure> BatchMeasureOfColumn(std::string_view column) {
    for (const BatchMeasureName& n : kBatchMeasures) {
        if (column == n.column) {
            return n.measure;
        }
    }
    return std::nullopt;
}

std::string BatchMeasureList() {
    std::string s;
    for (const BatchMeasureName& n : kBatchMeasures) {
        s += s.empty() ? "" : ", ";
        s += n.name;
    }
    return s;
}

BatchMeasureParse ParseBatchMeasures(std::string_view text) {
    BatchMeasureParse r;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t at = text.find(',', start);
        const std::string_view name =
            text.substr(start, at == std::string_view::npos ? text.npos : at - start);
        bool found = false;
        for (const BatchMeasureName& n : kBatchMeasures) {
            if (name == n.name) {
                r.measures.push_back(n.measure);
                found = true;
            }
        }
        if (!found) {
            std::string shown;
            for (const char c : name.substr(0, 40)) {
                shown += (static_cast<unsigned char>(c) < 0x20) ? '?' : c;
            }
            r.measures.clear();
            r.error = "unknown measure \"" + shown + "\"; the measures are " + BatchMeasureList();
            return r;
        }
        if (at == std::string_view::npos) {
            break;
        }
        start = at + 1;
    }
    return r;
}

const char* BatchMeasureUnit(BatchMeasure m) {
    switch (m) {
        case BatchMeasure::LockTime:
        case BatchMeasure::FreqLockTime:
            return "s";
        case BatchMeasure::FreqError:
            return "Hz";
        case BatchMeasure::PhaseRms:
            return "deg";
        case BatchMeasure::Slips:
        case BatchMeasure::Locked:
            break;
    }
    return "";
}

double BatchMeasureValue(const RunMeasures& r, BatchMeasure m) {
    constexpr double kNaN = RunMeasures::kNotMeasured;
    switch (m) {
        case BatchMeasure::LockTime:
            return r.measured && r.locked ? r.lockTime : kNaN;
        case BatchMeasure::Slips:
            return r.measured ? static_cast<double>(r.cycleSlips) : kNaN;
        case BatchMeasure::FreqError:
            return std::isfinite(r.finalFrequencyError) ? r.finalFrequencyError : kNaN;
        case BatchMeasure::PhaseRms:
            return r.measured ? r.phaseErrorRms : kNaN;
        case BatchMeasure::Locked:
            return r.measured ? (r.locked ? 1.0 : 0.0) : kNaN;
        case BatchMeasure::FreqLockTime:
            return r.measured ? r.frequencyLockTime : kNaN;
    }
    return kNaN;
}

}  // namespace pw

namespace pw {

const char* BatchMeasureGap(const RunMeasures& r, BatchMeasure m, bool failed, bool noise) {
    if (!r.measured) {
        return failed ? "the run failed" : "the run did not end";
    }
    switch (m) {
        case BatchMeasure::LockTime:
            return "not locked";
        case BatchMeasure::PhaseRms:
            return noise ? "not locked" : "measured with noise only";
        case BatchMeasure::FreqError:
            return "not measured";
        case BatchMeasure::FreqLockTime:
            return std::isfinite(r.frequencyTolerance)
                       ? "the frequency was outside the tolerance at the end"
                       : "measured only with --lock-tol";
        case BatchMeasure::Slips:
        case BatchMeasure::Locked:
            break;
    }
    return "not measured";
}

}  // namespace pw
