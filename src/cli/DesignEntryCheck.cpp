#include "cli/DesignEntryCheck.h"

#include <ostream>

#include "core/params/Convert.h"
#include "core/params/ParamTable.h"

namespace pw::cli {

std::optional<std::string> FitOptionText(Context& ctx, const char* option, const DesignEntry& e,
                                         const std::string& typed) {
    const EntryTextFit fit = FitEntryText(typed, EntryRow(e).entry);
    switch (fit.outcome) {
        case EntryTextFit::AsTyped:
            return typed;
        case EntryTextFit::Shortened:
            *ctx.err << option << ": read as " << fit.text
                     << " (an entry holds at most 11 characters)\n";
            return fit.text;
        case EntryTextFit::NotANumber:
            ReportDesignFormatError(ctx, e, typed);
            return std::nullopt;
        case EntryTextFit::TooLong:
            break;
    }
    *ctx.err << option << ": " << ShownText(typed) << " cannot be written in 11 characters ("
             << fit.text << ")\n";
    return std::nullopt;
}

namespace {

// The rules the dialogs apply, checked on the stored record before a command computes from it.
bool CheckStoredRules(Context& ctx, const PLLParams& p, const LoopConfig& c, RecordRules which) {
    if (auto broken = CheckRecordRules(p, c, which)) {
        *ctx.err << kIllegalEntryCaption << ": " << RuleBreakText(p, *broken) << " in "
                 << ShownPath(ctx.paramsFile) << "\n";
        return false;
    }
    return true;
}

}  // namespace

std::optional<StoredRecord> LoadCheckedRecord(Context& ctx, RecordRules which,
                                              const RecordGate& gate) {
    StoredRecord r;
    if (!ctx.Load(r.params)) {
        return std::nullopt;
    }
    r.config = LoopConfigFromFlags(r.params);
    r.poles = PoleChoiceFromFlags(r.params);
    if (gate && !gate(r)) {
        return std::nullopt;
    }
    if (!CheckStoredRules(ctx, r.params, r.config, which)) {
        return std::nullopt;
    }
    return r;
}

void ReportDesignFormatError(Context& ctx, const DesignEntry& bad, const std::string& text) {
    *ctx.err << kFormatErrorCaption << ": " << InvalidEntryMessage(EntryRow(bad).entry) << " ("
             << bad.editName << ": \"" << text << "\")\n";
}

bool ReadAndCheckDesignEntries(Context& ctx, PLLParams& p, DesignPanel panel) {
    if (const DesignEntry* bad = StoreEntriesFromSlots(p, DesignEntries(panel))) {
        ReportDesignFormatError(ctx, *bad, p.ParamTexts[bad->slot]);
        return false;
    }
    if (auto rule = CheckDesignEntries(p, panel)) {
        *ctx.err << kIllegalEntryCaption << ": " << rule->message << "\n";
        return false;
    }
    return true;
}

int SaveDesignEntries(Context& ctx, PLLParams& p, DesignPanel panel) {
    if (!ReadAndCheckDesignEntries(ctx, p, panel)) {
        *ctx.err << "Nothing was saved\n";
        return kExitUsage;
    }
    return ctx.Save(p) ? kExitOk : kExitUsage;
}

}  // namespace pw::cli
