// The rows of a batch's shards read back and summarised: the same text as the whole batch's
// summary, and texts that are not the rows of one whole batch refused with where and why.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../sim/SimTestSupport.h"
#include "core/batch/ShardRows.h"
#include "core/batch/SweepPlan.h"
#include "core/batch/SweepSummary.h"

namespace pw {
namespace {

// A plan of 3 x 2 points of 3 runs; its results made up, with figures that need all nine
// digits, a failed run and an unlocked one, so that nothing is summarised by chance alike.
SweepPlan Plan() {
    SweepPlan plan;
    plan.base = test::DefaultParams();
    // Three values of Kd times two of SNR make 6 points, and 3 runs at each make 18 runs, index
    // 0..17. The index lists in the fault cases below rest on that count.
    for (const char* a : {"Kd=0.5:2:3", "SNR=10:30:2"}) {
        plan.AddAxis(*ParseGridAxis(a).axis);
    }
    plan.measures = {BatchMeasure::LockTime, BatchMeasure::FreqError, BatchMeasure::Slips,
                     BatchMeasure::Locked};
    plan.runs = 3;
    return plan;
}

// The result depends on the index alone, so a run has the same figures whether it is written by a
// shard or tallied in the whole batch. Indices 2, 7, 12 and 17 are unlocked, and 7 is the failed
// run as well.
BatchResult Made(std::size_t index) {
    BatchResult r;
    r.index = index;
    r.measures.measured = index != 7;
    r.measures.locked = index % 5 != 2;
    r.measures.lockTime = r.measures.locked ? 1e-4 * std::sqrt(index + 1.0) : NAN;
    r.measures.finalFrequencyError = std::sin(static_cast<double>(index)) * 123.456789012;
    // With 3 runs per point this equals the run's number within its point, so each point sees the
    // slips 0, 1 and 2.
    r.measures.cycleSlips = static_cast<std::int64_t>(index % 3);
    if (index == 7) {
        r.outcome.failure = "Uf became not finite";
    }
    return r;
}

// The whole batch's summary, as the command writes it.
std::string WholeSummary(const SweepPlan& plan) {
    std::string csv = SweepSummaryCsvHeader(LayoutOf(plan));
    SweepTally tally(plan.measures.size(),
                     [&](const SweepPointSummary& p) { csv += SweepSummaryCsvLine(p); });
    for (std::size_t i = 0; i < plan.TotalRuns(); ++i) {
        tally.Add(plan, Made(i));
    }
    // The tally hands a point on only when a row of a later point arrives, so without this call
    // the last point would be lacking in the text.
    tally.Finish();
    return csv;
}

// The rows of shard k of n, as the command prints them.
std::string ShardText(const SweepPlan& plan, std::size_t k, std::size_t n) {
    std::string text = SweepCsvHeader(plan);
    // k counts from 1: shard 2 of 3 holds index 1, 4, 7, 10, 13 and 16.
    for (std::size_t i = k - 1; i < plan.TotalRuns(); i += n) {
        text += SweepCsvRow(plan, Made(i));
    }
    return text;
}

std::string Summarised(ShardRows& rows) {
    // The layout is known only once a header has been read, so Read must come before this. The
    // check below is an EXPECT because ASSERT cannot be used in a function that returns a value.
    std::string csv = SweepSummaryCsvHeader(rows.Layout());
    EXPECT_TRUE(rows.Summarise(std::nullopt, [&](const SweepPointSummary& p) {
        csv += SweepSummaryCsvLine(p);
    })) << rows.Error();
    return csv;
}

TEST(ShardRows, SummariseShardsInAnyOrderAsTheWholeBatch) {
    const SweepPlan plan = Plan();
    const std::string whole = WholeSummary(plan);
    ShardRows rows;
    // Three shards at 3 runs per point put exactly one run of a point into each shard, so no point
    // can be summarised from one text alone, and the order 3, 1, 2 rules out a summary made while
    // reading.
    for (const std::size_t k : {3u, 1u, 2u}) {
        ASSERT_TRUE(rows.Read("shard" + std::to_string(k), ShardText(plan, k, 3))) << rows.Error();
    }
    EXPECT_EQ(Summarised(rows), whole);
    // One file of the shards printed one after another, with their headers.
    ShardRows joined;
    ASSERT_TRUE(joined.Read("all", ShardText(plan, 2, 2) + ShardText(plan, 1, 2)))
        << joined.Error();
    EXPECT_EQ(Summarised(joined), whole);
    // The layout came from the header.
    EXPECT_EQ(rows.Layout().keyNames, plan.keyNames);
    EXPECT_EQ(rows.Layout().measures, plan.measures);
}

// The texts are read in order under the names f0, f1 and so on. The message need only be a part of
// the error, which may come from Read or from Summarise.
struct FaultCase {
    const char* name;
    std::vector<std::string> texts;  // "@k/n" stands for shard k of n
    const char* total;               // --total, or empty
    const char* message;
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class ShardRowsFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(ShardRowsFault, IsRefusedNamingWhereAndWhat) {
    const SweepPlan plan = Plan();
    ShardRows rows;
    bool read = true;
    for (const std::string& t : GetParam().texts) {
        // Only one digit is taken for k and for n. An empty text is allowed here, since t[0] of an
        // empty string is the null character.
        const std::string text = t[0] == '@' ? ShardText(plan, static_cast<std::size_t>(t[1] - '0'),
                                                         static_cast<std::size_t>(t[3] - '0'))
                                             : t;
        // The address of t gives its position in the list, so t must stay a reference. After a
        // refusal nothing more is read, which keeps the first error.
        read = read && rows.Read("f" + std::to_string(&t - GetParam().texts.data()), text);
    }
    bool printed = false;
    if (read) {
        std::optional<std::size_t> total;
        if (*GetParam().total != '\0') {
            total = std::stoul(GetParam().total);
        }
        // The refusal must come before the first point is handed on, or half a summary would
        // already be printed.
        EXPECT_FALSE(rows.Summarise(total, [&](const SweepPointSummary&) { printed = true; }));
    }
    EXPECT_FALSE(printed);
    EXPECT_NE(rows.Error().find(GetParam().message), std::string::npos) << rows.Error();
}

// Eight columns with a single measure, so it also differs from the header of Plan, as
// OtherBatchsHeader needs.
const std::string kHeader = "index,point,run,seed,Kd,SNR,lock_time_s,status\n";

INSTANTIATE_TEST_SUITE_P(
    Texts, ShardRowsFault,
    ::testing::Values(
        FaultCase{
            "ShardMissing", {"@1/3", "@3/3"}, "", "6 of the runs 0..17 are missing: index 1, 4"},
        FaultCase{"LastRunsMissingWithTotal",
                  {"@1/1"},
                  "20",
                  "of the batch's 20 runs are missing: index 18, 19"},
        FaultCase{"ShardTwice",
                  {"@1/3", "@2/3", "@3/3", "@2/3"},
                  "",
                  "index 1, 4, 7, 10, 13, 16 are given twice (index 1 in f"},
        FaultCase{"PastTheTotal", {"@1/1"}, "12", "index 17 (f0:19) is past the batch of 12 runs"},
        FaultCase{
            "OtherBatchsHeader", {"@1/2", kHeader + "1,0,1,5,0.5,10,,ok\n"}, "", "f1: the header"},
        FaultCase{"NotABatchsHeader",
                  {"a,b\n1,2\n"},
                  "",
                  "f0:1: \"a,b\" is not the header of a batch's rows"},
        FaultCase{"UnknownColumn",
                  {"index,point,run,seed,Kd,lock_time_s,lock_time,status\n"},
                  "",
                  "the column \"lock_time\""},
        FaultCase{"ShortRow",
                  {kHeader + "0,0,0,5,0.5,10,ok\n"},
                  "",
                  "f0:2: 7 fields where the header has 8"},
        FaultCase{"LetterIndex",
                  {kHeader + "x,0,0,5,0.5,10,,ok\n"},
                  "",
                  "f0:2: index, point, run and seed"},
        FaultCase{"NotAGridValue",
                  {kHeader + "0,0,0,5,0.50,10,,ok\n"},
                  "",
                  "\"0.50\" is not a value of the key Kd"},
        FaultCase{"LetterFigure",
                  {kHeader + "0,0,0,5,0.5,10,soon,ok\n"},
                  "",
                  "\"soon\" is not a figure of lock_time_s"},
        FaultCase{"UnknownStatus", {kHeader + "0,0,0,5,0.5,10,,done\n"}, "", "the status \"done\""},
        FaultCase{"IndexNotOfItsPoint",
                  {kHeader + "0,0,0,5,0.5,10,,ok\n1,0,1,5,0.5,10,,ok\n2,2,0,5,1,10,,ok\n"},
                  "",
                  "f0:3: index 1 is not point 0, run 1 of one batch of 1 runs per point"},
        FaultCase{"PointWithTwoValues",
                  {kHeader +
                   "0,0,0,5,0.5,10,,ok\n1,0,1,5,1,10,,ok\n2,1,0,5,1,10,,ok\n3,1,1,5,1,10,,ok\n"},
                  "",
                  "f0:3: point 0 has other key values than in f0:2"},
        FaultCase{"Empty", {""}, "", "f0: empty"}),
    ::testing::PrintToStringParamName());

}  // namespace
}  // namespace pw
