// The detector, filter and oscillator models stepped by hand.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "CaseNames.h"
#include "SimTestSupport.h"
#include "core/sim/LoopState.h"
#include "core/sim/models/PLLLF.h"
#include "core/sim/models/PLLOsc.h"
#include "core/sim/models/PLLPD.h"

namespace pw {
namespace {

using test::DefaultParams;

// ---- Detectors in sampled mode, driven by an oscillator phase 2 pi t + phi ----

class DetectorBench : public ::testing::Test {
  protected:
    void SetUp() override {
        p = DefaultParams();
        setup.supplyMid = 2.5f;
        p.SimulnSamp = 4;
        setup.f1 = p.Simulf0;
        p.Kd = 1.0f;
    }

    void CleanTable(bool lpll, unsigned periods) {
        const float lp[9] = {0, -1, -1, -1, -1, 0, 0, 0, 0};
        const float dp[9] = {2, 0, 0.5f, -1, -1, 0, 1, 0, -1};
        table.clear();
        for (unsigned i = 0; i < periods; ++i) {
            table.insert(table.end(), lpll ? lp : dp, (lpll ? lp : dp) + 9);
        }
        run.RefTable = table.data();
        run.RefPeriods = periods;
    }

    // Steps the detector over `periods` periods with theta2(t) = 2 pi t + phi and returns the
    // mean Ud of the last period.
    template <class D>
    double MeanUd(D& d, double phi, unsigned periods) {
        const unsigned n = p.SimulnSamp;
        double sum = 0.0;
        s = SampledSignals{};  // a run of its own
        for (unsigned k = 1; k <= periods * n; ++k) {
            s.AtStep(k, n);
            s.Theta2Start = 2.0 * M_PI * (k - 1) / n + phi;
            s.Theta2End = 2.0 * M_PI * k / n + phi;
            d.Step(s);
            if (k > (periods - 1) * n)
                sum += s.Ud;
        }
        return sum / n;
    }

