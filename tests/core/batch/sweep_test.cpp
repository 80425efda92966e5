// The sweep's plan and summary: record keys on a point's record, the refusal of a point, and
// the summary per point as the command prints and writes it.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../sim/SimTestSupport.h"
#include "core/batch/Grid.h"
#include "core/batch/SweepPlan.h"
#include "core/batch/SweepSummary.h"
#include "core/design/LoopFlags.h"

namespace pw {
namespace {

namespace fs = std::filesystem;

SweepPlan PlanOver(const std::vector<std::string>& axes) {
    SweepPlan plan;
    plan.base = test::DefaultParams();
    EXPECT_FALSE(SetFlagGroup(plan.base, "category", "DPLL"));
    EXPECT_FALSE(SetFlagGroup(plan.base, "detector", "PFD"));
    for (const std::string& a : axes) {
        const GridAxisParse g = ParseGridAxis(a);
        EXPECT_TRUE(g.axis) << g.error;
        if (g.axis) {
            plan.AddAxis(*g.axis);
        }
    }
    plan.measures = {BatchMeasure::LockTime, BatchMeasure::Locked};
    return plan;
}

// A record key is set on each point's record as `set` sets it, beside a simulation key.
TEST(SweepPlan, ARecordKeyGoesOntoEachPointsRecord) {
    const SweepPlan plan = PlanOver({"Kd=0.5:2:3", "df=100:300:2"});
    EXPECT_EQ(plan.simulSlots, (std::vector<int>{-1, SlotSimuldf}));
    EXPECT_FALSE(FirstRefusedPoint(plan));
    const PointRun last = MakePoint(plan, 5);
    ASSERT_EQ(last.refusal, "");
    EXPECT_FLOAT_EQ(last.run.params.Kd, 2.0f);
    EXPECT_STREQ(last.run.params.ParamTexts[SlotKd], "2");
    EXPECT_FLOAT_EQ(last.run.params.Simuldf, 300.0f);
    const PointRun first = MakePoint(plan, 0);
    EXPECT_FLOAT_EQ(first.run.params.Kd, 0.5f);
    // The plan's base stays as it was.
    EXPECT_FLOAT_EQ(plan.base.Kd, test::DefaultParams().Kd);
}

// A value `set` refuses refuses its point, in `set`'s words; so does a record the dialogs'
// rules refuse and a simulation text that does not read.
TEST(SweepPlan, APointIsRefusedInTheWordsOfSetAndOfTheRules) {
    EXPECT_EQ(FirstRefusedPoint(PlanOver({"M=4.5:5:2"})),
              "point 0 (M=4.5) is refused: M: Invalid integer format");
    EXPECT_EQ(FirstRefusedPoint(PlanOver({"USupP=10:0:2"})),
              "point 1 (USupP=0) is refused: Illegal entry: USat+ must be smaller than U+ "
              "(PDSatP = 4.5)");
    EXPECT_EQ(FirstRefusedPoint(PlanOver({"dphi=0:360:3"})),
              "point 2 (dphi=360) is refused: Illegal Entry: dphi must be in range -180..180");
}

TEST(IsSweepKey, TakesTheSimulationsAndTheRecordsKeys) {
    for (const char* key : {"df", "T", "nSamp", "Simuldf", "SimulZoomFact", "Kd", "Tau1", "N",
                            "ItemColor[0]", "ConfigLPLL"}) {
        EXPECT_TRUE(IsSweepKey(key)) << key;
    }
    for (const char* key : {"category", "order", "kd", "", "Nonsense"}) {
        EXPECT_FALSE(IsSweepKey(key)) << key;
    }
}

BatchResult Result(std::size_t index, bool measured, bool locked, double lockTime,
                   const char* failure = "") {
    BatchResult r;
    r.index = index;
    r.outcome.failure = failure;
    r.measures.measured = measured;
    r.measures.locked = locked;
    r.measures.lockTime = lockTime;
    return r;
}

// Worked by hand: point 0 has one locked and one unlocked run, point 1 none, point 2 a failed
// run and a locked one.
TEST(SweepSummary, CountsEachPointsRunsAndSummarisesItsMeasures) {
    SweepPlan plan = PlanOver({"df=100:300:3"});
    plan.runs = 2;
    SweepTally tally(plan);
    tally.Add(Result(5, true, true, 1e-3));
    tally.Add(Result(0, true, true, 5e-4));
    tally.Add(Result(4, false, false, NAN, "Uf became not finite"));
    tally.Add(Result(1, true, false, NAN));
    const std::vector<SweepPointSummary> points = tally.Points();
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].point, 0u);
    EXPECT_EQ(points[1].point, 2u);
    EXPECT_EQ(points[1].values, std::vector<double>{300.0});
    EXPECT_EQ(points[1].failed, 1u);
    const std::string csv = SweepSummaryCsv(plan, points);
    EXPECT_EQ(csv,
              "point,df,runs,failed,lock-time_count,lock-time_mean,lock-time_sd,lock-time_p5,"
              "lock-time_p50,lock-time_p95,locked_count,locked_mean,locked_sd,locked_p5,"
              "locked_p50,locked_p95\n"
              "0,100,2,0,1,0.0005,,0.0005,0.0005,0.0005,2,0.5,0.707106781,0.05,0.5,0.95\n"
              "2,300,2,1,1,0.001,,0.001,0.001,0.001,1,1,,1,1,1\n");

    // Written through the safe replace: the same text, and a failure leaves what was there.
    const fs::path dir =
        fs::temp_directory_path() / ("sweep_summary_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path file = dir / "summary.csv";
    ASSERT_EQ(WriteSweepSummary(file, plan, points).outcome, ReplaceOutcome::Replaced);
    std::ifstream in(file, std::ios::binary);
    std::stringstream written;
    written << in.rdbuf();
    EXPECT_EQ(written.str(), csv);
    EXPECT_EQ(WriteSweepSummary(dir / "no-such-folder" / "s.csv", plan, points).outcome,
              ReplaceOutcome::Failed);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace pw
