// The event-driven charge-pump loop against independent truth:
//  - small jumps against the linear loop: the program's overlay, and the overlay itself against
//    a Runge-Kutta integration of the linearised circuit written here;
//  - lock time against that integration, where the loop stays linear;
//  - the periodic steady state against the charge balance of one period (leakage, mismatch),
//    and no drift over 10^6 periods;
//  - large jumps that slew against an averaged model of the saturated detector (written here),
//    and the VCO held at a rail against the same model's beat;
//  - the charge the pump delivers against the capacitors' charge, period by period;
//  - the noise against the budget's integral through the loop;
//  - reproducibility, thinning, stopping and the option rules.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

#include "ChargePumpTestSupport.h"
#include "core/chargepump/ChargePumpDesign.h"
#include "core/chargepump/ChargePumpSim.h"

namespace pw {
namespace {

using test::HandOpenLoop;
using test::Synthesiser;

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// ---------------------------------------------------------------------------------------------
// The linearised loop as a circuit: the pump's mean current Icp/(2 pi) times the phase error
// into the drawn capacitors and resistors, the VCO's phase deviation as the integral of
// 2 pi Kvco Vtune, integrated by fourth-order Runge-Kutta at ten steps a reference period.
// State: the capacitor voltages (from the start) and the VCO's phase deviation (rad).
using State = std::array<double, 5>;

struct LinearTruth {
    std::vector<double> frequencyHz;  // deviation, averaged over each period, at t = k T
    std::vector<double> phaseErrorRad;
};

// refPhase(t): the reference's phase against the divided VCO's nominal, rad; n the divider.
LinearTruth IntegrateLinear(const ChargePumpParts& p, const ChargePumpSettings& s, double n,
                            const std::function<double(double)>& refPhase, double period,
                            std::size_t periods) {
    auto derivative = [&](double t, const State& x) {
        const double pump = s.icpA / kTwoPi * (refPhase(t) - x[4] / n);
        const double i2 = (x[0] - x[1]) / p.r2;
        const double i3 = p.order >= 3 ? (x[0] - x[2]) / p.r3 : 0.0;
        const double i4 = p.order >= 4 ? (x[2] - x[3]) / p.r4 : 0.0;
        const double tune = p.order == 2 ? x[0] : (p.order == 3 ? x[2] : x[3]);
        State d{};
        d[0] = (pump - i2 - i3) / p.c1;
        d[1] = i2 / p.c2;
        d[2] = p.order >= 3 ? (i3 - i4) / p.c3 : 0.0;
        d[3] = p.order >= 4 ? i4 / p.c4 : 0.0;
        d[4] = kTwoPi * s.kvcoHzPerV * tune;
        return d;
    };
    constexpr int kSteps = 10;
    const double h = period / kSteps;
    State x{};
    LinearTruth out;
    out.frequencyHz.push_back(0.0);
    out.phaseErrorRad.push_back(refPhase(0.0));
    double t = 0.0;
    for (std::size_t k = 1; k < periods; ++k) {
        const double before = x[4];
        for (int i = 0; i < kSteps; ++i) {
            auto add = [](const State& a, const State& b, double f) {
                State r;
                for (std::size_t j = 0; j < r.size(); ++j)
                    r[j] = a[j] + f * b[j];
                return r;
            };
            const State k1 = derivative(t, x);
            const State k2 = derivative(t + h / 2, add(x, k1, h / 2));
            const State k3 = derivative(t + h / 2, add(x, k2, h / 2));
            const State k4 = derivative(t + h, add(x, k3, h));
            for (std::size_t j = 0; j < x.size(); ++j)
                x[j] += h / 6.0 * (k1[j] + 2.0 * k2[j] + 2.0 * k3[j] + k4[j]);
            t = static_cast<double>(k - 1) * period + (i + 1) * h;
        }
        out.frequencyHz.push_back((x[4] - before) / (kTwoPi * period));
        out.phaseErrorRad.push_back(refPhase(t) - x[4] / n);
    }
    return out;
}

// The truth for a run's stimulus (the loop of the new divider after a divider jump).
LinearTruth TruthOf(const ChargePumpRun& run, const ChargePumpParts& parts, std::size_t periods) {
    const ChargePumpSettings& s = run.settings;
    const ChargePumpStimulus& st = run.stimulus;
    switch (st.kind) {
        case ChargePumpStimulusKind::DividerJump: {
            const double ramp = kTwoPi * (st.nTo - s.n) * s.fPfdHz / st.nTo;
            return IntegrateLinear(
                parts, s, st.nTo, [=](double t) { return ramp * t; }, 1.0 / s.fPfdHz, periods);
        }
        case ChargePumpStimulusKind::ReferenceStep: {
            const double ramp = kTwoPi * (st.fRefToHz - s.fPfdHz);
            return IntegrateLinear(
                parts, s, s.n, [=](double t) { return ramp * t; }, 1.0 / st.fRefToHz, periods);
        }
        case ChargePumpStimulusKind::PhaseStep:
        case ChargePumpStimulusKind::None: {
            const double step = st.phaseStepDeg * std::numbers::pi / 180.0;
            return IntegrateLinear(
                parts, s, s.n, [=](double) { return step; }, 1.0 / s.fPfdHz, periods);
        }
    }
    return {};
}

struct SmallCase {
    std::string name;
    int order;
    ChargePumpStimulus stimulus;
};

std::ostream& operator<<(std::ostream& os, const SmallCase& c) {
    return os << c.name;
}

ChargePumpStimulus Divider(double nTo) {
    ChargePumpStimulus s;
    s.kind = ChargePumpStimulusKind::DividerJump;
    s.nTo = nTo;
    s.atPeriod = 20;
    return s;
}
ChargePumpStimulus Reference(double fTo) {
    ChargePumpStimulus s;
    s.kind = ChargePumpStimulusKind::ReferenceStep;
    s.fRefToHz = fTo;
    s.atPeriod = 20;
    return s;
}
ChargePumpStimulus Phase(double deg) {
    ChargePumpStimulus s;
    s.kind = ChargePumpStimulusKind::PhaseStep;
    s.phaseStepDeg = deg;
    s.atPeriod = 20;
    return s;
}

class SmallJumpTest : public ::testing::TestWithParam<SmallCase> {};

// Within 2 % of the excursion of the run against the linear theory of the designed parts, and
// the theory within 0.1 % against the integration.
//
// A phase step differs in one way the theory cannot know: the detector hands over each period's
// charge as one pulse at the period's start, where the theory's continuous current would spread
// it over the period, so a step of the phase error (unlike a ramp, whose samples stand for the
// periods around them) is acted on half a period early. Against the theory half a period later
// its phase error keeps within the 2 %; its frequency, the derivative, rises within a few
// periods where pulse and mean current differ most, and keeps within 6 %.
TEST_P(SmallJumpTest, FollowsTheLinearLoop) {
    const SmallCase& c = GetParam();
    ChargePumpRun run;
    run.settings = Synthesiser(c.order);
    run.stimulus = c.stimulus;
    run.options.periods = 1500;
    const ChargePumpRunResult r = RunChargePump(run);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.periodsPerBucket, 1);
    const ChargePumpLinearOverlay lin = LinearOverlayOf(run);
    ASSERT_TRUE(lin.ok) << lin.error;
    const std::size_t at = static_cast<std::size_t>(c.stimulus.atPeriod);
    ASSERT_EQ(lin.tS.size(), r.trace.size() - at);
    const LinearTruth truth = TruthOf(run, r.parts, lin.tS.size());
    const double f0 = run.settings.n * run.settings.fPfdHz;

