// The batch runner and its parts: the grid, the seeds, the shards, the summaries, and runs
// on many threads that equal single runs of the same inputs.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../sim/SimTestSupport.h"
#include "core/batch/BatchRunner.h"
#include "core/batch/Grid.h"
#include "core/batch/Measures.h"
#include "core/batch/Seeds.h"
#include "core/batch/Shard.h"
#include "core/batch/Summary.h"

namespace pw {
namespace {

using test::Config;
using test::DefaultParams;

struct AxisCase {
    const char* name;
    const char* text;
    bool ok;
    const char* errorPart;  // a part of the message when refused
};

void PrintTo(const AxisCase& c, std::ostream* os) {
    *os << c.name;
}

class GridAxisText : public ::testing::TestWithParam<AxisCase> {};

TEST_P(GridAxisText, IsTakenOrRefusedWithAReason) {
    const AxisCase& c = GetParam();
    const GridAxisParse r = ParseGridAxis(c.text);
    EXPECT_EQ(r.axis.has_value(), c.ok) << c.text << ": " << r.error;
    if (!c.ok) {
        EXPECT_NE(r.error.find(c.errorPart), std::string::npos) << r.error;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, GridAxisText,
    ::testing::Values(AxisCase{"Rising", "df=0:100:11", true, ""},
                      AxisCase{"Falling", "df=100:0:11", true, ""},
                      AxisCase{"Logarithmic", "SNR=1:1000:4:log", true, ""},
                      AxisCase{"OnePoint", "Kd=0.5:0.5:1", true, ""},
                      AxisCase{"NoCount", "df=0:100", false, "FROM:TO:COUNT"},
                      AxisCase{"NoKey", "=0:1:2", false, "KEY=FROM"},
                      AxisCase{"KeyOnly", "df", false, "KEY=FROM"},
                      AxisCase{"LetterFrom", "df=a:1:2", false, "not a finite number"},
                      AxisCase{"NaNFrom", "df=nan:1:2", false, "not a finite number"},
                      AxisCase{"OverflowTo", "df=0:1e999:2", false, "not a finite number"},
                      AxisCase{"InfiniteTo", "df=0:inf:2", false, "not a finite number"},
                      AxisCase{"EmptyFrom", "df=:1:2", false, "not a finite number"},
                      AxisCase{"ZeroCount", "df=0:1:0", false, "whole number from 1 to 100000"},
                      AxisCase{"CountTooLarge", "df=0:1:100001", false,
                               "whole number from 1 to 100000"},
                      AxisCase{"NegativeCount", "df=0:1:-3", false, "whole number"},
                      AxisCase{"FractionalCount", "df=0:1:2.5", false, "whole number"},
                      AxisCase{"SpacingNotLog", "df=0:1:2:lin", false, "must be \"log\""},
                      AxisCase{"LogFromZero", "df=0:1:2:log", false, "above 0"},
                      AxisCase{"LogBelowZero", "df=-1:-10:2:log", false, "above 0"},
                      AxisCase{"TooManyFields", "df=0:1:2:log:x", false, "FROM:TO:COUNT"},
                      AxisCase{"LineBreakInside", "df=0\n:1:2", false, "not a finite number"},
                      AxisCase{"Punctuation", "df=%$#@!&*()_+:1:2", false, "not a finite number"}),
    ::testing::PrintToStringParamName());

TEST(GridAxis, SpacesItsValuesEvenlyOrInEqualRatiosFromEndToEnd) {
    GridAxis lin{"df", 10.0, -10.0, 5, false};
    EXPECT_DOUBLE_EQ(lin.Value(0), 10.0);
    EXPECT_DOUBLE_EQ(lin.Value(1), 5.0);
    EXPECT_DOUBLE_EQ(lin.Value(2), 0.0);
    EXPECT_EQ(lin.Value(4), -10.0);
    GridAxis log{"SNR", 1.0, 1000.0, 4, true};
    EXPECT_DOUBLE_EQ(log.Value(1), 10.0);
    EXPECT_DOUBLE_EQ(log.Value(2), 100.0);
    EXPECT_EQ(log.Value(3), 1000.0);
    GridAxis one{"df", 7.0, 9.0, 1, false};
    EXPECT_EQ(one.Value(0), 7.0);
}

TEST(Grid, TheFirstAxisIsTheOuterOne) {
    Grid g;
    g.axes = {GridAxis{"a", 0.0, 2.0, 3, false}, GridAxis{"b", 10.0, 11.0, 2, false}};
    ASSERT_EQ(g.PointCount(), 6u);
    const std::vector<std::vector<double>> want = {{0, 10}, {0, 11}, {1, 10},
                                                   {1, 11}, {2, 10}, {2, 11}};
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(g.PointValues(i), want[i]) << i;
    }
}

TEST(GridValueText, ReadsBackAsTheValueInElevenCharacters) {
    for (const double v : {0.0, 0.1, -2.5, 1e-7, 123456.789, 1.0 / 3.0, -1.0e-30, 3e38}) {
        const std::string t = GridValueText(v);
        EXPECT_LE(t.size(), 11u) << t;
        if (t.size() < 11) {
            EXPECT_EQ(std::strtod(t.c_str(), nullptr), v) << t;
        } else {
            EXPECT_NEAR(std::strtod(t.c_str(), nullptr), v, std::fabs(v) * 1e-5) << t;
        }
    }
    EXPECT_EQ(GridValueText(0.1), "0.1");
    EXPECT_EQ(GridValueText(250.0), "250");
}

TEST(Summary, MatchesTheHandWorkedFigures) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 4, 1, 3, 2 and two values left out: mean 2.5, sd sqrt(5/3), percentile p at 3p.
    const MeasureSummary s = Summarize({4.0, nan, 1.0, 3.0, 2.0, nan});
    EXPECT_EQ(s.count, 4u);
    EXPECT_EQ(s.missing, 2u);
    EXPECT_DOUBLE_EQ(s.mean, 2.5);
    EXPECT_DOUBLE_EQ(s.sd, std::sqrt(5.0 / 3.0));
    EXPECT_DOUBLE_EQ(s.p5, 1.15);
    EXPECT_DOUBLE_EQ(s.p50, 2.5);
    EXPECT_DOUBLE_EQ(s.p95, 3.85);
    const MeasureSummary one = Summarize({7.0});
    EXPECT_EQ(one.mean, 7.0);
    EXPECT_TRUE(std::isnan(one.sd));
    EXPECT_EQ(one.p5, 7.0);
    const MeasureSummary none = Summarize({nan});
    EXPECT_EQ(none.count, 0u);
    EXPECT_TRUE(std::isnan(none.mean));
}

TEST(Seeds, AreSplitMix64OfTheSeedAndTheIndex) {
    // The first output of SplitMix64 seeded with 0 is 0xE220A8397B1DCDAF.
    EXPECT_EQ(SplitMix64(0x9E3779B97F4A7C15ull), 0xE220A8397B1DCDAFull);
    EXPECT_EQ(RunSeedState(0, 0), 0xE220A839u);
    std::set<std::uint32_t> states;
    for (std::uint64_t i = 0; i < 2000; ++i) {
        states.insert(RunSeedState(1, i));
    }
    EXPECT_EQ(states.size(), 2000u);
    EXPECT_NE(RunSeedState(1, 5), RunSeedState(2, 5));
}

TEST(Shard, SlicesCoverEveryIndexOnce) {
    const std::size_t total = 23;
    std::vector<int> seen(total, 0);
    for (std::size_t k = 1; k <= 4; ++k) {
        for (const std::size_t i : ShardIndices(Shard{k, 4}, total)) {
            EXPECT_EQ(i % 4, k - 1);
            ++seen[i];
        }
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), static_cast<long>(total));
    for (const char* bad : {"", "1", "0/3", "4/3", "a/b", "1/0", "-1/2", "1/2/3", "1/1000001"}) {
        const ShardParse r = ParseShard(bad);
        EXPECT_FALSE(r.shard.has_value()) << bad;
        EXPECT_NE(r.error.find("K/N"), std::string::npos) << bad;
    }
    ASSERT_TRUE(ParseShard("3/5").shard.has_value());
    EXPECT_EQ(ParseShard("3/5").shard->k, 3u);
}

