/*
 * Turns a prepared charge-pump run, its measures and its spur result into lines of text, and its
 * trace into CSV. The long and the brief forms read the same structures and differ in wording and
 * number of digits, so a figure changed in one usually has a twin in the other. For the CSV, the
 * linear theory is first resampled onto the trace's records, and the writer then appends it as two
 * columns when the lengths agree. Nothing is computed here beyond unit changes and that
 * resampling, and no state is kept between calls.
 */
#include "core/chargepump/ChargePumpRunText.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <ostream>

#include "core/chargepump/ChargePumpSummary.h"
#include "core/params/NumberFormat.h"

namespace pw {

namespace {

std::string G(double v) {
    return FormatGeneral(v, 6);
}

std::string Seconds(const std::optional<double>& t) {
    return t ? FormatGeneral(*t, 4) + " s" : std::string("not within the run");
}

constexpr double kDegPerRad = 180.0 / std::numbers::pi;

}  // namespace

std::vector<std::string> ChargePumpRunLines(const PreparedChargePumpRun& prepared) {
    const ChargePumpRun& run = prepared.run;
    const ChargePumpSimOptions& o = run.options;
    std::vector<std::string> lines;
    lines.push_back("loop: " + ChargePumpKindLine(run.settings));
    // The stimulus is held as a count of nominal reference periods, so its time is that count over
    // the comparison frequency: period 50 at 1 MHz gives 5e-05 s.
    lines.push_back("stimulus: " + prepared.stimulusText + " at t = " +
                    G(static_cast<double>(run.stimulus.atPeriod) / run.settings.fPfdHz) + " s");
    lines.push_back("pump: reset delay " + G(o.resetDelayS) + " s, mismatch " +
                    G(o.mismatchPercent) + " %, leakage " + G(o.leakageA) + " A");
    lines.push_back("T = " + G(prepared.timeS) + " s" +
                    (prepared.proposed ? " (proposed: three lock times, at least 10 / fc)" : "") +
                    ", periods " + std::to_string(o.periods));
    return lines;
}

std::vector<std::string> ChargePumpMeasureLines(const ChargePumpMeasures& m,
                                                const ChargePumpSimOptions& o) {
    std::vector<std::string> lines;
    lines.push_back("lock time to +-" + FormatGeneral(m.toleranceHz, 4) +
                    " Hz: " + Seconds(m.lockTimeS));
    lines.push_back("lock time to +-" + FormatGeneral(o.phaseBandDeg, 4) +
                    " deg: " + Seconds(m.phaseLockTimeS));
    lines.push_back("Vtune settled to +-" + FormatGeneral(m.settleBandV, 4) +
                    " V: " + Seconds(m.settleTimeS));
    lines.push_back("overshoot: " + FormatGeneral(m.overshootHz, 4) + " Hz (" +
                    FormatGeneral(m.overshootPercent, 4) + " %), Vtune " +
                    FormatGeneral(m.vTuneOvershootV, 4) + " V");
    lines.push_back("cycle slips: " + std::to_string(m.cycleSlips) +
                    (m.railSeconds > 0.0 ? ", at a rail " + FormatGeneral(m.railSeconds, 4) + " s"
                                         : std::string()));
    lines.push_back("final: f " + G(m.finalFrequencyHz) + " Hz (target " + G(m.targetFrequencyHz) +
                    "), Vtune " + FormatGeneral(m.finalVTuneV, 6) + " V, phase error " +
                    FormatGeneral(m.finalPhaseErrorRad * kDegPerRad, 4) + " deg");
    return lines;
}

std::vector<std::string> ChargePumpSpurLines(const ChargePumpSpurResult& spurs,
                                             const ChargePumpSimOptions& o) {
    // Asked before the result's ok flag, so a loop with nothing to make ripple reads as having no
    // spurs, whatever the spur result holds.
    if (!HasRippleCurrent(o))
        return {"spurs: none (no leakage, and no mismatch with an overlap)"};
    if (!spurs.ok)
        return {"spurs: not measured (" + spurs.error + ")"};
    std::vector<std::string> lines;
    for (const ChargePumpSpurLine& l : spurs.lines) {
        lines.push_back("spur k=" + std::to_string(l.harmonic) + " at +-" +
                        FormatGeneral(l.offsetHz, 4) + " Hz: " + FormatFixed(l.upperDbc, 8, 2) +
                        " / " + FormatFixed(l.lowerDbc, 8, 2) + " dBc simulated, " +
                        FormatFixed(l.estimateDbc, 8, 2) + " dBc estimated; ripple " +
                        FormatGeneral(l.rippleV, 4) + " V (estimate " +
                        FormatGeneral(l.estimateRippleV, 4) + " V)");
    }
    return lines;
}

std::vector<std::string> ChargePumpBriefLines(const PreparedChargePumpRun& prepared,
                                              const ChargePumpRunResult& r,
                                              const ChargePumpSpurResult& spurs, bool spursAsked) {
    const ChargePumpSimOptions& o = prepared.run.options;
    const ChargePumpMeasures& m = r.measures;
    // A missing time becomes a dash here, where the long lines spell it out, to keep three times
    // on one line.
    auto brief = [](const std::optional<double>& t) {
        return t ? FormatGeneral(*t, 4) + " s" : std::string("-");
    };
    std::vector<std::string> lines;
    lines.push_back("order " + std::to_string(prepared.run.settings.order) + ", " +
                    prepared.stimulusText + ", T " + FormatGeneral(prepared.timeS, 4) + " s");
    lines.push_back("pump: reset " + FormatGeneral(o.resetDelayS, 3) + " s, mismatch " +
                    FormatGeneral(o.mismatchPercent, 3) + " %, leakage " +
                    FormatGeneral(o.leakageA, 3) + " A");
    lines.push_back("lock +-" + FormatGeneral(m.toleranceHz, 4) + " Hz " + brief(m.lockTimeS) +
                    ", +-" + FormatGeneral(o.phaseBandDeg, 3) + " deg " + brief(m.phaseLockTimeS) +
                    ", settled " + brief(m.settleTimeS));
    lines.push_back("overshoot " + FormatGeneral(m.overshootPercent, 4) + " %, slips " +
                    std::to_string(m.cycleSlips) +
                    (m.railSeconds > 0.0 ? ", at a rail " + FormatGeneral(m.railSeconds, 3) + " s"
                                         : std::string()));
    // Without a request the spur result is not read, so the caller may pass a default one.
    if (!spursAsked)
        return lines;
    if (!HasRippleCurrent(o)) {
        lines.push_back("spurs: none (no leakage or mismatch)");
    } else if (!spurs.ok) {
        lines.push_back("spurs: not measured");
    } else {
        for (const ChargePumpSpurLine& l : spurs.lines)
            lines.push_back("spur +-" + FormatGeneral(l.offsetHz, 4) +
                            " Hz: " + FormatFixed(l.upperDbc, 8, 2) + " dBc (estimate " +
                            FormatFixed(l.estimateDbc, 8, 2) + ")");
    }
    return lines;
}

// Maps each record to an overlay point by time, not by index, because a thinned trace skips
// periods. This relies on the overlay starting at 0 at the stimulus with equal spacing. With a
// step of 1 us and the stimulus at 50 us, a record at 52.01 us rounds to point 2.
ChargePumpLinearColumns LinearColumnsOf(const ChargePumpRun& run, const ChargePumpRunResult& r,
                                        const ChargePumpLinearOverlay& overlay) {
    ChargePumpLinearColumns c;
    // The empty columns carry the failure on: their length differs from the trace's, and the CSV
    // writer then leaves the linear columns out.
    if (!overlay.ok || overlay.tS.empty())
        return c;
    const double f0 = run.settings.n * run.settings.fPfdHz;
    // A single point has no spacing. Any positive step serves then, since the index below is
    // clamped to 0.
    const double step = overlay.tS.size() > 1 ? overlay.tS[1] - overlay.tS[0] : 1.0;
    c.frequencyHz.reserve(r.trace.size());
    c.phaseErrorRad.reserve(r.trace.size());
    for (const ChargePumpTracePoint& pt : r.trace) {
        const double since = pt.tS - r.measures.stimulusTimeS;
        const double k = std::round(since / step);
        // Rounding turns -0.3 of a step into -0.0, which is not below 0, so a record a rounding
        // error ahead of the stimulus still gets point 0. Records half a step or more ahead get
        // the loop at rest.
        if (k < 0.0 || since < -0.5 * step) {
            c.frequencyHz.push_back(f0);
            c.phaseErrorRad.push_back(0.0);
            continue;
        }
        // Negative values are gone by now, which the cast to an unsigned type needs. A record past
        // the overlay's end takes its last point.
        const auto i = std::min(static_cast<std::size_t>(k), overlay.tS.size() - 1);
        c.frequencyHz.push_back(overlay.frequencyHz[i]);
        c.phaseErrorRad.push_back(overlay.phaseErrorRad[i]);
    }
    return c;
}

std::string ChargePumpTraceCsvHeader(bool linear) {
    return std::string("t_s,Vtune_V,phase_error_rad,f_out_Hz,Icp_mean_A") +
           (linear ? ",f_out_linear_Hz,phase_error_linear_rad" : "");
}

void WriteChargePumpTraceCsv(std::ostream& out, const ChargePumpRunResult& r,
                             const ChargePumpLinearColumns* linear) {
    // Just the frequency column's length is compared, so both columns must be equally long, as
    // LinearColumnsOf builds them.
    const bool lin = linear && linear->frequencyHz.size() == r.trace.size();
    out << ChargePumpTraceCsvHeader(lin) << '\n';
    // A double takes at most 24 characters at 17 digits, so seven of them with six commas, the
    // newline and the terminator need 176 bytes.
    char line[256];
    // The loop ends at the first failed write. The caller learns of it from the stream's state.
    for (std::size_t i = 0; i < r.trace.size() && out; ++i) {
        const ChargePumpTracePoint& p = r.trace[i];
        // 17 digits: a record read back is the double the run computed.
        int n = std::snprintf(line, sizeof line, "%.17g,%.17g,%.17g,%.17g,%.17g", p.tS, p.vTuneV,
                              p.phaseErrorRad, p.frequencyHz, p.pumpCurrentA);
        if (lin) {
            n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), ",%.17g,%.17g",
                               linear->frequencyHz[i], linear->phaseErrorRad[i]);
        }
        std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), "\n");
        out << line;
    }
}

}  // namespace pw
