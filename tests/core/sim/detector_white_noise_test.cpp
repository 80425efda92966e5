// The white phase noise at the detector input against the textbook's first-order loop: the
// phase error's variance in the linear region is 1/rho (rho = 1/(N0 B_L), B_L = K/4 the noise
// bandwidth of a first-order loop of gain K), and the mean time between cycle slips is
// Viterbi's pi^2 rho I0(rho)^2 / (2 B_L), the first passage of the phase error from a stable
// point to one a turn away. The loop: the LPLL's multiplier, whose characteristic is Kd sin,
// without a filter, its bandwidth a twentieth of the reference so that the sampled loop is
// close to the continuous one (the phase error is looked at once a period, and at 0 dB it
// moves by some 0.2 rad between two looks). The multiplier's restoring force comes at the
// oscillator's edges while the noise acts all the time; with four samples a period the
// variance then reads some 6 % high, with sixteen 1 to 2 %, so the runs take sixteen.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "CaseNames.h"
#include "SimTestSupport.h"

namespace pw {
namespace {

using test::Config;
using test::DefaultParams;

constexpr double kTwoPi = 6.283185307179586;

// A first-order multiplier loop of gain K = Kd K0 (2000 rad/s unless given) on a 100 kHz
// reference, 16 samples a period.
struct FirstOrderLoop {
    PLLParams p = DefaultParams();
    LoopConfig config = Config(LoopCategory::LPLL, 1, OscillatorType::VCO);

    explicit FirstOrderLoop(float k0 = 2000.0f) {
        p.Simulf0 = 100000.0f;
        p.Simuldf = 0.0f;
        p.Simulfstep = 1;
        p.Simulphistep = 0;
        p.SimulnSamp = 16;
        p.Kd = 1.0f;
        p.K0 = k0;
        // The textbook's loop has no rails: the control swing reaches far beyond what the
        // noise drives it to, so that the oscillator follows every sample of it.
        p.VCOSatP = 1000.0f;
        p.VCOSatN = -1000.0f;
    }
    double NoiseBandwidth() const { return static_cast<double>(p.Kd) * p.K0 / 4.0; }

