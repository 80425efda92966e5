// A loop started in lock stays there, and a small phase step from lock answers as linear loop
// theory says: the per-period means of Uf (which carry none of the detector's ripple) against
// the closed-form response of the continuous second-order loop, worked out here from the
// detector's gain and the filter's time constants.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "CaseNames.h"
#include "SimTestSupport.h"
#include "core/design/FilterDesign.h"
#include "core/design/LoopModel.h"
#include "core/sim/models/PLLPD.h"

namespace pw {
namespace {

using test::Config;
using test::DefaultParams;

struct RestCase {
    LoopCategory category;
    DPLLDetector detector;
    LoopFilterType filter;
    int order;
};

std::string CaseName(const RestCase& c) {
    const std::string det = c.category == LoopCategory::LPLL ? "Mul" : names::Part(c.detector);
    if (c.order == 1) {
        return names::Join(det, "Order1");
    }
    return names::Join(det, c.filter, "Order", c.order);
}

void PrintTo(const RestCase& c, std::ostream* os) {
    *os << CaseName(c);
}

constexpr std::uint32_t kSamples = 64;

// The loop designed for f3db = 2 kHz at f0 = 100 kHz (order 1: no filter), 64 samples a
// period, run for T.
struct Loop {
    PLLParams p;
    LoopConfig c;
};

Loop Designed(const RestCase& rc, float seconds) {
    Loop l{DefaultParams(),
           Config(rc.category, rc.order, rc.filter, OscillatorType::VCO, rc.detector)};
    if (rc.order > 1) {
        l.p.f3db = 2000.0f;
        LoopModel m = LoadLoopModel(l.p, l.c);
        const FilterParamsResult design = CalcFilterParams(m, l.p, l.c, PoleChoice::Real);
        EXPECT_EQ(design.outcome, FilterDesignOutcome::Designed) << design.error;
    }
    l.p.SimulnSamp = kSamples;
    l.p.SimulT = seconds;
    return l;
}

// Uf's mean over each reference period, less the rest level.
std::vector<double> PeriodMeans(const FloatVectorType& trace, double mid) {
    std::vector<double> means;
    for (std::size_t from = 1; from + kSamples <= trace.size(); from += kSamples) {
        means.push_back(test::MeanOf(trace, from, from + kSamples, true) - mid);
    }
    return means;
}

std::vector<double> RunMeans(Loop& l, SimulOptions o, SimulEngine* keep = nullptr) {
    o.filter = false;
    SimulEngine own(&l.p);
    SimulEngine& engine = keep ? *keep : own;
    engine.SetRecord(&l.p);
    const SimulOutcome out = engine.Run(l.c, o);
    EXPECT_TRUE(out.completed()) << (out.refusal ? out.refusal->message : out.failure);
    return PeriodMeans(engine.Trace(), SupplyMid(l.p));
}

// The detector's gain near lock as loop theory takes it, V/rad: the multiplier's Kd as
// entered, the digital detectors' swing over the phase range their output ramps across (pi
// for the EXOR, 2 pi for the JK flip-flop, 4 pi for the PFD, whose ramp spans +-2 pi).
double TextbookKd(const Loop& l) {
    if (l.c.category == LoopCategory::LPLL) {
        return l.p.Kd;
    }
    const double swing = static_cast<double>(l.p.PDSatP) - l.p.PDSatN;
    switch (l.c.detector) {
        case DPLLDetector::Exor:
            return swing / M_PI;
        case DPLLDetector::JK:
            return swing / (2.0 * M_PI);
        case DPLLDetector::PFD:
            break;
    }
    return swing / (4.0 * M_PI);
}

// Uf - rest after a phase step dphi of the reference, from the linear loop: theta_e = theta_1
// - theta_2, theta_2 = K0 Uf / s, Uf = F(s) Kd theta_e, so that with theta_1 = dphi / s
// Uf(s) = Kd dphi F(s) / (s + K F(s)), K = K0 Kd. Each filter makes it
// g Kd dphi (1 + s tz) / (a s^2 + b s + c):
//   passive lead-lag (1 + s Tau2) / (1 + s (Tau1 + Tau2)): a = Tau1 + Tau2, b = 1 + K Tau2, c = K
//   active lead-lag Ka (1 + s Tau2) / (1 + s Tau1):        a = Tau1, b = 1 + K Ka Tau2, c = K Ka
//   active PI (1 + s Tau2) / (s Tau1):                     a = Tau1, b = K Tau2, c = K
// whose inverse transform over the roots p1, p2 of the denominator is
// g Kd dphi / a [(1 + p1 tz) e^(p1 t) - (1 + p2 tz) e^(p2 t)] / (p1 - p2). Without a filter
// Uf = Kd dphi e^(-K t). Returned as means over each period, taken at the sample centres.
std::vector<double> LinearPeriodMeans(const Loop& l, double dphiDeg, std::size_t periods) {
    const PLLParams& p = l.p;
    const double kd = TextbookKd(l);
    const double k = static_cast<double>(p.K0) * kd;
    const double dphi = dphiDeg * M_PI / 180.0;
    const double t1 = p.Tau1, t2 = p.Tau2, ka = p.Ka;
    double a = 0.0, b = 0.0, c = 0.0, g = 1.0;
    switch (l.c.filter) {
        case LoopFilterType::PassiveLL:
            a = t1 + t2, b = 1.0 + k * t2, c = k;
            break;
        case LoopFilterType::ActiveLL:
            a = t1, b = 1.0 + k * ka * t2, c = k * ka, g = ka;
            break;
        case LoopFilterType::ActivePI:
            a = t1, b = k * t2, c = k;
            break;
    }
    const std::complex<double> root = std::sqrt(std::complex<double>(b * b - 4.0 * a * c));
    const std::complex<double> p1 = (-b + root) / (2.0 * a), p2 = (-b - root) / (2.0 * a);
    auto uf = [&](double t) {
        if (l.c.order == 1) {
            return kd * dphi * std::exp(-k * t);
        }
        const std::complex<double> v =
            ((1.0 + p1 * t2) * std::exp(p1 * t) - (1.0 + p2 * t2) * std::exp(p2 * t)) / (p1 - p2);
        return g * kd * dphi / a * v.real();
    };
    const double period = 1.0 / p.Simulf0;
    std::vector<double> means(periods);
    for (std::size_t i = 0; i < periods; ++i) {
        double sum = 0.0;
        for (std::uint32_t r = 0; r < kSamples; ++r) {
            sum += uf((static_cast<double>(i) + (r + 0.5) / kSamples) * period);
        }
        means[i] = sum / kSamples;
    }
    return means;
}

double LargestMagnitude(const std::vector<double>& v) {
    double m = 0.0;
    for (double x : v) {
        m = std::max(m, std::fabs(x));
    }
    return m;
}

class StartedInLock : public ::testing::TestWithParam<RestCase> {};

// Neither a phase step of 0 nor a frequency step of 0 moves a loop that starts in lock: every
// period's mean stays within a few mV of the rest level. The edge-triggered detectors start
// exactly as they run at rest (the JK's filter where its square wave leaves it at the end of a
// period), so theirs stay within 1 mV; the multiplier's and the EXOR's filters start at the rest
// level, under the triangle their ripple leaves, 1.4 and 2.2 mV off at these constants.
TEST_P(StartedInLock, EveryPeriodStaysAtRest) {
    Loop l = Designed(GetParam(), 0.003f);
    l.p.Simuldphi = 0.0f;
    l.p.Simuldf = 0.0f;
    const bool edge =
        GetParam().category == LoopCategory::DPLL && GetParam().detector != DPLLDetector::Exor;
    for (bool phiStep : {true, false}) {
        SimulOptions o;
        o.phiStep = phiStep;
        const std::vector<double> means = RunMeans(l, o);
        ASSERT_GE(means.size(), 299u);
        EXPECT_LT(LargestMagnitude(means), edge ? 0.001 : 0.003)
            << (phiStep ? "phase step 0" : "frequency step 0");
    }
}

// A step of +-10 degrees from lock follows the linear loop within 10 % of its excursion, rms
// over the periods of the run.
TEST_P(StartedInLock, SmallPhaseStepFollowsLinearTheory) {
    Loop l = Designed(GetParam(), 0.002f);
    for (float dphi : {10.0f, -10.0f}) {
        l.p.Simuldphi = dphi;
        SimulOptions o;
        o.phiStep = true;
        const std::vector<double> sim = RunMeans(l, o);
        const std::vector<double> lin = LinearPeriodMeans(l, dphi, sim.size());
        double sq = 0.0;
        for (std::size_t i = 0; i < sim.size(); ++i) {
            sq += (sim[i] - lin[i]) * (sim[i] - lin[i]);
        }
        const double rms = std::sqrt(sq / static_cast<double>(sim.size()));
        const double excursion = LargestMagnitude(lin);
        ASSERT_GT(excursion, 0.005);
        EXPECT_LT(rms, 0.1 * excursion) << dphi << " deg";
        // The response goes the step's way.
        EXPECT_GT(sim[0] * dphi, 0.0) << dphi << " deg";
    }
}

std::vector<RestCase> RestCases() {
    std::vector<RestCase> cases;
    struct Det {
        LoopCategory category;
        DPLLDetector detector;
    };
    for (const Det d :
         {Det{LoopCategory::LPLL, DPLLDetector::Exor}, Det{LoopCategory::DPLL, DPLLDetector::Exor},
          Det{LoopCategory::DPLL, DPLLDetector::JK}, Det{LoopCategory::DPLL, DPLLDetector::PFD}}) {
        for (LoopFilterType f :
             {LoopFilterType::PassiveLL, LoopFilterType::ActiveLL, LoopFilterType::ActivePI}) {
            cases.push_back({d.category, d.detector, f, 2});
        }
    }
    // Without a filter the edge-triggered detectors too: the JK flip-flop's whole square wave
    // then reaches the VCO.
    cases.push_back({LoopCategory::DPLL, DPLLDetector::JK, LoopFilterType::PassiveLL, 1});
    cases.push_back({LoopCategory::DPLL, DPLLDetector::PFD, LoopFilterType::PassiveLL, 1});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Loops, StartedInLock, ::testing::ValuesIn(RestCases()),
                         ::testing::PrintToStringParamName());

// With noise the reference's level at the start is the noise's: above zero it has risen just
// before the run, so the flip-flops start as its rising edge left them. Either way a loop in
// lock stays there (the noise at 60 dB moves the means by a fraction of a mV).
TEST(StartedInLockWithNoise, EdgeDetectorsStayAtRestWhicheverLevelTheReferenceStartsAt) {
    for (DPLLDetector det : {DPLLDetector::JK, DPLLDetector::PFD}) {
        Loop l = Designed({LoopCategory::DPLL, det, LoopFilterType::ActivePI, 2}, 0.002f);
        l.p.Simuldphi = 0.0f;
        l.p.Simuldf = 0.0f;
        l.p.SimulSNR = 60.0f;
        bool startedHigh = false, startedLow = false;
        SimulEngine engine(&l.p);
        for (std::uint32_t seed = 1; seed <= 8; ++seed) {
            engine.Noise().SetState(seed);
            SimulOptions o;
            o.addNoise = true;
            const std::vector<double> means = RunMeans(l, o, &engine);
            (engine.RefTable()[kRefQuarterSample] >= 0.0f ? startedHigh : startedLow) = true;
            EXPECT_LT(LargestMagnitude(means), 0.001) << names::Part(det) << " seed " << seed;
        }
        EXPECT_TRUE(startedHigh && startedLow) << names::Part(det);
    }
}

}  // namespace
}  // namespace pw
