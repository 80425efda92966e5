#pragma once

// What a sweep plot shows, from the rows a batch delivered: for each value of the second key
// (one curve when there is none), the summary of the chosen measure at each value of the
// first key. Points without a delivered row (a cancelled sweep) are left out of their curve.

#include <cstddef>
#include <vector>

#include "core/batch/BatchRunner.h"
#include "core/batch/Measures.h"
#include "core/batch/Summary.h"
#include "core/batch/SweepPlan.h"

namespace pw {

struct SweepCurvePoint {
    double x = 0.0;  // the first key's value
    MeasureSummary summary;
};

struct SweepCurve {
    double key2 = 0.0;  // the second key's value; 0 when the grid has one key
    std::vector<SweepCurvePoint> points;
};

std::vector<SweepCurve> BuildSweepCurves(const SweepPlan& plan,
                                         const std::vector<BatchResult>& rows, BatchMeasure m);

// The points of the curves that were run, and how many of them have no value of the measure
// in any of their runs (a run that did not lock has no lock time): the plot marks those on its
// axis and says how many there are, rather than leaving them out without a word.
struct SweepPointCount {
    std::size_t points = 0;
    std::size_t withoutValue = 0;
};
SweepPointCount CountSweepPoints(const std::vector<SweepCurve>& curves);

}  // namespace pw
