// The engine keeps its working state to itself: a run only reads the record, so any number of
// engines run from one record at once and each gives what one engine alone gives; and the
// extremes the sampled loop gathers a chunk at a time are those of its records, to the bit.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "CaseNames.h"
#include "SimTestSupport.h"
#include "core/sim/LoopState.h"
#include "core/sim/SimulRun.h"

namespace pw {
namespace {

using test::Config;
using test::DefaultParams;

struct RecordCase {
    const char* name;
    LoopConfig config;
    bool phiStep;
    bool noise;
    bool filter;
    std::uint32_t nSamp;  // the ADPLL's entries read as 1
};

void PrintTo(const RecordCase& c, std::ostream* os) {
    *os << c.name;
}

const RecordCase kRecordCases[] = {
    {"MultiplierFiltered", Config(LoopCategory::LPLL, 2, LoopFilterType::PassiveLL), false, false,
     true, 4},
    {"ExorNoisy", Config(LoopCategory::DPLL, 2, LoopFilterType::ActivePI), false, true, false, 4},
    {"JkPhaseStep",
     Config(LoopCategory::DPLL, 3, LoopFilterType::ActiveLL, OscillatorType::VCO, DPLLDetector::JK),
     true, false, false, 16},
    {"PfdPrescalerNoisy",
     Config(LoopCategory::DPLL, 2, LoopFilterType::ActivePI, OscillatorType::VCOScaler,
            DPLLDetector::PFD),
     false, true, false, 7},
    {"AdpllJkNoisy",
     Config(LoopCategory::ADPLL, 2, LoopFilterType::PassiveLL, OscillatorType::VCO,
            DPLLDetector::Exor, ADPLLDetector::JK),
     false, true, false, 1},
};

PLLParams RecordOf(const RecordCase& c) {
    PLLParams p = DefaultParams();
    const bool adpll = c.config.category == LoopCategory::ADPLL;
    if (adpll) {
        EXPECT_FALSE(ReadSimulEntriesFromSlots(p, true).has_value());
    }
    p.SimulnSamp = c.nSamp;
    p.SimulT = 0.002f;
    p.SimulSNR = 10.0f;
    return p;
}

SimulOptions OptionsOf(const RecordCase& c) {
    SimulOptions o;
    o.phiStep = c.phiStep;
    o.addNoise = c.noise;
    o.filter = c.filter;
    return o;
}

// The record's bytes, padding and all.
std::array<unsigned char, sizeof(PLLParams)> BytesOf(const PLLParams& p) {
    std::array<unsigned char, sizeof(PLLParams)> bytes{};
    std::memcpy(bytes.data(), &p, sizeof p);
    return bytes;
}

// What a run gives: the trace, its extremes, the measures and what the engine tells of it.
struct RunResult {
    bool completed = false;
    FloatVectorType trace;
    TraceExtremes extremes;
    RunMeasures measures;
    RunSetup setup;
};

RunResult RunOn(SimulEngine& engine, const RecordCase& c, std::uint32_t seed) {
    engine.Noise().SetState(seed);
    SimulOptions o = OptionsOf(c);
    RunResult r;
    r.completed = engine.Run(c.config, o).completed();
    r.trace = engine.Trace();
    r.extremes = engine.Extremes();
    r.measures = engine.Measures();
    r.setup = engine.Setup();
    return r;
}

// Equal to the bit: a NaN figure (a measure not taken) equals a NaN.
bool Same(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

void ExpectSameRun(const RunResult& a, const RunResult& b) {
    ASSERT_EQ(a.completed, b.completed);
    ASSERT_EQ(a.trace.size(), b.trace.size());
    for (std::size_t i = 0; i < a.trace.size(); ++i) {
        ASSERT_EQ(std::memcmp(&a.trace[i], &b.trace[i], sizeof(FloatVector)), 0) << "record " << i;
    }
    EXPECT_EQ(a.extremes.Trace1Min, b.extremes.Trace1Min);
    EXPECT_EQ(a.extremes.Trace1Max, b.extremes.Trace1Max);
    EXPECT_EQ(a.extremes.Trace2Min, b.extremes.Trace2Min);
    EXPECT_EQ(a.extremes.Trace2Max, b.extremes.Trace2Max);
    EXPECT_EQ(a.measures.measured, b.measures.measured);
    EXPECT_EQ(a.measures.locked, b.measures.locked);
    EXPECT_TRUE(Same(a.measures.lockTime, b.measures.lockTime));
    EXPECT_EQ(a.measures.cycleSlips, b.measures.cycleSlips);
    EXPECT_TRUE(Same(a.measures.finalFrequencyError, b.measures.finalFrequencyError));
    EXPECT_TRUE(Same(a.measures.phaseErrorRms, b.measures.phaseErrorRms));
    EXPECT_EQ(a.setup.types, b.setup.types);
    EXPECT_EQ(a.setup.steps, b.setup.steps);
    EXPECT_EQ(a.setup.periods, b.setup.periods);
}

class OneRecord : public ::testing::TestWithParam<RecordCase> {};

// Engines on threads of their own, all started on the one record at the same moment, each
// with the generator at the same start state: every one gives the run of one engine alone,
// and the record is not touched.
TEST_P(OneRecord, ManyEnginesAtOnceGiveTheRunOfOneAlone) {
    const RecordCase& c = GetParam();
    const PLLParams record = RecordOf(c);
    const auto before = BytesOf(record);

    SimulEngine alone(&record);
    const RunResult reference = RunOn(alone, c, 7u);
    ASSERT_TRUE(reference.completed);
    ASSERT_GT(reference.trace.size(), 100u);

    constexpr int kEngines = 4;
    std::vector<RunResult> results(kEngines);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kEngines; ++i) {
        threads.emplace_back([&, i] {
            SimulEngine engine(&record);
            // Start together, so that the runs overlap.
            ready.fetch_add(1);
            while (ready.load() < kEngines) {
                std::this_thread::yield();
            }
            results[static_cast<std::size_t>(i)] = RunOn(engine, c, 7u);
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    for (const RunResult& r : results) {
        ExpectSameRun(r, reference);
    }
    EXPECT_EQ(BytesOf(record), before) << "a run wrote into the record";
}

// Every way a run can end (completed, refused, stopped in the reference or the loop, failed)
// leaves the record byte for byte as it was, and the stages one by one do too.
TEST_P(OneRecord, ARunLeavesTheRecordByteForByte) {
    const RecordCase& c = GetParam();
    PLLParams record = RecordOf(c);
    const auto before = BytesOf(record);
    SimulEngine engine(&record);

    SimulOptions o = OptionsOf(c);
    ASSERT_TRUE(engine.Run(c.config, o).completed());
    EXPECT_EQ(BytesOf(record), before) << "completed";

    o = OptionsOf(c);
    engine.SetUpRun(c.config, o);
    ASSERT_TRUE(engine.GenerateReference().completed());
    engine.InitDetector();
    ASSERT_TRUE(engine.RunLoop().completed());
    EXPECT_EQ(BytesOf(record), before) << "stages";

    o = OptionsOf(c);
    EXPECT_TRUE(
        engine.Run(c.config, o, {}, [](std::uint64_t, std::uint64_t) { return false; }).cancelled);
    EXPECT_EQ(BytesOf(record), before) << "cancelled";

    // Refused: T = 0; failed: a control voltage and a reference frequency that are not
    // numbers (the filters driven by a voltage carry the one, those driven by the PFD's
    // on-times the other) or clock times that stop (a NaN clock of the ADPLL).
    PLLParams refused = record;
    refused.SimulT = 0.0f;
    const auto refusedBefore = BytesOf(refused);
    SimulEngine other(&refused);
    o = OptionsOf(c);
    EXPECT_FALSE(other.Run(c.config, o).ok());
    EXPECT_EQ(BytesOf(refused), refusedBefore) << "refused";

    o = OptionsOf(c);
    engine.SetUpRun(c.config, o);
    ASSERT_TRUE(engine.GenerateReference().completed());
    engine.InitDetector();
    if (c.config.category == LoopCategory::ADPLL) {
        engine.State().events.TNextKClock = std::numeric_limits<float>::quiet_NaN();
    } else {
        engine.State().sampled.Uf = std::numeric_limits<float>::quiet_NaN();
        engine.State().run.f1 = std::numeric_limits<float>::quiet_NaN();
    }
    EXPECT_FALSE(engine.RunLoop().failure.empty());
    EXPECT_EQ(BytesOf(record), before) << "failed";
}

INSTANTIATE_TEST_SUITE_P(Loops, OneRecord, ::testing::ValuesIn(kRecordCases),
                         ::testing::PrintToStringParamName());

// What a run derives lives in the engine: the reference frequency of the stimulus, the
// periods and steps, the rest level, the models of the configuration; a second engine on
// another record tells its own.
TEST(EngineState, TheRunsFiguresAreTheEnginesOwn) {
    PLLParams a = DefaultParams();
    PLLParams b = DefaultParams();
    b.Simuldf = 500.0f;
    b.SimulnSamp = 8;
    b.USupP = 6.0f;
    SimulEngine ea(&a);
    SimulEngine eb(&b);
    SimulOptions o;
    o.filter = false;
    ASSERT_TRUE(ea.Run(Config(LoopCategory::DPLL), o).completed());
    SimulOptions phi;
    phi.phiStep = true;
    phi.filter = false;
    ASSERT_TRUE(eb.Run(Config(LoopCategory::DPLL, 2, LoopFilterType::ActivePI, OscillatorType::VCO,
                              DPLLDetector::PFD),
                       phi)
                    .completed());

    const RunSetup& ra = ea.Setup();
    EXPECT_EQ(ra.f1, a.Simulf0 + a.Simuldf);
    EXPECT_EQ(ra.periods, static_cast<std::int32_t>(std::floor(a.SimulT * ra.f1)));
    EXPECT_EQ(ra.steps, static_cast<std::uint32_t>(ra.periods) * a.SimulnSamp);
    EXPECT_EQ(ra.supplyMid, (a.USupP + a.USupN) * 0.5f);
    EXPECT_EQ(ra.types.pd, PDModel::Exor);
    EXPECT_EQ(ea.Trace().size(), ra.steps + 1u);

    const RunSetup& rb = eb.Setup();
    EXPECT_EQ(rb.f1, b.Simulf0) << "a phase step runs at the centre frequency";
    EXPECT_EQ(rb.steps, static_cast<std::uint32_t>(rb.periods) * 8u);
    EXPECT_EQ(rb.supplyMid, 3.0f);
    EXPECT_EQ(rb.types.pd, PDModel::PFD);
    EXPECT_EQ(rb.lockBand, DefaultLockBand(PDModel::PFD));
    EXPECT_EQ(eb.Trace().size(), rb.steps + 1u);
    // The first engine's figures are still those of its own run.
    EXPECT_EQ(ea.Setup().f1, a.Simulf0 + a.Simuldf);
    EXPECT_EQ(ea.Setup().types.pd, PDModel::Exor);
}

// ---- The extremes a chunk at a time ----

struct WidenCase {
    const char* name;
    std::vector<FloatVector> records;
    TraceExtremes start;
    bool finite;
};

void PrintTo(const WidenCase& c, std::ostream* os) {
    *os << c.name;
}

std::uint32_t Bits(float v) {
    std::uint32_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

class WidenFinite : public ::testing::TestWithParam<WidenCase> {};

// The chunk's pass gives what Widen gives record by record, to the bit, and says whether all
// values were finite numbers.
TEST_P(WidenFinite, AgreesWithWideningRecordByRecord) {
    const WidenCase& c = GetParam();
    TraceExtremes byRecord = c.start;
    bool finite = true;
    for (const FloatVector& v : c.records) {
        byRecord.Widen(v);
        finite = finite && std::isfinite(v.first) && std::isfinite(v.second);
    }
    ASSERT_EQ(finite, c.finite) << "the case says what it holds";
    TraceExtremes chunk = c.start;
    const FloatVector* from = c.records.data();
    EXPECT_EQ(chunk.WidenFinite(from, from + c.records.size()), c.finite);
    if (!c.finite) {
        return;  // a run with such a record fails and shows nothing
    }
    EXPECT_EQ(Bits(chunk.Trace1Min), Bits(byRecord.Trace1Min));
    EXPECT_EQ(Bits(chunk.Trace1Max), Bits(byRecord.Trace1Max));
    EXPECT_EQ(Bits(chunk.Trace2Min), Bits(byRecord.Trace2Min));
    EXPECT_EQ(Bits(chunk.Trace2Max), Bits(byRecord.Trace2Max));
}

const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Chunks, WidenFinite,
    ::testing::Values(
        WidenCase{"Empty", {}, {1, 2, 3, 4}, true},
        WidenCase{"OneRecord", {{5.0f, -1.0f}}, {1, 2, 3, 4}, true},
        WidenCase{"EvenCount",
                  {{2.5f, 2.4f}, {2.7f, 2.1f}, {2.2f, 2.9f}, {2.6f, 2.5f}},
                  {2.5f, 2.5f, 2.5f, 2.5f},
                  true},
        WidenCase{"OddCountLastIsTheMaximum",
                  {{2.5f, 2.4f}, {2.7f, 2.1f}, {2.2f, 2.9f}, {2.6f, 2.5f}, {9.0f, -9.0f}},
                  {2.5f, 2.5f, 2.5f, 2.5f},
                  true},
        WidenCase{
            "StartStaysTheExtreme", {{1.0f, 1.0f}, {1.5f, 1.5f}}, {0.5f, 2.0f, 0.5f, 2.0f}, true},
        // +0 and -0 compare equal; Widen keeps the one it met first. In different lanes the
        // order tells which, in either order.
        WidenCase{"MinusZeroFirst", {{-0.0f, 1.0f}, {0.0f, 1.0f}}, {1, 2, 1, 2}, true},
        WidenCase{"PlusZeroFirst", {{0.0f, -0.0f}, {-0.0f, 0.0f}}, {1, 2, 1, 2}, true},
        WidenCase{"ZerosAsMaximum",
                  {{-1.0f, -0.0f}, {-2.0f, 0.0f}, {-0.0f, -3.0f}},
                  {-5, -4, -5, -4},
                  true},
        WidenCase{"ZeroStartAndZeroRecord", {{-0.0f, 0.0f}, {0.0f, -0.0f}}, {0, 0, 0, 0}, true},
        // Long enough for several records a turn and a pair and a record left over.
        WidenCase{"ManyRecords",
                  {{3.0f, 1.0f},
                   {2.0f, 4.0f},
                   {7.0f, -2.0f},
                   {1.0f, 0.5f},
                   {-6.0f, 9.0f},
                   {2.5f, 2.5f},
                   {8.0f, -3.0f},
                   {0.25f, 1.5f},
                   {4.0f, 4.0f},
                   {5.0f, -1.0f},
                   {-7.0f, 10.0f}},
                  {2.0f, 2.0f, 2.0f, 2.0f},
                  true},
        // The zero met first stands in the second lane, the other in the first: only the
        // records' order tells the two apart.
        WidenCase{"EarlierZeroInAnOddRecord",
                  {{1.0f, -1.0f}, {0.0f, 0.0f}, {-0.0f, -0.0f}, {1.0f, -1.0f}},
                  {1, 2, -2, -1},
                  true},
        WidenCase{"EarlierMinusZeroInAnOddRecord",
                  {{1.0f, -1.0f}, {-0.0f, -0.0f}, {0.0f, 0.0f}, {1.0f, -1.0f}},
                  {1, 2, -2, -1},
                  true},
        WidenCase{"ZerosInDifferentTurns",
                  {{1.0f, 1.0f},
                   {1.0f, 1.0f},
                   {0.0f, 1.0f},
                   {1.0f, -0.0f},
                   {1.0f, 1.0f},
                   {-0.0f, 1.0f},
                   {1.0f, 1.0f},
                   {1.0f, 0.0f},
                   {1.0f, 1.0f}},
                  {1, 2, 1, 2},
                  true},
        WidenCase{"NaNInTheFirstLane", {{kNaN, 1.0f}, {1.0f, 1.0f}}, {1, 2, 1, 2}, false},
        WidenCase{"InfinityInTheLastRecord",
                  {{1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, -kInf}},
                  {1, 2, 1, 2},
                  false},
        WidenCase{"NaNInTheSecondLaneOfTheLastPair",
                  {{1.0f, 1.0f}, {1.0f, kNaN}, {1.0f, 1.0f}},
                  {1, 2, 1, 2},
                  false}),
    ::testing::PrintToStringParamName());

}  // namespace
}  // namespace pw
