/*
 * Runs one prepared simulation at a time on its own thread and hands the result back through a
 * call queued to the context object. The thread stays joinable until that call joins it, so
 * Running() holds until delivery. A generation number tells a current delivery from one left over
 * by a cancelled run.
 */
#include "ui/sim/ChargePumpRunWorker.h"

#include <QMetaObject>

#include <utility>

namespace pw {

ChargePumpRunWorker::ChargePumpRunWorker(QObject& context, FinishedCall finished)
    : context_(context), finished_(std::move(finished)) {}

ChargePumpRunWorker::~ChargePumpRunWorker() {
    CancelAndWait();
}

void ChargePumpRunWorker::Start(std::unique_ptr<ChargePumpPanelRun> run) {
    CancelAndWait();
    // Cleared only after the old thread is joined, or that run could miss its stop request.
    cancel_ = false;
    done_ = 0;
    total_ = 0;
    const std::uint64_t generation = ++generation_;
    started_ = std::chrono::steady_clock::now();
    run_ = std::move(run);
    thread_ = std::thread([this, r = run_.get(), generation] {
        Body(r);
        QMetaObject::invokeMethod(
            &context_,
            [this, generation] {
                if (generation != generation_ || !thread_.joinable())
                    return;
                thread_.join();
                // Ownership leaves run_ before the callback, which may therefore start another
                // run.
                std::unique_ptr<ChargePumpPanelRun> done = std::move(run_);
                if (finished_)
                    finished_(std::move(done));
            },
            Qt::QueuedConnection);
    });
}

void ChargePumpRunWorker::CancelAndWait() {
    if (!thread_.joinable())
        return;
    cancel_ = true;
    thread_.join();
    // A finished call already queued belongs to this generation and is dropped.
    ++generation_;
    // Freed only after the join, as Body writes through the raw pointer.
    run_.reset();
}

RunProgress ChargePumpRunWorker::Progress() const {
    RunProgress p;
    p.done = done_.load();
    p.total = total_.load();
    p.elapsedSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    return p;
}

void ChargePumpRunWorker::Body(ChargePumpPanelRun* run) {
    // Copied because the result is assigned over the object holding both.
    const PreparedChargePumpRun prepared = run->prepared;
    const ChargePumpRunRequest request = run->request;
    *run = RunPreparedChargePump(prepared, request, &cancel_,
                                 [this](std::uint64_t done, std::uint64_t total) {
                                     done_ = done;
                                     total_ = total;
                                 });
}

}  // namespace pw
