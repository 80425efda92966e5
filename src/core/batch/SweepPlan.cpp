#include "core/batch/SweepPlan.h"

#include <cmath>
#include <cstdio>

#include "core/batch/Seeds.h"
#include "core/design/ConfigChecks.h"
#include "core/design/DesignChecks.h"
#include "core/design/LoopConfig.h"
#include "core/design/LoopModel.h"
#include "core/design/RecordKeys.h"
#include "core/params/Convert.h"
#include "core/params/ParamTable.h"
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

std::optional<std::string> StoreSimulText(PLLParams& p, int slot, const std::string& text) {
    const ParamSlotRow& row = ParamSlotRowOf(slot);
    const EntryTextFit fit = StoreTypedText(p, row, text, TypedTextStore::TextOnly);
    if (fit.outcome == EntryTextFit::NotANumber) {
        return std::string(InvalidEntryMessage(row.entry));
    }
    if (fit.outcome == EntryTextFit::TooLong) {
        return "\"" + ShownText(text) + "\" does not fit the 11 characters of a value";
    }
    return std::nullopt;
}

void SweepPlan::AddAxis(const GridAxis& axis) {
    grid.axes.push_back(axis);
    simulSlots.push_back(SimulKeySlot(axis.key));
    keyNames.push_back(axis.key);
}

PointRun MakePoint(const SweepPlan& plan, std::size_t point) {
    PointRun pr;
    PLLParams p = plan.base;
    const std::vector<double> values = plan.grid.PointValues(point);
    for (std::size_t j = 0; j < values.size(); ++j) {
        if (plan.simulSlots[j] >= 0) {
            continue;
        }
        if (auto e = SetItem(p, plan.keyNames[j], GridValueText(values[j]))) {
            pr.refusal = plan.keyNames[j] + ": " + *e;
            return pr;
        }
    }
    const LoopConfig config = LoopConfigFromFlags(p);
    const bool adpll = config.category == LoopCategory::ADPLL;
    if (auto broken = CheckRecordRules(p, config, RecordRules::ConfigurationAndDesign)) {
        pr.refusal = std::string(kIllegalEntryCaption) + ": " + RuleBreakText(p, *broken);
        return pr;
    }
    PrepareSimulSlots(p, config);
    SimulOptions o;
    o.phiStep = plan.phiStep || (!plan.fStep && p.Simulfstep == 0 && p.Simulphistep != 0);
    o.addNoise = plan.noise;
    o.filter = !adpll && !plan.noFilter;
    bool timeGiven = !plan.time.empty();
    for (const int s : plan.simulSlots) {
        timeGiven = timeGiven || s == SlotSimulT;
    }
    if (!plan.time.empty()) {
        if (auto e = StoreSimulText(p, SlotSimulT, plan.time)) {
            pr.refusal = "--time: " + *e;
            return pr;
        }
    } else if (!timeGiven) {
        const SimulTProposal proposal =
            ProposeSimulT(LoadLoopModel(p, config), config, PoleChoiceFromFlags(p));
        if (proposal.ok) {
            ApplySimulTProposal(p, proposal);
        }
    }
    for (std::size_t j = 0; j < values.size(); ++j) {
        if (plan.simulSlots[j] < 0) {
            continue;
        }
        if (auto e = StoreSimulText(p, plan.simulSlots[j], GridValueText(values[j]))) {
            pr.refusal = plan.keyNames[j] + ": " + *e;
            return pr;
        }
    }
    if (auto f = ReadSimulEntriesFromSlots(p, adpll)) {
        pr.refusal = std::string(kFormatErrorCaption) + ": " + f->message + " in " +
                     f->entry->caption + " (\"" + p.ParamTexts[f->entry->slot] + "\")";
        return pr;
    }
    if (auto r = CheckSimulEntries(p, adpll)) {
        pr.refusal = r->caption + ": " + r->message;
        return pr;
    }
    if (auto r = CheckSimulRunnable(p, config, o)) {
        pr.refusal = r->caption + ": " + r->message;
        return pr;
    }
    pr.run.params = p;
    pr.run.config = config;
    pr.run.options = o;
    return pr;
}

BatchRun MakeSweepRun(const SweepPlan& plan, std::size_t index) {
    BatchRun run = MakePoint(plan, index / plan.runs).run;
    run.seedState = RunSeedState(plan.seed, index);
    return run;
}

std::optional<std::string> FirstRefusedPoint(const SweepPlan& plan) {
    const std::size_t points = plan.grid.PointCount();
    for (std::size_t i = 0; i < points; ++i) {
        const PointRun pr = MakePoint(plan, i);
        if (pr.refusal.empty()) {
            continue;
        }
        std::string text = "point " + std::to_string(i);
        const std::vector<double> v = plan.grid.PointValues(i);
        for (std::size_t j = 0; j < v.size(); ++j) {
            text += (j == 0 ? " (" : ", ") + plan.keyNames[j] + "=" + GridValueText(v[j]);
        }
        text += v.empty() ? "" : ")";
        return text + " is refused: " + pr.refusal;
    }
    return std::nullopt;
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
        line += std::string(",") + BatchMeasureText(bm);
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
