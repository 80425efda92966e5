#include "core/sim/Reference.h"

#include <algorithm>
#include <cmath>

#include "core/sim/models/PLLPD.h"

namespace pw {

namespace {

// Quarter samples of period p begin at sample 4 p + 4, which leaves the interpolator its reach
// of three samples before the first period.
constexpr std::size_t kFirstPeriodSample = 4;

// Where the samples at base and base + 1 (of opposite sign) cross zero, in reference periods
// from the first of them: the interpolator splits the interval into eight, the first part
// whose ends bracket zero is found and the crossing is placed linearly inside it.
float CrossingInQuarter(const float* samples, std::size_t base, const float* interp) {
    float s[kInterpFactor + 1];
    s[0] = samples[base];
    s[kInterpFactor] = samples[base + 1];
    for (int m = 1; m < kInterpFactor; ++m) {
        float sum = 0.0f;
        for (int g = -3; g <= 4; ++g) {
            sum += interp[kInterpFactor * g - m] * samples[base + g];
        }
        s[m] = sum;
    }
    int m = 0;
    while (m < kInterpFactor - 1 && !(s[m] * s[m + 1] <= 0.0f)) {
        ++m;
    }
    float phi;
    if (s[m + 1] == 0.0f) {
        phi = 1.0f;
    } else if (s[m] == 0.0f) {
        phi = 0.0f;
    } else {
        phi = std::fabs(s[m]) / (std::fabs(s[m]) + std::fabs(s[m + 1]));
    }
    return (static_cast<float>(m) + phi) / 32.0f;
}

// The level changes of a noisy reference: its crossings, less those a phase step moves before
// the start (each of those turns the start level over).
std::int32_t NoisyRefEdges(std::vector<double>& edges, const float* table, std::size_t periods,
                           double dphiTurns, bool phiStep) {
    std::int32_t level = (periods > 0 && table[kRefQuarterSample] >= 0.0f) ? 1 : 0;
    for (std::size_t j = 0; j < periods; ++j) {
        const float* rec = table + j * kRefRecordSize;
        for (int n = 0; n < 4; ++n) {
            const float ct = rec[kRefCrossTime + n];
            if (ct == -1.0f) {
                continue;
            }
            double t = static_cast<double>(j) + ct;
            if (phiStep) {
                t -= dphiTurns;
                if (t < 0.0) {
                    level ^= 1;
                    continue;
                }
            }
            edges.push_back(t);
        }
    }
    // A run without any crossing still gets a square-wave continuation.
    if (edges.empty()) {
        edges.push_back(0.5);
    }
    while (edges.back() < static_cast<double>(periods)) {
        edges.push_back(edges.back() + 0.5);
    }
    return level;
}

// The level changes of a clean square wave, every half period; a phase step delays it by
// dphiTurns, and a positive step drops the edge at the start.
std::int32_t CleanRefEdges(std::vector<double>& edges, std::size_t periods, double dphiTurns,
                           bool phiStep) {
    if (!phiStep) {
        for (std::size_t i = 0; i <= 2 * periods; ++i) {
            edges.push_back(0.5 * static_cast<double>(i));
        }
        return 0;
    }
    if (dphiTurns > 0.0) {
        for (std::size_t i = 1; i <= 2 * periods + 1; ++i) {
            edges.push_back(0.5 * static_cast<double>(i) - dphiTurns);
        }
        return 1;
    }
    for (std::size_t i = 0; i <= 2 * periods; ++i) {
        edges.push_back(0.5 * static_cast<double>(i) - dphiTurns);
    }
    return 0;
}

}  // namespace

NoiseFilters DesignNoiseFilters(float noiseBW) {
    NoiseFilters f;
    const float bw = noiseBW;
    // The taps are taken a millionth off the integers so that the centre tap needs no case of
    // its own.
    for (std::size_t tap = 0; tap < f.bandpass.size(); ++tap) {
        const int i = static_cast<int>(tap) - kNoiseFilterHalfTaps;
        const float e = static_cast<float>(i) + 0.000001f;
        f.bandpass[tap] = (0.5f + 0.5f * std::cos(kPi * static_cast<float>(i) / 128.0f)) *
                          (std::sin(2.0f * kPi * (0.25f + bw / 4.0f) * e) -
                           std::sin(2.0f * kPi * (0.25f - bw / 4.0f) * e)) /
                          (kPi * e);
    }
    for (std::size_t tap = 0; tap < f.interpolator.size(); ++tap) {
        const int j = static_cast<int>(tap) - kInterpHalfTaps;
        const float e = static_cast<float>(j) + 0.000001f;
        const float sinc = std::sin(kPi * e / 8.0f) / (kPi * e);
        const float window = 0.5f + 0.5f * std::cos(kPi * static_cast<float>(j) / 32.0f);
        f.interpolator[tap] = sinc * window * 8.0f;
    }
    return f;
}

std::size_t RefSampleCount(std::size_t periods) {
    return 4 * periods + 9;
}

std::size_t RawNoiseCount(std::size_t periods) {
    return RefSampleCount(periods) + 2 * kNoiseFilterHalfTaps;
}

void FillCleanRecords(float* table, std::size_t periods, bool lpll) {
    // The LPLL's multiplier computes the sine itself; the square-wave reference of the digital
    // detectors crosses zero at 0 and half a period.
    static constexpr float kLpll[kRefRecordSize] = {0, -1, -1, -1, -1, 0, 0, 0, 0};
    static constexpr float kDpll[kRefRecordSize] = {2, 0, 0.5f, -1, -1, 0, 1, 0, -1};
    const float* rec = lpll ? kLpll : kDpll;
    for (std::size_t p = 0; p < periods; ++p) {
        std::copy(rec, rec + kRefRecordSize, table + p * kRefRecordSize);
    }
}

void DrawWhiteNoise(float* raw, std::size_t count, float amplitude, NoiseGenerator& noise) {
    for (std::size_t i = 0; i < count; ++i) {
        raw[i] = (static_cast<float>(noise.Next()) / 32767.0f - 0.5f) * 2.0f * amplitude;
    }
}

void BandLimit(const float* raw, float* samples, std::size_t count, const NoiseFilters& filters) {
    const float* fir = filters.bandpass.data();
    for (std::size_t k = 0; k < count; ++k) {
        float s = 0.0f;
        for (int l = 0; l <= 2 * kNoiseFilterHalfTaps; ++l) {
            s += fir[l] * raw[k + static_cast<std::size_t>(l)];
        }
        samples[k] = s;
    }
}

void FillNoisyLPLLRecords(float* table, std::size_t periods, const float* samples) {
    for (std::size_t p = 0; p < periods; ++p) {
        float* rec = table + p * kRefRecordSize;
        const float* quarters = samples + 4 * p + kFirstPeriodSample;
        std::fill(rec, rec + kRefQuarterSample, 0.0f);
        std::copy(quarters, quarters + 4, rec + kRefQuarterSample);
    }
}

void AddQuarterSine(float* samples, std::size_t count) {
    // The reference sine sampled at its quarter periods: 0, 1, 0, -1, taken exactly (a float
    // sin(k pi/2) loses its argument's fraction once k reaches millions).
    static constexpr float kQuarterSine[4] = {0.0f, 1.0f, 0.0f, -1.0f};
    for (std::size_t k = 0; k < count; ++k) {
        samples[k] += (kPi / 2.0f) * kQuarterSine[k & 3];
    }
}

void FillNoisyCrossingRecords(float* table, std::size_t periods, const float* samples,
                              const NoiseFilters& filters) {
    const float* interp = filters.interpolator.data() + kInterpHalfTaps;  // indexed -32..32
    for (std::size_t p = 0; p < periods; ++p) {
        float* rec = table + p * kRefRecordSize;
        int count = 0;
        for (int i = 0; i < 4; ++i) {
            rec[kRefCrossTime + i] = -1.0f;
            rec[kRefQuarterSample + i] = samples[4 * p + i + kFirstPeriodSample];
        }
        for (int l = 0; l < 4; ++l) {
            const std::size_t base = 4 * p + static_cast<std::size_t>(l) + kFirstPeriodSample;
            if (!(samples[base] * samples[base + 1] < 0.0f)) {
                continue;
            }
            rec[kRefCrossTime + count] =
                0.25f * static_cast<float>(l) + CrossingInQuarter(samples, base, interp);
            ++count;
        }
        rec[kRefCrossCount] = static_cast<float>(count);
    }
}

std::int32_t BuildRefEdges(std::vector<double>& edges, const float* table, std::size_t periods,
                           double dphiTurns, bool noisy, bool phiStep) {
    edges.reserve(4 * periods + 2);
    if (noisy) {
        return NoisyRefEdges(edges, table, periods, dphiTurns, phiStep);
    }
    return CleanRefEdges(edges, periods, dphiTurns, phiStep);
}

}  // namespace pw
