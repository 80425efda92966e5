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

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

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
// run and a locked one. The rows come in index order, as the batch hands them on.
TEST(SweepSummary, CountsEachPointsRunsAndSummarisesItsMeasures) {
    SweepPlan plan = PlanOver({"df=100:300:3"});
    plan.runs = 2;
    std::vector<SweepPointSummary> points;
    SweepTally tally(plan.measures.size(),
                     [&](const SweepPointSummary& p) { points.push_back(p); });
    tally.Add(plan, Result(0, true, true, 5e-4));
    tally.Add(plan, Result(1, true, false, NAN));
    // Point 0 is summarised as soon as a later point's row comes.
    EXPECT_TRUE(points.empty());
    tally.Add(plan, Result(4, false, false, NAN, "Uf became not finite"));
    ASSERT_EQ(points.size(), 1u);
    tally.Add(plan, Result(5, true, true, 1e-3));
    tally.Finish();
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].point, 0u);
    EXPECT_EQ(points[1].point, 2u);
    EXPECT_EQ(points[1].values, std::vector<double>{300.0});
    EXPECT_EQ(points[1].failed, 1u);
    const std::string csv = SweepSummaryCsv(plan, points);
    EXPECT_EQ(csv,
              "point,df,runs,failed,lock_time_s_count,lock_time_s_mean,lock_time_s_sd,"
              "lock_time_s_p5,lock_time_s_p50,lock_time_s_p95,locked_count,locked_mean,"
              "locked_sd,locked_p5,locked_p50,locked_p95\n"
              "0,100,2,0,1,0.0005,,0.0005,0.0005,0.0005,2,0.5,0.707106781,0.05,0.5,0.95\n"
              "2,300,2,1,1,0.001,,0.001,0.001,0.001,1,1,,1,1,1\n");

    // Written through the safe replace: the same text, and a failure leaves what was there.
    const fs::path dir =
        fs::temp_directory_path() / ("sweep_summary_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path file = dir / "summary.csv";
    ASSERT_EQ(WriteSweepSummary(file, plan, points).outcome, ReplaceOutcome::Replaced);
    EXPECT_EQ(ReadAll(file), csv);
    EXPECT_EQ(WriteSweepSummary(dir / "no-such-folder" / "s.csv", plan, points).outcome,
              ReplaceOutcome::Failed);
    // The lines spooled as the points end, then the header before them: the same text.
    TextSpool spool;
    for (const SweepPointSummary& p : points) {
        spool.Append(SweepSummaryCsvLine(p));
    }
    const fs::path spooled = dir / "spooled.csv";
    ASSERT_EQ(WriteSweepSummary(spooled, SweepSummaryCsvHeader(LayoutOf(plan)), spool).outcome,
              ReplaceOutcome::Replaced);
    EXPECT_EQ(ReadAll(spooled), csv);
    fs::remove_all(dir);
}

// The figures are summarised as the rows print them (%.9g), so that the summary of the rows
// read back from their text equals the batch's own.
TEST(SweepSummary, TakesEachFigureAsItsRowPrintsIt) {
    EXPECT_EQ(RowFigure(0.1234567891234), 0.123456789);
    EXPECT_EQ(RowFigure(2.0), 2.0);
    EXPECT_TRUE(std::isnan(RowFigure(NAN)));
    EXPECT_TRUE(std::isnan(RowFigure(INFINITY)));
}

}  // namespace
}  // namespace pw
