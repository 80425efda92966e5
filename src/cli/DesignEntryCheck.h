#pragma once

// Reading and checking the filter design dialog's entries for the commands that act as its
// buttons do, with the dialog's messages on stderr.

#include "cli/Cli.h"
#include "core/design/ConfigChecks.h"
#include "core/design/DesignChecks.h"

namespace pw::cli {

// The rules the dialogs apply, checked on the stored record before a command computes from it.
// Reports the first broken rule on ctx.err ("Illegal entry: ...") and returns false.
bool CheckStoredRules(Context& ctx, const PLLParams& p, const LoopConfig& c, RecordRules which);

// Converts the panel's entries from their stored texts, then applies the dialog's rules.
// Reports the first failure on ctx.err and returns false.
bool ReadAndCheckDesignEntries(Context& ctx, PLLParams& p, DesignPanel panel);

// What the dialog's "Done" does after a calculation: reads and checks the entries as they now
// stand and saves the record. Returns the command's exit code; nothing is saved on a failure.
int SaveDesignEntries(Context& ctx, PLLParams& p, DesignPanel panel);

// The "Format error" line for an entry whose text does not convert.
void ReportDesignFormatError(Context& ctx, const DesignEntry& bad, const std::string& text);

}  // namespace pw::cli
