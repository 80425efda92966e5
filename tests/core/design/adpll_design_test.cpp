#include "core/design/ADPLLDesign.h"

#include <gtest/gtest.h>

#include <cmath>

#include "DesignTestSupport.h"

namespace pw {
namespace {

using test::DefaultParams;

LoopConfig ADPLL(ADPLLDetector d = ADPLLDetector::Exor) {
    LoopConfig c;
    c.category = LoopCategory::ADPLL;
    c.adpllDetector = d;
    return c;
}

struct FreqCase {
    const char* name;
    std::uint32_t M, K, N;
    ADPLLDetector detector;
    const char* fH;
    const char* f3db;
};

void PrintTo(const FreqCase& c, std::ostream* os) {
    *os << c.name;
}

class ADPLLFrequencyTest : public ::testing::TestWithParam<FreqCase> {};

TEST_P(ADPLLFrequencyTest, ShowsFHAndF3db) {
    const FreqCase& t = GetParam();
    PLLParams p = DefaultParams();
    p.M = t.M;
    p.K = t.K;
    p.ADPLLN = t.N;
    const LoopConfig c = ADPLL(t.detector);
    LoopModel m = LoadLoopModel(DefaultParams(), c);  // the counters come in with the calc
    const ADPLLFrequencyResult r = CalcADPLLFrequencyParams(m, p, c);
    EXPECT_EQ(r.fHText, t.fH);
    EXPECT_EQ(r.f3dbText, t.f3db);
    EXPECT_EQ(p.fH, r.fH);
    EXPECT_EQ(p.ADPLLf3db, r.f3db);
    EXPECT_EQ(m.M, t.M);
    EXPECT_EQ(m.K, t.K);
    EXPECT_EQ(m.ADPLLN, t.N);
}

INSTANTIATE_TEST_SUITE_P(
    WorkedNumbers, ADPLLFrequencyTest,
    ::testing::Values(
        FreqCase{"Defaults", 64, 8, 16, ADPLLDetector::Exor, "25000.0", "15915.5"},
        FreqCase{"DefaultsJK", 64, 8, 16, ADPLLDetector::JK, "25000.0", "7957.7"},
        FreqCase{"CappedAtF0Over3", 2000, 8, 16, ADPLLDetector::Exor, "33333.3", "497359.2"},
        FreqCase{"AfterCalcParams", 31, 8, 16, ADPLLDetector::Exor, "12109.4", "7709.1"}),
    [](const auto& info) { return std::string(info.param.name); });

// K*N and 2*K*N of the largest entries do not wrap around in 32 bits.
TEST(ADPLLFrequencyTest, LargeCountersDoNotWrap) {
    PLLParams p = DefaultParams();
    p.M = 2147483647u;
    p.K = 131072u;
    p.ADPLLN = 2147483647u;
    const LoopConfig c = ADPLL();
    LoopModel m = LoadLoopModel(p, c);
    const ADPLLFrequencyResult r = CalcADPLLFrequencyParams(m, p, c);
    const double f0 = 100000.0;
    const double expectedFH = 2147483647.0 * f0 / (2.0 * 131072.0 * 2147483647.0);
    EXPECT_NEAR(r.fH, expectedFH, expectedFH * 1e-6);
    const double expectedF3db = 2147483647.0 * f0 / (131072.0 * M_PI * 2147483647.0);
    EXPECT_NEAR(r.f3db, expectedF3db, expectedF3db * 1e-6);
}

// M * f0 beyond the float range: the figures would be infinite, so nothing is stored.
TEST(ADPLLFrequencyTest, ACentreFrequencyBeyondTheFloatRangeIsAnErrorAndStoresNothing) {
    PLLParams p = DefaultParams();
    p.ADPLLf0 = 1.0e38f;
    p.M = 64;
    const float fHBefore = p.fH;
    const float f3dbBefore = p.ADPLLf3db;
    const LoopConfig c = ADPLL();
    LoopModel m = LoadLoopModel(p, c);
    const ADPLLFrequencyResult r = CalcADPLLFrequencyParams(m, p, c);
    EXPECT_EQ(r.error,
              "M * f0 = 6.4E39 Hz lies beyond the numbers the design can handle; lower "
              "M or f0");
    EXPECT_EQ(p.fH, fHBefore);
    EXPECT_EQ(p.ADPLLf3db, f3dbBefore);
    EXPECT_TRUE(r.fHText.empty());

    // The same M with an f0 a hundred times lower gives finite figures.
    p.ADPLLf0 = 1.0e36f;
    m = LoadLoopModel(p, c);
    const ADPLLFrequencyResult ok = CalcADPLLFrequencyParams(m, p, c);
    EXPECT_TRUE(ok.error.empty()) << ok.error;
    EXPECT_TRUE(std::isfinite(p.ADPLLf3db));
}

TEST(CalcADPLLParamsTest, TwelveKilohertzGivesM31) {
    PLLParams p = DefaultParams();
    p.fH = 12000.0f;
    p.M = 1;
    p.K = 65536;
    p.ADPLLN = 3;
    const LoopConfig c = ADPLL();
    LoopModel m = LoadLoopModel(p, c);
    const PLLParams before = p;
    const ADPLLParamsResult r = CalcADPLLParams(m, p, c);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.M, 31u);
    EXPECT_EQ(r.K, 8u);
    EXPECT_EQ(r.N, 16u);
    EXPECT_EQ(r.MText, "31");
    EXPECT_EQ(r.KText, "8");
    EXPECT_EQ(r.NText, "16");
    EXPECT_EQ(r.fHText, "12000.0");
    EXPECT_EQ(r.f3dbText, "7709.1");
    EXPECT_EQ(m.ADPLLf3db, r.f3db);
    // The record waits for the entries to be read again.
    EXPECT_EQ(p.M, before.M);
    EXPECT_EQ(p.K, before.K);
    EXPECT_EQ(p.ADPLLf3db, before.ADPLLf3db);

    // Reading the entries back and recomputing reports the fH the counters really give.
    p.M = r.M;
    p.K = r.K;
    p.ADPLLN = r.N;
    EXPECT_EQ(CalcADPLLFrequencyParams(m, p, c).fHText, "12109.4");
}

TEST(CalcADPLLParamsTest, NoCapAboveF0Over3) {
    PLLParams p = DefaultParams();
    p.fH = 50000.0f;
    const LoopConfig c = ADPLL();
    LoopModel m = LoadLoopModel(p, c);
    const ADPLLParamsResult r = CalcADPLLParams(m, p, c);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.M, 128u);
    p.M = r.M;
    p.K = r.K;
    p.ADPLLN = r.N;
    EXPECT_EQ(CalcADPLLFrequencyParams(m, p, c).fHText, "33333.3");
}

TEST(CalcADPLLParamsTest, RefusesAnMThatNoEntryCouldHold) {
    PLLParams p = DefaultParams();
    p.fH = 1.0e30f;
    const LoopConfig c = ADPLL();
    LoopModel m = LoadLoopModel(p, c);
    const LoopModel before = m;
    const ADPLLParamsResult r = CalcADPLLParams(m, p, c);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
    EXPECT_EQ(m.ADPLLf3db, before.ADPLLf3db);

    // The largest M that fits is still accepted.
    p.fH = 2147483520.0f * 100000.0f / 256.0f;
    const ADPLLParamsResult ok = CalcADPLLParams(m, p, c);
    EXPECT_TRUE(ok.ok) << ok.error;
    EXPECT_LE(ok.M, 2147483647u);
}

}  // namespace
}  // namespace pw
