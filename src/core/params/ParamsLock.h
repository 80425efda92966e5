#pragma once

// Two programs that change one parameter file at once (two `set`, or `set` while the window
// saves) must not lose either change: each holds this lock from reading the file to saving
// it. The lock is advisory (flock) and sits on the folder that holds the file, not on the file:
// a save renames a new file over the old one, and a lock on the old one would lock nothing that
// the next program opens. A program that finds it taken waits a bounded time, then gives up
// with a message. Within one process the lock nests: SaveParams takes it too, and a command
// that already holds it just passes.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace pw {

inline constexpr std::chrono::milliseconds kParamsLockWait{10000};

class ParamsFileLock {
  public:
    // Waits up to `wait` for the lock of `file`'s folder. A folder that cannot be opened (it
    // does not exist, or may not be read) has nothing to lock and gives a lock that holds
    // nothing, so that the save reports what is wrong in its own words.
    static ParamsFileLock Acquire(const std::filesystem::path& file,
                                  std::chrono::milliseconds wait = kParamsLockWait);

    ParamsFileLock(ParamsFileLock&& other) noexcept;
    ParamsFileLock& operator=(ParamsFileLock&&) = delete;
    ParamsFileLock(const ParamsFileLock&) = delete;
    ParamsFileLock& operator=(const ParamsFileLock&) = delete;
    ~ParamsFileLock();

    // Why the lock could not be had in time ("... is being changed by another program"), or
    // nothing when it is held (or there was nothing to lock).
    const std::optional<std::string>& Failure() const { return failure_; }

  private:
    ParamsFileLock() = default;
    std::string key_;  // the folder, as the process's table of held locks names it
    std::optional<std::string> failure_;
};

}  // namespace pw
