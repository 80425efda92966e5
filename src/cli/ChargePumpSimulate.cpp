#include "cli/ChargePumpSimulate.h"

#include <cmath>
#include <ostream>
#include <sstream>

#include "cli/CsvTarget.h"
#include "cli/JsonOutput.h"
#include "cli/StopSignals.h"
#include "core/chargepump/ChargePumpRunOutcome.h"
#include "core/chargepump/ChargePumpRunPrep.h"
#include "core/chargepump/ChargePumpRunText.h"
#include "core/params/Convert.h"

namespace pw::cli {

namespace {

// A number typed for an option: plain decimal text, finite. Nothing when not given.
bool ReadNumber(Context& ctx, const std::optional<std::string>& text, const char* option,
                double& value) {
    if (!text)
        return true;
    std::istringstream in(*text);
    in.imbue(std::locale::classic());
    double v = 0.0;
    in >> v;
    if (!in || !in.eof() || !std::isfinite(v)) {
        *ctx.err << option << ": expected a number, found \"" << ShownText(*text) << "\"\n";
        return false;
    }
    value = v;
    return true;
}

bool ReadOptional(Context& ctx, const std::optional<std::string>& text, const char* option,
                  std::optional<double>& value) {
    double v = 0.0;
    if (!text)
        return true;
    if (!ReadNumber(ctx, text, option, v))
        return false;
    value = v;
    return true;
}

const char* StimulusName(ChargePumpStimulusKind k) {
    switch (k) {
        case ChargePumpStimulusKind::DividerJump:
            return "divider jump";
        case ChargePumpStimulusKind::ReferenceStep:
            return "reference step";
        case ChargePumpStimulusKind::PhaseStep:
            return "phase step";
        case ChargePumpStimulusKind::None:
            break;
    }
    return "none";
}

Json TimeOrNull(Json& j, const std::string& key, const std::optional<double>& t) {
    if (t)
        j[key] = FiniteOrNull(*t);
    else
        SetNotApplicable(j, key, "the loop is still outside the band at the end of the run");
    return j;
}

Json FiguresJson(const PreparedChargePumpRun& p, const ChargePumpRunResult& r) {
    const ChargePumpRun& run = p.run;
    const ChargePumpSimOptions& o = run.options;
    Json f;
    f["loop"] = "chargepump";
    f["order"] = run.settings.order;
    f["stimulus"] = StimulusName(run.stimulus.kind);
    switch (run.stimulus.kind) {
        case ChargePumpStimulusKind::DividerJump:
            f["n_from"] = run.settings.n;
            f["n_to"] = run.stimulus.nTo;
            break;
        case ChargePumpStimulusKind::ReferenceStep:
            f["f_ref_from_hz"] = run.settings.fPfdHz;
            f["f_ref_to_hz"] = run.stimulus.fRefToHz;
            break;
        case ChargePumpStimulusKind::PhaseStep:
            f["phase_step_deg"] = run.stimulus.phaseStepDeg;
            break;
        case ChargePumpStimulusKind::None:
            break;
    }
    f["stimulus_time_s"] = FiniteOrNull(r.measures.stimulusTimeS);
    f["time_s"] = FiniteOrNull(p.timeS);
    f["time_proposed"] = p.proposed;
    f["periods"] = r.periods;
    f["records"] = r.trace.size();
    f["periods_per_record"] = r.periodsPerBucket;
    f["events"] = r.events;
    f["reset_delay_s"] = o.resetDelayS;
    f["mismatch_percent"] = o.mismatchPercent;
    f["leakage_a"] = o.leakageA;
    f["seed"] = o.seed;
    return f;
}

Json MeasuresJson(const ChargePumpMeasures& m, const ChargePumpSimOptions& o) {
    Json j;
    j["target_frequency_hz"] = FiniteOrNull(m.targetFrequencyHz);
    TimeOrNull(j, "lock_time_s", m.lockTimeS);
    j["lock_tolerance_hz"] = FiniteOrNull(m.toleranceHz);
    TimeOrNull(j, "phase_lock_time_s", m.phaseLockTimeS);
    j["phase_band_deg"] = FiniteOrNull(o.phaseBandDeg);
    TimeOrNull(j, "settle_time_s", m.settleTimeS);
    j["settle_band_v"] = FiniteOrNull(m.settleBandV);
    j["overshoot_hz"] = FiniteOrNull(m.overshootHz);
    j["overshoot_percent"] = FiniteOrNull(m.overshootPercent);
    j["vtune_overshoot_v"] = FiniteOrNull(m.vTuneOvershootV);
    j["phase_overshoot_rad"] = FiniteOrNull(m.phaseOvershootRad);
    j["cycle_slips"] = m.cycleSlips;
    j["rail_time_s"] = FiniteOrNull(m.railSeconds);
    j["final_frequency_hz"] = FiniteOrNull(m.finalFrequencyHz);
    j["final_vtune_v"] = FiniteOrNull(m.finalVTuneV);
    j["final_phase_error_rad"] = FiniteOrNull(m.finalPhaseErrorRad);
    j["steady_phase_error_rad"] = FiniteOrNull(m.steadyPhaseErrorRad);
    return j;
}

Json SpursJson(const ChargePumpSpurResult& s) {
    Json j;
    j["settle_periods"] = s.settlePeriods;
    j["lead_s"] = FiniteOrNull(s.pulse.leadS);
    Json lines = Json::array();
    for (const ChargePumpSpurLine& l : s.lines) {
        Json e;
        e["harmonic"] = l.harmonic;
        e["offset_hz"] = FiniteOrNull(l.offsetHz);
        SetFigure(e, "upper_dbc", l.upperDbc, "below the record's resolution");
        SetFigure(e, "lower_dbc", l.lowerDbc, "below the record's resolution");
        SetFigure(e, "estimate_dbc", l.estimateDbc, "no ripple current at this harmonic");
        e["ripple_v"] = FiniteOrNull(l.rippleV);
        e["estimate_ripple_v"] = FiniteOrNull(l.estimateRippleV);
        lines.push_back(std::move(e));
    }
    j["lines"] = std::move(lines);
    return j;
}

// The request from the options; false (with the message) when one does not read.
bool RequestOf(Context& ctx, const ChargePumpSimulateArgs& a, ChargePumpRunRequest& q) {
    q.stimulus =
        a.phaseStep ? ChargePumpStimulusChoice::PhaseStep : ChargePumpStimulusChoice::FrequencyJump;
    double jump = 0.0, time = 0.0;
    if (!ReadNumber(ctx, a.jump, "--jump", jump) ||
        !ReadNumber(ctx, a.phaseDeg, "--step-deg", q.phaseStepDeg) ||
        !ReadNumber(ctx, a.time, "--time", time) ||
        !ReadOptional(ctx, a.resetDelay, "--reset-delay", q.resetDelayS) ||
        !ReadOptional(ctx, a.mismatch, "--mismatch", q.mismatchPercent) ||
        !ReadOptional(ctx, a.leakage, "--leakage", q.leakageA) ||
        !ReadNumber(ctx, a.band, "--lock-band", q.phaseBandDeg))
        return false;
    if (a.jump)
        q.jumpHz = jump;
    if (a.time)
        q.timeS = time;
    if (a.spurs) {
        const std::optional<std::uint64_t> k =
            ParseWholeNumber(*a.spurs, kChargePumpMaxSpurHarmonics, 10);
        if (!k) {
            *ctx.err << "--spurs: \"" << ShownText(*a.spurs)
                     << "\" is not a whole number from 0 to " << kChargePumpMaxSpurHarmonics
                     << "\n";
            return false;
        }
        q.spurHarmonics = static_cast<int>(*k);
    }
    const std::optional<std::uint64_t> seed = ParseWholeNumber(a.seed, 0xffffffffull, 10);
    if (!seed) {
        *ctx.err << "--seed: \"" << ShownText(a.seed)
                 << "\" is not a whole number from 0 to 4294967295\n";
        return false;
    }
    q.seed = *seed;
    return true;
}

}  // namespace

int RunChargePumpSimulate(Context& ctx, const ChargePumpRecord& r,
                          const ChargePumpSimulateArgs& a) {
    std::ostream& err = *ctx.err;
    ChargePumpRunRequest q;
    if (!RequestOf(ctx, a, q))
        return kExitUsage;
    const PreparedChargePumpRun prepared = PrepareChargePumpRun(r.settings, q);
    if (!prepared.ok) {
        err << "charge-pump simulation: " << prepared.error << "\n";
        return kExitUsage;
    }
    ChargePumpRunOutcome outcome;
    {
        const StopOnSignals stopOnSignals;
        outcome = RunPreparedChargePump(prepared, q, &StopFlag());
    }
    const ChargePumpRunResult& result = outcome.result;
    const ChargePumpSpurResult& spurs = outcome.spurs;
    const bool measureSpurs = SpursWanted(prepared, q);
    if (outcome.cancelled) {
        err << "simulate: cancelled\n";
        return kExitCancelled;
    }
    if (!result.ok) {
        err << "charge-pump simulation: " << result.error << "\n";
        return kExitUsage;
    }
    std::ostream& summary = SummaryStream(ctx, a.csv);
    if (!a.json) {
        for (const std::string& line : ChargePumpRunLines(prepared))
            summary << line << "\n";
        summary << "records " << result.trace.size() << ", events " << result.events << "\n";
        for (const std::string& line :
             ChargePumpMeasureLines(result.measures, prepared.run.options))
            summary << line << "\n";
        if (q.spurHarmonics > 0)
            for (const std::string& line : ChargePumpSpurLines(spurs, prepared.run.options))
                summary << line << "\n";
    }
    if (!a.csv.empty()) {
        const ChargePumpLinearColumns& lin = outcome.linear;
        if (a.linear && !outcome.linearError.empty()) {
            err << "--linear: " << outcome.linearError << "; " << a.csv << " not written\n";
            return kExitUsage;
        }
        const bool written = WriteCsvTarget(ctx, "--csv", a.csv, [&](std::ostream& out) {
            WriteChargePumpTraceCsv(out, result, a.linear ? &lin : nullptr);
            return true;
        });
        if (!written)
            return kExitUsage;
    }
    if (a.json) {
        Json j;
        j["figures"] = FiguresJson(prepared, result);
        j["measures"] = MeasuresJson(result.measures, prepared.run.options);
        if (q.spurHarmonics == 0)
            SetNotApplicable(j, "spurs", "not asked for (--spurs 0)");
        else if (!measureSpurs)
            SetNotApplicable(j, "spurs",
                             "no ripple current: no leakage, and no mismatch with an "
                             "overlap (--leakage, --mismatch)");
        else if (!spurs.ok)
            SetNotApplicable(j, "spurs", spurs.error);
        else
            j["spurs"] = SpursJson(spurs);
        WriteJson(summary, j);
    }
    return kExitOk;
}

}  // namespace pw::cli