    // The phase error at every period's end of a run of T seconds with loop SNR rho.
    std::vector<double> PhaseError(double rho, float seconds, std::uint32_t seed) {
        p.SimulT = seconds;
        SimulEngine engine(&p);
        engine.Noise().SetState(seed);
        SimulOptions o;
        o.filter = false;
        o.detectorWhiteNoise = 1.0 / (rho * NoiseBandwidth());
        o.recordPhase = true;
        const SimulOutcome out = engine.Run(config, o);
        EXPECT_TRUE(out.completed()) << (out.refusal ? out.refusal->message : out.failure);
        std::vector<double> e;
        e.reserve(engine.PeriodPhase().size());
        for (double phase : engine.PeriodPhase()) {
            e.push_back(-phase);
        }
        return e;
    }
};

// Slips as Viterbi counts them: the error reaches a stable point a whole turn from the one it
// rested at, which becomes the new one.
std::int64_t CountSlips(const std::vector<double>& error) {
    double centre = 0.0;
    std::int64_t slips = 0;
    for (double e : error) {
        while (e - centre >= kTwoPi) {
            centre += kTwoPi;
            ++slips;
        }
        while (e - centre <= -kTwoPi) {
            centre -= kTwoPi;
            ++slips;
        }
    }
    return slips;
}

double ViterbiMeanTimeToSlip(double rho, double bandwidth) {
    const double i0 = std::cyl_bessel_i(0.0, rho);
    return M_PI * M_PI * rho * i0 * i0 / (2.0 * bandwidth);
}

struct SlipCase {
    double rhoDb;
    float seconds;  // simulated time of each of the runs
    int runs;
};

void PrintTo(const SlipCase& c, std::ostream* os) {
    *os << names::Join("LoopSnr", c.rhoDb, "dB");
}

class FirstOrderSlips : public ::testing::TestWithParam<SlipCase> {};

// Enough slips that the mean lies within 25 % with room to spare: the times between slips are
// close to exponential, so n slips give a relative standard error of 1/sqrt(n); every case
// asks for at least 150 (8 %, the bound three standard errors away).
TEST_P(FirstOrderSlips, MeanTimeBetweenSlipsFollowsViterbi) {
    const SlipCase& c = GetParam();
    FirstOrderLoop loop;
    const double rho = std::pow(10.0, c.rhoDb / 10.0);
    std::int64_t slips = 0;
    double seconds = 0.0;
    for (int run = 0; run < c.runs; ++run) {
        const std::vector<double> e =
            loop.PhaseError(rho, c.seconds, 1000u + static_cast<std::uint32_t>(run));
        slips += CountSlips(e);
        seconds += static_cast<double>(e.size()) / loop.p.Simulf0;
    }
    ASSERT_GE(slips, 150) << "too few slips for the stated confidence";
    const double measured = seconds / static_cast<double>(slips);
    const double theory = ViterbiMeanTimeToSlip(rho, loop.NoiseBandwidth());
    std::printf("loop SNR %g dB: %lld slips in %g s, mean %g s, Viterbi %g s, ratio %.3f\n",
                c.rhoDb, static_cast<long long>(slips), seconds, measured, theory,
                measured / theory);
    EXPECT_NEAR(measured / theory, 1.0, 0.25)
        << "slips " << slips << " in " << seconds << " s: " << measured << " s against " << theory
        << " s";
}

INSTANTIATE_TEST_SUITE_P(LoopSnr, FirstOrderSlips,
                         ::testing::Values(SlipCase{0.0, 0.5f, 5}, SlipCase{1.0, 1.0f, 4},
                                           SlipCase{2.5, 2.0f, 6}),
                         ::testing::PrintToStringParamName());

// 5 dB takes some 120 s of loop time for 150 slips (half a minute of computing), too long for
// every test run: tests/slow/viterbi_slips.sh runs it.
class DISABLED_FirstOrderSlipsSlow : public FirstOrderSlips {};
TEST_P(DISABLED_FirstOrderSlipsSlow, MeanTimeBetweenSlipsFollowsViterbi) {
    const SlipCase& c = GetParam();
    FirstOrderLoop loop;
    const double rho = std::pow(10.0, c.rhoDb / 10.0);
    std::int64_t slips = 0;
    double seconds = 0.0;
    for (int run = 0; run < c.runs; ++run) {
        const std::vector<double> e =
            loop.PhaseError(rho, c.seconds, 5000u + static_cast<std::uint32_t>(run));
        slips += CountSlips(e);
        seconds += static_cast<double>(e.size()) / loop.p.Simulf0;
    }
    ASSERT_GE(slips, 150) << "too few slips for the stated confidence";
    const double measured = seconds / static_cast<double>(slips);
    const double theory = ViterbiMeanTimeToSlip(rho, loop.NoiseBandwidth());
    std::printf("loop SNR %g dB: %lld slips in %g s, mean %g s, Viterbi %g s, ratio %.3f\n",
                c.rhoDb, static_cast<long long>(slips), seconds, measured, theory,
                measured / theory);
    EXPECT_NEAR(measured / theory, 1.0, 0.25);
}
INSTANTIATE_TEST_SUITE_P(LoopSnr, DISABLED_FirstOrderSlipsSlow,
                         ::testing::Values(SlipCase{4.0, 2.0f, 30}, SlipCase{5.0, 2.0f, 80}),
                         ::testing::PrintToStringParamName());

// In the linear region the error's variance is N0 B_L = 1/rho; long runs so that the estimate
// of the variance (some 10^4 correlation times) is good to about 1 %.
class FirstOrderLinear : public ::testing::TestWithParam<double> {};

TEST_P(FirstOrderLinear, PhaseErrorVarianceIsOneOverLoopSnr) {
    const double rhoDb = GetParam();
    FirstOrderLoop loop(500.0f);
    const double rho = std::pow(10.0, rhoDb / 10.0);
    const std::vector<double> e = loop.PhaseError(rho, 2.0f, 7u);
    // Past the start (some 50 time constants 1/K).
    const std::size_t skip = 10000;
    ASSERT_GT(e.size(), 10 * skip);
    double sum = 0.0;
    double sumSq = 0.0;
    for (std::size_t i = skip; i < e.size(); ++i) {
        sum += e[i];
        sumSq += e[i] * e[i];
    }
    const double n = static_cast<double>(e.size() - skip);
    const double mean = sum / n;
    const double variance = sumSq / n - mean * mean;
    std::printf("loop SNR %g dB: variance times rho %.4f\n", rhoDb, variance * rho);
    EXPECT_NEAR(variance * rho, 1.0, 0.05) << "variance " << variance << " rad^2";
}

std::string RhoName(const ::testing::TestParamInfo<double>& info) {
    return names::Join("LoopSnr", info.param, "dB");
}

INSTANTIATE_TEST_SUITE_P(LoopSnr, FirstOrderLinear, ::testing::Values(20.0, 30.0), RhoName);

// The same seed gives the same run; another seed another.
TEST(DetectorWhiteNoise, ReproducedFromTheSeed) {
    FirstOrderLoop loop;
    const std::vector<double> a = loop.PhaseError(100.0, 0.002f, 5u);
    const std::vector<double> b = loop.PhaseError(100.0, 0.002f, 5u);
    const std::vector<double> c = loop.PhaseError(100.0, 0.002f, 6u);
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

}  // namespace
}  // namespace pw
