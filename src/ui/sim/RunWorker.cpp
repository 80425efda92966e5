#include "ui/sim/RunWorker.h"

#include <QMetaObject>

#include <utility>

namespace pw {

double RunProgress::Fraction() const {
    if (total == 0)
        return 0.0;
    const double f = static_cast<double>(done) / static_cast<double>(total);
    return f < 0.0 ? 0.0 : f > 1.0 ? 1.0 : f;
}

double RunProgress::SecondsLeft() const {
    const double f = Fraction();
    if (f <= 0.0 || elapsedSeconds <= 0.0)
        return -1.0;
    return elapsedSeconds * (1.0 - f) / f;
}

RunWorker::RunWorker(QObject& context, WarningCall warning, FinishedCall finished)
    : context_(context), warning_(std::move(warning)), finished_(std::move(finished)) {}

RunWorker::~RunWorker() {
    CancelAndWait();
}

void RunWorker::Start(std::unique_ptr<RunState> state, const LoopConfig& config) {
    CancelAndWait();
    cancel_ = false;
    done_ = 0;
    total_ = 0;
    answered_ = false;
    ++generation_;
    started_ = std::chrono::steady_clock::now();
    state_ = std::move(state);
    thread_ = std::thread([this, s = state_.get(), config] { Body(s, config); });
}

void RunWorker::Cancel() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        cancel_ = true;
    }
    answer_.notify_all();
}

void RunWorker::CancelAndWait() {
    if (!thread_.joinable())
        return;
    Cancel();
    thread_.join();
    // A finished call already queued belongs to this generation and is dropped.
    ++generation_;
    state_.reset();
}

RunProgress RunWorker::Progress() const {
    RunProgress p;
    p.done = done_.load();
    p.total = total_.load();
    p.elapsedSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    return p;
}

void RunWorker::Body(RunState* state, LoopConfig config) {
    const SimulProgress progress = [this](std::uint64_t done, std::uint64_t total) {
        done_ = done;
        total_ = total;
        return !cancel_.load();
    };
    const SimulWarningHandler onWarning = [this](const std::string& text, const char* caption) {
        OnWarning(text, caption);
    };
    state->outcome = state->engine.Run(config, state->options, onWarning, progress);

    const std::uint64_t generation = generation_;
    QMetaObject::invokeMethod(
        &context_,
        [this, generation] {
            if (generation != generation_ || !thread_.joinable())
                return;
            thread_.join();
            std::unique_ptr<RunState> done = std::move(state_);
            if (finished_)
                finished_(std::move(done));
        },
        Qt::QueuedConnection);
}

void RunWorker::OnWarning(const std::string& text, const char* caption) {
    const std::uint64_t generation = generation_;
    QMetaObject::invokeMethod(
        &context_,
        [this, generation, text, caption] {
            if (generation != generation_)
                return;
            if (!cancel_.load() && warning_)
                warning_(text, caption);
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                answered_ = true;
            }
            answer_.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock<std::mutex> lock(mutex_);
    answer_.wait(lock, [this] { return answered_ || cancel_.load(); });
}

}  // namespace pw
