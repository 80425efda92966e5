#pragma once

// How the computing commands open (the stored record loaded and checked), and the reading and
// checking of the filter design dialog's entries for the commands that act as its buttons do,
// with the dialog's messages on stderr.

#include <functional>
#include <optional>

#include "cli/Cli.h"
#include "core/design/ConfigChecks.h"
#include "core/design/DesignChecks.h"

namespace pw::cli {

// The stored record a command computes from, with its configuration and pole choice.
struct StoredRecord {
    PLLParams params;
    LoopConfig config;
    PoleChoice poles = PoleChoice::Real;

    bool IsADPLL() const { return config.category == LoopCategory::ADPLL; }
};

// What a command checks of the loaded record before the dialogs' rules: that the loop is of
// the kind the command is for, that its options go with it. Reports on ctx.err and returns
// false to stop the command.
using RecordGate = std::function<bool(const StoredRecord&)>;

// How every command that computes from the record opens: the record loaded as the program
// loads it at start-up (a damaged file is reported), the command's gate, then the dialogs'
// rules `which` (the first broken one reported as "Illegal entry: ... in FILE"). Nothing when
// one of them fails.
std::optional<StoredRecord> LoadCheckedRecord(Context& ctx, RecordRules which,
                                              const RecordGate& gate = {});

// Converts the panel's entries from their stored texts, then applies the dialog's rules.
// Reports the first failure on ctx.err and returns false.
bool ReadAndCheckDesignEntries(Context& ctx, PLLParams& p, DesignPanel panel);

// What the dialog's "Done" does after a calculation: reads and checks the entries as they now
// stand and saves the record. Returns the command's exit code; nothing is saved on a failure.
int SaveDesignEntries(Context& ctx, PLLParams& p, DesignPanel panel);

// The "Format error" line for an entry whose text does not convert.
void ReportDesignFormatError(Context& ctx, const DesignEntry& bad, const std::string& text);

// An option's text for an entry (bode --fmax, --c1, ...), made to fit the entry's 11
// characters as `set` makes a value fit: a longer number is read as the shortest text of the
// same value, and that is said on ctx.err; a text of no value is the entry's format error,
// and a number no 11 characters can hold is refused. Nothing after a refusal.
std::optional<std::string> FitOptionText(Context& ctx, const char* option, const DesignEntry& e,
                                         const std::string& typed);

}  // namespace pw::cli
