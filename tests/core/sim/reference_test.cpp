// The parts of the reference generation: the noise filters against the responses they are
// designed for, the crossing search against a sine whose crossings are known, and the noise
// power against the SNR asked for.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "SimTestSupport.h"
#include "core/sim/Reference.h"
#include "core/sim/models/PLLPD.h"

namespace pw {
namespace {

constexpr double kTwoPi = 2.0 * 3.14159265358979323846;

// |H(f)| of the band-pass, f in cycles per sample.
double BandpassGain(const NoiseFilters& f, double freq) {
    std::complex<double> h = 0.0;
    for (int i = -kNoiseFilterHalfTaps; i <= kNoiseFilterHalfTaps; ++i) {
        h += static_cast<double>(f.bandpass[static_cast<std::size_t>(i + kNoiseFilterHalfTaps)]) *
             std::polar(1.0, -kTwoPi * freq * i);
    }
    return std::abs(h);
}

TEST(NoiseFilters, BandpassPassesTheBandAroundAQuarterOfTheSampleRate) {
    // The Hann window makes the transition a little under 1/64 cycle per sample wide on either
    // side of an edge; beyond that the stop band is at least 40 dB down.
    constexpr double kTransition = 1.0 / 64.0;
    for (float bw : {0.1f, 0.3f, 0.6f, 0.9f}) {
        const NoiseFilters f = DesignNoiseFilters(bw);
        const double lo = 0.25 - bw / 4.0;
        const double hi = 0.25 + bw / 4.0;
        EXPECT_NEAR(BandpassGain(f, 0.25), 1.0, 0.01) << bw;
        // An ideal edge, windowed, lets half of the amplitude through.
        EXPECT_NEAR(BandpassGain(f, lo), 0.5, 0.01) << bw;
        EXPECT_NEAR(BandpassGain(f, hi), 0.5, 0.01) << bw;
        for (double freq = 0.0; freq <= 0.5; freq += 1.0 / 512.0) {
            const double g = BandpassGain(f, freq);
            if (freq > lo + kTransition && freq < hi - kTransition) {
                EXPECT_NEAR(g, 1.0, 0.01) << bw << " at " << freq;
            } else if (freq < lo - kTransition || freq > hi + kTransition) {
                EXPECT_LT(g, 0.01) << bw << " at " << freq;
            }
        }
    }
}

TEST(NoiseFilters, EachInterpolatorPhaseKeepsAConstantAndTheSamplesPassThrough) {
    const NoiseFilters f = DesignNoiseFilters(0.5f);
    const float* interp = f.interpolator.data() + kInterpHalfTaps;
    // Taps at whole samples: 1 at the sample itself, 0 at its neighbours.
    for (int g = -kInterpHalfTaps / kInterpFactor; g <= kInterpHalfTaps / kInterpFactor; ++g) {
        EXPECT_NEAR(interp[kInterpFactor * g], g == 0 ? 1.0f : 0.0f, 1e-5f) << g;
    }
    // The eight neighbours the crossing search weighs for each intermediate point.
    for (int m = 1; m < kInterpFactor; ++m) {
        double sum = 0.0;
        for (int g = -3; g <= 4; ++g) {
            sum += interp[kInterpFactor * g - m];
        }
        EXPECT_NEAR(sum, 1.0, 0.005) << m;
    }
}

struct CrossingCase {
    double phase;  // of the sine at the start of period 0, in turns
    double amplitude;
};

// Records from the samples of A sin(2 pi (t + phase)), t in reference periods, four samples
// per period and sample 4 the start of period 0.
std::vector<float> RecordsOfSine(const CrossingCase& c, std::size_t periods) {
    std::vector<float> samples(RefSampleCount(periods));
    for (std::size_t k = 0; k < samples.size(); ++k) {
        const double t = (static_cast<double>(k) - 4.0) / 4.0;
        samples[k] = static_cast<float>(c.amplitude * std::sin(kTwoPi * (t + c.phase)));
    }
    std::vector<float> table(kRefRecordSize * periods);
    FillNoisyCrossingRecords(table.data(), periods, samples.data(), DesignNoiseFilters(0.5f));
    for (std::size_t p = 0; p < periods; ++p) {
        for (int q = 0; q < 4; ++q) {
            EXPECT_EQ(table[p * kRefRecordSize + kRefQuarterSample + q], samples[4 * p + 4 + q]);
        }
    }
    return table;
}

TEST(NoisyRecords, CrossingsOfASineLieWhereItCrossesZero) {
    const CrossingCase cases[] = {
        {0.03, 1.0}, {0.11, 1.0}, {0.2, 0.3}, {0.37, 2.0}, {0.45, 1.0}, {0.61, 1.0}, {0.9, 0.5},
    };
    constexpr std::size_t kPeriods = 6;
    for (const CrossingCase& c : cases) {
        const std::vector<float> table = RecordsOfSine(c, kPeriods);
        // The sine is 0 where t + phase is a multiple of one half.
        const double first = std::fmod(1.0 - c.phase, 0.5);
        for (std::size_t p = 0; p < kPeriods; ++p) {
            const float* rec = table.data() + p * kRefRecordSize;
            ASSERT_EQ(rec[kRefCrossCount], 2.0f) << c.phase << " period " << p;
            EXPECT_NEAR(rec[kRefCrossTime], first, 1.5e-3) << c.phase << " period " << p;
            EXPECT_NEAR(rec[kRefCrossTime + 1], first + 0.5, 1.5e-3) << c.phase << " period " << p;
            EXPECT_EQ(rec[kRefCrossTime + 2], -1.0f);
            EXPECT_EQ(rec[kRefCrossTime + 3], -1.0f);
        }
    }
}

TEST(NoisyReference, NoiseLiesSNRBelowTheReferenceSine) {
    struct Case {
        float snrDb;
        float bw;
    };
    for (const Case& c :
         {Case{0.0f, 0.5f}, Case{10.0f, 0.2f}, Case{20.0f, 0.1f}, Case{-3.0f, 1.0f}}) {
        PLLParams p = test::DefaultParams();
        p.SimulSNR = c.snrDb;
        p.SimulNoiseBW = c.bw;
        p.SimulT = 0.2f;
        SimulEngine engine(&p);
        SimulOptions o;
        o.addNoise = true;
        // The LPLL's samples are the band-limited noise alone.
        engine.SetUpRun(test::Config(LoopCategory::LPLL), o);
        engine.GenerateReference();
        const std::vector<float>& noise = engine.RefSamples();
        ASSERT_GT(noise.size(), 50000u);
        double power = 0.0;
        for (float v : noise) {
            power += static_cast<double>(v) * v;
        }
        power /= static_cast<double>(noise.size());
        // White noise through the band-pass keeps sum(h^2) of its power, a little less than
        // the fraction bw of an ideal band-pass; the rest is the SNR asked for.
        const NoiseFilters f = DesignNoiseFilters(c.bw);
        double kept = 0.0;
        for (float h : f.bandpass) {
            kept += static_cast<double>(h) * h;
        }
        const double sinePower = 3.14159265358979 * 3.14159265358979 / 8.0;  // amplitude pi/2
        const double expected = sinePower / std::pow(10.0, c.snrDb / 10.0) * kept / c.bw;
        EXPECT_NEAR(power, expected, 0.03 * expected) << c.snrDb << " dB, bw " << c.bw;
    }
}

}  // namespace
}  // namespace pw
