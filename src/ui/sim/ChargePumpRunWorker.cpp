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
    // The run's periods, then the spur measurement's, as one count.
    const auto runPeriods = static_cast<std::uint64_t>(run->prepared.run.options.periods);
    const bool spurs =
        run->request.spurHarmonics > 0 && HasRippleCurrent(run->prepared.run.options);
    ChargePumpRunControl control;
    control.cancel = &cancel_;
    control.progress = [this, runPeriods, spurs](std::int64_t done, std::int64_t) {
        done_ = static_cast<std::uint64_t>(done);
        total_ = runPeriods * (spurs ? 2 : 1);
    };
    run->result = RunChargePump(run->prepared.run, control);
    if (!run->result.ok || run->result.cancelled) {
        run->cancelled = run->result.cancelled;
        return;
    }
    const ChargePumpLinearOverlay overlay = LinearOverlayOf(run->prepared.run);
    run->linear = LinearColumnsOf(run->prepared.run, run->result, overlay);
    if (!spurs)
        return;
    ChargePumpRunControl spurControl;
    spurControl.cancel = &cancel_;
    spurControl.progress = [this, runPeriods](std::int64_t done, std::int64_t total) {
        done_ = runPeriods +
                static_cast<std::uint64_t>(static_cast<double>(done) / static_cast<double>(total) *
                                           static_cast<double>(runPeriods));
        total_ = 2 * runPeriods;
    };
    run->spurs = MeasureChargePumpSpurs(SpurRequestOf(run->prepared, run->request), spurControl);
    run->spursMeasured = true;
    run->cancelled = run->spurs.cancelled;
}

}  // namespace pw
