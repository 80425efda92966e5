/*
 * Finds the reference spurs of a charge-pump loop in two ways and returns both in one set of
 * lines. The estimate takes the pump's steady current pulse as Fourier coefficients and passes
 * each through the filter impedance and the closed-loop correction. The measurement checks the
 * request, settles the parts and the settling time, runs the simulator without stimulus or noise,
 * and transforms the windowed record. It then starts from the estimate's lines and adds the
 * measured values, so the estimate must succeed too.
 */
#include "core/chargepump/ChargePumpSpur.h"

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>

#include "core/chargepump/ChargePumpChecks.h"
#include "core/chargepump/ChargePumpDesign.h"
#include "core/chargepump/ChargePumpFigures.h"
#include "core/design/Fft.h"

namespace pw {

namespace {

using Complex = std::complex<double>;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// v & (v - 1) clears the lowest set bit, so 16 & 15 gives 0 while 24 & 23 leaves 16. Zero would
// pass that test and is excluded first.
bool PowerOfTwo(std::uint32_t v) {
    return v != 0 && (v & (v - 1)) == 0;
}

// The argument is an amplitude ratio, hence 20 and not 10: 0.001 gives -60 dBc, and a ratio of
// zero gives minus infinity.
double Dbc(double ratio) {
    return 20.0 * std::log10(ratio);
}

// The k-th Fourier coefficient (1/T) integral of c e^(-j w t) over [a, b), k >= 1.
Complex Segment(double c, double a, double b, double w, double period) {
    const Complex j(0.0, 1.0);
    // The division by w is why k starts at 1. An empty segment (a equal to b) gives zero, and the
    // exponentials keep each segment's position in the period so that segments add with the right
    // phase.
    return c * (std::exp(-j * w * a) - std::exp(-j * w * b)) / (j * w * period);
}

}  // namespace

// An order of harmonics below 1 gives ok with no lines. If a harmonic fails, ok stays false
// although the lines found before it remain.
ChargePumpSpurEstimate EstimateChargePumpSpurs(const ChargePumpParts& p,
                                               const ChargePumpSettings& s,
                                               const ChargePumpSimOptions& o, int harmonics) {
    ChargePumpSpurEstimate e;
    if (const auto why = CheckParts(p)) {
        e.error = *why;
        return e;
    }
    e.pulse = SteadyPulseOf(s, o);
    const ChargePumpSteadyPulse& q = e.pulse;
    const double d = std::abs(q.leadS);
    // The leading signal alone over [0, d), then both over [d, d + tr); the leakage's constant
    // current has no harmonics.
    const double lead = q.leadS >= 0.0 ? q.upA : -q.downA;
    for (int k = 1; k <= harmonics; ++k) {
        const double f = k * s.fPfdHz;
        const double w = kTwoPi * f;
        // With equal up and down currents the overlap term vanishes and only the leading pulse is
        // left.
        const Complex ik = Segment(lead, 0.0, d, w, q.periodS) +
                           Segment(q.upA - q.downA, d, d + q.resetS, w, q.periodS);
        const auto z = ImpedanceOf(p, Complex(0.0, w));
        const auto g = OpenLoopAt(p, s, Complex(0.0, w));
        if (!z || !g) {
            e.error = "The filter has no impedance at " + std::to_string(f) + " Hz";
            return e;
        }
        const Complex vk = *z * ik / (1.0 + *g);
        // The VCO's 2 pi Kvco / (j 2 pi f) is written with the 2 pi cancelled, so f stands here
        // and not w.
        const Complex phik = s.kvcoHzPerV * vk / Complex(0.0, f);
        ChargePumpSpurLine line;
        line.harmonic = k;
        line.offsetHz = f;
        // vk and phik are one-sided coefficients, so the real ripple peaks at twice their size. A
        // narrowband sideband is half the peak phase deviation, which cancels that 2 here but not
        // in the ripple below.
        line.estimateDbc = Dbc(std::abs(phik));
        line.estimateRippleV = 2.0 * std::abs(vk);
        e.lines.push_back(line);
    }
    e.ok = true;
    return e;
}

ChargePumpSpurResult MeasureChargePumpSpurs(const ChargePumpSpurRequest& request,
                                            const ChargePumpRunControl& control) {
    ChargePumpSpurResult r;
    const ChargePumpSettings& s = request.settings;
    if (!PowerOfTwo(request.recordPeriods) || !PowerOfTwo(request.samplesPerPeriod) ||
        request.samplesPerPeriod > kChargePumpMaxSamplesPerPeriod || request.recordPeriods > 4096) {
        r.error =
            "The record must be a power of two of periods (at most 4096), sampled a power "
            "of two of times per period";
        return r;
    }
    // The lower bound is tested before the cast to unsigned. Staying below half the samples per
    // period keeps the upper and lower sideband bins apart: 8 samples per period allow harmonics
    // up to 3.
    if (!(request.harmonics >= 1 && request.harmonics <= kChargePumpMaxSpurHarmonics &&
          2u * static_cast<std::uint32_t>(request.harmonics) < request.samplesPerPeriod)) {
        r.error = "The harmonics must be 1 to 64 and below half the samples per period";
        return r;
    }
    ChargePumpRun run;
    run.settings = s;
    run.parts = request.parts;
    // With settings that fail their check no design is tried and the parts stay empty; the run
    // check below must reject that before *run.parts is read.
    if (!run.parts && !CheckChargePumpSettings(s)) {
        const ChargePumpDesign d = DesignChargePump(s);
        if (!d.ok) {
            r.error = d.error;
            return r;
        }
        run.parts = d.parts;
    }
    run.stimulus.kind = ChargePumpStimulusKind::None;
    run.stimulus.atPeriod = 0;
    run.options = request.options;
    // Noise would add to the bins that are read as spurs, so the request's noise settings are
    // dropped.
    run.options.noise = {};
    run.options.samplesPerPeriod = request.samplesPerPeriod;
    run.options.maxTraceRecords = kChargePumpMinTraceRecords;
    // The check of the options needs a run length; the real one follows from the settling.
    run.options.periods = 1;
    if (const auto why = CheckChargePumpRun(run)) {
        r.error = *why;
        return r;
    }
    const ChargePumpParts parts = *run.parts;
    // A given settling time is taken as it is, without the pole search and its stability test.
    if (request.settlePeriods) {
        r.settlePeriods = *request.settlePeriods;
    } else {
        double slowest = std::numeric_limits<double>::infinity();
        for (const Complex& pole : PolynomialRoots(TransferOf(parts, s).closed.den))
            slowest = std::min(slowest, -pole.real());
        if (!(slowest > 0.0)) {
            r.error = "The closed loop is not stable";
            return r;
        }
        // After forty time constants the transient is down to e^-40, about 4e-18. A slowest pole
        // at 1e4 rad/s with fPFD = 1 MHz needs 4 ms, or 4000 periods.
        r.settlePeriods = static_cast<std::int64_t>(std::ceil(40.0 / slowest * s.fPfdHz));
    }
    if (!(r.settlePeriods >= 0 &&
          r.settlePeriods + request.recordPeriods < kChargePumpMaxPeriods)) {
        r.error = "The settling is longer than a run may be";
        return r;
    }
    run.options.sampleFromPeriod = r.settlePeriods;
    run.options.periods = r.settlePeriods + request.recordPeriods;
    const ChargePumpRunResult sim = RunChargePump(run, control);
    if (!sim.ok || sim.cancelled) {
        r.error = sim.error;
        r.cancelled = sim.cancelled;
        return r;
    }
    const std::size_t size =
        static_cast<std::size_t>(request.recordPeriods) * request.samplesPerPeriod;
    // One sample beyond the record is needed because the ripple reads sample i + 1.
    if (sim.samples.size() < size + 1) {
        r.error = "The run gave too few samples";
        return r;
    }
    const std::vector<double> window = HannWindow(size);
    std::vector<Complex> carrier(size), ripple(size);
    double windowSum = 0.0;
    // Sample i + 1 holds the mean of Vtune over [t_i, t_i+1), which belongs with t_i.
    for (std::size_t i = 0; i < size; ++i) {
        const ChargePumpSample& smp = sim.samples[i];
        // Using the excess phase puts the carrier in bin 0. The signal is complex, so the upper
        // and lower sidebands land in different bins and can differ.
        carrier[i] = window[i] * std::polar(1.0, smp.excessPhaseRad);
        ripple[i] = window[i] * sim.samples[i + 1].meanVTuneV;
        windowSum += window[i];
    }
    TransformInPlace(carrier);
    TransformInPlace(ripple);
    const ChargePumpSpurEstimate est =
        EstimateChargePumpSpurs(parts, s, request.options, request.harmonics);
    if (!est.ok) {
        r.error = est.error;
        return r;
    }
    r.pulse = est.pulse;
    const double c0 = std::abs(carrier[0]);
    for (int k = 1; k <= request.harmonics; ++k) {
        // Harmonic k makes k times recordPeriods cycles in the record. With 16 periods of 256
        // samples, harmonic 2 is in bin 32, and its lower sideband in bin 4096 - 32 = 4064.
        const std::size_t bin = static_cast<std::size_t>(k) * request.recordPeriods;
        ChargePumpSpurLine line = est.lines[static_cast<std::size_t>(k - 1)];
        line.upperDbc = Dbc(std::abs(carrier[bin]) / c0);
        line.lowerDbc = Dbc(std::abs(carrier[size - bin]) / c0);
        // A mean over 1/M of a period passes harmonic k at sin(x)/x, x = pi k / M.
        const double x = std::numbers::pi * k / request.samplesPerPeriod;
        // Unlike the dBc ratios, a voltage needs the window's sum divided out. x lies between 0
        // and pi/2, so the correction never divides by zero; harmonic 64 at 256 samples has x =
        // pi/4 and a factor of about 0.900.
        line.rippleV = 2.0 * std::abs(ripple[bin]) / windowSum / (std::sin(x) / x);
        r.lines.push_back(line);
    }
    r.ok = true;
    return r;
}

}  // namespace pw