    PLLParams p;
    RunSetup setup;
    SampledSignals s;
    std::vector<float> table;
    PDRunInputs run;
};

struct PhaseCase {
    double phi;       // oscillator phase against the reference, rad
    double expected;  // mean Ud over a period
};

TEST_F(DetectorBench, MultiplierAveragesKdCosineOfThePhase) {
    CleanTable(true, 3);
    for (const PhaseCase& c : {PhaseCase{0.0, 2.5 + 1.0}, PhaseCase{M_PI / 2, 2.5},
                               PhaseCase{M_PI, 2.5 - 1.0}, PhaseCase{-M_PI / 2, 2.5}}) {
        PD_MUL d(&p, &setup);
        d.Attach(run);
        d.Init();
        EXPECT_NEAR(MeanUd(d, c.phi, 3), c.expected, 0.01) << c.phi;
    }
}

TEST_F(DetectorBench, MultiplierClampsToTheDetectorLimits) {
    CleanTable(true, 2);
    p.Kd = 10.0f;
    PD_MUL d(&p, &setup);
    d.Attach(run);
    for (unsigned k = 1; k <= 8; ++k) {
        s.AtStep(k, 4);
        s.Theta2Start = 2.0 * M_PI * (k - 1) / 4;
        s.Theta2End = 2.0 * M_PI * k / 4;
        d.Step(s);
        EXPECT_LE(s.Ud, p.PDSatP);
        EXPECT_GE(s.Ud, p.PDSatN);
    }
}

TEST_F(DetectorBench, ExorGivesLowWhenEqualHighWhenOppositeAndCentreInQuadrature) {
    CleanTable(false, 3);
    struct Case {
        double phi;
        double perSample;  // every sample's value, or NAN when only the mean is fixed
        double mean;
    };
    const Case cases[] = {{0.0, p.PDSatN, p.PDSatN},
                          {M_PI, p.PDSatP, p.PDSatP},
                          {M_PI / 2, NAN, 2.5},
                          {-M_PI / 2, NAN, 2.5}};
    for (const Case& c : cases) {
        PD_EXOR d(&p, &setup);
        d.Attach(run);
        d.Init();
        EXPECT_NEAR(MeanUd(d, c.phi, 3), c.mean, 1e-4) << c.phi;
        if (!std::isnan(c.perSample)) {
            EXPECT_NEAR(s.Ud, c.perSample, 1e-4);
        }
    }
}

TEST_F(DetectorBench, JkDutyFollowsTheDelayOfTheOscillatorEdge) {
    CleanTable(false, 3);
    // The oscillator's rising edge comes (-phi / 2pi mod 1) of a period after the reference's;
    // Q is high in between.
    const PhaseCase cases[] = {
        {M_PI, 2.5}, {M_PI / 2, 0.5 + 4.0 * 0.75}, {-M_PI / 2, 0.5 + 4.0 * 0.25}};
    for (const PhaseCase& c : cases) {
        PD_JK d(&p, &setup);
        d.Attach(run);
        d.Init();
        EXPECT_NEAR(MeanUd(d, c.phi, 3), c.expected, 1e-3) << c.phi;
    }
}

TEST_F(DetectorBench, PfdWithoutEventsHoldsItsState) {
    CleanTable(false, 1);
    std::vector<float> none(9, -1.0f);
    run.RefTable = none.data();
    struct Case {
        int state;
        float ud;
    };
    for (const Case& c : {Case{1, p.PDSatP}, Case{-1, p.PDSatN}, Case{0, 2.5f}}) {
        PD_PFD d(&p, &setup);
        d.Attach(run);
        d.State = c.state;
        // A slow oscillator whose next edge lies far beyond this sample.
        s.AtStep(2, 4);
        d.NextOscEdge = 100.0;
        s.Theta2Start = 1.0;
        s.Theta2End = 1.1;
        d.Step(s);
        EXPECT_FLOAT_EQ(s.Ud, c.ud);
        EXPECT_EQ(d.State, c.state);
    }
}

TEST_F(DetectorBench, PfdOutputIsProportionalToThePhaseError) {
    CleanTable(false, 4);
    struct Case {
        double phi;  // oscillator phase against the reference
        int startState;
        double expected;
    };
    // Started DOWN (the run's start without a phase step), a leading oscillator's edge comes
    // first each period and DOWN lasts until the reference edge. Started neutral, a lagging
    // oscillator leaves UP on from the reference edge to its own.
    const Case cases[] = {{0.5, -1, 2.5 - 2.0 * 0.5 / (2 * M_PI)},
                          {1.0, -1, 2.5 - 2.0 * 1.0 / (2 * M_PI)},
                          {2.0, -1, 2.5 - 2.0 * 2.0 / (2 * M_PI)},
                          {-1.0, 0, 2.5 + 2.0 * 1.0 / (2 * M_PI)},
                          {-0.5, 0, 2.5 + 2.0 * 0.5 / (2 * M_PI)}};
    for (const Case& c : cases) {
        PD_PFD d(&p, &setup);
        d.Attach(run);
        d.Init();
        EXPECT_EQ(d.State, -1);
        d.State = c.startState;
        EXPECT_NEAR(MeanUd(d, c.phi, 4), c.expected, 1e-3) << c.phi;
    }
}

// The PFD takes an oscillator edge in the sample it falls in; the JK flip-flop takes one up to
// 0.006 rad past the sample's end already (its sample then averages a little above its level).
TEST_F(DetectorBench, EdgeIsTakenInTheSampleItFallsInOrForTheJkJustBefore) {
    CleanTable(false, 1);
    std::vector<float> none(9, -1.0f);
    run.RefTable = none.data();
    struct Case {
        double beyond;  // how far the edge lies past Theta2End, rad
        bool pfdNow;    // the PFD's UP is reset in this sample
        bool jkNow;     // the JK's Q is
    };
    for (const Case& c : {Case{-0.005, true, true}, Case{0.0, true, true}, Case{1e-6, false, true},
                          Case{0.005, false, true}, Case{0.007, false, false}}) {
        auto check = [&](auto& d, bool now) {
            d.Attach(run);
            d.State = 1;
            s.AtStep(2, 4);
            d.NextOscEdge = 2.0 * M_PI;
            s.Theta2End = 2.0 * M_PI - c.beyond;
            s.Theta2Start = s.Theta2End - M_PI / 2;
            d.Step(s);
            EXPECT_EQ(d.State, now ? 0 : 1) << c.beyond;
            // Never behind the first edge above the sample end.
            EXPECT_GE(d.NextOscEdge,
                      2.0 * M_PI * (std::floor(s.Theta2End / (2 * M_PI)) + 1) - 1e-9);
            EXPECT_DOUBLE_EQ(d.NextOscEdge, now ? 4.0 * M_PI : 2.0 * M_PI);
        };
        PD_PFD pfd(&p, &setup);
        check(pfd, c.pfdNow);
        PD_JK jk(&p, &setup);
        check(jk, c.jkNow);
    }
}

TEST_F(DetectorBench, PfdEdgeJustAfterTheReferenceGivesAShortUpPulseInItsOwnSample) {
    // The oscillator's rising edge a little after the period's end, where the reference rises:
    // in lock with a small lag. The last sample of the period has no pulse, the first of the
    // next one UP for the lag, and neither on-time is ever negative.
    CleanTable(false, 2);
    for (double lag : {1e-5, 1e-3, 0.005, 0.05}) {
        PD_PFD d(&p, &setup);
        d.Attach(run);
        d.Init();
        d.State = 0;
        d.NextOscEdge = 2.0 * M_PI;
        const double perSample = 2.0 * M_PI / p.SimulnSamp;
        double upTime = 0.0;
        // Samples 4 and 5: the last of period 0 and the first of period 1.
        for (std::uint32_t k = 4; k <= 5; ++k) {
            s.AtStep(k, p.SimulnSamp);
            s.Theta2Start = perSample * (k - 1) - lag;
            s.Theta2End = s.Theta2Start + perSample;
            d.Step(s);
            EXPECT_GE(s.PFDUpTime, 0.0f) << lag;
            EXPECT_EQ(s.PFDDownTime, 0.0f) << lag;
            if (k == 4) {
                EXPECT_EQ(s.PFDUpTime, 0.0f) << lag;
            }
            upTime += s.PFDUpTime;
        }
        EXPECT_NEAR(upTime, lag / (2.0 * M_PI), 1e-6) << lag;
        EXPECT_EQ(d.State, 0) << lag;
    }
}

TEST_F(DetectorBench, CrossingAtTheSampleEndBelongsToTheNextSample) {
    // One rising crossing at exactly 0.25, the boundary between samples 1 and 2.
    std::vector<float> rec = {1, 0.25f, -1, -1, -1, 0, 0, 0, 0};
    run.RefTable = rec.data();
    run.RefPeriods = 1;
    PD_EXOR d(&p, &setup);
    d.Attach(run);
    d.Init();  // reference starts low
    // Oscillator held high and slow so that only the reference changes.
    auto step = [&](unsigned k) {
        s.AtStep(k, 4);
        s.Theta2Start = 0.1 + 0.01 * (k - 1);
        s.Theta2End = 0.1 + 0.01 * k;
        d.Step(s);
        return s.Ud;
    };
    EXPECT_FLOAT_EQ(step(1), p.PDSatP);  // low against high over the whole first sample
    EXPECT_FLOAT_EQ(step(2), p.PDSatN);  // the crossing at its start flips the reference
}

TEST(DetectorEvents, ExorAndJkFollowTheLevels) {
    PLLParams p = DefaultParams();
    RunSetup setup;
    setup.types.loop = LoopCategory::ADPLL;
    EventSignals e;
    PD_EXOR x(&p, &setup);
    PD_JK jk(&p, &setup);
    struct Case {
        int ref, dco, exor;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{1, 0, 1}, Case{0, 1, 1}, Case{1, 1, 0}}) {
        e.RefLevel = c.ref;
        e.DCOLevel = c.dco;
        e.RefEdgeFlag = e.DCOEdgeFlag = true;
        x.StepEvent(e);
        EXPECT_EQ(e.PDState, c.exor);
        EXPECT_FALSE(e.RefEdgeFlag);
        EXPECT_FALSE(e.DCOEdgeFlag);
    }
    e.RefLevel = 1;
    e.DCOLevel = 0;
    jk.InitEvents(e);
    EXPECT_EQ(e.PDState, 1);
    e.DCOLevel = 1;
    e.DCOEdgeFlag = true;
    jk.StepEvent(e);  // rising DCO edge resets
    EXPECT_EQ(e.PDState, 0);
    e.RefLevel = 0;
    e.RefEdgeFlag = true;
    jk.StepEvent(e);  // falling reference edge does not set
    EXPECT_EQ(e.PDState, 0);
    e.RefLevel = 1;
    e.RefEdgeFlag = true;
    jk.StepEvent(e);
    EXPECT_EQ(e.PDState, 1);
}

// ---- Loop filters ----

class FilterBench : public ::testing::Test {
  protected:
    void SetUp() override {
        p = DefaultParams();
        setup.supplyMid = 2.5f;
        p.SimulnSamp = 4;
        setup.f1 = 100000.0f;
        setup.types.pd = PDModel::Exor;
    }
    PLLParams p;
    RunSetup setup;
    SampledSignals s;
};

TEST_F(FilterBench, LeadLagStepResponseSettlesAtItsGain) {
    struct Case {
        LoopFilterType type;
        float gain;
    };
    for (const Case& c :
         {Case{LoopFilterType::PassiveLL, 1.0f}, Case{LoopFilterType::ActiveLL, 10.0f}}) {
        const bool passiveLL = c.type == LoopFilterType::PassiveLL;
        p.LFSatP = 1000.0f;  // keep the active section out of its limits
        p.LFSatN = -1000.0f;
        LF_PassiveLL passive(&p, &setup);
        LF_ActiveLL active(&p, &setup);
        const FilterSimplification note = passiveLL ? passive.Init() : active.Init();
        EXPECT_FALSE(note.warned);
        EXPECT_FALSE(note.bypassed);
        s.Ud = s.UdPrev = s.Uf = s.UfPrev = 2.5f;
        for (int i = 0; i < 20000; ++i) {
            s.UdPrev = s.Ud;
            s.Ud = 3.5f;
            passiveLL ? passive.Step(s) : active.Step(s);
        }
        EXPECT_NEAR(s.Uf - 2.5f, c.gain, 1e-3 * c.gain) << names::Part(c.type);
    }
}

TEST_F(FilterBench, PiIntegratesUntilItsLimit) {
    LF_ActivePI pi(&p, &setup);
    EXPECT_FALSE(pi.Init().warned);
    EXPECT_FLOAT_EQ(pi.A1, -1.0f);
    s.Ud = s.UdPrev = s.Uf = s.UfPrev = 2.5f;
    float last = s.Uf;
    for (int i = 0; i < 2000; ++i) {
        s.UdPrev = s.Ud;
        s.Ud = 3.5f;
        pi.Step(s);
        EXPECT_GE(s.Uf, last);
        last = s.Uf;
    }
    EXPECT_FLOAT_EQ(s.Uf, p.LFSatP);
}

TEST_F(FilterBench, PiWithoutZeroIsAPureIntegratorWithoutWarning) {
    p.Tau2 = 0.0f;
    LF_ActivePI pi(&p, &setup);
    EXPECT_FALSE(pi.Init().warned);
    // Ts = 1 / (nSamp f1) = 2.5 us.
    EXPECT_FLOAT_EQ(pi.Ts, 1.0f / (4.0f * 100000.0f));
    EXPECT_FLOAT_EQ(pi.B0, pi.Ts / (2.0f * p.Tau1));
    EXPECT_FLOAT_EQ(pi.B1, pi.Ts / (2.0f * p.Tau1));
}

TEST_F(FilterBench, OnlyTheActiveSectionsLimit) {
    using T = LoopFilterType;
    struct Case {
        T type;
        bool limits;
    };
    for (const Case& c :
         {Case{T::PassiveLL, false}, Case{T::ActiveLL, true}, Case{T::ActivePI, true}}) {
        LF_PassiveLL a(&p, &setup);
        LF_ActiveLL b(&p, &setup);
        LF_ActivePI d(&p, &setup);
        LF* lf = c.type == T::PassiveLL  ? static_cast<LF*>(&a)
                 : c.type == T::ActiveLL ? static_cast<LF*>(&b)
                                         : &d;
        c.type == T::PassiveLL ? a.Init() : c.type == T::ActiveLL ? b.Init() : d.Init();
        // A large input beyond the filter limits.
        lf->A1 = 0.0f;
        lf->B0 = 10.0f;
        lf->B1 = 0.0f;
        s.Ud = 3.5f;
        s.Uf = 2.5f;
        c.type == T::PassiveLL ? a.Step(s) : c.type == T::ActiveLL ? b.Step(s) : d.Step(s);
        if (c.limits) {
            EXPECT_FLOAT_EQ(s.Uf, p.LFSatP) << names::Part(c.type);
        } else {
            EXPECT_FLOAT_EQ(s.Uf, 12.5f) << names::Part(c.type);
        }
    }
}

struct RatioCase {
    LoopFilterType type;
    float tau1, tau2;
    int warning, bypass;
    float tau1Used, tau2Used;
    std::int32_t minRatio;
};

void PrintTo(const RatioCase& c, std::ostream* os) {
    *os << names::Join("Type", c.type, "Tau1", c.tau1, "Tau2", c.tau2);
}

class SamplingRatio : public FilterBench, public ::testing::WithParamInterface<RatioCase> {};

TEST_P(SamplingRatio, SimplifiesTheSectionAndSaysHow) {
    const RatioCase& c = GetParam();
    p.Tau1 = c.tau1;
    p.Tau2 = c.tau2;
    LF_PassiveLL a(&p, &setup);
    LF_ActiveLL b(&p, &setup);
    LF_ActivePI d(&p, &setup);
    const FilterSimplification f = c.type == LoopFilterType::PassiveLL  ? a.Init()
                                   : c.type == LoopFilterType::ActiveLL ? b.Init()
                                                                        : d.Init();
    EXPECT_EQ(f.warned, c.warning != 0);
    EXPECT_EQ(f.bypassed, c.bypass != 0);
    EXPECT_FLOAT_EQ(f.tau1Used, c.tau1Used);
    EXPECT_FLOAT_EQ(f.tau2Used, c.tau2Used);
    EXPECT_EQ(f.minRatio, c.minRatio);
}

// Ts = 2.5 us, Ts/pi' = 0.796 us.
INSTANTIATE_TEST_SUITE_P(
    Cases, SamplingRatio,
    ::testing::Values(
        // Both representable: nothing is left out, and nothing is reported.
        RatioCase{LoopFilterType::PassiveLL, 5e-4f, 5e-5f, 0, 0, 0.0f, 0.0f, 0},
        // Zero too fast: dropped; ratio ceil(1/(pi' 5e-7 1e5)) = 7.
        RatioCase{LoopFilterType::PassiveLL, 5e-4f, 5e-7f, 1, 0, 5e-4f + 5e-7f, 0.0f, 7},
        RatioCase{LoopFilterType::ActiveLL, 5e-4f, 5e-7f, 1, 0, 5e-4f, 0.0f, 7},
        // Pole too fast as well: bypassed; ratio by the larger need.
        RatioCase{LoopFilterType::ActiveLL, 2e-7f, 1e-7f, 1, 1, 0.0f, 0.0f, 32},
        // Passive pole Tau1 + Tau2 too fast with the zero representable is impossible; with
        // Tau2 = 0 the zero is absent and only Tau1 asks for a ratio.
        RatioCase{LoopFilterType::ActiveLL, 5e-7f, 0.0f, 1, 1, 0.0f, 0.0f, 7},
        // Both 0: no ratio helps.
        RatioCase{LoopFilterType::PassiveLL, 0.0f, 0.0f, 1, 1, 0.0f, 0.0f, kLFMinRatioUnbounded},
        // Lead-lag without zero but a good pole: the dropped zero asks for nothing finite.
        RatioCase{LoopFilterType::PassiveLL, 5e-4f, 0.0f, 1, 0, 5e-4f, 0.0f, kLFMinRatioUnbounded},
        // PI: floor(1/(pi' 5e-7 1e5)) + 1 = 7.
        RatioCase{LoopFilterType::ActivePI, 5e-4f, 5e-7f, 1, 0, 5e-4f, 0.0f, 7}),
    ::testing::PrintToStringParamName());

TEST(SamplingRatioWarning, TextPiecesAndUnboundedRatio) {
    FilterSimplification p;
    p.warned = true;
    p.minRatio = 7;
    p.tau1Used = 0.0005005f;
    p.tau2Used = 0.0f;
    EXPECT_EQ(SamplingRatioWarningText(p),
              "For the specified values of Tau1 and Tau2 the ratio of\r\n"
              "sampling frequency to center frequency should be chosen larger.\r\n"
              "This ratio should be larger than 7\r\n"
              "Current Simulation uses the default values\r\n"
              "\tTau1 = 0.000501\r\n"
              "\tTau2 = 0");
    p.minRatio = kLFMinRatioUnbounded;
    const std::string t = SamplingRatioWarningText(p);
    EXPECT_NE(t.find("larger than any finite value (a time constant is 0)\r\n"), std::string::npos);
    EXPECT_EQ(t.find("-1"), std::string::npos);
}

TEST_F(FilterBench, PassiveLeadLagUnderPfdDriveChargesTowardTheUpLevel) {
    setup.types.pd = PDModel::PFD;
    LF_PassiveLL lf(&p, &setup);
    lf.Init();
    s.Uf = 2.5f;
    // UP for the whole sample, every sample: the capacitor charges toward PDSatP and the
    // output includes the drop over Tau2's resistor.
    float lastX = lf.XIn;
    for (int i = 0; i < 10; ++i) {
        s.PFDUpTime = 0.25f;
        s.PFDDownTime = 0.0f;
        lf.Step(s);
        EXPECT_GT(lf.XIn, lastX);
        lastX = lf.XIn;
        const float expected =
            lf.XIn + (p.PDSatP - lf.XIn) * 0.25f * 4.0f * p.Tau2 / (p.Tau1 + p.Tau2);
        EXPECT_FLOAT_EQ(s.Uf, expected);
    }
    // No pulses: the output is the capacitor voltage.
    s.PFDUpTime = 0.0f;
    lf.Step(s);
    EXPECT_FLOAT_EQ(s.Uf, lf.XIn);
}

TEST(KCounter, CarryPatternForKEight) {
    PLLParams p = DefaultParams();
    p.K = 8;
    RunSetup setup;
    EventSignals e;
    LF_KCounter kc(&p, &setup);
    kc.Init();
    e.PDState = 1;
    const int expected[] = {0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 1};  // counts 1..7, 0, 1..4
    int rises = 0;
    int prev = 0;
    for (int i = 0; i < 8; ++i) {
        kc.Step(e);
        EXPECT_EQ(e.KCarry ? 1 : 0, expected[i]) << "clock " << i + 1;
        rises += (e.KCarry && prev == 0) ? 1 : 0;
        prev = e.KCarry ? 1 : 0;
    }
    EXPECT_EQ(rises, 1);
    EXPECT_EQ(kc.UpCount, 0u);
    EXPECT_FALSE(e.KBorrow);
    // The other counter runs on its own.
    e.PDState = 0;
    for (int i = 0; i < 4; ++i)
        kc.Step(e);
    EXPECT_TRUE(e.KBorrow);
    EXPECT_EQ(kc.DownCount, 4u);
    EXPECT_EQ(kc.UpCount, 0u);
}

// ---- Oscillators ----

TEST(Vco, AdvanceAtCentreSaturationAndFloor) {
    PLLParams p = DefaultParams();
    RunSetup setup;
    setup.supplyMid = 2.5f;
    p.SimulnSamp = 4;
    setup.f1 = p.Simulf0;
    p.N = 3;
    for (int kind = 0; kind < 2; ++kind) {
        OSC_VCO v(&p, &setup);
        OSC_VCO_N vn(&p, &setup);
        // The oscillators take their constants from the record at the start of a run.
        auto start = [&] { kind == 0 ? v.Init() : vn.Init(); };
        start();
        SampledSignals s;
        auto advance = [&](float uf) {
            s.Uf = uf;
            s.Theta2End = 1000.0;
            kind == 0 ? v.Step(s) : vn.Step(s);
            EXPECT_DOUBLE_EQ(s.Theta2Start, 1000.0);
            return s.Theta2End - s.Theta2Start;
        };
        EXPECT_NEAR(advance(2.5f), 2.0 * 3.14159 / 4.0, 1e-6);
        EXPECT_DOUBLE_EQ(advance(p.VCOSatP + 3.0f), advance(p.VCOSatP));
        EXPECT_DOUBLE_EQ(advance(p.VCOSatN - 3.0f), advance(p.VCOSatN));
        // A control voltage that would drive Omega below zero gives the 1 % floor.
        p.K0 = 1.0e7f;
        start();
        const double n = kind == 0 ? 1.0 : 3.0;
        EXPECT_NEAR(advance(0.5f), 0.02 * 3.14159 * n * p.Simulf0 / (4.0 * setup.f1 * n), 1e-6);
        p.K0 = 130000.0f;
    }
}

class IDCounter : public ::testing::Test {
  protected:
    void SetUp() override {
        p = DefaultParams();
        p.ADPLLN = 16;
        setup.types.pd = PDModel::Exor;
        id = std::make_unique<OSC_ID_Counter>(&p, &setup);
        id->Init(e);
    }
    // Clocks until the next rising DCO edge; also counts the enabled counts.
    int ClocksToRise(int* counts = nullptr) {
        for (int clock = 1; clock < 1000; ++clock) {
            const bool enabled = id->CountEnable;
            e.DCOEdgeFlag = false;
            id->Step(e);
            if (counts && enabled)
                ++*counts;
            if (e.DCOEdgeFlag && e.DCOLevel == 1)
                return clock;
        }
        return -1;
    }
    PLLParams p;
    RunSetup setup;
    EventSignals e;
    std::unique_ptr<OSC_ID_Counter> id;
};

TEST_F(IDCounter, StartsFromTheExorValueAndRunsAtThirtyTwoClocks) {
    EXPECT_EQ(id->Count, 11u);
    EXPECT_EQ(e.DCOLevel, 0);
    int counts = 0;
    ClocksToRise(&counts);
    EXPECT_EQ(counts, 5);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ClocksToRise(), 32);
}

