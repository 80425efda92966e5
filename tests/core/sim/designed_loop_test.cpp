// A designed DPLL behaves as designed: the filter the design computes for a wanted 3-dB
// frequency, simulated with the detector's own output levels, answers a small frequency step
// the way the designed closed loop (its natural frequency and damping) says.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "CaseNames.h"
#include "SimTestSupport.h"
#include "core/design/FilterDesign.h"
#include "core/design/LoopModel.h"

namespace pw {
namespace {

using test::Config;
using test::DefaultParams;

// The response of the VCO frequency of a second-order type-2 loop to a unit frequency step,
// H(s) = (2 zeta wn s + wn^2) / (s^2 + 2 zeta wn s + wn^2), for zeta < 1:
// 1 - exp(-sigma t) (cos(wd t) - sigma/wd sin(wd t)), sigma = zeta wn, wd = wn sqrt(1 - zeta^2).
double StepResponse(double wn, double zeta, double t) {
    const double sigma = zeta * wn, wd = wn * std::sqrt(1.0 - zeta * zeta);
    return 1.0 - std::exp(-sigma * t) * (std::cos(wd * t) - sigma / wd * std::sin(wd * t));
}

struct DesignedLoopCase {
    const char* name;
    DPLLDetector detector;
    float pdSatP, pdSatN;  // the detector's output levels; the filter keeps 4.5 / 0.5
    // How far the response may stray from the designed one (in parts of the step): the JK
    // flip-flop acts once a period, a delay the continuous design does not have.
    double tolerance;
};

void PrintTo(const DesignedLoopCase& c, std::ostream* os) {
    *os << c.name;
}

class DesignedLoop : public ::testing::TestWithParam<DesignedLoopCase> {};

TEST_P(DesignedLoop, FrequencyStepFollowsTheDesignedClosedLoop) {
    const DesignedLoopCase& dc = GetParam();
    PLLParams p = DefaultParams();
    p.PDSatP = dc.pdSatP;
    p.PDSatN = dc.pdSatN;
    const LoopConfig c =
        Config(LoopCategory::DPLL, 2, LoopFilterType::ActivePI, OscillatorType::VCO, dc.detector);
    p.f3db = 2000.0f;
    LoopModel m = LoadLoopModel(p, c);
    const FilterParamsResult design = CalcFilterParams(m, p, c, PoleChoice::Real);
    ASSERT_EQ(design.outcome, FilterDesignOutcome::Designed) << design.error;
    const double wn = design.figures.wn, zeta = design.figures.zetaLoop;
    ASSERT_GT(zeta, 0.2);
    ASSERT_LT(zeta, 0.95);

    p.SimulnSamp = 16;
    p.SimulT = 0.004f;
    SimulOptions o;
    o.filter = false;
    // The run without the step holds the loop's own start; the difference is the step's answer.
    float f1 = 0.0f;  // the reference frequency of the last run
    auto run = [&](float df) {
        p.Simuldf = df;
        SimulEngine engine(&p);
        const SimulOutcome out = engine.Run(c, o);
        EXPECT_TRUE(out.ok()) << out.refusal->message;
        f1 = engine.Setup().f1;
        return engine.Trace();
    };
    const FloatVectorType still = run(0.0f);
    const FloatVectorType stepped = run(200.0f);  // small against the loop's reach: linear
    ASSERT_EQ(still.size(), stepped.size());

    // The control voltage averaged over one reference period (the detector's ripple repeats
    // every period).
    const std::size_t perPeriod = p.SimulnSamp;
    const double dt = 1.0 / (double(f1) * double(perPeriod));
    ASSERT_GT(stepped.size(), 400 * perPeriod);
    auto averaged = [&](std::size_t i) {
        const std::size_t from = i >= perPeriod / 2 ? i - perPeriod / 2 : 0;
        double s = 0.0;
        for (std::size_t k = from; k < from + perPeriod; ++k)
            s += double(stepped[k].second) - double(still[k].second);
        return s / double(perPeriod);
    };
    const std::size_t tail = 100 * perPeriod;
    const double final = test::MeanOf(stepped, stepped.size() - tail, stepped.size(), true) -
                         test::MeanOf(still, still.size() - tail, still.size(), true);
    ASSERT_GT(std::fabs(final), 0.0);
    // Period by period: the whole response against the designed one, and the time of its
    // overshoot's peak.
    double worst = 0.0, worstTime = 0.0;
    double simulatedPeak = -1.0, simulatedPeakTime = 0.0, designedPeak = -1.0,
           designedPeakTime = 0.0;
    for (std::size_t i = 4 * perPeriod; i + perPeriod < stepped.size(); i += perPeriod) {
        const double t = double(i) * dt;
        const double simulated = averaged(i) / final, designed = StepResponse(wn, zeta, t);
        if (std::fabs(simulated - designed) > worst) {
            worst = std::fabs(simulated - designed);
            worstTime = t;
        }
        if (simulated > simulatedPeak) {
            simulatedPeak = simulated;
            simulatedPeakTime = t;
        }
        if (designed > designedPeak) {
            designedPeak = designed;
            designedPeakTime = t;
        }
    }
    EXPECT_LT(worst, dc.tolerance) << "at " << worstTime << " s";
    EXPECT_NEAR(simulatedPeakTime / designedPeakTime, 1.0, 0.05)
        << "simulated peak at " << simulatedPeakTime << " s, designed at " << designedPeakTime
        << " s";
    EXPECT_NEAR(simulatedPeak, designedPeak, 0.02);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, DesignedLoop,
    ::testing::Values(DesignedLoopCase{"ExorDefaultLevels", DPLLDetector::Exor, 4.5f, 0.5f, 0.02},
                      DesignedLoopCase{"ExorWideLevels", DPLLDetector::Exor, 5.0f, 0.0f, 0.02},
                      DesignedLoopCase{"ExorNarrowLevels", DPLLDetector::Exor, 4.0f, 1.0f, 0.02},
                      DesignedLoopCase{"JKWideLevels", DPLLDetector::JK, 5.0f, 0.0f, 0.04},
                      DesignedLoopCase{"JKNarrowLevels", DPLLDetector::JK, 4.0f, 1.0f, 0.04}),
    ::testing::PrintToStringParamName());

}  // namespace
}  // namespace pw
