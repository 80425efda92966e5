// The panel's rules as data, the run set-up, the reference and the record counts.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "CaseNames.h"
#include "SimTestSupport.h"
#include "core/design/LoopModel.h"
#include "core/params/Convert.h"
#include "core/sim/models/PLLPD.h"

namespace pw {
namespace {

using test::Config;
using test::DefaultParams;

// ---- Reading and validation ----

TEST(SimulEntries, ReadingOrderAndFirstFailure) {
    PLLParams p = DefaultParams();
    std::array<std::string, 8> texts = {"50000", "abc", "x", "x", "x", "x", "x", "x"};
    const auto f = ReadSimulEntries(p, false, texts);
    ASSERT_TRUE(f.has_value());
    EXPECT_STREQ(f->entry->editName, "EditSimuldf");
    EXPECT_STREQ(f->message, "Invalid floating format");
    EXPECT_FLOAT_EQ(p.Simulf0, 50000.0f);  // read before the failure
    EXPECT_STREQ(p.ParamTexts[SlotSimulf0], "50000");
    EXPECT_STREQ(p.ParamTexts[SlotSimuldf], "2000");  // unchanged

    texts = {"1", "2", "3", "4.5", "0.002", "2", "10", "0.4"};
    const auto g = ReadSimulEntries(p, false, texts);
    ASSERT_TRUE(g.has_value());
    EXPECT_STREQ(g->entry->editName, "EditSimulnSamp");
    EXPECT_STREQ(g->message, "Invalid integer format");
}

TEST(SimulEntries, AdpllSkipsNSampAndSetsItToOne) {
    PLLParams p = DefaultParams();
    const std::array<std::string, 8> texts = {"1", "2", "3", "junk", "0.002", "2", "10", "0.4"};
    EXPECT_FALSE(ReadSimulEntries(p, true, texts).has_value());
    EXPECT_EQ(p.SimulnSamp, 1u);
    EXPECT_STREQ(p.ParamTexts[SlotSimulnSamp], "4");
    EXPECT_FALSE(CheckSimulEntries(p, true).has_value());
}

// Each entry goes through its slot's member and entry conversion: "4.9" is a float for f0, df,
// dphi, T, SNR and NoiseBW, and no unsigned number for nSamp and ZoomFact although the file's
// loading truncates it to 4 there.
TEST(SimulEntries, EachEntryFillsItsMemberWithItsConversion) {
    struct Case {
        const char* editName;
        const char* caption;
        float PLLParams::*floatMember;
        std::uint32_t PLLParams::*unsignedMember;
    };
    const Case cases[] = {
        {"EditSimulf0", "f0 (Hz)", &PLLParams::Simulf0, nullptr},
        {"EditSimuldf", "df (Hz)", &PLLParams::Simuldf, nullptr},
        {"EditSimuldphi", "dphi (deg)", &PLLParams::Simuldphi, nullptr},
        {"EditSimulnSamp", "nSamp", nullptr, &PLLParams::SimulnSamp},
        {"EditSimulT", "T (s)", &PLLParams::SimulT, nullptr},
        {"EditSimulZoomFact", "ZoomFact", nullptr, &PLLParams::SimulZoomFact},
        {"EditSimulSNR", "SNR (db)", &PLLParams::SimulSNR, nullptr},
        {"EditSimulNoiseBW", "NoiseBW (rel)", &PLLParams::SimulNoiseBW, nullptr},
    };
    ASSERT_EQ(std::size(cases), kSimulEntries.size());
    for (std::size_t i = 0; i < kSimulEntries.size(); ++i) {
        const Case& c = cases[i];
        const SimulEntry& e = kSimulEntries[i];
        SCOPED_TRACE(c.editName);
        EXPECT_STREQ(e.editName, c.editName);
        EXPECT_STREQ(e.caption, c.caption);
        EXPECT_EQ(SimulEntryForSlot(e.slot), &e);

        const PLLParams before = DefaultParams();
        std::array<std::string, 8> texts;
        for (int slot = 0; slot < 8; ++slot) {
            texts[static_cast<std::size_t>(slot)] = before.ParamTexts[slot];
        }
        PLLParams p = before;
        texts[static_cast<std::size_t>(e.slot)] = "4.9";
        const auto f = ReadSimulEntries(p, false, texts);
        if (c.floatMember != nullptr) {
            EXPECT_FALSE(f.has_value());
            EXPECT_EQ(p.*c.floatMember, 4.9f);
            EXPECT_STREQ(p.ParamTexts[e.slot], "4.9");
        } else {
            ASSERT_TRUE(f.has_value());
            EXPECT_EQ(f->entry, &e);
            EXPECT_STREQ(f->message, "Invalid integer format");
            EXPECT_EQ(p.*c.unsignedMember, before.*c.unsignedMember);
            EXPECT_STREQ(p.ParamTexts[e.slot], before.ParamTexts[e.slot]);

            p = before;
            texts[static_cast<std::size_t>(e.slot)] = "-1";
            EXPECT_FALSE(ReadSimulEntries(p, false, texts).has_value());
            EXPECT_EQ(p.*c.unsignedMember, 4294967295u);
        }

        p = before;
        texts[static_cast<std::size_t>(e.slot)] = "x";
        const auto g = ReadSimulEntries(p, false, texts);
        ASSERT_TRUE(g.has_value());
        EXPECT_EQ(g->entry, &e);
        EXPECT_STREQ(g->message,
                     c.floatMember ? "Invalid floating format" : "Invalid integer format");
    }
}

struct RuleCase {
    const char* name;
    float f0, df, dphi;
    std::uint32_t nSamp;
    float T;
    std::uint32_t zoom;
    float bw;
    bool adpll;
    int rule;  // 0: accepted
};

void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << c.name;
}

class SimulRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(SimulRules, FirstBrokenRuleWithItsMessageAndFocus) {
    const RuleCase& c = GetParam();
    PLLParams p = DefaultParams();
    p.Simulf0 = c.f0;
    p.Simuldf = c.df;
    p.Simuldphi = c.dphi;
    p.SimulnSamp = c.nSamp;
    p.SimulT = c.T;
    p.SimulZoomFact = c.zoom;
    p.SimulNoiseBW = c.bw;
    const auto r = CheckSimulEntries(p, c.adpll);
    if (c.rule == 0) {
        EXPECT_FALSE(r.has_value()) << r->message;
        return;
    }
    ASSERT_TRUE(r.has_value());
    const SimulRule& rule = kSimulRules[static_cast<std::size_t>(c.rule - 1)];
    EXPECT_EQ(r->rule, c.rule);
    EXPECT_EQ(r->message, rule.message);
    EXPECT_STREQ(r->focusEdit, rule.focusEdit);
    EXPECT_EQ(r->caption, "Illegal Entry");
}

INSTANTIATE_TEST_SUITE_P(
    Table, SimulRules,
    ::testing::Values(RuleCase{"defaults", 1e5f, 2000, 90, 4, 0.001f, 1, 0.5f, false, 0},
                      RuleCase{"f0zero", 0, 2000, 90, 4, 0.001f, 1, 0.5f, false, 1},
                      RuleCase{"sumNegativeBeforePhase", 1000, -2000, 500, 4, 0.001f, 1, 0.5f,
                               false, 2},
                      RuleCase{"phiHigh", 1e5f, 0, 180.5f, 4, 0.001f, 1, 0.5f, false, 3},
                      RuleCase{"phiLow", 1e5f, 0, -181, 4, 0.001f, 1, 0.5f, false, 3},
                      RuleCase{"phiEdges", 1e5f, 0, -180, 64, 0.001f, 16, 1.0f, false, 0},
                      RuleCase{"phiEdge2", 1e5f, 0, 180, 4, 0.001f, 1, 0.1f, false, 0},
                      RuleCase{"nSamp3", 1e5f, 0, 0, 3, 0.001f, 1, 0.5f, false, 4},
                      RuleCase{"nSamp65", 1e5f, 0, 0, 65, 0.001f, 1, 0.5f, false, 4},
                      RuleCase{"nSampAdpll", 1e5f, 0, 0, 0, 0.001f, 1, 0.5f, true, 0},
                      RuleCase{"Tzero", 1e5f, 0, 0, 4, 0, 1, 0.5f, false, 5},
                      RuleCase{"zoom0", 1e5f, 0, 0, 4, 0.001f, 0, 0.5f, false, 6},
                      RuleCase{"zoom17", 1e5f, 0, 0, 4, 0.001f, 17, 0.5f, false, 6},
                      RuleCase{"bwLow", 1e5f, 0, 0, 4, 0.001f, 1, 0.09f, false, 7},
                      RuleCase{"bwHigh", 1e5f, 0, 0, 4, 0.001f, 1, 1.01f, false, 7}),
    [](const ::testing::TestParamInfo<RuleCase>& i) { return std::string(i.param.name); });

struct SoundCase {
    const char* name;
    LoopCategory cat;
    OscillatorType osc;
    std::uint32_t M, K, ADPLLN, N;
    const char* message;
};

void PrintTo(const SoundCase& c, std::ostream* os) {
    *os << c.name;
}

class SoundRun : public ::testing::TestWithParam<SoundCase> {};

TEST_P(SoundRun, ValuesTheModelsDivideByAreCheckedWhateverTheFileHolds) {
    const SoundCase& c = GetParam();
    PLLParams p = DefaultParams();
    p.M = c.M;
    p.K = c.K;
    p.ADPLLN = c.ADPLLN;
    p.N = c.N;
    const LoopConfig cfg = Config(c.cat, 2, LoopFilterType::PassiveLL, c.osc);
    SimulEngine engine(&p);
    SimulOptions o;
    const SimulOutcome out = engine.Run(cfg, o);
    ASSERT_FALSE(out.ok());
    EXPECT_EQ(out.refusal->message, c.message);
    EXPECT_TRUE(engine.Trace().empty());  // nothing ran
    EXPECT_EQ(engine.SlotOSC_ID_Counter(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SoundRun,
    ::testing::Values(SoundCase{"M0", LoopCategory::ADPLL, OscillatorType::VCO, 0, 8, 16, 1,
                                "M must be positive"},
                      SoundCase{"K0", LoopCategory::ADPLL, OscillatorType::VCO, 64, 0, 16, 1,
                                "K must be positive"},
                      SoundCase{"N0", LoopCategory::ADPLL, OscillatorType::VCO, 64, 8, 0, 1,
                                "N must be positive"},
                      SoundCase{"Prescaler0", LoopCategory::DPLL, OscillatorType::VCOScaler, 64, 8,
                                16, 0, "N must be positive"},
                      SoundCase{"PrescalerNegative", LoopCategory::LPLL, OscillatorType::VCOScaler,
                                64, 8, 16, 4294967295u, "N must be positive"}),
    [](const ::testing::TestParamInfo<SoundCase>& i) { return std::string(i.param.name); });

TEST(SoundRun, OversizedRunIsRefusedBeforeAllocatingAndNamesTimeAndSize) {
    PLLParams p = DefaultParams();
    p.SimulT = 100.0f;  // 10^7 periods at 64 samples: 5 GiB of records
    p.SimulnSamp = 64;
    SimulEngine engine(&p);
    SimulOptions o;
    const SimulOutcome out = engine.Run(Config(LoopCategory::DPLL), o);
    ASSERT_FALSE(out.ok());
    EXPECT_NE(out.refusal->message.find("T = 100 s"), std::string::npos) << out.refusal->message;
    EXPECT_NE(out.refusal->message.find("GiB"), std::string::npos);
    EXPECT_STREQ(out.refusal->focusEdit, "EditSimulT");
    EXPECT_EQ(engine.Trace().capacity(), 0u);

    // Just below the bound the same record count is fine to ask for.
    const SimulSize s = EstimateSimulSize(p, Config(LoopCategory::DPLL), o);
    EXPECT_GT(s.bytes, kSimulMaxBytes);
    p.SimulT = 1.0f;
    EXPECT_FALSE(CheckSimulRunnable(p, Config(LoopCategory::DPLL), o).has_value());
}

TEST(SoundRun, AdpllWithHugeCountersIsRefusedInsteadOfHanging) {
    struct Case {
        std::uint32_t M, N;
        float T;
        const char* message;
    };
    const Case cases[] = {
        // So many clocks per period that a float clock time near 1 would stop advancing,
        // however short the run.
        {2000000000u, 16, 1e-5f, "M * f0 / f1 and 2 * N * f0 / f1 must not exceed 100000"},
        {64, 1000000u, 1e-5f, "must not exceed 100000 clocks per period"},
        // Fine per period, but far too many events in all.
        {50000, 16, 1.0f, "The simulated time T = 1 s needs"},
    };
    for (const Case& c : cases) {
        PLLParams p = DefaultParams();
        ASSERT_FALSE(ReadSimulEntriesFromSlots(p, true).has_value());
        p.M = c.M;
        p.ADPLLN = c.N;
        p.SimulT = c.T;
        SimulEngine engine(&p);
        SimulOptions o;
        const SimulOutcome out = engine.Run(Config(LoopCategory::ADPLL), o);
        ASSERT_FALSE(out.ok());
        EXPECT_NE(out.refusal->message.find(c.message), std::string::npos) << out.refusal->message;
    }
}

// ---- Set-up ----

TEST(SimulSetUp, ModelsFromTheConfiguration) {
    struct Case {
        LoopConfig c;
        SimulTypes t;
    };
    using C = LoopCategory;
    const Case cases[] = {
        {Config(C::LPLL, 2, LoopFilterType::ActiveLL, OscillatorType::VCOScaler),
         {C::LPLL, PDModel::Multiplier, LFModel::ActiveLL, OscModel::VCOScaler}},
        {Config(C::DPLL, 3, LoopFilterType::ActivePI, OscillatorType::VCO, DPLLDetector::PFD),
         {C::DPLL, PDModel::PFD, LFModel::ActivePI, OscModel::VCO}},
        {Config(C::DPLL, 2, LoopFilterType::PassiveLL, OscillatorType::VCO, DPLLDetector::JK),
         {C::DPLL, PDModel::JK, LFModel::PassiveLL, OscModel::VCO}},
        // The ADPLL's own counters whatever the other pages say, and its detector, not the
        // DPLL's.
        {Config(C::ADPLL, 2, LoopFilterType::ActivePI, OscillatorType::VCOScaler, DPLLDetector::PFD,
                ADPLLDetector::JK),
         {C::ADPLL, PDModel::JK, LFModel::KCounter, OscModel::IDCounter}},
    };
    for (const Case& c : cases) {
        const SimulTypes t = SimulTypesFromConfig(c.c);
        EXPECT_EQ(t.loop, c.t.loop);
        EXPECT_EQ(t.pd, c.t.pd);
        EXPECT_EQ(t.lf, c.t.lf);
        EXPECT_EQ(t.osc, c.t.osc);
    }
}

struct StartCase {
    DPLLDetector det;
    LoopCategory cat;
    bool phiStep;
    float dphi;
    double theta;
};

void PrintTo(const StartCase& c, std::ostream* os) {
    *os << names::Join(c.cat, c.det, c.phiStep ? "PhaseStep" : "FrequencyStep", c.dphi);
}

class StartPhase : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartPhase, OscillatorStartsWhereTheDetectorNeedsIt) {
    const StartCase& c = GetParam();
    PLLParams p = DefaultParams();
    p.Simuldphi = c.dphi;
    SimulEngine engine(&p);
    SimulOptions o;
    o.phiStep = c.phiStep;
    engine.SetUpRun(Config(c.cat, 2, LoopFilterType::PassiveLL, OscillatorType::VCO, c.det), o);
    const double f1 = c.phiStep ? p.Simulf0 : p.Simulf0 + p.Simuldf;
    // The JK flip-flop's square wave at rest reaches the VCO through the passive filter's
    // high-frequency gain Tau2 / (Tau1 + Tau2) and speeds it up over the high half-period; all
    // samples of that half but the first (at the centre frequency) add to the phase, so the
    // oscillator starts that much behind its edge half a period later. (The sampled filter's
    // first-sample gain lies a few per cent above Tau2 / (Tau1 + Tau2) at four samples.)
    double lead = 0.0;
    if (c.det == DPLLDetector::JK && c.cat == LoopCategory::DPLL) {
        const double fInf = p.Tau2 / (p.Tau1 + p.Tau2);
        const double n = p.SimulnSamp;
        lead = fInf * (p.PDSatP - SupplyMid(p)) * p.K0 * (n / 2.0 - 1.0) / (n * f1);
        EXPECT_GT(lead, 0.03);
    }
    EXPECT_NEAR(engine.State().sampled.Theta2Start, c.theta - lead, 2e-6 + 0.03 * lead);
    const SampledSignals& s = engine.State().sampled;
    EXPECT_NEAR(s.Theta2End - s.Theta2Start, 2.0 * 3.14159 * p.Simulf0 / (4.0 * f1), 1e-5);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartPhase,
    ::testing::Values(StartCase{DPLLDetector::Exor, LoopCategory::LPLL, false, 0, 3.14159 / 2},
                      StartCase{DPLLDetector::Exor, LoopCategory::DPLL, false, 0, 1.5 * 3.14159},
                      StartCase{DPLLDetector::JK, LoopCategory::DPLL, false, 0, 3.14159},
                      StartCase{DPLLDetector::PFD, LoopCategory::DPLL, false, 0, 0.0},
                      StartCase{DPLLDetector::PFD, LoopCategory::DPLL, true, 90,
                                2 * 3.14159 - 3.14159 / 2},
                      StartCase{DPLLDetector::JK, LoopCategory::DPLL, true, -90, 3.14159 * 1.5}),
    ::testing::PrintToStringParamName());

TEST(SimulSetUp, FilterIsUncheckedFromFiveSamplesAndStaysSo) {
    PLLParams p = DefaultParams();
    p.SimulnSamp = 5;
    SimulEngine engine(&p);
    SimulOptions o;
    o.filter = true;
    ASSERT_TRUE(engine.Run(Config(LoopCategory::DPLL), o).ok());
    EXPECT_FALSE(o.filter);
    EXPECT_EQ(engine.Trace().size(), engine.Setup().steps + 1u);
    p.SimulnSamp = 4;
    ASSERT_TRUE(engine.Run(Config(LoopCategory::DPLL), o).ok());
    EXPECT_FALSE(o.filter);
}

TEST(SimulSetUp, ModelsAreCreatedOnFirstUseAndKept) {
    PLLParams p = DefaultParams();
    SimulEngine engine(&p);
    SimulOptions o;
    EXPECT_EQ(engine.SlotPD_JK(), nullptr);
    ASSERT_TRUE(engine
                    .Run(Config(LoopCategory::DPLL, 2, LoopFilterType::ActivePI,
                                OscillatorType::VCO, DPLLDetector::JK),
                         o)
                    .ok());
    PD_JK* jk = engine.SlotPD_JK();
    ASSERT_NE(jk, nullptr);
    EXPECT_NE(engine.SlotLF_ActivePI(), nullptr);
    EXPECT_EQ(engine.SlotPD_EXOR(), nullptr);
    const FloatVectorType first = engine.Trace();
    ASSERT_TRUE(engine.Run(Config(LoopCategory::DPLL), o).ok());
    ASSERT_TRUE(engine
                    .Run(Config(LoopCategory::DPLL, 2, LoopFilterType::ActivePI,
                                OscillatorType::VCO, DPLLDetector::JK),
                         o)
                    .ok());
    EXPECT_EQ(engine.SlotPD_JK(), jk);
    // A reused model starts every run afresh.
    ASSERT_EQ(engine.Trace().size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        ASSERT_EQ(engine.Trace()[i].first, first[i].first) << i;
        ASSERT_EQ(engine.Trace()[i].second, first[i].second) << i;
    }
}

TEST(SimulSetUp, WarningIsReportedBeforeTheLoopAndTheRunGoesOn) {
    PLLParams p = DefaultParams();
    p.Tau2 = 1e-7f;
    SimulEngine engine(&p);
    SimulOptions o;
    int calls = 0;
    std::size_t traceAtWarning = 99;
    const SimulOutcome out =
        engine.Run(Config(LoopCategory::DPLL), o, [&](const std::string& text, const char* cap) {
            ++calls;
            EXPECT_STREQ(cap, "WARNING");
            EXPECT_NE(text.find("This ratio should be larger than 32"), std::string::npos);
            traceAtWarning = engine.Trace().size();
        });
    ASSERT_TRUE(out.ok());
    EXPECT_TRUE(out.warned);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(traceAtWarning, 0u);
    EXPECT_EQ(engine.Trace().size(), engine.Setup().steps / 4 + 1u);
}

// ---- Record counts ----

struct CountCase {
    LoopCategory cat;
    std::uint32_t nSamp;
    bool filter;
    float T;
};

void PrintTo(const CountCase& c, std::ostream* os) {
    *os << names::Join(c.cat, "NSamp", c.nSamp, c.filter ? "Filtered" : "Unfiltered", "T", c.T);
}

class RecordCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(RecordCount, MatchesTheSteps) {
    const CountCase& c = GetParam();
    PLLParams p = DefaultParams();
    const bool adpll = c.cat == LoopCategory::ADPLL;
    p.SimulnSamp = c.nSamp;
    p.SimulT = c.T;
    if (adpll)
        p.SimulnSamp = 1;
    SimulEngine engine(&p);
    SimulOptions o;
    o.filter = c.filter;
    ASSERT_TRUE(engine.Run(Config(c.cat), o).ok());
    const std::size_t P = static_cast<std::size_t>(std::floor(c.T * (p.Simulf0 + p.Simuldf)));
    EXPECT_EQ(static_cast<std::size_t>(engine.Setup().periods), P);
    std::size_t expected;
    if (adpll) {
        expected = P + 1;
    } else if (c.filter && c.nSamp == 4) {  // the set-up drops the filter from 5 samples
        expected = engine.Setup().steps / 4 + 1;
    } else {
        expected = engine.Setup().steps + 1;
    }
    EXPECT_EQ(engine.Setup().steps, adpll ? P : P * c.nSamp);
    EXPECT_EQ(engine.Trace().size(), expected);
    // The first record is time 0.
    EXPECT_FLOAT_EQ(engine.Trace()[0].first, adpll ? 0.0f : engine.Setup().supplyMid);
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordCount,
                         ::testing::Values(CountCase{LoopCategory::DPLL, 4, false, 0.001f},
                                           CountCase{LoopCategory::DPLL, 4, true, 0.001f},
                                           CountCase{LoopCategory::LPLL, 7, false, 0.0005f},
                                           CountCase{LoopCategory::LPLL, 64, true, 0.0002f},
                                           CountCase{LoopCategory::ADPLL, 1, false, 0.001f},
                                           // Shorter than one period: one record.
                                           CountCase{LoopCategory::DPLL, 4, true, 5e-6f},
                                           CountCase{LoopCategory::LPLL, 4, false, 5e-6f},
                                           CountCase{LoopCategory::ADPLL, 1, false, 5e-6f}),
                         ::testing::PrintToStringParamName());

TEST(RecordCount, FirstFilteredRecordIsTheMeanOfTheFirstFourSamples) {
    PLLParams p = DefaultParams();
    SimulEngine plain(&p);
    SimulOptions o;
    o.filter = false;
    ASSERT_TRUE(plain.Run(Config(LoopCategory::DPLL, 2, LoopFilterType::ActiveLL), o).ok());
    const FloatVectorType raw = plain.Trace();
    SimulEngine averaged(&p);
    o.filter = true;
    ASSERT_TRUE(averaged.Run(Config(LoopCategory::DPLL, 2, LoopFilterType::ActiveLL), o).ok());
    const FloatVectorType& f = averaged.Trace();
    ASSERT_GE(f.size(), 3u);
    for (int r = 1; r <= 2; ++r) {
        double ud = 0.0, uf = 0.0;
        for (int k = 4 * r - 3; k <= 4 * r; ++k) {
            ud += raw[static_cast<std::size_t>(k)].first;
            uf += raw[static_cast<std::size_t>(k)].second;
        }
        EXPECT_NEAR(f[static_cast<std::size_t>(r)].first, ud / 4, 1e-5);
        EXPECT_NEAR(f[static_cast<std::size_t>(r)].second, uf / 4, 1e-5);
    }
    const float f1 = p.Simulf0 + p.Simuldf;  // a frequency step
    EXPECT_DOUBLE_EQ(averaged.RecordSpacing(), 1.0 / f1);
    EXPECT_DOUBLE_EQ(plain.RecordSpacing(), 1.0 / (4.0 * f1));
}

TEST(RecordCount, AdpllPeriodWithoutDcoEdgeRepeatsThePreviousRecord) {
    PLLParams p = DefaultParams();
    ASSERT_FALSE(ReadSimulEntriesFromSlots(p, true).has_value());
    // A reference so much faster than the DCO that some periods see no rising DCO edge.
    p.Simuldf = 60000.0f;
    SimulEngine engine(&p);
    SimulOptions o;
    ASSERT_TRUE(engine.Run(Config(LoopCategory::ADPLL), o).ok());
    const FloatVectorType& t = engine.Trace();
    int repeats = 0;
    for (std::size_t i = 1; i < t.size(); ++i) {
        repeats += (t[i].first == t[i - 1].first && t[i].second == t[i - 1].second) ? 1 : 0;
    }
    EXPECT_GT(repeats, 0);
    const TraceExtremes e = engine.Extremes();
    EXPECT_LE(e.Trace1Min, 0.0f);  // the extremes start at 0
    EXPECT_GE(e.Trace2Max, 0.0f);
}

// ---- Reference ----

TEST(Reference, CleanDpllTableRepeatsEveryPeriod) {
    PLLParams p = DefaultParams();
    SimulEngine engine(&p);
    SimulOptions o;
    ASSERT_TRUE(engine.Run(Config(LoopCategory::DPLL), o).ok());
    const std::vector<float>& t = engine.RefTable();
    ASSERT_EQ(t.size(), 9u * static_cast<std::size_t>(engine.Setup().periods));
    const float rec[9] = {2, 0, 0.5f, -1, -1, 0, 1, 0, -1};
    for (std::size_t i = 0; i < t.size(); ++i) {
        ASSERT_EQ(t[i], rec[i % 9]) << i;
    }
}

TEST(Reference, NoisyCrossingsAreOrderedInsideThePeriod) {
    PLLParams p = DefaultParams();
    p.SimulSNR = 3.0f;
    SimulEngine engine(&p);
    SimulOptions o;
    o.addNoise = true;
    ASSERT_TRUE(engine.Run(Config(LoopCategory::DPLL), o).ok());
    const std::vector<float>& t = engine.RefTable();
    const std::vector<float>& rs = engine.RefSamples();
    ASSERT_EQ(engine.NoiseRaw().size(), 4u * engine.Setup().periods + 265);
    ASSERT_EQ(rs.size(), 4u * engine.Setup().periods + 9);
    int crossings = 0;
    for (int per = 0; per < engine.Setup().periods; ++per) {
        const float* rec = &t[9u * per];
        int count = 0;
        float last = -1.0f;
        for (int i = 0; i < 4; ++i) {
            const float ct = rec[1 + i];
            if (ct == -1.0f)
                continue;
            ++count;
            EXPECT_GE(ct, 0.0f);
            EXPECT_LT(ct, 1.0f);
            EXPECT_GT(ct, last);
            last = ct;
            // Each crossing lies in a quarter whose two samples differ in sign.
            const int q = static_cast<int>(ct * 4.0f);
            EXPECT_LT(rs[4u * per + q + 4] * rs[4u * per + q + 5], 0.0f);
        }
        EXPECT_EQ(rec[0], static_cast<float>(count));
        for (int q = 0; q < 4; ++q)
            EXPECT_EQ(rec[5 + q], rs[4u * per + q + 4]);
        crossings += count;
    }
    // Mostly the two crossings of the reference sine.
    EXPECT_GT(crossings, engine.Setup().periods * 2 - engine.Setup().periods / 5);
}

struct EdgeCase {
    bool phiStep;
    float dphi;
    int refLevel;
    double first, second;
};

void PrintTo(const EdgeCase& c, std::ostream* os) {
    *os << names::Join(c.phiStep ? "PhaseStep" : "FrequencyStep", c.dphi);
}

class AdpllEdges : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(AdpllEdges, CleanReferenceEdgeList) {
    const EdgeCase& c = GetParam();
    PLLParams p = DefaultParams();
    ASSERT_FALSE(ReadSimulEntriesFromSlots(p, true).has_value());
    p.Simuldphi = c.dphi;
    SimulEngine engine(&p);
    SimulOptions o;
    o.phiStep = c.phiStep;
    engine.SetUpRun(Config(LoopCategory::ADPLL), o);
    engine.GenerateReference();
    const std::vector<double>& e = engine.RefEdges();
    ASSERT_EQ(e.size(), 2u * engine.Setup().periods + 1);
    EXPECT_EQ(engine.State().events.RefLevel, c.refLevel);
    EXPECT_DOUBLE_EQ(e[0], c.first);
    EXPECT_DOUBLE_EQ(e[1], c.second);
    EXPECT_FLOAT_EQ(engine.State().events.TNextRefEdge, static_cast<float>(c.first));
}

INSTANTIATE_TEST_SUITE_P(Cases, AdpllEdges,
                         ::testing::Values(EdgeCase{false, 90, 0, 0.0, 0.5},
                                           EdgeCase{true, 90, 1, 0.25, 0.75},
                                           EdgeCase{true, -90, 0, 0.25, 0.75}),
                         ::testing::PrintToStringParamName());

TEST(Reference, NoisyAdpllEdgesIncreaseAndCoverTheRun) {
    PLLParams p = DefaultParams();
    ASSERT_FALSE(ReadSimulEntriesFromSlots(p, true).has_value());
    p.SimulSNR = 10.0f;
    for (bool phi : {false, true}) {
        SimulEngine engine(&p);
        SimulOptions o;
        o.addNoise = true;
        o.phiStep = phi;
        ASSERT_TRUE(engine.Run(Config(LoopCategory::ADPLL), o).ok());
        const std::vector<double>& e = engine.RefEdges();
        ASSERT_FALSE(e.empty());
        EXPECT_GE(e.front(), 0.0);
        for (std::size_t i = 1; i < e.size(); ++i)
            ASSERT_GE(e[i], e[i - 1]);
        EXPECT_GE(e.back(), static_cast<double>(engine.Setup().periods));
    }
}

// ---- Panel helpers ----

TEST(SimulationPanel, ProposedTimeFromTheLoopsThreeDbFrequency) {
    PLLParams p = DefaultParams();
    const LoopConfig c = Config(LoopCategory::LPLL, 1);
    const LoopModel m = LoadLoopModel(p, c);
    const SimulTProposal t = ProposeSimulT(m, c, PoleChoice::Real);
    ASSERT_TRUE(t.ok) << t.error;
    // Order 1, K0 Kd = 130000: f3db just below 20690 Hz.
    EXPECT_NEAR(t.T, 4.0f / 20690.0f, 4.0f / 20690.0f * 0.003f);
    EXPECT_EQ(t.text, "0.000194000");
    ApplySimulTProposal(p, t);
    EXPECT_STREQ(p.ParamTexts[SlotSimulT], "0.000194000");

    FreqSearch failed;
    failed.error = "no loop";
    const SimulTProposal none = ProposeSimulT(failed);
    EXPECT_FALSE(none.ok);
    ApplySimulTProposal(p, none);
    EXPECT_STREQ(p.ParamTexts[SlotSimulT], "0.000194000");
}

// A loop with an f3db of gigahertz: the fixed nine decimals would read 0, which the T entry
// refuses; the proposal then is in exponent form and reads back as the time proposed.
TEST(SimulationPanel, ProposedTimeOfAVeryFastLoopReadsBackAsItself) {
    for (const float f3db : {1.0e9f, 1.6e10f, 3.0e14f}) {
        SCOPED_TRACE(f3db);
        FreqSearch s;
        s.ok = true;
        s.f = f3db;
        const SimulTProposal t = ProposeSimulT(s);
        ASSERT_TRUE(t.ok) << t.error;
        EXPECT_LE(t.text.size(), static_cast<std::size_t>(kParamTextMax));
        const std::optional<float> back = TextToFloat(t.text);
        ASSERT_TRUE(back) << t.text;
        EXPECT_NEAR(*back, 4.0f / f3db, 4.0f / f3db * 1e-3f) << t.text;
        PLLParams p = DefaultParams();
        ApplySimulTProposal(p, t);
        EXPECT_FALSE(CheckSimulEntries(p, false)) << t.text;
    }
    // A loop slow enough for the nine decimals keeps them.
    FreqSearch slow;
    slow.ok = true;
    slow.f = 4.0e8f;
    EXPECT_EQ(ProposeSimulT(slow).text, "0.000000010");
}

TEST(SimulationPanel, CentreFrequencyTravelsBetweenConfigurationAndPanel) {
    PLLParams p = DefaultParams();
    SetSlotText(p, SlotADPLLf0, "250000");
    PrepareSimulSlots(p, Config(LoopCategory::ADPLL));
    EXPECT_STREQ(p.ParamTexts[SlotSimulf0], "250000");
    SetSlotText(p, SlotSimulf0, "123");
    StoreSimulf0Slot(p, Config(LoopCategory::DPLL));
    EXPECT_STREQ(p.ParamTexts[SlotLDPLLf0], "123");
    EXPECT_STREQ(p.ParamTexts[SlotADPLLf0], "250000");
}

}  // namespace
}  // namespace pw
