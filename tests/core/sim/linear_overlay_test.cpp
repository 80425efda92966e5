// The linear-theory curve drawn over a run: for a small step the behavioural loop follows its
// own closed loop, so the simulated trace and the curve agree within a few percent of the step;
// for a step that drives the oscillator into its limits they part.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "SimTestSupport.h"
#include "core/design/FilterDesign.h"
#include "core/design/LoopModel.h"
#include "core/sim/LinearOverlay.h"

namespace pw {
namespace {

using test::Config;
using test::DefaultParams;

struct OverlayCase {
    const char* name;
    LoopConfig config;
    bool phiStep;
    float smallStep;  // df in Hz or dphi in degrees: well inside the loop's linear reach
    float largeStep;  // far beyond what the oscillator's range allows
};

void PrintTo(const OverlayCase& c, std::ostream* os) {
    *os << c.name;
}

// The rms distance between the simulated second trace and the linear curve, both averaged over
// each reference period (the detector's ripple repeats every period), in parts of the curve's
// largest excursion from its start.
double RmsDeparture(const PLLParams& p, const LoopConfig& c, float step, bool phiStep) {
    PLLParams q = p;
    if (phiStep)
        q.Simuldphi = step;
    else
        q.Simuldf = step;
    SimulOptions o;
    o.phiStep = phiStep;
    o.filter = false;
    SimulEngine engine(&q);
    const SimulOutcome out = engine.Run(c, o);
    EXPECT_TRUE(out.completed()) << (out.refusal ? out.refusal->message : out.failure);
    const FloatVectorType& t = engine.Trace();
    const LinearTheoryTrace lin =
        LinearTheoryOfRun(q, c, phiStep, engine.RecordSpacing(), t.size());
    EXPECT_TRUE(lin.failure.empty()) << lin.failure;
    EXPECT_EQ(lin.values.size(), t.size());
    if (lin.values.size() != t.size() || t.empty())
        return -1.0;
    const std::size_t perPeriod = c.category == LoopCategory::ADPLL ? 8 : q.SimulnSamp;
    const double start = lin.values.front();
    double excursion = 0.0, sum = 0.0;
    std::size_t n = 0;
    for (std::size_t i = 0; i + perPeriod <= t.size(); i += perPeriod) {
        double sim = 0.0, theory = 0.0;
        for (std::size_t k = i; k < i + perPeriod; ++k) {
            sim += t[k].second;
            theory += lin.values[k];
        }
        sim /= double(perPeriod);
        theory /= double(perPeriod);
        excursion = std::max(excursion, std::fabs(theory - start));
        sum += (sim - theory) * (sim - theory);
        ++n;
    }
    EXPECT_GT(excursion, 0.0);
    return std::sqrt(sum / double(n)) / excursion;
}

class LinearOverlay : public ::testing::TestWithParam<OverlayCase> {};

TEST_P(LinearOverlay, FollowsASmallStepAndPartsFromALargeOne) {
    const OverlayCase& oc = GetParam();
    PLLParams p = DefaultParams();
    if (oc.config.category != LoopCategory::ADPLL) {
        p.f3db = 2000.0f;
        LoopModel m = LoadLoopModel(p, oc.config);
        const FilterParamsResult design = CalcFilterParams(m, p, oc.config, PoleChoice::Real);
        ASSERT_EQ(design.outcome, FilterDesignOutcome::Designed) << design.error;
        p.SimulnSamp = 16;
        p.SimulT = 0.004f;
    }
    const double small = RmsDeparture(p, oc.config, oc.smallStep, oc.phiStep);
    const double large = RmsDeparture(p, oc.config, oc.largeStep, oc.phiStep);
    EXPECT_GE(small, 0.0);
    EXPECT_LT(small, 0.05) << "small step";
    // Past the detector's linear range or the oscillator's reach the loop slips or saturates:
    // a tenth of the excursion and more, against the few hundredths of the small step.
    EXPECT_GT(large, 0.1) << "large step";
}

INSTANTIATE_TEST_SUITE_P(
    Loops, LinearOverlay,
    ::testing::Values(
        OverlayCase{"LpllPassiveFStep", Config(LoopCategory::LPLL), false, 100.0f, 2.0e5f},
        OverlayCase{"ExorActivePIFStep", Config(LoopCategory::DPLL, 2, LoopFilterType::ActivePI),
                    false, 200.0f, 2.0e5f},
        OverlayCase{"JKActivePIFStep",
                    Config(LoopCategory::DPLL, 2, LoopFilterType::ActivePI, OscillatorType::VCO,
                           DPLLDetector::JK),
                    false, 500.0f, 2.0e5f},
        OverlayCase{"PFDActivePIFStep",
                    Config(LoopCategory::DPLL, 2, LoopFilterType::ActivePI, OscillatorType::VCO,
                           DPLLDetector::PFD),
                    false, 200.0f, 2.0e5f},
        OverlayCase{"ExorActivePIPhiStep", Config(LoopCategory::DPLL, 2, LoopFilterType::ActivePI),
                    true, 10.0f, 170.0f}),
    ::testing::PrintToStringParamName());

TEST(LinearOverlay, RefusesWhatHasNoCurve) {
    PLLParams p = DefaultParams();
    p.K0 = 0.0f;
    const LinearTheoryTrace t = LinearTheoryOfRun(p, Config(LoopCategory::LPLL), false, 1e-6, 10);
    EXPECT_FALSE(t.failure.empty());
    EXPECT_TRUE(t.values.empty());
    PLLParams q = DefaultParams();
    const LinearTheoryTrace bad = LinearTheoryOfRun(q, Config(LoopCategory::LPLL), false, 0.0, 10);
    EXPECT_FALSE(bad.failure.empty());
}

}  // namespace
}  // namespace pw
