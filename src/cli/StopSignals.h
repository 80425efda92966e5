#pragma once

// Ctrl-C and SIGTERM for the commands that run simulations: while a StopOnSignals lives, the
// signals set the stop flag instead of ending the process, and the runs' progress callbacks
// read it and stop cleanly. The previous handlers come back afterwards.

#include <signal.h>

#include <atomic>

namespace pw::cli {

// The exit status of a run stopped by a signal, as a shell reports an interrupted command.
inline constexpr int kExitCancelled = 130;

// Set by SIGINT or SIGTERM while a StopOnSignals lives (lock-free, so the handler may set it).
const std::atomic<bool>& StopFlag();

class StopOnSignals {
  public:
    StopOnSignals();
    ~StopOnSignals();
    StopOnSignals(const StopOnSignals&) = delete;
    StopOnSignals& operator=(const StopOnSignals&) = delete;

  private:
    struct sigaction oldInt_ = {};
    struct sigaction oldTerm_ = {};
};

}  // namespace pw::cli
