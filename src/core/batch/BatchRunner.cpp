#include "core/batch/BatchRunner.h"

#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/info.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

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

BatchResult RunOne(SimulEngine& engine, const BatchRun& run, const SimulProgress& progress) {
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
    std::mutex lock;
    std::map<std::size_t, BatchResult> waiting;  // ended, but a run before them has not
    std::size_t next = 0;                        // the position the sink takes next
    bool stopped = false;                        // a run before `next` was cancelled

    tbb::enumerable_thread_specific<std::unique_ptr<Worker>> workers;
    tbb::task_group_context group;
    tbb::task_arena arena(BatchThreads(settings.jobs));
    arena.execute([&] {
        tbb::parallel_for(
            tbb::blocked_range<std::size_t>(0, n, 1),
            [&](const tbb::blocked_range<std::size_t>& range) {
                std::unique_ptr<Worker>& w = workers.local();
                if (!w) {
                    w = std::make_unique<Worker>();
                }
                for (std::size_t pos = range.begin(); pos != range.end(); ++pos) {
                    if (cancelled()) {
                        group.cancel_group_execution();
                        return;
                    }
                    BatchResult r =
                        RunOne(w->engine, make(indices[pos]),
                               [&](std::uint64_t, std::uint64_t) { return !cancelled(); });
                    r.position = pos;
                    r.index = indices[pos];
                    const std::lock_guard<std::mutex> guard(lock);
                    if (r.outcome.cancelled) {
                        stopped = true;
                    }
                    if (stopped) {
                        continue;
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
                }
            },
            tbb::simple_partitioner(), group);
    });
    end.delivered = next;
    end.cancelled = next < n;
    return end;
}

}  // namespace pw
