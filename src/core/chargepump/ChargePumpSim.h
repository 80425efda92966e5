#pragma once

// The charge-pump loop in time, as the sequence of events it is: reference edges, divider
// edges, the detector's reset, the VCO reaching or leaving a rail. Between two events the pump's
// current is constant and the filter is advanced exactly (ChargePumpFilterModes.h); the VCO's
// phase is the closed-form integral of its frequency, so the divider edge, where the phase
// reaches the N-th cycle, is found by a safeguarded Newton iteration on that closed form to
// double precision. Nothing is sampled and nothing is stepped.
//
// The parts of the loop:
//  - phase-frequency detector: UP is set by a reference edge, DN by a divider edge; once both
//    are set both are cleared after the reset delay (the anti-backlash pulse). An edge that finds
//    its flip-flop already set, or the detector held in reset, is lost: that is a cycle slip
//    (+1 a reference edge lost, the divided VCO a cycle behind; -1 a divider edge lost).
//  - pump: Iup = Icp (1 + m/2) while UP, Idn = Icp (1 - m/2) while DN (m the mismatch as a
//    fraction), and the leakage drawn out of the pump node always (positive discharges the
//    filter). The pump is ideal: its current does not depend on the node's voltage (no
//    compliance limit), so a filter driven past a rail keeps charging (wind-up).
//  - VCO: f = N fPFD + Kvco (clip(Vtune) - Vcenter) + the VCO noise's frequency, where clip
//    holds the tuning voltage within [Vmin, Vmax]: outside the rails its frequency saturates;
//    the filter itself is not clipped. The run starts locked: every capacitor at Vcenter, the
//    divider's and the reference's edges together at t = 0.
//  - divider: counts N VCO cycles; a new N takes effect at the divider edge that belongs to the
//    stimulus's reference edge (the counter's reload).
//
// Time is kept as a whole count of nominal reference periods and seconds within the period, and
// the VCO's phase as cycles since the last divider edge, so neither loses precision however long
// the run: a 10^6-period run resolves its edges as finely as its first period.
//
// A run is a value: settings, parts, stimulus and options (with the seed of the noise) in, a
// result out; it shares nothing, so runs may go on different threads. It can be stopped between
// chunks of periods through a flag.
//
// Records. Once per reference edge (the state just before the edge acts): the time, Vtune, the
// phase error (2 pi times the reference's cycles minus the divided VCO's, unwrapped: a slip
// moves it by a whole turn; positive when the divided VCO lags), the output frequency averaged
// over the last reference period (what a counter gated by the reference reads; it carries none of
// the steady-state ripple), the pump's mean current over that period and the charge it
// delivered, and the capacitors' charge. A run of more records than the trace may hold is
// thinned per bucket of periods to the first and last record and, for each of the four display
// channels, the record of its lowest and of its highest value, so a plot of the thinned trace
// covers exactly what the full one would. The measures are taken from every record, not from
// the thinned trace.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/chargepump/ChargePumpNetwork.h"
#include "core/chargepump/ChargePumpSettings.h"

namespace pw {

enum class ChargePumpStimulusKind {
    None,           // the locked loop as it is (spurs, noise, drift)
    DividerJump,    // N -> nTo
    ReferenceStep,  // fPFD -> fRefToHz
    PhaseStep,      // the reference's phase advances by phaseStepDeg (its edges come earlier)
};

struct ChargePumpStimulus {
    ChargePumpStimulusKind kind = ChargePumpStimulusKind::DividerJump;
    std::int64_t atPeriod = 0;  // the reference edge at which it takes effect
    double nTo = 0.0;           // DividerJump: the new divider, a whole number
    double fRefToHz = 0.0;      // ReferenceStep
    double phaseStepDeg = 0.0;  // PhaseStep: within (-360, 360)
};

// Optional noise of the sources, in the budget's terms (L in dBc/Hz, S_phi = 2 * 10^(L/10)).
// The reference's flat floor becomes independent Gaussian jitter of its edges, variance
// 10^(L/10) fPFD rad^2 (the floor over 0..fPFD/2). The VCO's 1/f^2 region, L at an offset,
// is white frequency noise: a Gaussian frequency offset constant over each reference period,
// variance fOffset^2 10^(L/10) fPFD Hz^2, whose phase spectrum is that 1/f^2 line well below
// fPFD. Flicker regions and floors of the VCO are left out of the time run.
struct ChargePumpSimNoise {
    std::optional<double> referenceFloorDbcHz;
    std::optional<double> vcoLevelDbcHz;
    double vcoOffsetHz = 1.0e6;

