#pragma once

// The reference of a run, built before the loop starts: the table of per-period records the
// detectors read (layout in PLLPD.h), clean or with band-limited noise, and for the ADPLL the
// list of the reference's level changes. A noisy reference is white noise from the noise
// generator, band-limited around a quarter of the sampling rate (four samples per reference
// period), with the reference sine added for the DPLL and ADPLL; their records hold the zero
// crossings found by interpolating the samples to 32 points per period.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/sim/NoiseGenerator.h"

namespace pw {

// Taps of the noise band-pass (-128..128) and of the interpolator (-32..32), which makes eight
// points of every sample interval.
inline constexpr int kNoiseFilterHalfTaps = 128;
inline constexpr int kInterpHalfTaps = 32;
inline constexpr int kInterpFactor = 8;

struct NoiseFilters {
    // Hann-windowed ideal band-pass for 0.25 -+ noiseBW/4 cycles per sample, so that it passes
    // the fraction noiseBW of the white noise's power; indexed by tap + kNoiseFilterHalfTaps.
    std::array<float, 2 * kNoiseFilterHalfTaps + 1> bandpass;
    // Hann-windowed sinc with its cut-off at half the sample rate, scaled so that each of its
    // kInterpFactor phases has unit gain; indexed by tap + kInterpHalfTaps.
    std::array<float, 2 * kInterpHalfTaps + 1> interpolator;
};

// The filters for the relative noise bandwidth noiseBW (SimulNoiseBW).
NoiseFilters DesignNoiseFilters(float noiseBW);

// Samples of a noisy reference for `periods` periods: four per period and the interpolator's
// reach on either side; and the white noise the band-pass needs to make them.
std::size_t RefSampleCount(std::size_t periods);
std::size_t RawNoiseCount(std::size_t periods);

// The records of a clean reference; the table holds kRefRecordSize floats per period.
void FillCleanRecords(float* table, std::size_t periods, bool lpll);

// White noise from the run's noise generator, uniform in [-amplitude, amplitude].
void DrawWhiteNoise(float* raw, std::size_t count, float amplitude, NoiseGenerator& noise);

// samples[k] = sum over the band-pass taps l of bandpass[l] * raw[k + l], for k < count; raw
// holds count + 2 * kNoiseFilterHalfTaps values.
void BandLimit(const float* raw, float* samples, std::size_t count, const NoiseFilters& filters);

// The LPLL's records: no crossings, the quarter samples are the noise alone (its multiplier adds
// the noise to the sine itself).
void FillNoisyLPLLRecords(float* table, std::size_t periods, const float* samples);

// Adds the reference sine, sampled at its quarter periods, to the noise samples.
void AddQuarterSine(float* samples, std::size_t count);

// The records of a noisy DPLL or ADPLL reference from its samples (noise and sine): the quarter
// samples and the zero crossings, in reference periods from the start of the period. Sample
// 4 p + 4 is the start of period p.
void FillNoisyCrossingRecords(float* table, std::size_t periods, const float* samples,
                              const NoiseFilters& filters);

// The ADPLL's reference level changes in reference periods from the start of the run, from a
// clean square wave or from the crossings of a noisy table; with a phase step the reference is
// shifted by dphiTurns (Simuldphi / 360) periods. Returns the level the reference starts at.
std::int32_t BuildRefEdges(std::vector<double>& edges, const float* table, std::size_t periods,
                           double dphiTurns, bool noisy, bool phiStep);

}  // namespace pw
