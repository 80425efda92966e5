#pragma once

// One simulation run on a thread of its own, so that the window goes on painting and answering
// while the loop is computed. The run works on its own engine and its own copy of the record:
// nothing the window shows or stores is touched until the panel takes the finished run.
//
// Threading: Start, Cancel, Wait, Progress and AnswerWarning are called on the window's thread;
// the run itself reports back through queued calls on `context`, which are dropped when the
// context is gone. The sampling-ratio warning stops the run until the window's thread has shown
// it (AnswerWarning) or the run is cancelled.

#include <QObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/design/LoopConfig.h"
#include "core/params/PLLParams.h"
#include "core/sim/SimulRun.h"
#include "core/sim/SimulSetup.h"

namespace pw {

// A run's record and the engine that computes on it; the engine keeps a pointer to the record,
// so the two live and move together.
struct RunState {
    explicit RunState(const PLLParams& start) : record(start), engine(&record) {}
    RunState(const RunState&) = delete;
    RunState& operator=(const RunState&) = delete;

    PLLParams record;
    SimulEngine engine;
    SimulOptions options;
    SimulOutcome outcome;
};

// How far a run has come, read on the window's thread while it runs.
struct RunProgress {
    std::uint64_t done = 0;
    std::uint64_t total = 0;
    double elapsedSeconds = 0.0;

    // The fraction done in [0, 1]; 0 before the first report.
    double Fraction() const;
    // Seconds left at the pace so far; negative while there is nothing to judge it by.
    double SecondsLeft() const;
};

class RunWorker {
  public:
    // warning: called on the window's thread with the warning's text and caption; the run
    //          goes on (or stops, when cancelled meanwhile) after it returns.
    // finished: called on the window's thread once the run has ended, with the run's state.
    using WarningCall = std::function<void(const std::string& text, const char* caption)>;
    using FinishedCall = std::function<void(std::unique_ptr<RunState>)>;

    RunWorker(QObject& context, WarningCall warning, FinishedCall finished);
    // Cancels a run still going and waits for its thread.
    ~RunWorker();
    RunWorker(const RunWorker&) = delete;
    RunWorker& operator=(const RunWorker&) = delete;

    // Starts a run of `state` (record, options) for the loop `config`. Only one at a time.
    void Start(std::unique_ptr<RunState> state, const LoopConfig& config);
    bool Running() const { return thread_.joinable(); }
    // Asks the run to stop at its next progress report (a waiting warning is let go).
    void Cancel();
    bool CancelRequested() const { return cancel_.load(); }
    // Cancels and waits until the thread has ended; the finished call is not made.
    void CancelAndWait();
    RunProgress Progress() const;

  private:
    void Body(RunState* state, LoopConfig config);
    void OnWarning(const std::string& text, const char* caption);

    QObject& context_;
    WarningCall warning_;
    FinishedCall finished_;
    std::thread thread_;
    std::unique_ptr<RunState> state_;
    std::atomic<bool> cancel_{false};
    std::atomic<std::uint64_t> done_{0};
    std::atomic<std::uint64_t> total_{0};
    std::chrono::steady_clock::time_point started_;
    // The warning hand-over: the run waits until answered_ or cancel_.
    std::mutex mutex_;
    std::condition_variable answer_;
    bool answered_ = false;
    // Bumped for every run, so that a queued call of a run that was waited for is ignored.
    std::uint64_t generation_ = 0;
};

}  // namespace pw