TEST(BatchMeasures, AreReadByNameAndAnUnknownOneListsTheKnown) {
    const BatchMeasureParse ok = ParseBatchMeasures("slips,lock-time");
    ASSERT_TRUE(ok.error.empty());
    EXPECT_EQ(ok.measures,
              (std::vector<BatchMeasure>{BatchMeasure::Slips, BatchMeasure::LockTime}));
    for (const char* bad : {"", "lock", "slips,", "lock-time,,slips", "LOCKED"}) {
        const BatchMeasureParse r = ParseBatchMeasures(bad);
        EXPECT_TRUE(r.measures.empty()) << bad;
        EXPECT_NE(r.error.find("lock-time, slips, freq-error, phase-rms, locked"),
                  std::string::npos)
            << r.error;
    }
    RunMeasures m;
    m.finalFrequencyError = 2.0;
    EXPECT_EQ(BatchMeasureValue(m, BatchMeasure::FreqError), 2.0);
    EXPECT_TRUE(std::isnan(BatchMeasureValue(m, BatchMeasure::Locked)));
    m.measured = true;
    m.locked = true;
    m.lockTime = 0.25;
    EXPECT_EQ(BatchMeasureValue(m, BatchMeasure::Locked), 1.0);
    EXPECT_EQ(BatchMeasureValue(m, BatchMeasure::LockTime), 0.25);
}

