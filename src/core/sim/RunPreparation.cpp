#include "core/sim/RunPreparation.h"

#include <algorithm>

#include "core/design/LoopModel.h"
#include "core/params/Convert.h"

namespace pw {

namespace {

// The typed T, or else the proposed one unless a typed text is T's.
bool SettleTime(PreparedRun& run, const RunRequest& request) {
    PLLParams& p = run.params;
    if (!request.time.empty()) {
        run.time =
            StoreTypedText(p, ParamSlotRowOf(SlotSimulT), request.time, TypedTextStore::TextOnly);
        if (run.time->outcome == EntryTextFit::NotANumber ||
            run.time->outcome == EntryTextFit::TooLong) {
            run.stop = RunPrepStop{RunPrepStop::Time, 0, *run.time};
            return false;
        }
    } else if (std::none_of(request.texts.begin(), request.texts.end(),
                            [](const TypedSlotText& t) { return t.slot == SlotSimulT; })) {
        run.proposal =
            ProposeSimulT(LoadLoopModel(p, run.config), run.config, PoleChoiceFromFlags(p));
        ApplySimulTProposal(p, *run.proposal);
    }
    run.timeText = p.ParamTexts[SlotSimulT];
    return true;
}

}  // namespace

PreparedRun PrepareRun(const PLLParams& stored, const RunRequest& request) {
    PreparedRun run;
    run.params = stored;
    PLLParams& p = run.params;
    run.config = LoopConfigFromFlags(p);
    run.seedState = request.seedState;
    const bool adpll = run.config.category == LoopCategory::ADPLL;
    // The panel as it opens: the configuration's centre frequency, and the stimulus stored
    // unless one is asked for.
    PrepareSimulSlots(p, run.config);
    run.options.phiStep =
        request.phiStep || (!request.fStep && p.Simulfstep == 0 && p.Simulphistep != 0);
    run.options.addNoise = request.noise;
    run.options.filter = !adpll && !request.noFilter;
    run.options.lockBand = request.lockBand;
    run.options.lockTolerance = request.lockTolerance;
    run.options.detectorWhiteNoise = request.detectorWhiteNoise;
    run.options.referenceNoise = request.referenceNoise;
    run.options.oscillatorNoise = request.oscillatorNoise;
    if (!SettleTime(run, request)) {
        return run;
    }
    for (std::size_t i = 0; i < request.texts.size(); ++i) {
        const TypedSlotText& t = request.texts[i];
        const EntryTextFit fit =
            StoreTypedText(p, ParamSlotRowOf(t.slot), t.text, TypedTextStore::TextOnly);
        if (fit.outcome == EntryTextFit::NotANumber || fit.outcome == EntryTextFit::TooLong) {
            run.stop = RunPrepStop{RunPrepStop::Text, i, fit};
            return run;
        }
    }
    if (auto f = ReadSimulEntriesFromSlots(p, adpll)) {
        RunPrepStop stop;
        stop.read = *f;
        run.stop = stop;
    }
    return run;
}

std::string SimulReadFailureText(const PLLParams& p, const SimulReadFailure& f) {
    return std::string(kFormatErrorCaption) + ": " + f.message + " in " + f.entry->caption +
           " (\"" + p.ParamTexts[f.entry->slot] + "\")";
}

}  // namespace pw
