#pragma once

// The command table of phasewright-cli. Each command lives in its own file and registers itself
// with a static CommandRegistrar, so adding a command never touches main.cpp.

#include <CLI/CLI.hpp>

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

#include "core/params/PLLParams.h"
#include "core/params/ParamsLock.h"

namespace pw::cli {

// Exit codes of every command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitCheckFailed = 1;  // the command ran, a check it performs failed
inline constexpr int kExitUsage = 2;        // wrong usage, invalid input, a failed save

// What a command can reach: the parameter file and the streams.
struct Context {
    std::filesystem::path paramsFile;  // --params, default ./PARAMS.TXT
    bool paramsNamed = false;          // --params was given: the file must exist
    std::ostream* out = nullptr;
    std::ostream* err = nullptr;

    // Loads the record as the program does at start-up: the file if it exists, else the
    // defaults (said on err). A damaged file, and a file named with --params that does not
    // exist, are reported on err and make the call return false.
    bool Load(PLLParams& p) const;
    // Saves the record safely; reports a failure on err and returns false. Only an existing
    // file is replaced: a mistyped --params would otherwise become a new file of defaults.
    bool Save(const PLLParams& p) const;
    // The same, and a missing file is created (init).
    bool SaveNew(const PLLParams& p) const;
    // A command that reads the file and then saves it takes this first and keeps `lock` to the
    // end: another program's change in between would be lost. False, said on err, when another
    // program holds the file past the wait.
    bool LockForChange(std::optional<ParamsFileLock>& lock) const;
};

// Adds the command's options to `sub`, and returns the function that runs it after parsing.
using CommandSetup = std::function<std::function<int(Context&)>(CLI::App& sub)>;

struct CommandInfo {
    std::string name;
    std::string description;
    CommandSetup setup;
};

void RegisterCommand(CommandInfo info);

struct CommandRegistrar {
    explicit CommandRegistrar(CommandInfo info) { RegisterCommand(std::move(info)); }
};

// Runs the program with argv; returns the exit code. Used by main() and by tests.
int RunCli(int argc, char** argv, std::ostream& out, std::ostream& err);

}  // namespace pw::cli
