// Repainting the signal display of a long run into an image of the plot's size: the thinned
// drawing that every paint of the main window uses, zoomed and not, and for comparison the
// drawing through every record on shorter traces.

#include <benchmark/benchmark.h>

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>

#include "core/params/PLLParams.h"
#include "core/sim/LoopState.h"
#include "core/sim/SimulRun.h"
#include "paint/Canvas.h"
#include "paint/SignalDisplay.h"
#include "platform/Printer.h"

namespace {

using namespace pw;

// The plot area of a 1024 x 768 screen.
constexpr int kPlotWidth = 409;
constexpr int kPlotHeight = 384;

// An LPLL run of 100 000 reference periods at 64 samples each has 6.4 million records: a
// settling loop with detector ripple and noise.
struct LongRun {
    PLLParams p = ZeroParams();
    RunSetup setup;  // what the engine would tell of such a run
    FloatVectorType trace;
    TraceExtremes e;
    double spacing = 0;

    explicit LongRun(std::size_t records) {
        ApplyDefaults(p);
        p.USupP = 5.0f;
        p.USupN = 0.0f;
        p.Simulf0 = 100000.0f;
        p.SimulnSamp = 64;
        p.SimulZoomFact = 1;
        setup.types.loop = LoopCategory::LPLL;
        setup.supplyMid = 2.5f;
        setup.f1 = 100000.0f;
        setup.nSamp = 64;
        setup.steps = static_cast<std::uint32_t>(records - 1);
        spacing = 1.0 / (64.0 * setup.f1);
        std::mt19937 rng(3);
        std::normal_distribution<float> noise(0.0f, 0.05f);
        trace.resize(records);
        for (std::size_t i = 0; i < records; ++i) {
            const float s = std::exp(-static_cast<float>(i) / (records / 6.0f));
            const float ripple = std::sin(static_cast<float>(i % 64) * 0.09817477f);
            trace[i] = {2.5f + 1.5f * s + 0.8f * ripple + noise(rng), 2.5f + 1.2f * s};
        }
        e = {trace[0].first, trace[0].first, trace[0].second, trace[0].second};
        for (const FloatVector& v : trace) {
            e.Widen(v);
        }
    }
};

void Repaint(benchmark::State& state, std::size_t records, std::uint32_t zoom, bool thinned) {
    LongRun run(records);
    run.p.SimulZoomFact = zoom;
    Printer printer;
    SignalDisplay display(&run.p, run.setup, run.e.Trace1Min, run.e.Trace1Max, run.e.Trace2Min,
                          run.e.Trace2Max, 0, 0, kPlotWidth, kPlotHeight, &run.trace, run.spacing,
                          printer);
    display.ScaleY();
    display.ScaleX(50);
    QImage image(kPlotWidth, kPlotHeight, QImage::Format_RGB32);
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(10);
    const DisplayStyle style{font, thinned};
    for (auto _ : state) {
        QPainter painter(&image);
        Canvas canvas(painter);
        display.Paint(canvas, style);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["records"] = static_cast<double>(records);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(records));
}

void BM_RepaintThinned(benchmark::State& state) {
    Repaint(state, static_cast<std::size_t>(state.range(0)), 1, true);
}
BENCHMARK(BM_RepaintThinned)->Arg(100001)->Arg(6400001)->Unit(benchmark::kMillisecond);

void BM_RepaintThinnedZoomed(benchmark::State& state) {
    Repaint(state, 6400001, static_cast<std::uint32_t>(state.range(0)), true);
}
BENCHMARK(BM_RepaintThinnedZoomed)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

void BM_RepaintEveryRecord(benchmark::State& state) {
    Repaint(state, static_cast<std::size_t>(state.range(0)), 1, false);
}
BENCHMARK(BM_RepaintEveryRecord)->Arg(100001)->Arg(400001)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Painting needs the GUI application (fonts), never a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