// A small noisy DPLL, run from a given start state of the generator.
BatchRun NoisyDpll(std::uint32_t state) {
    BatchRun r;
    r.params = DefaultParams();
    r.params.SimulSNR = 6.0f;
    r.params.SimulT = 0.002f;
    r.config = Config(LoopCategory::DPLL, 2, LoopFilterType::PassiveLL, OscillatorType::VCO,
                      DPLLDetector::PFD);
    r.options.addNoise = true;
    r.seedState = state;
    return r;
}

// The same run alone on a fresh engine: the reference the batch's results must equal.
struct Single {
    SimulOutcome outcome;
    RunMeasures measures;
    FloatVectorType trace;
};
Single RunAlone(const BatchRun& run) {
    PLLParams p = run.params;
    SimulEngine engine(&p);
    engine.Noise().SetState(run.seedState);
    SimulOptions o = run.options;
    Single s;
    s.outcome = engine.Run(run.config, o);
    s.measures = engine.Measures();
    s.trace = engine.Trace();
    return s;
}

TEST(RunOne, AReusedEngineGivesEachRunAsAFreshEngineDoes) {
    SimulEngine engine(nullptr);  // RunOne points it at each run's record
    const BatchRun a = NoisyDpll(RunSeedState(3, 0));
    BatchRun b = NoisyDpll(RunSeedState(3, 1));
    b.params.Simuldf = 500.0f;
    b.options.phiStep = true;
    for (const BatchRun* run : std::vector<const BatchRun*>{&a, &b, &a}) {
        const BatchResult r = RunOne(engine, *run);
        const Single alone = RunAlone(*run);
        ASSERT_TRUE(r.outcome.completed());
        ASSERT_EQ(engine.Trace().size(), alone.trace.size());
        for (std::size_t i = 0; i < alone.trace.size(); ++i) {
            ASSERT_EQ(engine.Trace()[i].first, alone.trace[i].first) << i;
            ASSERT_EQ(engine.Trace()[i].second, alone.trace[i].second) << i;
        }
    }
}

