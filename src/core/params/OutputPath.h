#pragma once

// Where a command or a window may write a file it produces (a trace, a netlist, a report, a
// summary, a picture): never over the parameter file it works on, however the path is spelled
// (another relative path, a link, "./" and ".."). Every output path of the program goes
// through this one check.

#include <filesystem>

namespace pw {

// Whether writing `target` would replace `paramsFile`. When both exist they are compared as
// files (device and inode, so a link or a second hard link counts); when either is missing,
// as the paths they resolve to (links and ".." of the parts that exist followed), so that a
// file about to be created under the parameter file's name is caught too.
bool IsParamsFile(const std::filesystem::path& target, const std::filesystem::path& paramsFile);

}  // namespace pw
