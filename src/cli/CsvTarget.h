#pragma once

// --csv FILE of every command that writes rows: the file is replaced safely (an old one stays
// as it was when the write fails), and "-" is standard output. With "-" stdout holds only the
// CSV, so a command sends the lines it would print beside it to stderr (SummaryStream).

#include <iosfwd>
#include <string>

#include "cli/Cli.h"
#include "core/params/FileReplace.h"

namespace pw::cli {

inline constexpr const char* kCsvStdout = "-";

// Adds --csv [FILE] to a command: `rows` says what the rows are. --csv alone is "-", so that
// the scripts that used the earlier flag (`bode --csv > bode.csv`) keep working.
CLI::Option* AddCsvOption(CLI::App& sub, std::string& target, const std::string& rows);

// Where the summary lines go: stdout, or stderr when the CSV is written to stdout.
std::ostream& SummaryStream(const Context& ctx, const std::string& csvTarget);

// Writes the rows to `target` ("-": stdout). False, with the reason on stderr, when the file
// cannot be written; `option` names the option in that message.
bool WriteCsvTarget(const Context& ctx, const std::string& option, const std::string& target,
                    const FileWriter& write);

}  // namespace pw::cli
