// How well the window answers while a simulation computes: the simulation panel starts a run of
// about ten seconds on its own thread, and a 10 ms timer on the window's thread records the
// largest gap between two of its ticks until the run ends. The gap is the longest the window
// keeps a user's click or a repaint waiting (reported as max_gap_ms; the aim is below 50 ms).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "core/design/LoopConfig.h"
#include "core/params/ParamFile.h"
#include "platform/Dialogs.h"
#include "platform/Help.h"
#include "platform/Printer.h"
#include "platform/Screen.h"
#include "ui/common/AppServices.h"
#include "ui/common/FontChoice.h"
#include "ui/sim/SimulationPanel.h"

namespace {

using namespace pw;

void BM_WindowLatencyDuringRun(benchmark::State& state) {
    ScriptedDialogs dialogs;
    Screen screen;
    screen.SetSize(1024, 768);
    Help help{dialogs};
    Printer printer;
    FontChoice axisFont;
    FontChoice printerFont;
    PLLParams params = ZeroParams();
    LoadParams(params, false, {});
    const LoopConfig config = LoopConfigFromFlags(params);
    QWidget clientArea;
    clientArea.resize(1024, 700);
    auto* place = new QFrame(&clientArea);
    place->setGeometry(512, 31, 460, 640);
    auto* scrollBar = new QScrollBar(Qt::Horizontal, &clientArea);
    AppServices services{params,    dialogs,      help,
                         screen,    printer,      nullptr,
                         &axisFont, &printerFont, MainWindowMetrics{0, 744, 724, 29}};
    SimulationCallbacks callbacks;
    callbacks.loopConfig = [config] { return config; };
    SimulationPanel panel(services, *place, clientArea, *scrollBar,
                          QRect(QPoint(51, 57), QPoint(460, 441)), std::move(callbacks), nullptr);
    clientArea.show();
    panel.PreparePanel();
    // The seconds simulated for about ten seconds of computing on this machine's kind.
    panel.EditSimulT->setText(
        QString::fromLatin1(std::getenv("PW_LATENCY_T") ? std::getenv("PW_LATENCY_T") : "200"));

    double worstGapMs = 0.0;
    double runSeconds = 0.0;
    for (auto _ : state) {
        QElapsedTimer sinceTick;
        QElapsedTimer run;
        double maxGap = 0.0;
        QTimer tick;
        tick.setInterval(10);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            maxGap = std::max(maxGap, static_cast<double>(sinceTick.nsecsElapsed()) / 1e6);
            sinceTick.restart();
        });
        run.start();
        panel.ButtonSimulRunClick();
        sinceTick.start();
        tick.start();
        panel.WaitForRunEnd();
        tick.stop();
        runSeconds = static_cast<double>(run.nsecsElapsed()) / 1e9;
        worstGapMs = std::max(worstGapMs, maxGap);
        if (panel.LastRunOutcome() != SimulationPanel::RunOutcome::Done) {
            state.SkipWithError("the run did not complete");
            break;
        }
    }
    state.counters["max_gap_ms"] = worstGapMs;
    state.counters["run_s"] = runSeconds;
}
BENCHMARK(BM_WindowLatencyDuringRun)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
