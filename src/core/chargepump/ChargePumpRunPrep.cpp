/*
 * Turns settings and a request into a run ready for the simulator, or into an error. The settings
 * are checked before they are designed into parts; the pump's options, the stimulus and the length
 * follow. Each failure returns early with ok still false, and ok is set only once the complete run
 * has passed its own check. The spur request copies the same parts and options, so it describes
 * the same loop.
 */
#include "core/chargepump/ChargePumpRunPrep.h"

#include <algorithm>
#include <cmath>

#include "core/chargepump/ChargePumpChecks.h"
#include "core/chargepump/ChargePumpDesign.h"
#include "core/params/NumberFormat.h"

namespace pw {

namespace {

std::string G(double v) {
    return FormatGeneral(v, 6);
}

// The whole number of comparison periods a jump makes of the divider, or nothing when it is
// not one (to a part in 10^9, what a typed jump of a whole channel count gives).
std::optional<double> DividerSteps(double jumpHz, double fPfdHz) {
    const double steps = jumpHz / fPfdHz;
    const double whole = std::round(steps);
    // A jump far below fPFD rounds to 0 and is refused too, as N would not change. At an fPFD of 1
    // MHz, 2 MHz gives 2, while 1.5 MHz gives 1.5 against 2 and returns nothing.
    if (whole == 0.0 || std::abs(steps - whole) > 1e-9 * std::max(1.0, std::abs(steps)))
        return std::nullopt;
    return whole;
}

}  // namespace

bool HasRippleCurrent(const ChargePumpSimOptions& o) {
    return o.leakageA != 0.0 || (o.mismatchPercent != 0.0 && o.resetDelayS > 0.0);
}

PreparedChargePumpRun PrepareChargePumpRun(const ChargePumpSettings& s,
                                           const ChargePumpRunRequest& q) {
    PreparedChargePumpRun p;
    if (const auto rule = CheckChargePumpSettings(s)) {
        p.error = std::string(rule->key) + ": " + rule->message;
        return p;
    }
    const ChargePumpDesign design = DesignChargePump(s);
    if (!design.ok) {
        p.error = design.error;
        return p;
    }
    ChargePumpRun& run = p.run;
    run.settings = s;
    run.parts = design.parts;
    ChargePumpSimOptions& o = run.options;
    // A value in the request wins even when it is 0, so a caller can switch a stored non-ideality
    // off.
    o.resetDelayS = q.resetDelayS.value_or(s.resetDelayS);
    o.mismatchPercent = q.mismatchPercent.value_or(s.mismatchPercent);
    o.leakageA = q.leakageA.value_or(s.leakageA);
    o.phaseBandDeg = q.phaseBandDeg;
    o.seed = q.seed;
    o.maxTraceRecords = q.maxTraceRecords;

    const double jump = q.jumpHz.value_or(s.lockJumpHz);
    ChargePumpStimulus& st = run.stimulus;
    switch (q.stimulus) {
        case ChargePumpStimulusChoice::FrequencyJump:
            if (!(std::isfinite(jump) && jump != 0.0)) {
                p.error = "The frequency jump must be a number other than 0";
                return p;
            }
            if (const auto steps = DividerSteps(jump, s.fPfdHz)) {
                st.kind = ChargePumpStimulusKind::DividerJump;
                st.nTo = s.n + *steps;
                p.stimulusText =
                    "frequency jump " + G(jump) + " Hz (N " + G(s.n) + " -> " + G(st.nTo) + ")";
            } else {
                st.kind = ChargePumpStimulusKind::ReferenceStep;
                // The locked output is N times the reference, so the jump is divided by N: 1.5 MHz
                // at N = 200 moves a 1 MHz reference to 1.0075 MHz.
                st.fRefToHz = s.fPfdHz + jump / s.n;
                p.stimulusText = "frequency jump " + G(jump) + " Hz (reference " + G(s.fPfdHz) +
                                 " -> " + G(st.fRefToHz) + " Hz)";
            }
            break;
        case ChargePumpStimulusChoice::PhaseStep:
            st.kind = ChargePumpStimulusKind::PhaseStep;
            st.phaseStepDeg = q.phaseStepDeg;
            p.stimulusText = "phase step " + G(q.phaseStepDeg) + " deg";
            break;
        case ChargePumpStimulusChoice::None:
            st.kind = ChargePumpStimulusKind::None;
            p.stimulusText = "no stimulus (the locked loop)";
            break;
    }

    double timeS = 0.0;
    if (q.timeS) {
        timeS = *q.timeS;
        if (!(std::isfinite(timeS) && timeS > 0.0)) {
            p.error = "The simulated time must be a positive number of seconds";
            return p;
        }
    } else {
        p.proposed = true;
        // The design's estimate is for the settings' jump and tolerance; a jump beyond the
        // rails has none, and the bandwidth alone then sets the length.
        const LockTimeResult lock =
            LockTimeOf(TransferOf(design.parts, s), s, std::abs(jump), LockToleranceHz(s));
        const double settle = std::max(lock.seconds ? 3.0 * *lock.seconds : 0.0, 10.0 / s.fcHz);
        // Makes room for the lead-in tenth: 100 us of settling becomes 111.1 us, or 112 periods at
        // 1 MHz, with the stimulus at period 11 and 101 periods left after it.
        timeS = settle / 0.9;
    }
    // The small subtraction keeps a product such as 100.0000000001 at 100 periods instead of 101.
    const double periods = std::ceil(timeS * s.fPfdHz - 1e-9);
    // Written as a negated range so that NaN fails too, and tested before the cast, which is
    // undefined for a double the integer cannot hold.
    if (!(periods >= 10.0 && periods <= static_cast<double>(kChargePumpMaxPeriods))) {
        p.error = "The run must be 10 to " + std::to_string(kChargePumpMaxPeriods) +
                  " comparison periods long (T = " + G(timeS) + " s is " + G(periods) + ")";
        return p;
    }
    o.periods = static_cast<std::int64_t>(periods);
    st.atPeriod = o.periods / 10;
    p.timeS = static_cast<double>(o.periods) / s.fPfdHz;
    if (const auto why = CheckChargePumpRun(run)) {
        p.error = *why;
        return p;
    }
    p.ok = true;
    return p;
}

ChargePumpSpurRequest SpurRequestOf(const PreparedChargePumpRun& prepared,
                                    const ChargePumpRunRequest& request) {
    ChargePumpSpurRequest r;
    r.settings = prepared.run.settings;
    r.parts = prepared.run.parts;
    r.options = prepared.run.options;
    // A request for 0 harmonics still becomes 1 here, so whether to measure at all is decided
    // beforehand.
    r.harmonics = std::clamp(request.spurHarmonics, 1, kChargePumpMaxSpurHarmonics);
    // Keeps the highest harmonic below half the sampling rate: 4 harmonics need more than 8
    // samples, so a count of 8 would double to 16.
    while (r.samplesPerPeriod <= 2u * static_cast<std::uint32_t>(r.harmonics))
        r.samplesPerPeriod *= 2;
    return r;
}

}  // namespace pw
