// The loops allocate their trace once and nothing per step: counted by replacing the global
// allocation functions of this test program (they forward to malloc and only count while a
// measurement is on).

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "CaseNames.h"
#include "SimTestSupport.h"

namespace {
std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};
}  // namespace

[[gnu::noinline]] void* operator new(std::size_t n) {
    if (gCounting.load(std::memory_order_relaxed)) {
        gAllocations.fetch_add(1, std::memory_order_relaxed);
    }
    if (void* p = std::malloc(n == 0 ? 1 : n)) {
        return p;
    }
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace pw {
namespace {

using test::Config;
using test::DefaultParams;

struct AllocCase {
    LoopCategory cat;
    DPLLDetector det;
    LoopFilterType filter;
    bool noise;
};

void PrintTo(const AllocCase& c, std::ostream* os) {
    *os << names::Join(c.cat, c.det, c.filter, c.noise ? "Noise" : "NoNoise");
}

class LoopAllocations : public ::testing::TestWithParam<AllocCase> {};

TEST_P(LoopAllocations, OnlyTheTraceIsAllocated) {
    const AllocCase& c = GetParam();
    PLLParams p = DefaultParams();
    const bool adpll = c.cat == LoopCategory::ADPLL;
    if (adpll) {
        ASSERT_FALSE(ReadSimulEntriesFromSlots(p, true).has_value());
    }
    p.SimulT = 0.005f;
    const LoopConfig cfg = Config(c.cat, 2, c.filter, OscillatorType::VCOScaler, c.det);
    SimulEngine engine(&p);
    SimulOptions o;
    o.addNoise = c.noise;
    engine.SetUpRun(cfg, o);
    engine.GenerateReference();
    engine.InitDetector();
    gAllocations = 0;
    gCounting = true;
    engine.RunLoop();
    gCounting = false;
    EXPECT_EQ(gAllocations.load(), 1);
    EXPECT_GT(engine.Trace().size(), 400u);
}

INSTANTIATE_TEST_SUITE_P(
    Loops, LoopAllocations,
    ::testing::Values(
        AllocCase{LoopCategory::LPLL, DPLLDetector::Exor, LoopFilterType::PassiveLL, true},
        AllocCase{LoopCategory::DPLL, DPLLDetector::Exor, LoopFilterType::ActiveLL, false},
        AllocCase{LoopCategory::DPLL, DPLLDetector::JK, LoopFilterType::ActivePI, true},
        AllocCase{LoopCategory::DPLL, DPLLDetector::PFD, LoopFilterType::ActiveLL, false},
        AllocCase{LoopCategory::DPLL, DPLLDetector::PFD, LoopFilterType::PassiveLL, false},
        AllocCase{LoopCategory::ADPLL, DPLLDetector::Exor, LoopFilterType::PassiveLL, true}),
    ::testing::PrintToStringParamName());

}  // namespace
}  // namespace pw
