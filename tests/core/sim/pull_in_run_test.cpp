// The pull-in estimates against the simulated loop: the largest frequency step that still
// locks, found by bisection over runs, lies within 15 % of the estimated pull-in range (the
// hold range where the filter integrates or the PFD pulls in), and steps inside it lock in
// about the estimated pull-in time (within a factor of 2), for every detector with every
// filter.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "CaseNames.h"
#include "SimTestSupport.h"
#include "core/design/Acquisition.h"
#include "core/design/FilterDesign.h"
#include "core/design/LoopModel.h"

namespace pw {
namespace {

using test::Config;
using test::DefaultParams;

struct PullInCase {
    LoopCategory category;
    DPLLDetector detector;
    LoopFilterType filter;
    float f3db;  // 0: the record's own filter (Tau1 0.5 ms, Tau2 0.05 ms), Ka 1
};

void PrintTo(const PullInCase& c, std::ostream* os) {
    const std::string det = c.category == LoopCategory::LPLL ? "Mul" : names::Part(c.detector);
    *os << (c.f3db > 0.0f ? names::Join(det, c.filter, "Designed", c.f3db)
                          : names::Join(det, c.filter, "Stored"));
}

struct Loop {
    PLLParams p;
    LoopConfig c;
};

Loop Make(const PullInCase& pc) {
    Loop l{DefaultParams(), Config(pc.category, 2, pc.filter, OscillatorType::VCO, pc.detector)};
    // Ka 1 keeps the active lead-lag's pull-in below its hold range.
    l.p.Ka = 1.0f;
    if (pc.f3db > 0.0f) {
        l.p.f3db = pc.f3db;
        LoopModel m = LoadLoopModel(l.p, l.c);
        const FilterParamsResult design = CalcFilterParams(m, l.p, l.c, PoleChoice::Real);
        EXPECT_EQ(design.outcome, FilterDesignOutcome::Designed) << design.error;
    }
    return l;
}

AcquisitionEstimate Estimate(const Loop& l, double offset) {
    const AcquisitionEstimate e = EstimateAcquisition(l.p, l.c, LoadLoopModel(l.p, l.c), offset);
    EXPECT_TRUE(e.ok) << e.error;
    return e;
}

// Long enough for a pull-in near the edge of the range; the integrating filter's drift
// grows with the square of the offset.
double RunLength(const Loop& l) {
    return l.c.filter == LoopFilterType::ActivePI ? 0.5 : 0.1;
}

// Whether a step of df locks within the run, and its lock time.
bool Locks(Loop& l, double df, double& lockTime) {
    l.p.Simuldf = static_cast<float>(df);
    l.p.SimulT = static_cast<float>(RunLength(l));
    SimulOptions o;
    o.filter = false;
    SimulEngine engine(&l.p);
    const SimulOutcome out = engine.Run(l.c, o);
    EXPECT_TRUE(out.completed()) << (out.refusal ? out.refusal->message : out.failure);
    const RunMeasures& m = engine.Measures();
    lockTime = m.lockTime;
    return m.measured && m.locked && std::fabs(m.finalFrequencyError) < std::max(5.0, 1e-3 * df);
}

class PullIn : public ::testing::TestWithParam<PullInCase> {};

TEST_P(PullIn, LargestStepThatLocksIsTheEstimatedRange) {
    Loop l = Make(GetParam());
    const AcquisitionEstimate e = Estimate(l, 0.0);
    const double hold = e.holdUp;
    const double estimate = e.pullIn.bounded ? e.pullIn.value : hold;
    // Bisection to 0.5 % between a step that locks and one that does not.
    double lo = 0.0, hi = 1.2 * hold, t = 0.0;
    ASSERT_FALSE(Locks(l, hi, t));
    while (hi - lo > 0.005 * hi) {
        const double mid = 0.5 * (lo + hi);
        (Locks(l, mid, t) ? lo : hi) = mid;
    }
    EXPECT_NEAR(lo, estimate, 0.15 * lo) << "hold " << hold << " Hz";
}

TEST_P(PullIn, StepsInsideTheRangeLockInAboutThePullInTime) {
    Loop l = Make(GetParam());
    const AcquisitionEstimate range = Estimate(l, 0.0);
    const double reach = range.pullIn.bounded ? range.pullIn.value : range.holdUp;
    int tried = 0;
    for (double fraction : {0.3, 0.6, 0.8}) {
        const double df = fraction * reach;
        const AcquisitionEstimate e = Estimate(l, df);
        if (e.offsetRegion != "pull-in") {
            continue;
        }
        ++tried;
        ASSERT_TRUE(e.pullInTime.bounded) << df;
        double measured = 0.0;
        ASSERT_TRUE(Locks(l, df, measured)) << df << " Hz";
        EXPECT_GT(measured, e.pullInTime.value / 2.0) << df << " Hz";
        EXPECT_LT(measured, e.pullInTime.value * 2.0) << df << " Hz";
    }
    EXPECT_GE(tried, 2);
}

std::vector<PullInCase> PullInCases() {
    std::vector<PullInCase> cases;
    struct Det {
        LoopCategory category;
        DPLLDetector detector;
    };
    for (float f3db : {0.0f, 2000.0f}) {
        for (const Det d : {Det{LoopCategory::LPLL, DPLLDetector::Exor},
                            Det{LoopCategory::DPLL, DPLLDetector::Exor},
                            Det{LoopCategory::DPLL, DPLLDetector::JK},
                            Det{LoopCategory::DPLL, DPLLDetector::PFD}}) {
            for (LoopFilterType f :
                 {LoopFilterType::PassiveLL, LoopFilterType::ActiveLL, LoopFilterType::ActivePI}) {
                cases.push_back({d.category, d.detector, f, f3db});
            }
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Loops, PullIn, ::testing::ValuesIn(PullInCases()),
                         ::testing::PrintToStringParamName());

}  // namespace
}  // namespace pw
