// The charge-pump run made ready from the settings and a request (the stimulus each jump becomes,
// the proposed length), the linear theory placed on a thinned trace, the trace CSV read back,
// and a sweep's point run through the batch as the prepared run runs alone.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "ChargePumpTestSupport.h"
#include "core/batch/BatchRunner.h"
#include "core/batch/SweepPlan.h"
#include "core/chargepump/ChargePumpDesign.h"
#include "core/chargepump/ChargePumpRunOutcome.h"
#include "core/chargepump/ChargePumpRunPrep.h"
#include "core/chargepump/ChargePumpRunText.h"

namespace pw {
namespace {

struct JumpCase {
    std::string name;
    double jumpHz;
    ChargePumpStimulusKind kind;
    double nTo;       // DividerJump
    double fRefToHz;  // ReferenceStep
};

void PrintTo(const JumpCase& c, std::ostream* os) {
    *os << c.name;
}

class JumpStimulus : public ::testing::TestWithParam<JumpCase> {};

// A whole number of channels changes the divider, anything else the reference; both ask the
// output for N fPFD + J, which the run then reaches.
TEST_P(JumpStimulus, BecomesTheStimulusThatAsksForTheJump) {
    const JumpCase& c = GetParam();
    const ChargePumpSettings s = test::Synthesiser(3);
    ChargePumpRunRequest q;
    q.jumpHz = c.jumpHz;
    const PreparedChargePumpRun p = PrepareChargePumpRun(s, q);
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.run.stimulus.kind, c.kind);
    if (c.kind == ChargePumpStimulusKind::DividerJump)
        EXPECT_EQ(p.run.stimulus.nTo, c.nTo);
    else
        EXPECT_NEAR(p.run.stimulus.fRefToHz, c.fRefToHz, 1e-9 * c.fRefToHz);
    EXPECT_EQ(p.run.stimulus.atPeriod, p.run.options.periods / 10);
    const ChargePumpRunResult r = RunChargePump(p.run);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_NEAR(r.measures.targetFrequencyHz, OutputFrequencyHz(s) + c.jumpHz, 1e-6);
    EXPECT_NEAR(r.measures.finalFrequencyHz, r.measures.targetFrequencyHz, 1.0);
}

INSTANTIATE_TEST_SUITE_P(
    Jumps, JumpStimulus,
    ::testing::Values(JumpCase{"OneChannelUp", 1e6, ChargePumpStimulusKind::DividerJump, 201, 0},
                      JumpCase{"TwoChannelsDown", -2e6, ChargePumpStimulusKind::DividerJump, 198,
                               0},
                      JumpCase{"QuarterChannel", 250e3, ChargePumpStimulusKind::ReferenceStep, 0,
                               1e6 + 250e3 / 200.0}),
    [](const auto& info) { return info.param.name; });

// The proposed length covers three lock times of the jump and ten periods of the bandwidth, in
// whole comparison periods; a typed one is taken as it is; a run too short is refused.
TEST(ChargePumpRunPrep, LengthIsProposedFromTheDesignOrTaken) {
    const ChargePumpSettings s = test::Synthesiser(4);
    const ChargePumpDesign d = DesignChargePump(s);
    ASSERT_TRUE(d.ok);
    const PreparedChargePumpRun p = PrepareChargePumpRun(s, {});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_TRUE(p.proposed);
    ASSERT_TRUE(d.figures.lock.seconds);
    const double after = p.timeS * 0.9;
    EXPECT_GE(after + 1.0 / s.fPfdHz, 3.0 * *d.figures.lock.seconds);
    EXPECT_GE(after + 1.0 / s.fPfdHz, 10.0 / s.fcHz);
    EXPECT_EQ(p.timeS, static_cast<double>(p.run.options.periods) / s.fPfdHz);

    ChargePumpRunRequest typed;
    typed.timeS = 2e-3;
    const PreparedChargePumpRun t = PrepareChargePumpRun(s, typed);
    ASSERT_TRUE(t.ok) << t.error;
    EXPECT_FALSE(t.proposed);
    EXPECT_EQ(t.run.options.periods, 2000);

    typed.timeS = 5e-6;
    EXPECT_FALSE(PrepareChargePumpRun(s, typed).ok);
    ChargePumpSettings leaky = s;
    leaky.leakageA = 1.0;
    EXPECT_FALSE(PrepareChargePumpRun(leaky, {}).ok);
}

// On a trace thinned to buckets of periods the theory is read at each record's own period.
TEST(ChargePumpRunPrep, LinearColumnsFollowAThinnedTrace) {
    ChargePumpRunRequest q;
    q.maxTraceRecords = kChargePumpMinTraceRecords;
    const PreparedChargePumpRun p = PrepareChargePumpRun(test::Synthesiser(2), q);
    ASSERT_TRUE(p.ok) << p.error;
    const ChargePumpRunOutcome o = RunPreparedChargePump(p, q);
    ASSERT_TRUE(o.result.ok);
    ASSERT_GT(o.result.periodsPerBucket, 1);
    const ChargePumpLinearOverlay overlay = LinearOverlayOf(p.run);
    ASSERT_TRUE(overlay.ok);
    ASSERT_EQ(o.linear.frequencyHz.size(), o.result.trace.size());
    const double period = 1.0 / p.run.settings.fPfdHz;
    for (std::size_t i = 0; i < o.result.trace.size(); ++i) {
        const double since = o.result.trace[i].tS - o.result.measures.stimulusTimeS;
        if (since < -0.5 * period) {
            EXPECT_EQ(o.linear.frequencyHz[i], OutputFrequencyHz(p.run.settings));
            continue;
        }
        const auto k = static_cast<std::size_t>(std::llround(since / period));
        EXPECT_EQ(o.linear.frequencyHz[i], overlay.frequencyHz[k]) << i;
        EXPECT_EQ(o.linear.phaseErrorRad[i], overlay.phaseErrorRad[k]) << i;
    }
}

// The CSV gives back every record's doubles exactly.
TEST(ChargePumpRunPrep, TraceCsvReadsBackExactly) {
    const PreparedChargePumpRun p = PrepareChargePumpRun(test::Synthesiser(3), {});
    ASSERT_TRUE(p.ok);
    const ChargePumpRunOutcome o = RunPreparedChargePump(p, {});
    std::ostringstream out;
    WriteChargePumpTraceCsv(out, o.result, &o.linear);
    std::istringstream in(out.str());
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, ChargePumpTraceCsvHeader(true));
    std::size_t i = 0;
    while (std::getline(in, line)) {
        ASSERT_LT(i, o.result.trace.size());
        std::vector<double> v;
        std::stringstream row(line);
        for (std::string cell; std::getline(row, cell, ',');)
            v.push_back(std::stod(cell));
        ASSERT_EQ(v.size(), 7u);
        const ChargePumpTracePoint& t = o.result.trace[i];
        EXPECT_EQ(v[0], t.tS);
        EXPECT_EQ(v[1], t.vTuneV);
        EXPECT_EQ(v[2], t.phaseErrorRad);
        EXPECT_EQ(v[3], t.frequencyHz);
        EXPECT_EQ(v[4], t.pumpCurrentA);
        EXPECT_EQ(v[5], o.linear.frequencyHz[i]);
        ++i;
    }
    EXPECT_EQ(i, o.result.trace.size());
}

