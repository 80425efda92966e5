#pragma once

// The charge-pump loop's run on a thread of its own, as RunWorker runs the voltage loops: the
// event-driven run of the prepared loop, then its reference spurs, stoppable between chunks,
// its progress read on the window's thread, its result handed back through a queued call.

#include <QObject>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "core/chargepump/ChargePumpRunOutcome.h"
#include "ui/sim/RunWorker.h"

namespace pw {

// A run of the charge-pump loop and what it gave: the prepared run and its request going in,
// the rest filled by the run.
using ChargePumpPanelRun = ChargePumpRunOutcome;

class ChargePumpRunWorker {
  public:
    using FinishedCall = std::function<void(std::unique_ptr<ChargePumpPanelRun>)>;

    ChargePumpRunWorker(QObject& context, FinishedCall finished);
    ~ChargePumpRunWorker();
    ChargePumpRunWorker(const ChargePumpRunWorker&) = delete;
    ChargePumpRunWorker& operator=(const ChargePumpRunWorker&) = delete;

    void Start(std::unique_ptr<ChargePumpPanelRun> run);
    bool Running() const { return thread_.joinable(); }
    void Cancel() { cancel_.store(true); }
    // Cancels and waits; the finished call is not made.
    void CancelAndWait();
    RunProgress Progress() const;

  private:
    void Body(ChargePumpPanelRun* run);

    QObject& context_;
    FinishedCall finished_;
    std::thread thread_;
    std::unique_ptr<ChargePumpPanelRun> run_;
    std::atomic<bool> cancel_{false};
    std::atomic<std::uint64_t> done_{0};
    std::atomic<std::uint64_t> total_{0};
    std::chrono::steady_clock::time_point started_;
    std::uint64_t generation_ = 0;
};

}  // namespace pw