TEST_F(IDCounter, JkStartValue) {
    setup.types.pd = PDModel::JK;
    id->Init(e);
    EXPECT_EQ(id->Count, 7u);
    EXPECT_EQ(e.DCOLevel, 1);
}

TEST_F(IDCounter, CarryInsertsAndBorrowDeletesOneCount) {
    struct Case {
        bool carry;
        int period;  // clocks from one rising DCO edge to the next
    };
    for (const Case& c : {Case{true, 31}, Case{false, 33}}) {
        ClocksToRise();
        bool& line = c.carry ? e.KCarry : e.KBorrow;
        int clocks = 0;
        auto step = [&] {
            e.DCOEdgeFlag = false;
            id->Step(e);
            ++clocks;
            return e.DCOEdgeFlag && e.DCOLevel == 1;
        };
        line = true;
        for (int i = 0; i < 6; ++i)
            step();
        line = false;  // the counter wraps: a falling edge
        // The pulse comes on the clock whose toggle state admits it: 1 for an increment, 0 for
        // a decrement.
        bool toggleBefore = false;
        ClockedFF& pulse = c.carry ? id->IncPulse : id->DecPulse;
        while (!pulse.Q) {
            toggleBefore = id->ToggleQ;
            ASSERT_FALSE(step());
            ASSERT_LT(clocks, 12);
        }
        EXPECT_EQ(toggleBefore, c.carry);
        // Increment: the two following clocks both count; decrement: neither does.
        const std::uint32_t count = id->Count;
        ASSERT_FALSE(step());
        ASSERT_FALSE(step());
        EXPECT_EQ((id->Count + 16 - count) % 16, c.carry ? 2u : 0u);
        while (!step())
            ASSERT_LT(clocks, 100);
        EXPECT_EQ(clocks, c.period);
        line = false;
    }
}

TEST_F(IDCounter, RisingEdgeTimesAreRecordedFromTheRunStart) {
    e.period = 1000001;
    e.TNextIDClock = 0.25f;
    ClocksToRise();
    EXPECT_TRUE(e.DCOEdgeSeen);
    EXPECT_DOUBLE_EQ(e.TDCOEdge, 1000001.25);
    e.TNextIDClock = 0.75f;
    ClocksToRise();
    // A second edge in the same period moves the first into TDCOEdgePrev.
    EXPECT_DOUBLE_EQ(e.TDCOEdgePrev, 1000001.25);
    EXPECT_DOUBLE_EQ(e.TDCOEdge, 1000001.75);
}

}  // namespace
}  // namespace pw