// A sweep's point over a setting is the prepared run of the settings with that value, and the
// batch's run of it measures what that run measures alone.
TEST(ChargePumpRunPrep, SweepPointIsThePreparedRunOfItsSettings) {
    SweepPlan plan;
    ChargePumpRecord r = DefaultChargePumpRecord();
    r.selected = true;
    plan.chargePump = r;
    GridAxis axis;
    axis.key = "CPPhaseMargin";
    axis.from = 40.0;
    axis.to = 60.0;
    axis.count = 3;
    plan.AddAxis(axis);
    ASSERT_FALSE(FirstRefusedPoint(plan)) << *FirstRefusedPoint(plan);
    SimulEngine engine(nullptr);
    for (std::size_t point = 0; point < 3; ++point) {
        const PointRun pr = MakePoint(plan, point);
        ASSERT_TRUE(pr.run.chargePump);
        ChargePumpSettings s = r.settings;
        s.phaseMarginDeg = 40.0 + 10.0 * static_cast<double>(point);
        const PreparedChargePumpRun alone = PrepareChargePumpRun(s, {});
        ASSERT_TRUE(alone.ok);
        const ChargePumpRunResult direct = RunChargePump(alone.run);
        const BatchResult b = RunOne(engine, pr.run);
        ASSERT_TRUE(b.measures.measured);
        ASSERT_TRUE(direct.measures.lockTimeS);
        EXPECT_EQ(b.measures.lockTime, *direct.measures.lockTimeS) << point;
        EXPECT_EQ(b.measures.cycleSlips, direct.measures.cycleSlips);
        EXPECT_EQ(b.measures.finalFrequencyError,
                  direct.measures.finalFrequencyHz - direct.measures.targetFrequencyHz);
    }
    // A key of the voltage loop is no key of this one.
    SweepPlan voltageKey = plan;
    voltageKey.grid.axes.clear();
    voltageKey.simulSlots.clear();
    voltageKey.keyNames.clear();
    axis.key = "Kd";
    voltageKey.AddAxis(axis);
    ASSERT_TRUE(FirstRefusedPoint(voltageKey));
    EXPECT_NE(FirstRefusedPoint(voltageKey)->find("Kd"), std::string::npos);
}

}  // namespace
}  // namespace pw
