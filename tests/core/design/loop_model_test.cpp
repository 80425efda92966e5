#include "core/design/LoopModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "DesignTestSupport.h"
#include "core/design/FilterDesign.h"

namespace pw {
namespace {

using test::Config;
using test::DefaultParams;
using test::FilterName;
using test::ReferenceOpenLoop;

constexpr double kPiD = 3.14159265358979323846;

// --- Loading --------------------------------------------------------------------------------

struct LoadCase {
    const char* name;
    LoopConfig config;
    float KaEff;
    float KdEff;
    std::uint32_t NEff;
};

void PrintTo(const LoadCase& c, std::ostream* os) {
    *os << c.name;
}

class LoadLoopModelTest : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadLoopModelTest, TakesEffectiveConstantsFromTheConfiguration) {
    PLLParams p = DefaultParams();
    p.Ka = 10.0f;
    p.Kd = 0.8f;
    p.LFSatP = 4.5f;
    p.LFSatN = 0.5f;
    p.N = 7;
    const LoadCase& t = GetParam();
    const LoopModel m = LoadLoopModel(p, t.config);
    EXPECT_FLOAT_EQ(m.filter.Ka, t.KaEff);
    EXPECT_FLOAT_EQ(m.KdEff, t.KdEff);
    EXPECT_EQ(m.NEff, t.NEff);
    EXPECT_EQ(m.filter.Tau1, p.Tau1);
    EXPECT_EQ(m.filter.Tau5, p.Tau5);
    EXPECT_EQ(m.filter.fs, p.fs);
    EXPECT_EQ(m.K0, p.K0);
    EXPECT_EQ(m.ADPLLf0, p.ADPLLf0);
    EXPECT_EQ(m.M, p.M);
}

const float kSat = 4.0f;  // LFSatP - LFSatN
INSTANTIATE_TEST_SUITE_P(
    Configurations, LoadLoopModelTest,
    ::testing::Values(
        LoadCase{"LpllPassive", Config(2, LoopFilterType::PassiveLL), 1.0f, 0.8f, 1},
        LoadCase{"LpllActiveLL", Config(3, LoopFilterType::ActiveLL), 10.0f, 0.8f, 1},
        LoadCase{"ActiveLLOrder1", Config(1, LoopFilterType::ActiveLL), 1.0f, 0.8f, 1},
        LoadCase{"ActivePI", Config(4, LoopFilterType::ActivePI), 1.0f, 0.8f, 1},
        LoadCase{"Scaler",
                 Config(2, LoopFilterType::PassiveLL, LoopCategory::LPLL, DPLLDetector::Exor,
                        OscillatorType::VCOScaler),
                 1.0f, 0.8f, 7},
        LoadCase{"DpllExor", Config(2, LoopFilterType::PassiveLL, LoopCategory::DPLL), 1.0f,
                 kSat / static_cast<float>(kPiD), 1},
        LoadCase{"DpllJK",
                 Config(2, LoopFilterType::PassiveLL, LoopCategory::DPLL, DPLLDetector::JK), 1.0f,
                 kSat / static_cast<float>(2 * kPiD), 1},
        LoadCase{"DpllPFD",
                 Config(2, LoopFilterType::ActiveLL, LoopCategory::DPLL, DPLLDetector::PFD), 10.0f,
                 kSat / static_cast<float>(4 * kPiD), 1}),
    [](const auto& info) { return std::string(info.param.name); });

// --- The open loop against the closed form ------------------------------------------------------

struct ModelCase {
    int order;
    LoopFilterType filter;
    PoleChoice poles;
};

void PrintTo(const ModelCase& c, std::ostream* os) {
    *os << "Order" << c.order << FilterName(c.filter)
        << (c.poles == PoleChoice::Real ? "Real" : "Complex");
}

std::string ModelCaseName(const ::testing::TestParamInfo<ModelCase>& info) {
    return ::testing::PrintToString(info.param);
}

std::vector<ModelCase> AllModelCases() {
    std::vector<ModelCase> cases;
    for (int order = 1; order <= 5; ++order) {
        for (LoopFilterType f :
             {LoopFilterType::PassiveLL, LoopFilterType::ActiveLL, LoopFilterType::ActivePI}) {
            for (PoleChoice poles : {PoleChoice::Real, PoleChoice::Complex}) {
                if (order < 4 && poles == PoleChoice::Complex)
                    continue;
                cases.push_back({order, f, poles});
            }
        }
    }
    return cases;
}

// A model with distinct, well separated time constants for every section, so that every term of
// the model shows up somewhere in 1 Hz .. 1 MHz.
LoopModel TypicalModel(const LoopConfig& c) {
    PLLParams p = DefaultParams();
    p.Tau1 = 5.0e-4f;
    p.Tau2 = 6.0e-5f;
    p.Tau3 = 4.0e-6f;
    p.Tau4 = 2.0e-6f;
    p.Tau5 = 7.0e-7f;
    p.fs = 40000.0f;
    p.zeta = 0.5f;
    p.Ka = 3.0f;
    p.N = 4;
    LoopConfig withScaler = c;
    withScaler.oscillator = OscillatorType::VCOScaler;
    return LoadLoopModel(p, withScaler);
}

class OpenLoopTest : public ::testing::TestWithParam<ModelCase> {
  protected:
    LoopConfig config() const { return Config(GetParam().order, GetParam().filter); }
};

TEST_P(OpenLoopTest, AgreesWithTheClosedFormInDoublePrecision) {
    const LoopConfig c = config();
    const LoopModel m = TypicalModel(c);
    const PoleChoice poles = GetParam().poles;

    // The unwrapped reference phase, tracked from a frequency where the loop is a pure
    // integrator (-90 degrees) or a double integrator (-180 degrees, active PI).
    const bool doubleIntegrator = c.filter == LoopFilterType::ActivePI && c.order != 1;
    double refPhase = doubleIntegrator ? -kPiD : -kPiD / 2;
    std::complex<double> prev = ReferenceOpenLoop(m, c, poles, 1.0e-3);
    const int perDecade = 200;
    for (int i = 1; i <= 9 * perDecade; ++i) {
        const double f = 1.0e-3 * std::pow(10.0, static_cast<double>(i) / perDecade);
        const std::complex<double> g = ReferenceOpenLoop(m, c, poles, f);
        refPhase += std::arg(g / prev);
        prev = g;
        if (f < 1.0)
            continue;
        const LoopResponse r = CalcTransferFunctions(m, c, poles, static_cast<float>(f));
        const std::complex<double> gf(r.OpenLoop.real(), r.OpenLoop.imag());
        // The float frequency differs from f; evaluate the reference where the model was.
        const std::complex<double> gRef = ReferenceOpenLoop(m, c, poles, static_cast<float>(f));
        ASSERT_LT(std::abs(gf - gRef) / std::abs(gRef), 1e-4) << "f = " << f;
        ASSERT_NEAR(r.OpenLoopMag2 / std::norm(gRef), 1.0, 2e-4) << "f = " << f;
        ASSERT_NEAR(r.OpenLoopPhase, refPhase, 1e-4) << "f = " << f;

        const std::complex<double> hRef = gRef / (1.0 + gRef);
        const std::complex<double> hf(r.ClosedLoop.real(), r.ClosedLoop.imag());
        ASSERT_LT(std::abs(hf - hRef) / std::abs(hRef), 1e-3) << "f = " << f;
        ASSERT_NEAR(r.ClosedLoopMag2 / std::norm(hRef), 1.0, 2e-3) << "f = " << f;
        ASSERT_NEAR(r.ClosedLoopPhase, refPhase - std::arg(1.0 + gRef), 2e-4) << "f = " << f;
    }
}

TEST_P(OpenLoopTest, PhaseMarginMatchesAnIndependentCrossover) {
    const LoopConfig c = config();
    const LoopModel m = TypicalModel(c);
    const PoleChoice poles = GetParam().poles;

    // |G| falls with f for these loops: bisect log f in double.
    double lo = 1.0e-3, hi = 1.0e9;
    for (int i = 0; i < 200; ++i) {
        const double mid = std::sqrt(lo * hi);
        (std::abs(ReferenceOpenLoop(m, c, poles, mid)) > 1.0 ? lo : hi) = mid;
    }
    const double fc = std::sqrt(lo * hi);

    const PhaseMarginResult pm = CalcPhaseMargin(m, c, poles);
    ASSERT_TRUE(pm.ok) << pm.error;
    // The search stops at or just below the crossing, within a factor 10^0.001.
    EXPECT_LE(pm.crossoverFreq, fc * 1.00001);
    EXPECT_GE(pm.crossoverFreq, fc / std::pow(10.0, 0.001) * 0.99999);

    // Reference phase at fc, unwrapped from low frequency.
    const bool doubleIntegrator = c.filter == LoopFilterType::ActivePI && c.order != 1;
    double phase = doubleIntegrator ? -kPiD : -kPiD / 2;
    std::complex<double> prev = ReferenceOpenLoop(m, c, poles, 1.0e-3);
    const int steps = 4000;
    for (int i = 1; i <= steps; ++i) {
        const double f = 1.0e-3 * std::pow(fc / 1.0e-3, static_cast<double>(i) / steps);
        const std::complex<double> g = ReferenceOpenLoop(m, c, poles, f);
        phase += std::arg(g / prev);
        prev = g;
    }
    const double referenceMargin = (phase + kPiD) * 180.0 / kPiD;
    EXPECT_NEAR(pm.phaseMargin, referenceMargin, 0.5);
}

INSTANTIATE_TEST_SUITE_P(EveryOrderFilterAndPoleChoice, OpenLoopTest,
                         ::testing::ValuesIn(AllModelCases()), ModelCaseName);

// --- Searches ----------------------------------------------------------------------------------

class SearchTest : public ::testing::TestWithParam<ModelCase> {};

// The result lies at or just below the crossing: v(f) >= T > v(f * 10^0.001).
TEST_P(SearchTest, StopsAtOrJustBelowTheCrossing) {
    const LoopConfig c = Config(GetParam().order, GetParam().filter);
    const LoopModel m = TypicalModel(c);
    const PoleChoice poles = GetParam().poles;
    const float step = static_cast<float>(std::pow(10.0, 0.001));

    const FreqSearch f3db = CalcF3db(m, c, poles);
    ASSERT_TRUE(f3db.ok) << f3db.error;
    EXPECT_GE(CalcTransferFunctions(m, c, poles, f3db.f).ClosedLoopMag2, 0.5f);
    EXPECT_LT(CalcTransferFunctions(m, c, poles, f3db.f * step * step).ClosedLoopMag2, 0.5f);
    EXPECT_LT(f3db.evaluations, 200);

    const FreqSearch fc = CalcCrossoverFreq(m, c, poles);
    ASSERT_TRUE(fc.ok) << fc.error;
    EXPECT_GE(CalcTransferFunctions(m, c, poles, fc.f).OpenLoopMag2, 1.0f);
    EXPECT_LT(CalcTransferFunctions(m, c, poles, fc.f * step * step).OpenLoopMag2, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(EveryOrderFilterAndPoleChoice, SearchTest,
                         ::testing::ValuesIn(AllModelCases()), ModelCaseName);

TEST(LoopModelTest, FirstOrderLoopIsAPureIntegrator) {
    PLLParams p = DefaultParams();
    p.Kd = 1.0f;
    p.K0 = 130000.0f;
    const LoopConfig c = Config(1, LoopFilterType::PassiveLL);
    const LoopModel m = LoadLoopModel(p, c);
    for (float f : {1.0f, 1000.0f, 20000.0f, 1.0e6f}) {
        const LoopResponse r = CalcTransferFunctions(m, c, PoleChoice::Real, f);
        EXPECT_EQ(r.OpenLoopPhase, -1.5707964f);
        EXPECT_NEAR(r.OpenLoop.real(), 0.0f, 1e-6f * std::abs(r.OpenLoop.imag()));
        EXPECT_NEAR(-r.OpenLoop.imag(), 130000.0 / (2 * kPiD * f), 1e-5 * 130000.0 / f);
    }
    const double corner = 130000.0 / (2 * kPiD);  // ~20690 Hz
    const FreqSearch f3db = CalcF3db(m, c, PoleChoice::Real);
    const FreqSearch fc = CalcCrossoverFreq(m, c, PoleChoice::Real);
    ASSERT_TRUE(f3db.ok && fc.ok);
    EXPECT_LE(f3db.f, corner);
    EXPECT_GT(f3db.f, corner / 1.0024);
    EXPECT_EQ(fc.f, f3db.f);
}

TEST(LoopModelTest, ADPLLDefaultsCrossNearTheirLoopGain) {
    const PLLParams p = DefaultParams();
    LoopConfig c;
    c.category = LoopCategory::ADPLL;
    const LoopModel m = LoadLoopModel(p, c);
    // KA = 2*64*100000/(8*16) = 100000 1/s.
    const LoopResponse r = CalcTransferFunctions(m, c, PoleChoice::Real, 1000.0f);
    EXPECT_NEAR(-r.OpenLoop.imag(), 100000.0 / (2 * kPiD * 1000.0), 1e-3);
    EXPECT_EQ(r.OpenLoopPhase, -1.5707964f);
    const FreqSearch f3db = CalcF3db(m, c, PoleChoice::Real);
    ASSERT_TRUE(f3db.ok);
    const double corner = 100000.0 / (2 * kPiD);  // 15915.5 Hz
    EXPECT_LE(f3db.f, corner);
    EXPECT_GT(f3db.f, corner / 1.0024);

    c.adpllDetector = ADPLLDetector::JK;
    const FreqSearch jk = CalcF3db(LoadLoopModel(p, c), c, PoleChoice::Real);
    ASSERT_TRUE(jk.ok);
    EXPECT_NEAR(jk.f, corner / 2, corner / 2 * 0.0024);
}

TEST(LoopModelTest, ActivePIRisesAsOneOverOmegaSquaredAtLowFrequencies) {
    const LoopConfig c = Config(2, LoopFilterType::ActivePI);
    const LoopModel m = LoadLoopModel(DefaultParams(), c);
    const LoopResponse a = CalcTransferFunctions(m, c, PoleChoice::Real, 1.0f);
    const LoopResponse b = CalcTransferFunctions(m, c, PoleChoice::Real, 2.0f);
    EXPECT_NEAR(a.OpenLoopMag2 / b.OpenLoopMag2, 16.0, 0.01);
    EXPECT_NEAR(a.OpenLoopPhase, -kPiD, 0.01);
}

TEST(LoopModelTest, ComplexSectionContributesMinusHalfPiAtItsCorner) {
    PLLParams p = DefaultParams();
    p.fs = 30000.0f;
    const LoopConfig c = Config(4, LoopFilterType::ActiveLL);
    const LoopModel m = LoadLoopModel(p, c);
    const LoopResponse r = CalcTransferFunctions(m, c, PoleChoice::Complex, p.fs);
    const double w = 2 * kPiD * p.fs;
    const double expected = -kPiD / 2 - std::atan(w * p.Tau1) + std::atan(w * p.Tau2) - kPiD / 2;
    EXPECT_NEAR(r.OpenLoopPhase, expected, 1e-5);
}

TEST(LoopModelTest, HighFrequencyPhaseRunsBelowMinusPiUnwrapped) {
    const LoopModel m4 = LoadLoopModel(DefaultParams(), Config(4, LoopFilterType::ActiveLL));
    const LoopModel m5 = LoadLoopModel(DefaultParams(), Config(5, LoopFilterType::ActiveLL));
    const float f = 1.0e9f;
    EXPECT_NEAR(CalcTransferFunctions(m4, Config(4, LoopFilterType::ActiveLL), PoleChoice::Real, f)
                    .OpenLoopPhase,
                -1.5 * kPiD, 0.01);
    EXPECT_NEAR(CalcTransferFunctions(m5, Config(5, LoopFilterType::ActiveLL), PoleChoice::Real, f)
                    .OpenLoopPhase,
                -2.0 * kPiD, 0.01);
}

// A loop whose closed-loop response peaks: the search starts at 1 Hz and reports the fall
// through 0.5 above the peak.
TEST(LoopModelTest, PeakingLoopReportsTheFallAboveThePeak) {
    PLLParams p = DefaultParams();
    p.Tau1 = 1.0e-3f;
    p.Tau2 = 1.0e-6f;  // almost no zero: damping ~ 0.06
    const LoopConfig c = Config(2, LoopFilterType::ActivePI);
    const LoopModel m = LoadLoopModel(p, c);
    float peakF = 1.0f, peak = 0.0f;
    for (float f = 1.0f; f < 1.0e5f; f *= 1.01f) {
        const float h = CalcTransferFunctions(m, c, PoleChoice::Real, f).ClosedLoopMag2;
        if (h > peak)
            peak = h, peakF = f;
    }
    ASSERT_GT(peak, 2.0f);
    const FreqSearch f3db = CalcF3db(m, c, PoleChoice::Real);
    ASSERT_TRUE(f3db.ok);
    EXPECT_GT(f3db.f, peakF);
}

// --- Degenerate loops: every search ends quickly with a failure -----------------------------

struct DegenerateCase {
    const char* name;
    void (*spoil)(LoopModel&);
    LoopCategory category;
};

void PrintTo(const DegenerateCase& c, std::ostream* os) {
    *os << c.name;
}

class DegenerateSearchTest : public ::testing::TestWithParam<DegenerateCase> {};

TEST_P(DegenerateSearchTest, FailsWithinTheBound) {
    const DegenerateCase& t = GetParam();
    for (int order = 1; order <= 5; ++order) {
        for (LoopFilterType f :
             {LoopFilterType::PassiveLL, LoopFilterType::ActiveLL, LoopFilterType::ActivePI}) {
            LoopConfig c = Config(order, f, t.category);
            LoopModel m = LoadLoopModel(DefaultParams(), c);
            t.spoil(m);
            for (PoleChoice poles : {PoleChoice::Real, PoleChoice::Complex}) {
                const FreqSearch a = CalcF3db(m, c, poles);
                const FreqSearch b = CalcCrossoverFreq(m, c, poles);
                EXPECT_FALSE(a.ok) << "order " << order << " " << FilterName(f) << " f=" << a.f;
                EXPECT_FALSE(b.ok) << "order " << order << " " << FilterName(f) << " f=" << b.f;
                EXPECT_FALSE(a.error.empty());
                // Ending quickly is ending within the evaluation bound (how long that takes is
                // bench_design's BM_DegenerateSearch); a search that never ends fails by the
                // test's timeout.
                EXPECT_LE(a.evaluations, kSearchMaxEvaluations);
                EXPECT_LE(b.evaluations, kSearchMaxEvaluations);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sets, DegenerateSearchTest,
    ::testing::Values(
        DegenerateCase{"ZeroGain", [](LoopModel& m) { m.K0 = 0.0f; }, LoopCategory::LPLL},
        DegenerateCase{"NEffZero", [](LoopModel& m) { m.NEff = 0; }, LoopCategory::LPLL},
        DegenerateCase{"NaNGain",
                       [](LoopModel& m) { m.KdEff = std::numeric_limits<float>::quiet_NaN(); },
                       LoopCategory::DPLL},
        DegenerateCase{"InfiniteGain",
                       [](LoopModel& m) { m.K0 = std::numeric_limits<float>::infinity(); },
                       LoopCategory::LPLL},
        DegenerateCase{"ADPLLZeroM", [](LoopModel& m) { m.M = 0; }, LoopCategory::ADPLL},
        DegenerateCase{"ADPLLZeroK", [](LoopModel& m) { m.K = 0; }, LoopCategory::ADPLL}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pw
