#include "core/batch/SweepPlan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <locale>
#include <sstream>

#include "core/batch/Seeds.h"
#include "core/chargepump/ChargePumpRunPrep.h"
#include "core/design/ConfigChecks.h"
#include "core/design/DesignChecks.h"
#include "core/design/LoopConfig.h"
#include "core/design/LoopModel.h"
#include "core/design/RecordKeys.h"
#include "core/params/Convert.h"
#include "core/params/ParamTable.h"
#include "core/sim/RunPreparation.h"
#include "core/sim/SimulSetup.h"

namespace pw {

int SimulKeySlot(const std::string& key) {
    for (const SimulKeyAlias& a : kSimulKeyAliases) {
        if (key == a.alias) {
            return a.slot;
        }
    }
    for (const SimulEntry& e : kSimulEntries) {
        if (key == ParamSlotRowOf(e.slot).key) {
            return e.slot;
        }
    }
    return -1;
}

bool IsSweepKey(const std::string& key) {
    return SimulKeySlot(key) >= 0 || IsPersistedItem(key) || IsChargePumpNumberItem(key);
}

std::vector<std::string> SweepKeys() {
    std::vector<std::string> keys;
    for (const SimulKeyAlias& a : kSimulKeyAliases) {
        keys.emplace_back(a.alias);
    }
    for (const ParamSlot slot : SlotFileOrder()) {
        const ParamSlotRow& row = ParamSlotRowOf(slot);
        if (row.entry != SlotEntry::None && SimulEntryForSlot(slot) == nullptr) {
            keys.emplace_back(row.key);
        }
    }
    return keys;
}

std::vector<std::string> ChargePumpSweepKeys() {
    std::vector<std::string> keys;
    for (const ChargePumpItem& item : ChargePumpItems()) {
        if (IsChargePumpNumberItem(item.key)) {
            keys.emplace_back(item.key);
        }
    }
    return keys;
}

namespace {

// Why a typed text was not stored (NotANumber or TooLong).
std::string StoreRefusal(int slot, const EntryTextFit& fit, const std::string& text) {
    if (fit.outcome == EntryTextFit::NotANumber) {
        return InvalidEntryMessage(ParamSlotRowOf(slot).entry);
    }
    return "\"" + ShownText(text) + "\" does not fit the 11 characters of a value";
}

}  // namespace

std::optional<std::string> CheckTimeText(const PLLParams& base, const std::string& time) {
    PLLParams probe = base;
    const EntryTextFit fit =
        StoreTypedText(probe, ParamSlotRowOf(SlotSimulT), time, TypedTextStore::TextOnly);
    if (fit.outcome == EntryTextFit::NotANumber || fit.outcome == EntryTextFit::TooLong) {
        return StoreRefusal(SlotSimulT, fit, time);
    }
    // The conversion the run's reading applies, on this one text.
    const auto f = ReadSimulEntriesFromSlots(probe, false);
    if (f && f->entry->slot == SlotSimulT) {
        return std::string(f->message);
    }
    return std::nullopt;
}

void SweepPlan::AddAxis(const GridAxis& axis) {
    grid.axes.push_back(axis);
    simulSlots.push_back(SimulKeySlot(axis.key));
    keyNames.push_back(axis.key);
}

namespace {

// A point of the charge-pump loop: its settings with the axes' values, the run `simulate`
// makes of them.
PointRun MakeChargePumpPoint(const SweepPlan& plan, std::size_t point) {
    PointRun pr;
    if (plan.noise) {
        pr.refusal =
            "noisy runs (montecarlo, --noise) are not for the charge-pump loop (kind=chargepump): "
            "its settings hold no noise sources; sweep its keys instead";
        return pr;
    }
    if (plan.noFilter) {
        pr.refusal = "--no-filter is not for the charge-pump loop (kind=chargepump)";
        return pr;
    }
    ChargePumpRecord r = *plan.chargePump;
    const std::vector<double> values = plan.grid.PointValues(point);
    for (std::size_t j = 0; j < values.size(); ++j) {
        const std::string& key = plan.keyNames[j];
        if (!IsChargePumpNumberItem(key)) {
            pr.refusal = key + ": not a number of the charge-pump loop's settings (CP...)";
            return pr;
        }
        if (auto e = FindChargePumpItem(key)->set(r, GridValueText(values[j]))) {
            pr.refusal = key + ": " + *e;
            return pr;
        }
    }
    if (auto broken = CheckChargePumpRecord(r)) {
        pr.refusal = std::string(kIllegalEntryCaption) + ": " + *broken;
        return pr;
    }
    ChargePumpRunRequest request;
    if (plan.phiStep)
        request.stimulus = ChargePumpStimulusChoice::PhaseStep;
    if (!plan.time.empty()) {
        std::istringstream in(plan.time);
        in.imbue(std::locale::classic());
        double t = 0.0;
        in >> t;
        if (!in || !in.eof()) {
            pr.refusal = "--time: \"" + ShownText(plan.time) + "\" is not a number of seconds";
            return pr;
        }
        request.timeS = t;
    }
    request.spurHarmonics = 0;
    PreparedChargePumpRun prepared = PrepareChargePumpRun(r.settings, request);
    if (!prepared.ok) {
        pr.refusal = prepared.error;
        return pr;
    }
    pr.run.chargePump = std::move(prepared);
    return pr;
}

}  // namespace

PointRun MakePoint(const SweepPlan& plan, std::size_t point) {
    if (plan.chargePump)
        return MakeChargePumpPoint(plan, point);
    PointRun pr;
    PLLParams p = plan.base;
    RunRequest request;
    request.fStep = plan.fStep;
    request.phiStep = plan.phiStep;
    request.noise = plan.noise;
    request.noFilter = plan.noFilter;
    request.time = plan.time;
    request.lockBand = plan.lockBand;
    request.lockTolerance = plan.lockTolerance;
    request.detectorWhiteNoise = plan.detectorWhiteNoise;
    request.referenceNoise = plan.referenceNoise;
    request.oscillatorNoise = plan.oscillatorNoise;
    // Record keys as `set` takes them; the simulation's keys are texts of the run.
    const std::vector<double> values = plan.grid.PointValues(point);
    std::vector<std::size_t> textAxis;  // the axis of each text
    for (std::size_t j = 0; j < values.size(); ++j) {
        if (plan.simulSlots[j] >= 0) {
            request.texts.push_back({plan.simulSlots[j], GridValueText(values[j])});
            textAxis.push_back(j);
        } else if (auto e = SetItem(p, plan.keyNames[j], GridValueText(values[j]))) {
            pr.refusal = plan.keyNames[j] + ": " + *e;
            return pr;
        }
    }
    if (auto broken =
            CheckRecordRules(p, LoopConfigFromFlags(p), RecordRules::ConfigurationAndDesign)) {
        pr.refusal = std::string(kIllegalEntryCaption) + ": " + RuleBreakText(p, *broken);
        return pr;
    }
    const PreparedRun run = PrepareRun(p, request);
    if (run.stop) {
        const RunPrepStop& stop = *run.stop;
        if (stop.kind == RunPrepStop::Time) {
            pr.refusal = "--time: " + StoreRefusal(SlotSimulT, stop.fit, plan.time);
        } else if (stop.kind == RunPrepStop::Text) {
            const TypedSlotText& t = request.texts[stop.text];
            pr.refusal =
                plan.keyNames[textAxis[stop.text]] + ": " + StoreRefusal(t.slot, stop.fit, t.text);
        } else {
            pr.refusal = SimulReadFailureText(run.params, stop.read);
        }
        return pr;
    }
    const bool adpll = run.config.category == LoopCategory::ADPLL;
    if (auto r = CheckSimulEntries(run.params, adpll)) {
        pr.refusal = r->caption + ": " + r->message;
        return pr;
    }
    if (auto r = CheckSimulRunnable(run.params, run.config, run.options)) {
        pr.refusal = r->caption + ": " + r->message;
        return pr;
    }
    pr.run.params = run.params;
    pr.run.config = run.config;
    pr.run.options = run.options;
    return pr;
}

BatchRun MakeSweepRun(const SweepPlan& plan, std::size_t index) {
    BatchRun run = MakePoint(plan, index / plan.runs).run;
    run.seedState = RunSeedState(plan.seed, index);
    return run;
}

std::optional<std::string> FirstRefusedPoint(const SweepPlan& plan) {
    return SurveyPoints(plan).refusal;
}

PointSurvey SurveyPoints(const SweepPlan& plan) {
    PointSurvey survey;
    const std::size_t points = plan.grid.PointCount();
    for (std::size_t i = 0; i < points; ++i) {
        const PointRun pr = MakePoint(plan, i);
        if (pr.refusal.empty() && pr.run.chargePump) {
            // The trace is the run's one large allocation.
            const ChargePumpSimOptions& o = pr.run.chargePump->run.options;
            const double records = std::min(static_cast<double>(o.periods + 1),
                                            2.0 * static_cast<double>(o.maxTraceRecords));
            survey.largestRunBytes =
                std::max(survey.largestRunBytes,
                         records * static_cast<double>(sizeof(ChargePumpTracePoint)));
            continue;
        }
        if (pr.refusal.empty()) {
            const SimulSize size = EstimateSimulSize(pr.run.params, pr.run.config, pr.run.options);
            survey.largestRunBytes = std::max(survey.largestRunBytes, size.bytes);
            continue;
        }
        std::string text = "point " + std::to_string(i);
        const std::vector<double> v = plan.grid.PointValues(i);
        for (std::size_t j = 0; j < v.size(); ++j) {
            text += (j == 0 ? " (" : ", ") + plan.keyNames[j] + "=" + GridValueText(v[j]);
        }
        text += v.empty() ? "" : ")";
        survey.refusal = text + " is refused: " + pr.refusal;
        return survey;
    }
    return survey;
}

std::string SweepCsvNumber(double v) {
    if (!std::isfinite(v)) {
        return "";
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}

std::string SweepCsvHeader(const SweepPlan& plan) {
    std::string line = "index,point,run,seed";
    for (const std::string& k : plan.keyNames) {
        line += "," + k;
    }
    for (const BatchMeasure bm : plan.measures) {
        line += std::string(",") + BatchMeasureColumn(bm);
    }
    return line + ",status\n";
}

std::string SweepCsvRow(const SweepPlan& plan, const BatchResult& r) {
    const std::size_t point = r.index / plan.runs;
    const std::size_t run = r.index % plan.runs;
    const std::uint32_t seedState = RunSeedState(plan.seed, r.index);
    const bool failed = !r.outcome.failure.empty();
    std::string line = std::to_string(r.index) + "," + std::to_string(point) + "," +
                       std::to_string(run) + "," + std::to_string(seedState);
    for (const double v : plan.grid.PointValues(point)) {
        line += "," + GridValueText(v);
    }
    for (const BatchMeasure bm : plan.measures) {
        line += "," + SweepCsvNumber(BatchMeasureValue(r.measures, bm));
    }
    return line + (failed ? ",failed\n" : ",ok\n");
}

}  // namespace pw
