#include "core/batch/BatchRunner.h"

#include <tbb/blocked_range.h>
#include <tbb/info.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

namespace pw {

namespace {

// A worker's engine; each run points it at the run's own record, which it only reads.
struct Worker {
    SimulEngine engine{nullptr};
};

}  // namespace

int BatchThreads(int jobs) {
    return jobs > 0 ? jobs : tbb::info::default_concurrency();
}

namespace {

BatchResult RunChargePumpOne(const PreparedChargePumpRun& prepared, const SimulProgress& progress) {
    // The batch's stop reaches the run through its progress, as the engine's does.
    std::atomic<bool> stop{false};
    ChargePumpRunControl control;
    control.cancel = &stop;
    if (progress)
        control.progress = [&](std::int64_t done, std::int64_t total) {
            if (!progress(static_cast<std::uint64_t>(done), static_cast<std::uint64_t>(total)))
                stop = true;
        };
    const ChargePumpRunResult run = RunChargePump(prepared.run, control);
    BatchResult r;
    r.outcome.cancelled = run.cancelled;
    if (!run.ok) {
        r.outcome.failure = run.error;
        return r;
    }
    if (run.cancelled)
        return r;
    const ChargePumpMeasures& m = run.measures;
    r.measures.measured = true;
    r.measures.locked = m.lockTimeS.has_value();
    r.measures.lockTime = m.lockTimeS.value_or(RunMeasures::kNotMeasured);
    r.measures.cycleSlips = m.cycleSlips;
    r.measures.finalFrequencyError = m.finalFrequencyHz - m.targetFrequencyHz;
    return r;
}

}  // namespace

BatchResult RunOne(SimulEngine& engine, const BatchRun& run, const SimulProgress& progress) {
    if (run.chargePump)
        return RunChargePumpOne(*run.chargePump, progress);
    engine.SetRecord(&run.params);
    engine.Noise().SetState(run.seedState);
    SimulOptions o = run.options;
    BatchResult r;
    r.outcome = engine.Run(run.config, o, {}, progress);
    r.measures = engine.Measures();
    // The run's record lives no longer than this call.
    engine.SetRecord(nullptr);
    return r;
}

BatchEnd RunBatch(const std::vector<std::size_t>& indices, const BatchRunMaker& make,
                  const BatchSink& sink, const BatchSettings& settings) {
    BatchEnd end;
    const std::size_t n = indices.size();
    const auto cancelled = [&] {
        return settings.cancel != nullptr && settings.cancel->load(std::memory_order_relaxed);
    };
    const std::size_t threads =
        std::max<std::size_t>(1, std::min<std::size_t>(BatchThreads(settings.jobs), n));
    // A run starts at most this far past the oldest one not yet handed on: the ended runs
    // wait in the reorder buffer for those before them, and one slow run would otherwise let
    // the buffer grow by every run the other threads end meanwhile.
    const std::size_t window = 4 * threads + 16;
    std::mutex lock;
    std::condition_variable handedOn;
    std::map<std::size_t, BatchResult> waiting;  // ended, but a run before them has not
    std::size_t next = 0;                        // the position the sink takes next
    std::size_t taken = 0;                       // the positions the workers have taken
    bool stopped = false;                        // a run was cancelled: nothing more is taken

    // Each worker takes the next position of the list in turn, so the runs go in list order
    // and the buffer holds at most about one run per thread.
    const auto work = [&] {
        const auto w = std::make_unique<Worker>();
        for (;;) {
            std::size_t pos = 0;
            {
                std::unique_lock<std::mutex> guard(lock);
                // Woken by the sink's progress; the timeout sees a cancel while nothing moves.
                while (!stopped && taken < n && taken >= next + window && !cancelled()) {
                    handedOn.wait_for(guard, std::chrono::milliseconds(50));
                }
                if (cancelled()) {
                    stopped = true;
                    handedOn.notify_all();
                }
                if (stopped || taken >= n) {
                    return;
                }
                pos = taken++;
            }
            BatchResult r = RunOne(w->engine, make(indices[pos]),
                                   [&](std::uint64_t, std::uint64_t) { return !cancelled(); });
            r.position = pos;
            r.index = indices[pos];
            const std::lock_guard<std::mutex> guard(lock);
            if (r.outcome.cancelled) {
                stopped = true;
            }
            if (stopped) {
                handedOn.notify_all();
                return;
            }
            waiting.emplace(pos, std::move(r));
            // Hand on the complete prefix; a cancelled run ends it for good.
            while (!waiting.empty() && waiting.begin()->first == next) {
                sink(waiting.begin()->second);
                waiting.erase(waiting.begin());
                ++next;
                if (settings.progress) {
                    settings.progress(next, n);
                }
            }
            handedOn.notify_all();
        }
    };

    tbb::task_arena arena(static_cast<int>(threads));
    arena.execute([&] {
        // One worker per task, each on a thread of its own.
        tbb::parallel_for(
            tbb::blocked_range<std::size_t>(0, threads, 1),
            [&](const tbb::blocked_range<std::size_t>& range) {
                // Counted, not walked from begin() to end(): clang-tidy 14's loop-convert
                // check crashes on a loop over a blocked_range's bounds.
                const std::size_t count = range.size();
                for (std::size_t k = 0; k < count; ++k) {
                    work();
                }
            },
            tbb::simple_partitioner());
    });
    end.delivered = next;
    end.cancelled = next < n;
    return end;
}

}  // namespace pw
