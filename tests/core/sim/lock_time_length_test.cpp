// The lock time of one loop does not depend on how long it is simulated: a run of a few
// hundred reference periods stores one period per block, so its lock time is the last period
// outside the band with no refinement at all; runs a hundred to four thousand times longer pack
// tens to hundreds of periods into a block and must still find the same period.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "CaseNames.h"
#include "SimTestSupport.h"

namespace pw {
namespace {

using test::Config;
using test::DefaultParams;

struct LengthCase {
    const char* name;
    LoopCategory category;
    double frequencyStep;  // Hz
};

void PrintTo(const LengthCase& c, std::ostream* os) {
    *os << c.name;
}

struct LengthRun {
    RunMeasures measures;
    double referencePeriod = 0.0;  // seconds
    std::int32_t periods = 0;
};

LengthRun Simulate(const LengthCase& c, double seconds) {
    PLLParams p = DefaultParams();
    p.Simuldf = static_cast<float>(c.frequencyStep);
    p.SimulT = static_cast<float>(seconds);
    SimulEngine engine(&p);
    SimulOptions o;
    const SimulOutcome out = engine.Run(Config(c.category), o);
    EXPECT_TRUE(out.completed()) << (out.refusal ? out.refusal->message : out.failure);
    return {engine.Measures(), 1.0 / static_cast<double>(engine.Setup().f1),
            engine.Setup().periods};
}

class LockTimeAtAnyLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P(LockTimeAtAnyLength, AgreesWithTheShortRunToOneReferencePeriod) {
    const LengthCase& c = GetParam();
    const LengthRun shortRun = Simulate(c, 0.01);
    ASSERT_TRUE(shortRun.measures.locked);
    // One period per block: the short run's figure is exact by construction.
    ASSERT_LE(shortRun.periods, static_cast<std::int32_t>(LockMeter::kMaxBlocks));
    ASSERT_GT(shortRun.measures.lockTime, 5.0 * shortRun.referencePeriod);
    for (const double seconds : {1.0, 10.0, 40.0}) {
        const LengthRun r = Simulate(c, seconds);
        ASSERT_TRUE(r.measures.locked) << seconds << " s";
        // Ten periods or more in each block, so a block's end would miss by several.
        ASSERT_GT(r.periods, 10 * static_cast<std::int32_t>(LockMeter::kMaxBlocks))
            << seconds << " s";
        EXPECT_NEAR(r.measures.lockTime, shortRun.measures.lockTime, r.referencePeriod)
            << seconds << " s";
    }
}

INSTANTIATE_TEST_SUITE_P(Loops, LockTimeAtAnyLength,
                         ::testing::Values(LengthCase{"LpllStep2k", LoopCategory::LPLL, 2000.0},
                                           LengthCase{"DpllStep2k", LoopCategory::DPLL, 2000.0}),
                         ::testing::PrintToStringParamName());

}  // namespace
}  // namespace pw