    double fExcursion = 0.0, pExcursion = 0.0;
    for (std::size_t k = 0; k < lin.tS.size(); ++k) {
        fExcursion = std::max(fExcursion, std::abs(lin.frequencyHz[k] - f0));
        pExcursion = std::max(pExcursion, std::abs(lin.phaseErrorRad[k]));
    }
    ASSERT_GT(fExcursion, 0.0);
    ASSERT_GT(pExcursion, 0.0);
    EXPECT_LT(pExcursion, std::numbers::pi) << "the case is meant to stay linear";
    const bool phaseStep = c.stimulus.kind == ChargePumpStimulusKind::PhaseStep;
    // The theory at t (k) or half a period later (the mean of the neighbours; the phase error's
    // step itself stays at 0).
    auto theory = [&](const std::vector<double>& v, std::size_t k, bool atStep) {
        if (!phaseStep || k + 1 >= v.size() || atStep)
            return v[k];
        return 0.5 * (v[k] + v[k + 1]);
    };
    double fWorst = 0.0, pWorst = 0.0, fTheory = 0.0, pTheory = 0.0;
    for (std::size_t k = 0; k + 1 < lin.tS.size(); ++k) {
        const ChargePumpTracePoint& pt = r.trace[at + k];
        EXPECT_NEAR(pt.tS - r.measures.stimulusTimeS, lin.tS[k], 1e-12);
        fWorst = std::max(fWorst, std::abs(pt.frequencyHz - theory(lin.frequencyHz, k, false)));
        pWorst =
            std::max(pWorst, std::abs(pt.phaseErrorRad - theory(lin.phaseErrorRad, k, k == 0)));
        fTheory = std::max(fTheory, std::abs(lin.frequencyHz[k] - f0 - truth.frequencyHz[k]));
        pTheory = std::max(pTheory, std::abs(lin.phaseErrorRad[k] - truth.phaseErrorRad[k]));
    }
    EXPECT_LT(fWorst, (phaseStep ? 0.06 : 0.02) * fExcursion)
        << "frequency excursion " << fExcursion << " Hz";
    EXPECT_LT(pWorst, 0.02 * pExcursion) << "phase excursion " << pExcursion << " rad";
    EXPECT_LT(fTheory, 1e-3 * fExcursion);
    EXPECT_LT(pTheory, 1e-3 * pExcursion);
    EXPECT_EQ(r.measures.cycleSlips, 0);
    EXPECT_EQ(r.measures.railSeconds, 0.0);
    ASSERT_TRUE(r.measures.lockTimeS);
    EXPECT_NEAR(r.measures.finalFrequencyHz, r.measures.targetFrequencyHz, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(
    Stimuli, SmallJumpTest,
    ::testing::Values(SmallCase{"Order2_N200_To_201", 2, Divider(201)},
                      SmallCase{"Order3_N200_To_201", 3, Divider(201)},
                      SmallCase{"Order4_N200_To_201", 4, Divider(201)},
                      SmallCase{"Order3_N200_To_199", 3, Divider(199)},
                      SmallCase{"Order4_N200_To_198", 4, Divider(198)},
                      SmallCase{"Order2_Ref_Plus0p4pct", 2, Reference(1.004e6)},
                      SmallCase{"Order4_Ref_Minus0p3pct", 4, Reference(0.997e6)},
                      SmallCase{"Order2_Phase_30deg", 2, Phase(30.0)},
                      SmallCase{"Order3_Phase_Minus60deg", 3, Phase(-60.0)},
                      SmallCase{"Order4_Phase_45deg", 4, Phase(45.0)}),
    [](const auto& info) { return info.param.name; });

// The last time the period-mean frequency deviation lies further than tol from jump, between
// the periods around it.
double TruthLockTime(const LinearTruth& t, double jump, double tol, double period) {
    std::size_t last = 0;
    for (std::size_t k = t.frequencyHz.size(); k-- > 0;) {
        if (std::abs(t.frequencyHz[k] - jump) > tol) {
            last = k;
            break;
        }
    }
    const double e0 = std::abs(t.frequencyHz[last] - jump);
    const double e1 = std::abs(t.frequencyHz[last + 1] - jump);
    return (static_cast<double>(last) + (e0 - tol) / (e0 - e1)) * period;
}

struct LockCase {
    std::string name;
    int order;
    double nTo;
    double tolerance;
    bool ppm;
};

std::ostream& operator<<(std::ostream& os, const LockCase& c) {
    return os << c.name;
}

class EventLockTimeTest : public ::testing::TestWithParam<LockCase> {};

// The detector acts on the loop once a period, a sampling the continuous theory does not have;
// for a jump (a ramp of the phase error, whose samples stand for the periods around them) the
// lock times still agree within 0.5 %.
TEST_P(EventLockTimeTest, AgreesWithTheLinearLoopWhereItStaysLinear) {
    const LockCase& c = GetParam();
    ChargePumpRun run;
    run.settings = Synthesiser(c.order);
    run.settings.lockTolerance = c.tolerance;
    run.settings.lockToleranceInPpm = c.ppm;
    run.stimulus = Divider(c.nTo);
    run.options.periods = 3000;
    const ChargePumpRunResult r = RunChargePump(run);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_TRUE(r.measures.lockTimeS);
    const double jump = (c.nTo - run.settings.n) * run.settings.fPfdHz;
    const double tolHz = c.ppm ? c.tolerance * 1e-6 * c.nTo * run.settings.fPfdHz : c.tolerance;
    EXPECT_DOUBLE_EQ(r.measures.toleranceHz, tolHz);
    const LinearTruth truth = TruthOf(run, r.parts, 3000);
    const double linear = TruthLockTime(truth, jump, tolHz, 1.0 / run.settings.fPfdHz);
    EXPECT_NEAR(*r.measures.lockTimeS, linear, 0.005 * linear) << "linear " << linear << " s";
    EXPECT_GT(linear, 50e-6);
    EXPECT_EQ(r.measures.cycleSlips, 0);
}

INSTANTIATE_TEST_SUITE_P(Jumps, EventLockTimeTest,
                         ::testing::Values(LockCase{"Order2_1MHz_To_10kHz", 2, 201, 1e4, false},
                                           LockCase{"Order3_1MHz_To_10kHz", 3, 201, 1e4, false},
                                           LockCase{"Order4_1MHz_To_10kHz", 4, 201, 1e4, false},
                                           LockCase{"Order3_2MHz_To_50ppm", 3, 202, 50.0, true},
                                           LockCase{"Order4_Minus2MHz_To_20ppm", 4, 198, 20.0,
                                                    true}),
                         [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------
// The periodic steady state: the edges stand apart by the pulse that makes the period's charge
// zero, whatever the order.
struct SteadyCase {
    std::string name;
    int order;
    double leakageA;
    double mismatchPercent;
};

std::ostream& operator<<(std::ostream& os, const SteadyCase& c) {
    return os << c.name;
}

class SteadyStateTest : public ::testing::TestWithParam<SteadyCase> {};

TEST_P(SteadyStateTest, EdgesStandApartByTheChargeBalance) {
    const SteadyCase& c = GetParam();
    ChargePumpRun run;
    run.settings = Synthesiser(c.order);
    run.stimulus.kind = ChargePumpStimulusKind::None;
    run.options.periods = 20000;
    run.options.resetDelayS = 2e-9;
    run.options.leakageA = c.leakageA;
    run.options.mismatchPercent = c.mismatchPercent;
    const ChargePumpRunResult r = RunChargePump(run);
    ASSERT_TRUE(r.ok) << r.error;
    // The balance by hand: UP leads by d when Iup (d + tr) - Idn tr = IL T has d >= 0, else DN
    // leads by d with Iup tr - Idn (d + tr) = IL T.
    const double icp = run.settings.icpA, tr = 2e-9, t = 1e-6;
    const double iUp = icp * (1 + c.mismatchPercent / 200.0),
                 iDn = icp * (1 - c.mismatchPercent / 200.0);
    double lead = (c.leakageA * t + iDn * tr) / iUp - tr;
    if (lead < 0)
        lead = -((iUp * tr - c.leakageA * t) / iDn - tr);
    ASSERT_NE(lead, 0.0);
    EXPECT_NEAR(SteadyPulseOf(run.settings, run.options).leadS, lead, 1e-12 * std::abs(lead));
    EXPECT_NEAR(r.lastEdgeOffsetS, lead, 1e-9 * std::abs(lead));
    EXPECT_NEAR(r.measures.steadyPhaseErrorRad, kTwoPi * lead / t,
                1e-9 * std::abs(kTwoPi * lead / t));
    // The phase error read from the phases at the reference edge: the divided VCO's phase there
    // differs from the edge offset only by the frequency's ripple over the pulse.
    EXPECT_NEAR(r.measures.finalPhaseErrorRad, r.measures.steadyPhaseErrorRad,
                1e-3 * std::abs(r.measures.steadyPhaseErrorRad));
    ASSERT_TRUE(r.measures.phaseLockTimeS);
    EXPECT_EQ(r.measures.cycleSlips, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Pumps, SteadyStateTest,
    ::testing::Values(SteadyCase{"Order2_Leak1nA", 2, 1e-9, 0.0},
                      SteadyCase{"Order3_Leak1nA", 3, 1e-9, 0.0},
                      SteadyCase{"Order4_Leak1nA", 4, 1e-9, 0.0},
                      SteadyCase{"Order2_Mismatch5pct", 2, 0.0, 5.0},
                      SteadyCase{"Order3_MismatchMinus8pct", 3, 0.0, -8.0},
                      SteadyCase{"Order4_Mismatch5pct", 4, 0.0, 5.0},
                      SteadyCase{"Order3_LeakMinus20nA_MismatchMinus3pct", 3, -20e-9, -3.0},
                      SteadyCase{"Order4_Leak50nA_Mismatch10pct", 4, 50e-9, 10.0}),
    [](const auto& info) { return info.param.name; });

// A comparison frequency and divider with no short binary form, so that time kept as one double
// would lose the period's fraction late in the run.
ChargePumpSettings Awkward() {
    ChargePumpSettings s = Synthesiser(4);
    s.fPfdHz = 1e6 / 3.0;
    s.n = 601;
    s.fcHz = 7e3;
    return s;
}

TEST(SteadyStateTest, NoDriftOverAMillionPeriods) {
    ChargePumpRun run;
    run.settings = Awkward();
    run.stimulus.kind = ChargePumpStimulusKind::None;
    run.options.periods = 1000000;
    const ChargePumpRunResult r = RunChargePump(run);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_GT(r.periodsPerBucket, 1);
    // The thinned trace keeps each bucket's extremes, so these bound every record.
    double worstPhase = 0.0, worstV = 0.0, worstF = 0.0;
    for (const ChargePumpTracePoint& p : r.trace) {
        worstPhase = std::max(worstPhase, std::abs(p.phaseErrorRad));
        worstV = std::max(worstV, std::abs(p.vTuneV - 2.5));
        worstF =
            std::max(worstF, std::abs(p.frequencyHz / (run.settings.n * run.settings.fPfdHz) - 1));
    }
    EXPECT_LT(worstPhase, 1e-12);
    EXPECT_LT(worstV, 1e-12);
    EXPECT_LT(worstF, 1e-12);
    EXPECT_LT(std::abs(r.lastEdgeOffsetS), 1e-20);
    EXPECT_EQ(r.periods, 1000000);
    EXPECT_NEAR(r.trace.back().tS, 3.0, 1e-9);
}

TEST(SteadyStateTest, PumpOffsetHoldsOverAMillionPeriods) {
    ChargePumpRun run;
    run.settings = Awkward();
    run.stimulus.kind = ChargePumpStimulusKind::None;
    run.options.periods = 1000000;
    run.options.leakageA = 3e-9;
    run.options.mismatchPercent = 4.0;
    const ChargePumpRunResult r = RunChargePump(run);
    ASSERT_TRUE(r.ok) << r.error;
    const double lead = SteadyPulseOf(run.settings, run.options).leadS;
    EXPECT_NEAR(r.lastEdgeOffsetS, lead, 1e-9 * std::abs(lead));
    // Settled long before the second half: the phase error there does not move.
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (const ChargePumpTracePoint& p : r.trace) {
        if (p.tS < 1.5)
            continue;
        lo = std::min(lo, p.phaseErrorRad);
        hi = std::max(hi, p.phaseErrorRad);
    }
    EXPECT_LT(hi - lo, 1e-12);
    EXPECT_NEAR(hi, r.measures.steadyPhaseErrorRad,
                1e-3 * std::abs(r.measures.steadyPhaseErrorRad));
}

// ---------------------------------------------------------------------------------------------
// Large jumps. While the divided VCO is slower than the reference by more than the loop can
// hold, the detector's UP output is high from the first reference edge after each divider edge
// to that edge's reset: off for the gap to the next reference edge, on average half a reference
// period, so the mean current is Icp (1 - fd / (2 fref)) (DN likewise for a faster VCO). The
// filter takes that current as a ramp: every capacitor at Q / A0 plus the constant offset
// Z(s) - 1/(s A0) -> (T2 - A1/A0) / A0 times the current at the tuning node. With
// f = f0 + Kvco dV, F = N' fref, u = 1 - f / (2F) decays as e^(-t/tau):
//   tau = A0 (2F + Kvco Icp Rr) / (Kvco Icp),  u0 = (2F - f0) / (2F + Kvco Icp Rr),
// and the slips until fd reaches fref number fref tau (2 u0 - 1 - ln(2 u0)).
struct SlewModel {
    double tau = 0.0, u0 = 0.0, f0 = 0.0, target = 0.0, fRef = 0.0;
    double TimeTo(double f) const { return tau * std::log(u0 / (1.0 - f / (2.0 * target))); }
    double Slips() const { return fRef * tau * (2.0 * u0 - 1.0 - std::log(2.0 * u0)); }
};

SlewModel SlewOf(const ChargePumpParts& p, const ChargePumpSettings& s, double nTo) {
    const ImpedanceCoefficients k = CoefficientsOfParts(p);
    const double rr = (k.t2 - k.a1 / k.a0) / k.a0;
    SlewModel m;
    m.f0 = s.n * s.fPfdHz;
    m.target = nTo * s.fPfdHz;
    m.fRef = s.fPfdHz;
    const double kI = s.kvcoHzPerV * s.icpA;
    m.tau = k.a0 * (2.0 * m.target + kI * rr) / kI;
    m.u0 = (2.0 * m.target - m.f0) / (2.0 * m.target + kI * rr);
    return m;
}

class SlewTest : public ::testing::TestWithParam<int> {};

// A narrow loop (fc 1 kHz) so that the slew spans thousands of slips and the average holds.
TEST_P(SlewTest, LargeJumpFollowsTheAveragedDetector) {
    ChargePumpRun run;
    run.settings = Synthesiser(GetParam());
    run.settings.fcHz = 1e3;
    run.stimulus = Divider(240);
    run.stimulus.atPeriod = 0;
    run.options.periods = 60000;
    run.options.maxTraceRecords = 70000;
    const ChargePumpRunResult r = RunChargePump(run);
    ASSERT_TRUE(r.ok) << r.error;
    const SlewModel m = SlewOf(r.parts, run.settings, 240);
    for (const double share : {0.25, 0.5, 0.75}) {
        const double level = m.f0 + share * (m.target - m.f0);
        double t = -1.0;
        for (const ChargePumpTracePoint& p : r.trace) {
            if (p.frequencyHz >= level) {
                t = p.tS;
                break;
            }
        }
        EXPECT_NEAR(t, m.TimeTo(level), 0.02 * m.TimeTo(level)) << share << " of the way";
    }
    EXPECT_NEAR(static_cast<double>(r.measures.cycleSlips), m.Slips(), 0.01 * m.Slips());
    for (const ChargePumpSlip& slip : r.slips)
        EXPECT_EQ(slip.direction, 1);
    // The loop acquires once the slips stop, within the tuning range.
    ASSERT_TRUE(r.measures.lockTimeS);
    EXPECT_GT(*r.measures.lockTimeS, r.slips.back().tS);
    EXPECT_NEAR(r.measures.finalPhaseErrorRad, kTwoPi * static_cast<double>(r.measures.cycleSlips),
                0.01);
    EXPECT_EQ(r.measures.railSeconds, 0.0);
}

INSTANTIATE_TEST_SUITE_P(Orders, SlewTest, ::testing::Values(2, 3, 4),
                         [](const auto& info) { return "Order" + std::to_string(info.param); });

struct RailCase {
    std::string name;
    int order;
    double nTo;
};

std::ostream& operator<<(std::ostream& os, const RailCase& c) {
    return os << c.name;
}

class RailTest : public ::testing::TestWithParam<RailCase> {};

// A target beyond the tuning range: the VCO stays at its rail frequency, the divided VCO beats
// against the reference at their difference, one slip a beat, and the pump's mean current is
// the averaged detector's; the filter, not clipped, winds up past the rail.
TEST_P(RailTest, BeyondTheRangeTheVcoHoldsItsRail) {
    const RailCase& c = GetParam();
    ChargePumpRun run;
    run.settings = Synthesiser(c.order);
    run.stimulus = Divider(c.nTo);
    run.options.periods = 20000;
    run.options.maxTraceRecords = 30000;
    // Off the middle by a little, so that the rail frequency over the reference's is no ratio of
    // small numbers: the gaps of the averaged detector then spread evenly over the period rather
    // than on a coarse lattice whose mean is off by half its step.
    run.options.vcoCenterV = 2.50001;
    const ChargePumpRunResult r = RunChargePump(run);
    ASSERT_TRUE(r.ok) << r.error;
    const ChargePumpSettings& s = run.settings;
    const bool high = c.nTo > s.n;
    const double fRail = s.n * s.fPfdHz + s.kvcoHzPerV * ((high ? 5.0 : 0.0) - 2.50001);
    const double fd = fRail / c.nTo, fRef = s.fPfdHz;
    EXPECT_FALSE(r.measures.lockTimeS);
    EXPECT_FALSE(r.measures.settleTimeS);
    EXPECT_NEAR(r.measures.finalFrequencyHz, fRail, 1e-9 * fRail);
    EXPECT_GT(r.measures.railSeconds, 0.015);
    EXPECT_TRUE(high ? r.measures.finalVTuneV > 5.0 : r.measures.finalVTuneV < 0.0);
    const double t1 = 5e-3, t2 = 20e-3;
    std::int64_t slips = 0;
    for (const ChargePumpSlip& slip : r.slips)
        if (slip.tS >= t1 && slip.tS < t2)
            slips += slip.direction;
    EXPECT_NEAR(static_cast<double>(slips), (fRef - fd) * (t2 - t1), 1.0);
    double charge = 0.0;
    for (const ChargePumpTracePoint& p : r.trace)
        if (p.tS > t1 && p.tS <= t2)
            charge += p.pumpChargeC;
    const double mean =
        high ? s.icpA * (1.0 - fd / (2.0 * fRef)) : -s.icpA * (1.0 - fRef / (2.0 * fd));
    EXPECT_NEAR(charge / (t2 - t1), mean, 0.005 * std::abs(mean));
}

INSTANTIATE_TEST_SUITE_P(Targets, RailTest,
                         ::testing::Values(RailCase{"Order2_Above_N263", 2, 263},
                                           RailCase{"Order3_Above_N263", 3, 263},
                                           RailCase{"Order4_Below_N141", 4, 141},
                                           RailCase{"Order3_Below_N141", 3, 141}),
                         [](const auto& info) { return info.param.name; });

class RailReturnTest : public ::testing::TestWithParam<int> {};

// A target just inside the range, overshot past the rail: the VCO's frequency never exceeds the
// rail's, a period spent wholly beyond the rail averages to exactly the rail's frequency, and the
// loop comes back off the rail and locks.
TEST_P(RailReturnTest, ClipsAtTheRailAndComesBack) {
    ChargePumpRun run;
    run.settings = Synthesiser(GetParam());
    run.stimulus = Divider(248);
    run.options.periods = 3000;
    const ChargePumpRunResult r = RunChargePump(run);
    ASSERT_TRUE(r.ok) << r.error;
    const double fRail = 250e6, period = 1e-6;
    std::int64_t atRail = 0;
    for (const ChargePumpTracePoint& p : r.trace) {
        EXPECT_LE(p.frequencyHz, fRail + 1e-6) << "at " << p.tS << " s";
        atRail += std::abs(p.frequencyHz - fRail) <= 1e-6 ? 1 : 0;
    }
    EXPECT_GT(r.measures.railSeconds, 50 * period);
    EXPECT_LE(static_cast<double>(atRail) * period, r.measures.railSeconds + 1e-12);
    EXPECT_GE(static_cast<double>(atRail + 3) * period, r.measures.railSeconds);
    ASSERT_TRUE(r.measures.lockTimeS);
    EXPECT_GT(*r.measures.lockTimeS, r.measures.railSeconds);
    EXPECT_NEAR(r.measures.finalFrequencyHz, 248e6, 1e-3);
    EXPECT_NEAR(r.measures.finalVTuneV, 4.9, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Orders, RailReturnTest, ::testing::Values(2, 3, 4),
                         [](const auto& info) { return "Order" + std::to_string(info.param); });

// ---------------------------------------------------------------------------------------------
struct ChargeCase {
    std::string name;
    int order;
    ChargePumpStimulus stimulus;
    double leakageA;
    double mismatchPercent;
};

std::ostream& operator<<(std::ostream& os, const ChargeCase& c) {
    return os << c.name;
}

class ChargeTest : public ::testing::TestWithParam<ChargeCase> {};

// The pump's charge over each period against the change of the capacitors' charge (summed from
// their voltages), to the rounding of the larger of them.
TEST_P(ChargeTest, PumpChargeIsTheCapacitorsCharge) {
    const ChargeCase& c = GetParam();
    ChargePumpRun run;
    run.settings = Synthesiser(c.order);
    run.stimulus = c.stimulus;
    run.options.periods = 5000;
    run.options.maxTraceRecords = 10000;
    run.options.leakageA = c.leakageA;
    run.options.mismatchPercent = c.mismatchPercent;
    const ChargePumpRunResult r = RunChargePump(run);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.trace.size(), 5001u);
    const double eps = std::numeric_limits<double>::epsilon();
    const double periodCharge = run.settings.icpA / run.settings.fPfdHz;
    double worst = 0.0, moved = 0.0;
    for (std::size_t k = 1; k < r.trace.size(); ++k) {
        const double dq = r.trace[k].filterChargeC - r.trace[k - 1].filterChargeC;
        const double scale = std::abs(r.trace[k].filterChargeC) +
                             std::abs(r.trace[k - 1].filterChargeC) + periodCharge;
        worst = std::max(worst, std::abs(dq - r.trace[k].pumpChargeC) / (eps * scale));
        moved = std::max(moved, std::abs(r.trace[k].pumpChargeC));
    }
    EXPECT_LT(worst, 8.0);
    EXPECT_GT(moved, 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ChargeTest,
    ::testing::Values(ChargeCase{"Order2_SlewingJump", 2, Divider(240), 0.0, 0.0},
                      ChargeCase{"Order4_SlewingJump", 4, Divider(240), 0.0, 0.0},
                      ChargeCase{"Order3_Rail_Leak_Mismatch", 3, Divider(263), 1e-6, 7.0},
                      ChargeCase{"Order4_PhaseStep_Leak", 4, Phase(90.0), -2e-8, -2.0}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------
// Noise: the variance of the phase error at the reference edges against 2 * integral of the
// source's density times |1 - H|^2 (the VCO's referred to the divided output by 1/N^2), with H
// from this file's ladder, up to fPFD/2.
double BudgetVariance(const ChargePumpParts& p, const ChargePumpSettings& s,
                      const std::function<double(double)>& density) {
    const int points = 20000;
    const double lo = std::log(1.0), hi = std::log(0.5 * s.fPfdHz);
    double sum = 0.0;
    for (int i = 0; i < points; ++i) {
        const double f = std::exp(lo + (hi - lo) * (i + 0.5) / points);
        const double df = f * (hi - lo) / points;
        const std::complex<double> g = HandOpenLoop(p, s, kTwoPi * f);
        sum += 2.0 * density(f) * std::norm(1.0 / (1.0 + g)) * df;
    }
    return sum;
}

double PhaseErrorVariance(const ChargePumpRunResult& r, std::size_t from) {
    double sum = 0.0, sum2 = 0.0;
    for (std::size_t k = from; k < r.trace.size(); ++k) {
        sum += r.trace[k].phaseErrorRad;
        sum2 += r.trace[k].phaseErrorRad * r.trace[k].phaseErrorRad;
    }
    const double n = static_cast<double>(r.trace.size() - from);
    return sum2 / n - (sum / n) * (sum / n);
}

// 2 * 10^5 periods hold some two thousand independent stretches of the loop's memory: the
// variance is known to a few per cent.
TEST(NoiseTest, VcoNoiseMatchesTheBudget) {
    ChargePumpRun run;
    run.settings = Synthesiser(3);
    run.stimulus.kind = ChargePumpStimulusKind::None;
    run.options.periods = 200000;
    run.options.maxTraceRecords = 300000;
    run.options.noise.vcoLevelDbcHz = -90.0;
    run.options.noise.vcoOffsetHz = 100e3;
    const ChargePumpRunResult r = RunChargePump(run);
    ASSERT_TRUE(r.ok) << r.error;
    const double n = run.settings.n;
    const double expected = BudgetVariance(r.parts, run.settings, [&](double f) {
        return std::pow(10.0, -9.0) * std::pow(100e3 / f, 2) / (n * n);
    });
    EXPECT_NEAR(PhaseErrorVariance(r, 2000), expected, 0.08 * expected);
}

TEST(NoiseTest, ReferenceNoiseMatchesTheBudget) {
    ChargePumpRun run;
    run.settings = Synthesiser(4);
    run.stimulus.kind = ChargePumpStimulusKind::None;
    run.options.periods = 200000;
    run.options.maxTraceRecords = 300000;
    run.options.noise.referenceFloorDbcHz = -125.0;
    const ChargePumpRunResult r = RunChargePump(run);
    ASSERT_TRUE(r.ok) << r.error;
    const double expected =
        BudgetVariance(r.parts, run.settings, [](double) { return std::pow(10.0, -12.5); });
    EXPECT_NEAR(PhaseErrorVariance(r, 2000), expected, 0.08 * expected);
}

TEST(NoiseTest, SeedReproducesTheRun) {
    ChargePumpRun run;
    run.settings = Synthesiser(3);
    run.stimulus = Divider(201);
    run.options.periods = 3000;
    run.options.noise.vcoLevelDbcHz = -80.0;
    run.options.noise.referenceFloorDbcHz = -110.0;
    run.options.seed = 42;
    const ChargePumpRunResult a = RunChargePump(run);
    const ChargePumpRunResult b = RunChargePump(run);
    run.options.seed = 43;
    const ChargePumpRunResult c = RunChargePump(run);
    ASSERT_TRUE(a.ok && b.ok && c.ok);
    ASSERT_EQ(a.trace.size(), b.trace.size());
    bool same = true, differs = false;
    for (std::size_t k = 0; k < a.trace.size(); ++k) {
        same = same && a.trace[k].phaseErrorRad == b.trace[k].phaseErrorRad &&
               a.trace[k].vTuneV == b.trace[k].vTuneV && a.trace[k].tS == b.trace[k].tS;
        differs = differs || a.trace[k].phaseErrorRad != c.trace[k].phaseErrorRad;
    }
    EXPECT_TRUE(same);
    EXPECT_TRUE(differs);
    EXPECT_EQ(a.events, b.events);
}

// ---------------------------------------------------------------------------------------------
TEST(TraceTest, ThinningKeepsEachBucketsExtremesAndNotTheMeasures) {
    ChargePumpRun run;
    run.settings = Synthesiser(3);
    run.stimulus = Divider(230);
    run.options.periods = 20000;
    run.options.maxTraceRecords = 30000;
    const ChargePumpRunResult full = RunChargePump(run);
    run.options.maxTraceRecords = 1000;
    const ChargePumpRunResult thin = RunChargePump(run);
    ASSERT_TRUE(full.ok && thin.ok);
    ASSERT_EQ(full.periodsPerBucket, 1);
    const std::int64_t bucket = thin.periodsPerBucket;
    ASSERT_GT(bucket, 1);
    EXPECT_LE(thin.trace.size(), 1000u);
    // Every kept record is the full run's record of the same period, in order; in each bucket
    // the extremes of the four channels are among the kept.
    std::size_t j = 0;
    for (std::int64_t b = 0; b * bucket < static_cast<std::int64_t>(full.trace.size()); ++b) {
        const std::size_t from = static_cast<std::size_t>(b * bucket);
        const std::size_t to = std::min(full.trace.size(), from + static_cast<std::size_t>(bucket));
        std::array<double, 4> lo, hi, keptLo, keptHi;
        lo.fill(INFINITY);
        hi.fill(-INFINITY);
        keptLo = lo;
        keptHi = hi;
        auto channels = [](const ChargePumpTracePoint& p) {
            return std::array<double, 4>{p.vTuneV, p.phaseErrorRad, p.frequencyHz, p.pumpCurrentA};
        };
        for (std::size_t k = from; k < to; ++k) {
            const auto v = channels(full.trace[k]);
            for (int c = 0; c < 4; ++c) {
                lo[c] = std::min(lo[c], v[c]);
                hi[c] = std::max(hi[c], v[c]);
            }
        }
        for (; j < thin.trace.size() && thin.trace[j].tS <= full.trace[to - 1].tS; ++j) {
            std::size_t k = from;
            while (k < to && full.trace[k].tS != thin.trace[j].tS)
                ++k;
            ASSERT_LT(k, to) << "a kept record that the full run does not have";
            EXPECT_EQ(full.trace[k].vTuneV, thin.trace[j].vTuneV);
            const auto v = channels(thin.trace[j]);
            for (int c = 0; c < 4; ++c) {
                keptLo[c] = std::min(keptLo[c], v[c]);
                keptHi[c] = std::max(keptHi[c], v[c]);
            }
        }
        EXPECT_EQ(keptLo, lo) << "bucket " << b;
        EXPECT_EQ(keptHi, hi) << "bucket " << b;
    }
    EXPECT_EQ(j, thin.trace.size());
    EXPECT_EQ(full.measures.lockTimeS, thin.measures.lockTimeS);
    EXPECT_EQ(full.measures.cycleSlips, thin.measures.cycleSlips);
    EXPECT_EQ(full.measures.overshootHz, thin.measures.overshootHz);
}

TEST(TraceTest, FlagStopsBetweenChunks) {
    ChargePumpRun run;
    run.settings = Synthesiser(2);
    run.stimulus.kind = ChargePumpStimulusKind::None;
    run.options.periods = 100000;
    run.options.maxTraceRecords = 200000;
    std::atomic<bool> stop{false};
    std::int64_t calls = 0;
    ChargePumpRunControl control;
    control.cancel = &stop;
    control.progress = [&](std::int64_t done, std::int64_t total) {
        EXPECT_EQ(total, 100000);
        EXPECT_LT(done, total);
        if (++calls == 3)
            stop = true;
    };
    const ChargePumpRunResult r = RunChargePump(run, control);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(calls, 3);
    EXPECT_GT(r.trace.size(), 3u * 4000u);
    EXPECT_LT(r.trace.size(), 20000u);
}

TEST(TraceTest, RunsAreRefusedInWords) {
    struct Bad {
        const char* what;
        std::function<void(ChargePumpRun&)> spoil;
    };
    const std::vector<Bad> cases = {
        {"periods", [](ChargePumpRun& r) { r.options.periods = 0; }},
        {"reset delay", [](ChargePumpRun& r) { r.options.resetDelayS = 0.6e-6; }},
        {"mismatch", [](ChargePumpRun& r) { r.options.mismatchPercent = 60.0; }},
        {"leakage", [](ChargePumpRun& r) { r.options.leakageA = 6e-3; }},
        {"centre", [](ChargePumpRun& r) { r.options.vcoCenterV = 7.0; }},
        {"divider", [](ChargePumpRun& r) { r.stimulus.nTo = 200.5; }},
        {"phase step",
         [](ChargePumpRun& r) {
             r.stimulus.kind = ChargePumpStimulusKind::PhaseStep;
             r.stimulus.phaseStepDeg = 400.0;
         }},
        {"reference",
         [](ChargePumpRun& r) {
             r.stimulus.kind = ChargePumpStimulusKind::ReferenceStep;
             r.stimulus.fRefToHz = 5e6;
         }},
        {"noise", [](ChargePumpRun& r) { r.options.noise.referenceFloorDbcHz = -20.0; }},
        {"trace", [](ChargePumpRun& r) { r.options.maxTraceRecords = 10; }},
        {"order", [](ChargePumpRun& r) { r.parts = DesignChargePump(Synthesiser(2)).parts; }},
        {"settings", [](ChargePumpRun& r) { r.settings.icpA = -1.0; }},
    };
    for (const Bad& b : cases) {
        ChargePumpRun run;
        run.settings = Synthesiser(3);
        run.stimulus = Divider(201);
        ASSERT_FALSE(CheckChargePumpRun(run)) << "the good run, before " << b.what;
        b.spoil(run);
        const auto why = CheckChargePumpRun(run);
        ASSERT_TRUE(why) << b.what;
        EXPECT_FALSE(why->empty());
        const ChargePumpRunResult r = RunChargePump(run);
        EXPECT_FALSE(r.ok) << b.what;
        EXPECT_EQ(r.error, *why);
        EXPECT_TRUE(r.trace.empty());
    }
}

}  // namespace
}  // namespace pw
