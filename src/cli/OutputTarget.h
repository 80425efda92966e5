#pragma once

// The one check of every file a command writes besides the parameter file (a trace, a
// netlist, a report, a summary): it may not be a folder, nor the parameter file the command
// works on however the path is spelled (IsParamsFile).

#include <string>
#include <string_view>

#include "cli/Cli.h"

namespace pw::cli {

// Reports "<what>: <path> is a folder; give a file name" or "<what>: <path> is the parameter
// file; give another file name" on ctx.err and returns false; true when the path may be
// written.
bool CheckOutputTarget(const Context& ctx, std::string_view what, const std::string& path);

// Only the second of these: for a command whose writer reports a folder with the system's
// reason when it comes to it.
bool CheckNotParamsFile(const Context& ctx, std::string_view what, const std::string& path);

}  // namespace pw::cli
