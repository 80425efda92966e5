#pragma once

// What stands at a path a program is about to read, found without waiting: opening a pipe
// (FIFO) for reading blocks until a writer comes, so a pipe put where PARAMS.TXT or a profile
// should be would hang every command. The path is opened without blocking and looked at.

#include <filesystem>
#include <string>

namespace pw {

enum class InputFileKind {
    Regular,     // a file that may be read
    Missing,     // nothing there (the defaults apply where a file is optional)
    Folder,      // a folder
    NotRegular,  // a pipe, a device, a socket
    Unreadable,  // there but not to be opened; error says why (a loop of links, no permission)
};

struct InputFileCheck {
    InputFileKind kind = InputFileKind::Missing;
    std::string error;  // the system's reason when Unreadable
};

InputFileCheck CheckInputFile(const std::filesystem::path& file);

}  // namespace pw
