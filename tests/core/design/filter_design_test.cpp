#include "core/design/FilterDesign.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "DesignTestSupport.h"
#include "core/design/DesignChecks.h"

namespace pw {
namespace {

using test::Config;
using test::DefaultParams;
using test::FilterName;

constexpr double kPiD = 3.14159265358979323846;

TEST(CalcFrequencyParamsTest, DefaultsGiveF3db4055HzMargin47Point4DegDamping0Point443) {
    PLLParams p = DefaultParams();
    const LoopConfig c = LoopConfigFromFlags(p);
    LoopModel m = LoadLoopModel(p, c);
    const FrequencyParamsResult r = CalcFrequencyParams(m, p, c, PoleChoice::Real);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_NEAR(r.f3db, 4055.0, 1.0);
    EXPECT_EQ(r.f3dbText, "4055.08");
    EXPECT_EQ(p.f3db, r.f3db);
    EXPECT_EQ(r.figures.phaseMarginText, "47.4");
    EXPECT_EQ(r.figures.zetaLoopText, "0.443");
    // wn = sqrt(K0*Kd/(Tau1 + Tau2)), kept in the model.
    EXPECT_NEAR(m.wn, std::sqrt(130000.0 / 0.00055), 0.5);
    EXPECT_EQ(m.zetaLoop, r.figures.zetaLoop);
    // The text slot keeps what was typed; only the value changes.
    EXPECT_STREQ(p.ParamTexts[Slotf3db], "5000");
}

TEST(CalcFrequencyParamsTest, SecondRunChangesNothing) {
    PLLParams p = DefaultParams();
    const LoopConfig c = LoopConfigFromFlags(p);
    LoopModel m = LoadLoopModel(p, c);
    const FrequencyParamsResult a = CalcFrequencyParams(m, p, c, PoleChoice::Real);
    const FrequencyParamsResult b = CalcFrequencyParams(m, p, c, PoleChoice::Real);
    EXPECT_EQ(a.f3dbText, b.f3dbText);
    EXPECT_EQ(a.figures.phaseMarginText, b.figures.phaseMarginText);
}

TEST(CalcFrequencyParamsTest, FirstOrderLoopHasNoDampingAndNinetyDegrees) {
    PLLParams p = DefaultParams();
    const LoopConfig c = Config(1, LoopFilterType::PassiveLL);
    LoopModel m = LoadLoopModel(p, c);
    const FrequencyParamsResult r = CalcFrequencyParams(m, p, c, PoleChoice::Real);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.figures.wn, 0.0f);
    EXPECT_EQ(r.figures.zetaLoopText, "0.000");
    EXPECT_EQ(r.figures.phaseMarginText, "90.0");
}

TEST(CalcFrequencyParamsTest, FailedSearchStoresNothing) {
    PLLParams p = DefaultParams();
    p.K0 = 0.0f;
    const LoopConfig c = LoopConfigFromFlags(p);
    LoopModel m = LoadLoopModel(p, c);
    const float before = p.f3db;
    const FrequencyParamsResult r = CalcFrequencyParams(m, p, c, PoleChoice::Real);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
    EXPECT_EQ(p.f3db, before);
}

// --- Damping factor rules --------------------------------------------------------------------

struct DampingCase {
    const char* name;
    LoopConfig config;
    bool integratorRule;  // zeta = wn*Tau2/2
};

void PrintTo(const DampingCase& c, std::ostream* os) {
    *os << c.name;
}

class DampingTest : public ::testing::TestWithParam<DampingCase> {};

TEST_P(DampingTest, FollowsTheFilterAndDetector) {
    PLLParams p = DefaultParams();
    p.N = 3;
    LoopConfig c = GetParam().config;
    c.oscillator = OscillatorType::VCOScaler;
    LoopModel m = LoadLoopModel(p, c);
    m.wn = CalcNaturalFreq(m, c);
    const double gain = static_cast<double>(m.K0) * m.KdEff * m.filter.Ka;
    const double t = c.filter == LoopFilterType::PassiveLL ? p.Tau1 + p.Tau2 : p.Tau1;
    EXPECT_NEAR(m.wn, std::sqrt(gain / (3.0 * t)), 1e-4 * m.wn);
    const double expected =
        GetParam().integratorRule ? m.wn * p.Tau2 / 2 : m.wn / 2 * (p.Tau2 + 3.0 / gain);
    EXPECT_NEAR(CalcDampingFactor(m, c), expected, 1e-5 * expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, DampingTest,
    ::testing::Values(
        DampingCase{"LpllPassive", Config(2, LoopFilterType::PassiveLL), false},
        DampingCase{"LpllActiveLL", Config(2, LoopFilterType::ActiveLL), false},
        DampingCase{"LpllActivePI", Config(3, LoopFilterType::ActivePI), true},
        DampingCase{"DpllExorPassive", Config(2, LoopFilterType::PassiveLL, LoopCategory::DPLL),
                    false},
        DampingCase{"DpllPFDPassive",
                    Config(2, LoopFilterType::PassiveLL, LoopCategory::DPLL, DPLLDetector::PFD),
                    true},
        DampingCase{"DpllPFDActiveLL",
                    Config(4, LoopFilterType::ActiveLL, LoopCategory::DPLL, DPLLDetector::PFD),
                    true}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Calc filter params ----------------------------------------------------------------------

TEST(CalcFilterParamsTest, DefaultsDesignTau1Of515usTau2Of125usReaching5047HzInTwoRuns) {
    PLLParams p = DefaultParams();
    const LoopConfig c = LoopConfigFromFlags(p);
    LoopModel m = LoadLoopModel(p, c);
    const FilterParamsResult r = CalcFilterParams(m, p, c, PoleChoice::Real);
    ASSERT_EQ(r.outcome, FilterDesignOutcome::Designed) << r.error;
    EXPECT_EQ(r.designs, 2);  // one correction
    EXPECT_EQ(r.texts.Tau1, "0.000515000");
    EXPECT_EQ(r.texts.Tau2, "0.000125000");
    EXPECT_EQ(r.texts.Ka, "1.00");
    EXPECT_EQ(p.Ka, 1.0f);
    EXPECT_NEAR(r.achievedF3db, 5047.0, 1.0);
    EXPECT_NEAR(r.achievedF3db / 5000.0, 1.0, 0.01);
    EXPECT_EQ(r.figures.phaseMarginText, "76.5");
    EXPECT_EQ(r.figures.zetaLoopText, "0.944");
    // The untouched constants are rewritten with their current values.
    EXPECT_EQ(r.texts.Tau3, "0.000005000");
    EXPECT_EQ(r.texts.fs, "20000.00");
    EXPECT_EQ(r.texts.zeta, "0.707");
    // Values stored at full precision, the wanted f3db kept.
    EXPECT_EQ(p.Tau1, m.filter.Tau1);
    EXPECT_NEAR(p.Tau1, 0.000515, 0.0000005);
    EXPECT_EQ(p.f3db, 5000.0f);
    EXPECT_STREQ(p.ParamTexts[SlotTau1], "0.000500");
}

TEST(CalcFilterParamsTest, DoneStoresTheShownTexts) {
    PLLParams p = DefaultParams();
    const LoopConfig c = LoopConfigFromFlags(p);
    LoopModel m = LoadLoopModel(p, c);
    const FilterParamsResult r = CalcFilterParams(m, p, c, PoleChoice::Real);
    ASSERT_EQ(r.outcome, FilterDesignOutcome::Designed);
    EXPECT_FALSE(StoreFilterEntryTexts(p, r.texts));
    EXPECT_STREQ(p.ParamTexts[SlotTau1], "0.000515000");
    EXPECT_EQ(p.Tau1, 0.000515f);
    EXPECT_STREQ(p.ParamTexts[SlotKa], "1.00");
}

// Passive lead-lag of order 2 and 3: the warning, exactly at and just above the limit.
TEST(CalcFilterParamsTest, MaximumF3dbWarningStartsJustAboveTheLimit) {
    for (int order : {2, 3}) {
        PLLParams p = DefaultParams();
        const LoopConfig c = Config(order, LoopFilterType::PassiveLL);
        LoopModel m = LoadLoopModel(p, c);
        const float limit = MaxPassiveF3db(m);
        EXPECT_NEAR(limit, 130000.0 / (2 * kPiD), 0.01);

        p.f3db = limit;
        const FilterParamsResult at = CalcFilterParams(m, p, c, PoleChoice::Real);
        EXPECT_NE(at.outcome, FilterDesignOutcome::MaxF3dbWarning) << "order " << order;

        PLLParams q = DefaultParams();
        q.f3db = std::nextafter(limit, 1.0e9f);
        LoopModel m2 = LoadLoopModel(q, c);
        const PLLParams before = q;
        const FilterParamsResult above = CalcFilterParams(m2, q, c, PoleChoice::Real);
        ASSERT_EQ(above.outcome, FilterDesignOutcome::MaxF3dbWarning) << "order " << order;
        EXPECT_EQ(above.warningText,
                  "Maximum f3db frequency with this PLL is 20690.1 Hz.\r\n"
                  "Note, however, that specifying the max value would\r\n"
                  "result in a trivial loop filter, because the zero of\r\n"
                  "of the filter would be cancelled by a pole.\r\n"
                  "To get a reasonable filter, we recommend to specify\r\n"
                  "an f3db of less than half the max value.");
        EXPECT_EQ(above.designs, 0);
        EXPECT_EQ(std::memcmp(&before, &q, sizeof q), 0) << "the record changed";
    }
}

TEST(CalcFilterParamsTest, NoWarningForActiveFiltersOrHigherOrders) {
    const std::vector<LoopConfig> configs = {
        Config(2, LoopFilterType::ActiveLL),  Config(2, LoopFilterType::ActivePI),
        Config(3, LoopFilterType::ActiveLL),  Config(3, LoopFilterType::ActivePI),
        Config(4, LoopFilterType::PassiveLL), Config(5, LoopFilterType::PassiveLL)};
    for (const LoopConfig& c : configs) {
        PLLParams p = DefaultParams();
        p.f3db = 50000.0f;  // above K0*Kd/(2*pi)
        LoopModel m = LoadLoopModel(p, c);
        const FilterParamsResult r = CalcFilterParams(m, p, c, PoleChoice::Real);
        EXPECT_NE(r.outcome, FilterDesignOutcome::MaxF3dbWarning)
            << "order " << c.order << " " << FilterName(c.filter);
    }
}

struct DesignCase {
    int order;
    LoopFilterType filter;
    PoleChoice poles;
    float target;
};

void PrintTo(const DesignCase& d, std::ostream* os) {
    *os << "Order" << d.order << FilterName(d.filter)
        << (d.poles == PoleChoice::Real ? "Real" : "Complex") << d.target << "Hz";
}

class DesignTargetTest : public ::testing::TestWithParam<DesignCase> {};

// Every design reaches its target within 1 %, stores what it shows, and the stored design
// (read back from its texts, as Done does) passes the dialog's checks.
TEST_P(DesignTargetTest, ReachesTheWantedF3db) {
    const DesignCase& d = GetParam();
    PLLParams p = DefaultParams();
    p.f3db = d.target;
    const LoopConfig c = Config(d.order, d.filter);
    LoopModel m = LoadLoopModel(p, c);
    const FilterParamsResult r = CalcFilterParams(m, p, c, d.poles);
    ASSERT_EQ(r.outcome, FilterDesignOutcome::Designed) << r.error;
    EXPECT_LE(r.designs, 11);
    EXPECT_NEAR(r.achievedF3db / d.target, 1.0, 0.01);
    EXPECT_EQ(p.Tau1, m.filter.Tau1);
    EXPECT_EQ(p.Tau2, m.filter.Tau2);
    EXPECT_EQ(p.Ka, m.filter.Ka);
    if (d.filter != LoopFilterType::ActiveLL) {
        EXPECT_EQ(r.texts.Ka, "1.00");
    }
    // The achieved f3db is what the designed model really has.
    const FreqSearch check = CalcF3db(m, c, d.poles);
    ASSERT_TRUE(check.ok);
    EXPECT_EQ(check.f, r.achievedF3db);

    ASSERT_FALSE(StoreFilterEntryTexts(p, r.texts));
    const auto failure = CheckDesignEntries(p, DesignPanel::LDPLL);
    EXPECT_FALSE(failure) << failure->message;
}

INSTANTIATE_TEST_SUITE_P(
    Configurations, DesignTargetTest,
    ::testing::Values(DesignCase{2, LoopFilterType::PassiveLL, PoleChoice::Real, 5000.0f},
                      DesignCase{2, LoopFilterType::ActiveLL, PoleChoice::Real, 5000.0f},
                      DesignCase{2, LoopFilterType::ActivePI, PoleChoice::Real, 5000.0f},
                      DesignCase{3, LoopFilterType::PassiveLL, PoleChoice::Real, 3000.0f},
                      DesignCase{3, LoopFilterType::ActiveLL, PoleChoice::Real, 5000.0f},
                      DesignCase{3, LoopFilterType::ActivePI, PoleChoice::Real, 5000.0f},
                      DesignCase{4, LoopFilterType::ActiveLL, PoleChoice::Real, 5000.0f},
                      DesignCase{4, LoopFilterType::ActiveLL, PoleChoice::Complex, 5000.0f},
                      DesignCase{4, LoopFilterType::ActivePI, PoleChoice::Real, 5000.0f},
                      DesignCase{4, LoopFilterType::ActivePI, PoleChoice::Complex, 2000.0f},
                      DesignCase{5, LoopFilterType::ActiveLL, PoleChoice::Real, 5000.0f},
                      DesignCase{5, LoopFilterType::ActiveLL, PoleChoice::Complex, 5000.0f},
                      DesignCase{5, LoopFilterType::ActivePI, PoleChoice::Real, 1000.0f},
                      DesignCase{5, LoopFilterType::ActivePI, PoleChoice::Complex, 5000.0f}),
    ::testing::PrintToStringParamName());

// The closed-form rules at one design frequency.
TEST(DesignFilterAtTest, SetsTheConstantsByTheRules) {
    const float x = 1000.0f;
    const double wx = 2 * kPiD * x;
    const double tz = std::sqrt(10.0) / wx;
    const double tp = 1.0 / (std::sqrt(10.0) * wx);
    const double g0 = 130000.0;

    {
        const LoopConfig c = Config(2, LoopFilterType::PassiveLL);
        LoopModel m = LoadLoopModel(DefaultParams(), c);
        ASSERT_TRUE(DesignFilterAt(m, c, PoleChoice::Real, x).ok);
        EXPECT_NEAR(m.filter.Tau2, tz, 1e-6 * tz);
        EXPECT_NEAR(m.filter.Tau1, tz * g0 / wx - tz, 1e-5 * m.filter.Tau1);
    }
    {
        const LoopConfig c = Config(3, LoopFilterType::PassiveLL);
        LoopModel m = LoadLoopModel(DefaultParams(), c);
        ASSERT_TRUE(DesignFilterAt(m, c, PoleChoice::Real, x).ok);
        // The passive third-order filter: Tau1 + Tau2 + Tau3 = S + Tp, Tau1*Tau3 = S*Tp,
        // Tau2 + Tau3 = Tz.
        const double s = tz * g0 / wx;
        EXPECT_NEAR(m.filter.Tau1 + m.filter.Tau2 + m.filter.Tau3, s + tp, 1e-5 * (s + tp));
        EXPECT_NEAR(static_cast<double>(m.filter.Tau1) * m.filter.Tau3, s * tp, 1e-4 * s * tp);
        EXPECT_NEAR(m.filter.Tau2 + m.filter.Tau3, tz, 1e-5 * tz);
    }
    {
        const LoopConfig c = Config(5, LoopFilterType::ActiveLL);
        LoopModel m = LoadLoopModel(DefaultParams(), c);
        ASSERT_TRUE(DesignFilterAt(m, c, PoleChoice::Complex, x).ok);
        EXPECT_NEAR(m.filter.Ka, 20 * kPiD * x / g0, 1e-6);
        EXPECT_NEAR(m.filter.Tau1, 10 * tz, 1e-5 * m.filter.Tau1);
        EXPECT_NEAR(m.filter.Tau3, tp, 1e-6 * tp);
        EXPECT_NEAR(m.filter.Tau2, tz - tp, 1e-5 * m.filter.Tau2);
        EXPECT_NEAR(m.filter.fs, 5 * std::sqrt(10.0) * x, 0.05);
        EXPECT_EQ(m.filter.zeta, 0.707f);
    }
    {
        const LoopConfig c = Config(4, LoopFilterType::ActivePI);
        LoopModel m = LoadLoopModel(DefaultParams(), c);
        ASSERT_TRUE(DesignFilterAt(m, c, PoleChoice::Real, x).ok);
        EXPECT_NEAR(m.filter.Tau1, tz * tz * g0 / std::sqrt(10.0), 1e-5 * m.filter.Tau1);
        EXPECT_NEAR(m.filter.Tau4, tp, 1e-6 * tp);
        EXPECT_NEAR(m.filter.Tau5, 0.2 * tp, 1e-6 * tp);
    }
}

// With the prescaler the passive rules see the loop gain through the divider, so the design
// reaches its target, and the warning limit falls by N.
TEST(CalcFilterParamsTest, PassiveDesignWithPrescalerReachesItsTarget) {
    for (int order : {2, 3}) {
        PLLParams p = DefaultParams();
        p.K0 = 1.3e6f;
        p.N = 10;
        p.f3db = 4000.0f;
        const LoopConfig c = Config(order, LoopFilterType::PassiveLL, LoopCategory::LPLL,
                                    DPLLDetector::Exor, OscillatorType::VCOScaler);
        LoopModel m = LoadLoopModel(p, c);
        EXPECT_NEAR(MaxPassiveF3db(m), 130000.0 / (2 * kPiD), 0.01);
        const FilterParamsResult r = CalcFilterParams(m, p, c, PoleChoice::Real);
        ASSERT_EQ(r.outcome, FilterDesignOutcome::Designed) << r.error;
        EXPECT_NEAR(r.achievedF3db / 4000.0, 1.0, 0.01) << "order " << order;
        EXPECT_GT(p.Tau1, 0.0f);
        EXPECT_GT(p.Tau2, 0.0f);

        p.f3db = 25000.0f;  // above K0*Kd/(2*pi*N) = 20690 Hz
        LoopModel m2 = LoadLoopModel(p, c);
        EXPECT_EQ(CalcFilterParams(m2, p, c, PoleChoice::Real).outcome,
                  FilterDesignOutcome::MaxF3dbWarning);
    }
}

// A design at some MHz gives order-5 time constants below 0.5 ns: they show as 0.000000000
// and are refused when read back.
TEST(CalcFilterParamsTest, TinyTimeConstantsShowAsZeroAndFailTheCheck) {
    PLLParams p = DefaultParams();
    p.K0 = 1.0e10f;
    p.f3db = 2.0e7f;
    const LoopConfig c = Config(5, LoopFilterType::ActiveLL);
    LoopModel m = LoadLoopModel(p, c);
    const FilterParamsResult r = CalcFilterParams(m, p, c, PoleChoice::Real);
    ASSERT_EQ(r.outcome, FilterDesignOutcome::Designed) << r.error;
    EXPECT_EQ(r.texts.Tau5, "0.000000000");
    EXPECT_GT(p.Tau5, 0.0f);  // full precision until read back
    ASSERT_FALSE(StoreFilterEntryTexts(p, r.texts));
    const auto failure = CheckDesignEntries(p, DesignPanel::LDPLL);
    ASSERT_TRUE(failure);
    EXPECT_STREQ(failure->message, "Tau5 must be positive");
}

TEST(CalcFilterParamsTest, FailedSearchLeavesRecordAndModel) {
    PLLParams p = DefaultParams();
    p.K0 = std::numeric_limits<float>::infinity();
    const LoopConfig c = Config(2, LoopFilterType::ActiveLL);
    LoopModel m = LoadLoopModel(p, c);
    const PLLParams before = p;
    const FilterParamsResult r = CalcFilterParams(m, p, c, PoleChoice::Real);
    EXPECT_EQ(r.outcome, FilterDesignOutcome::SearchFailed);
    EXPECT_FALSE(r.error.empty());
    EXPECT_EQ(std::memcmp(&before, &p, sizeof p), 0);
    EXPECT_EQ(m.filter.Tau1, p.Tau1);
}

}  // namespace
}  // namespace pw
