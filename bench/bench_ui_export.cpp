// Exporting the signal display of a long run: the picture as PNG, SVG and PDF through the
// display's paint routine, and the trace as CSV, each written to a file through the export
// mechanism (temporary file, sync, rename).

#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cmath>
#include <cstdlib>
#include <random>

#include "core/params/PLLParams.h"
#include "core/sim/LoopState.h"
#include "core/sim/SimulRun.h"
#include "paint/Canvas.h"
#include "paint/SignalDisplay.h"
#include "platform/Printer.h"
#include "ui/common/PictureExport.h"

namespace {

using namespace pw;

constexpr int kPlotWidth = 409;
constexpr int kPlotHeight = 384;

// A settling LPLL run with detector ripple and noise, 64 records per reference period.
struct Run {
    PLLParams p = ZeroParams();
    RunSetup setup;  // what the engine would tell of such a run
    FloatVectorType trace;
    TraceExtremes e;
    double spacing = 0;

    explicit Run(std::size_t records) {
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
        for (const FloatVector& v : trace)
            e.Widen(v);
    }
};

void Export(benchmark::State& state, const char* name) {
    const std::size_t records = static_cast<std::size_t>(state.range(0));
    Run run(records);
    Printer printer;
    SignalDisplay display(&run.p, run.setup, run.e.Trace1Min, run.e.Trace1Max, run.e.Trace2Min,
                          run.e.Trace2Max, 0, 0, kPlotWidth - 1, kPlotHeight - 1, &run.trace,
                          run.spacing, printer);
    display.ScaleY();
    display.ScaleX(0);
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(10);
    const DisplayStyle style{font, true};
    QTemporaryDir dir;
    const QString file = dir.filePath(QString::fromLatin1(name));
    const std::optional<ExportKind> kind = ExportKindOf(file);
    const Picture picture{display.PictureSize(style),
                          [&](Canvas& c) { display.PaintPicture(c, style); }};
    for (auto _ : state) {
        const QString error = *kind == ExportKind::Csv ? WriteCsvFile(file,
                                                                      [&](std::ostream& out) {
                                                                          display.WriteCsv(out);
                                                                          return true;
                                                                      })
                                                       : WritePicture(file, *kind, picture);
        if (!error.isEmpty()) {
            state.SkipWithError(error.toStdString().c_str());
            break;
        }
    }
    state.counters["records"] = static_cast<double>(records);
    state.counters["bytes"] = static_cast<double>(QFileInfo(file).size());
}

void BM_ExportPng(benchmark::State& state) {
    Export(state, "plot.png");
}
void BM_ExportSvg(benchmark::State& state) {
    Export(state, "plot.svg");
}
void BM_ExportPdf(benchmark::State& state) {
    Export(state, "plot.pdf");
}
void BM_ExportCsv(benchmark::State& state) {
    Export(state, "trace.csv");
}
BENCHMARK(BM_ExportPng)->Arg(6400001)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportSvg)->Arg(6400001)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportPdf)->Arg(6400001)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportCsv)->Arg(100001)->Arg(1000001)->Unit(benchmark::kMillisecond);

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