TEST(RunBatch, ResultsComeInListOrderEqualToSingleRunsOnAnyNumberOfThreads) {
    const std::vector<std::size_t> indices = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const auto make = [](std::size_t i) { return NoisyDpll(RunSeedState(11, i)); };
    std::vector<double> reference;
    for (const std::size_t i : indices) {
        const Single s = RunAlone(make(i));
        ASSERT_TRUE(s.outcome.completed());
        reference.push_back(s.measures.finalFrequencyError);
    }
    // The seed matters: the noise makes the runs end differently.
    EXPECT_GT(std::set<double>(reference.begin(), reference.end()).size(), 5u);
    for (const int jobs : {1, 3, 8}) {
        std::vector<std::size_t> order;
        std::vector<double> got;
        const BatchEnd end = RunBatch(
            indices, make,
            [&](const BatchResult& r) {
                order.push_back(r.position);
                got.push_back(r.measures.finalFrequencyError);
                EXPECT_TRUE(r.outcome.completed());
            },
            BatchSettings{jobs, nullptr, {}});
        EXPECT_FALSE(end.cancelled);
        EXPECT_EQ(end.delivered, indices.size());
        EXPECT_EQ(order, indices) << jobs;
        ASSERT_EQ(got.size(), reference.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i], reference[i]) << "jobs " << jobs << ", run " << i;
        }
    }
}

TEST(RunBatch, ACancelKeepsAWholePrefixAndNothingAfterIt) {
    std::vector<std::size_t> indices(40);
    for (std::size_t i = 0; i < indices.size(); ++i) {
        indices[i] = i;
    }
    std::atomic<bool> cancel{false};
    std::vector<std::size_t> order;
    BatchSettings settings;
    settings.jobs = 4;
    settings.cancel = &cancel;
    const BatchEnd end = RunBatch(
        indices, [](std::size_t i) { return NoisyDpll(RunSeedState(5, i)); },
        [&](const BatchResult& r) {
            order.push_back(r.position);
            EXPECT_TRUE(r.outcome.completed());
            if (order.size() == 3) {
                cancel = true;
            }
        },
        settings);
    EXPECT_TRUE(end.cancelled);
    EXPECT_EQ(end.delivered, order.size());
    ASSERT_GE(order.size(), 3u);
    EXPECT_LT(order.size(), indices.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(order[i], i);
    }
}

// One slow run at the head of the list: the other threads run on only a little way past it,
// so the results waiting for it stay few however long the list is.
TEST(RunBatch, ASlowRunHoldsBackTheRunsAfterItNotTheirResults) {
    std::vector<std::size_t> indices(300);
    for (std::size_t i = 0; i < indices.size(); ++i) {
        indices[i] = i;
    }
    std::atomic<std::size_t> delivered{0};
    std::atomic<std::size_t> furthestAhead{0};
    BatchSettings settings;
    settings.jobs = 4;
    const BatchEnd end = RunBatch(
        indices,
        [&](std::size_t i) {
            if (i == 0) {
                // Long enough for the other threads to run through the whole list.
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
            }
            const std::size_t ahead = i - std::min(i, delivered.load());
            std::size_t seen = furthestAhead.load();
            while (ahead > seen && !furthestAhead.compare_exchange_weak(seen, ahead)) {
            }
            BatchRun r = NoisyDpll(RunSeedState(5, i));
            r.params.SimulT = 0.0005f;
            return r;
        },
        [&](const BatchResult&) { ++delivered; }, settings);
    EXPECT_EQ(end.delivered, indices.size());
    EXPECT_GT(furthestAhead.load(), 3u);  // the others did run on
    EXPECT_LT(furthestAhead.load(), 64u);
}

// In lock the oscillator runs at the reference's frequency: the final frequency error of a
// clean run after a frequency step is a small part of the step.
TEST(RunMeasures, TheFinalFrequencyErrorOfALockedLoopIsNearZero) {
    for (const LoopCategory cat : {LoopCategory::LPLL, LoopCategory::DPLL}) {
        BatchRun r;
        r.params = DefaultParams();
        r.config = Config(cat, 2, LoopFilterType::ActivePI, OscillatorType::VCO, DPLLDetector::PFD);
        r.params.SimulT = 0.05f;
        const Single s = RunAlone(r);
        ASSERT_TRUE(s.outcome.completed());
        ASSERT_TRUE(std::isfinite(s.measures.finalFrequencyError));
        EXPECT_LT(std::fabs(s.measures.finalFrequencyError), 0.02 * std::fabs(r.params.Simuldf))
            << static_cast<int>(cat) << " df " << r.params.Simuldf;
    }
}

}  // namespace
}  // namespace pw