    bool Any() const { return referenceFloorDbcHz || vcoLevelDbcHz; }
};

struct ChargePumpSimOptions {
    std::int64_t periods = 2000;  // reference periods to run (records: periods + 1)
    double resetDelayS = 1.0e-9;  // the detector's anti-backlash pulse
    double mismatchPercent = 0.0;
    double leakageA = 0.0;
    // The tuning voltage at which the VCO gives N fPFD; nothing: halfway between the rails.
    std::optional<double> vcoCenterV;
    ChargePumpSimNoise noise;
    std::uint64_t seed = 1;
    // Lock criteria beside the settings' frequency tolerance: the phase band either side of the
    // settled phase error, and the band of Vtune around its final value (nothing: the frequency
    // tolerance over Kvco).
    double phaseBandDeg = 36.0;
    std::optional<double> settleBandV;
    // The most records the trace keeps (at least kChargePumpMinTraceRecords).
    std::uint32_t maxTraceRecords = 65536;
    // Samples at even times within each period from sampleFromPeriod on (0: none), for spectra.
    std::uint32_t samplesPerPeriod = 0;
    std::int64_t sampleFromPeriod = 0;
};

inline constexpr std::int64_t kChargePumpMaxPeriods = 1000000000;
inline constexpr std::uint32_t kChargePumpMinTraceRecords = 64;
inline constexpr std::uint32_t kChargePumpMaxSamplesPerPeriod = 4096;

struct ChargePumpRun {
    ChargePumpSettings settings;
    std::optional<ChargePumpParts> parts;  // nothing: the parts DesignChargePump gives
    ChargePumpStimulus stimulus;
    ChargePumpSimOptions options;
};

// Why the run cannot go (an entry rule of the settings, parts that make no filter, an option
// out of its range), or nothing. The parts checked are the run's own or the design's.
std::optional<std::string> CheckChargePumpRun(const ChargePumpRun& run);

struct ChargePumpTracePoint {
    double tS = 0.0;
    double vTuneV = 0.0;
    double phaseErrorRad = 0.0;
    double frequencyHz = 0.0;    // output, averaged over the last reference period
    double pumpCurrentA = 0.0;   // mean over the last reference period, leakage included
    double pumpChargeC = 0.0;    // delivered over the last reference period
    double filterChargeC = 0.0;  // the capacitors' charge, from the start state's
};

// Evenly spaced samples (when asked for): Vtune, its mean since the previous sample (exact, the
// integral of the closed form; at order 2 the pump's short pulses reach Vtune through R2 alone,
// too sharp to sample without aliasing), and the output's phase against the carrier the loop was
// locked to when sampling began, 2 pi (cycles - F t), F = N fPFD then.
struct ChargePumpSample {
    double tS = 0.0;
    double vTuneV = 0.0;
    double meanVTuneV = 0.0;  // the first sample: its Vtune
    double excessPhaseRad = 0.0;
};

struct ChargePumpSlip {
    double tS = 0.0;
    int direction = 0;  // +1 a reference edge lost, -1 a divider edge lost
};

struct ChargePumpMeasures {
    double stimulusTimeS = 0.0;      // the times below count from here
    double targetFrequencyHz = 0.0;  // the output frequency the stimulus asks for
    // The last time the period-mean output frequency lies further than the tolerance from the
    // target (linearly placed between the records around it); nothing when the run ends outside.
    std::optional<double> lockTimeS;
    double toleranceHz = 0.0;
    // The last time the phase error, taken modulo a turn against its steady-state value, lies
    // outside the phase band; nothing when it ends outside.
    std::optional<double> phaseLockTimeS;
    // The last time Vtune lies outside the band around the voltage the target needs.
    std::optional<double> settleTimeS;
    double settleBandV = 0.0;
    double finalFrequencyHz = 0.0;
    double finalPhaseErrorRad = 0.0;
    double finalVTuneV = 0.0;
    // Past the target, against the direction of the stimulus: the frequency's (Hz, and % of the
    // jump), Vtune's (V), and for a phase step the phase error's (rad, and % of the step).
    double overshootHz = 0.0;
    double overshootPercent = 0.0;
    double vTuneOvershootV = 0.0;
    double phaseOvershootRad = 0.0;
    std::int64_t cycleSlips = 0;
    double railSeconds = 0.0;  // the VCO held at a rail
    // With noise, the spread (rms) of the phase error about its mean over the records since it
    // last entered the phase band (the locked stretch), rad; nothing without noise or when the
    // run ends outside the band.
    std::optional<double> phaseErrorRmsRad;
    // The phase error the pump's non-idealities settle the loop at (the pulse by which the
    // edges stand apart, times 2 pi fPFD), from the charge balance of one period.
    double steadyPhaseErrorRad = 0.0;
};

struct ChargePumpRunResult {
    bool ok = false;
    bool cancelled = false;  // stopped through the flag; the records before the stop are kept
    std::string error;
    std::vector<ChargePumpTracePoint> trace;
    std::int64_t periodsPerBucket = 1;  // 1: every record kept
    std::vector<ChargePumpSlip> slips;
    std::vector<ChargePumpSample> samples;
    ChargePumpMeasures measures;
    ChargePumpParts parts;     // the ones that ran
    std::uint64_t events = 0;  // intervals advanced
    std::int64_t periods = 0;  // run to the end (or to the stop)
    // The edge offset of the last period: divider edge minus reference edge, s.
    double lastEdgeOffsetS = 0.0;
};

struct ChargePumpRunControl {
    const std::atomic<bool>* cancel = nullptr;  // set: the run stops at the next chunk
    // Called after each chunk with the periods done and the periods of the run.
    std::function<void(std::int64_t done, std::int64_t total)> progress;
};

ChargePumpRunResult RunChargePump(const ChargePumpRun& run,
                                  const ChargePumpRunControl& control = {});

// The period of the pump's current in the periodic steady state of a locked loop: which
// signal leads (UP when the leakage must be made up, DN when the overlap's mismatch must be
// taken back), by how long, and the overlap. With Iup, Idn, leakage IL and reset delay tr, the
// charge over a period is zero:
//   UP leads by d:  Iup (d + tr) - Idn tr - IL T = 0;   DN leads by d:  Iup tr - Idn (d + tr) - IL
//   T = 0.
struct ChargePumpSteadyPulse {
    double leadS = 0.0;  // > 0: UP leads (the divider lags), < 0: DN leads
    double upA = 0.0, downA = 0.0, leakageA = 0.0, resetS = 0.0, periodS = 0.0;
};
ChargePumpSteadyPulse SteadyPulseOf(const ChargePumpSettings& s, const ChargePumpSimOptions& o);

// The linear theory of the loop for the run's stimulus, at the reference edges after it (t from
// the stimulus, one per period up to the run's end): the output frequency averaged over each
// period as the trace has it, and the phase error. For a divider jump the loop of the new N.
// The detector delivers each period's charge as one pulse at the period's start where the theory
// has a continuous current, so a phase step (a step, not a ramp, of the phase error) runs about
// half a period ahead of this curve.
struct ChargePumpLinearOverlay {
    bool ok = false;
    std::string error;
    std::vector<double> tS;
    std::vector<double> frequencyHz;
    std::vector<double> phaseErrorRad;
};
ChargePumpLinearOverlay LinearOverlayOf(const ChargePumpRun& run);

}  // namespace pw
