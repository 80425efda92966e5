#pragma once

// The simulation panel that fills the main window's simulation area: stimulus, sampling and noise
// entries, "Run", "Print Prot", "Exit" and "Help". It owns the state of the last run (the
// models, the trace and the signal display) and whether that result is on screen; the main
// window paints it through PaintResult with every paint of its client area.
//
// The panel sees nothing of the other windows: the loop configuration, the design's 3-dB
// frequency and the configuration dialog's f0 entry come and go through the callbacks the main
// window hands it.
//
// The class is one, its definitions are in files named for their part:
//   SimulationPanel.cpp              the controls, their layout, Help and Exit
//   SimulationPanelEntries.cpp       the entries: loading, preparing, reading, refusals
//   SimulationPanelRun.cpp           "Run", the run on its thread, Cancel, the finished run
//   SimulationPanelDisplay.cpp       the signal display of the run on screen: made, scrolled,
//                                    painted
//   SimulationPanelLinearTheory.cpp  the "Linear theory" box and the curve it shows
//   SimulationPanelPrintExport.cpp   "Print Prot" and the export of the signals
//   SimulationPanelChargePump.cpp    the charge-pump loop's run (kind=chargepump): started by
//                                    "Run", on ChargePumpRunWorker's thread, painted, exported
// and two collaborators with state of their own: PlotNavigation (the mouse over the plot:
// readout, zoom, pan, markers) and RunProgressCover (the note, bar and Cancel over the plot
// while a run computes). RunWorker runs the engine off the window's thread.

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/design/LoopConfig.h"
#include "core/design/LoopModel.h"
#include "core/params/PLLParams.h"
#include "core/sim/SimulSetup.h"
#include "paint/SignalDisplay.h"
#include "ui/sim/PlotNavigation.h"
#include "ui/sim/RunProgressCover.h"

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QWidget;

namespace pw {

struct AppServices;
class Canvas;
class SimulEngine;
class RunWorker;
class ChargePumpRunWorker;
struct ChargePumpRunOutcome;
using ChargePumpPanelRun = ChargePumpRunOutcome;
struct ChargePumpRunView;
struct RunState;
struct RunMeasures;

// What the panel reads from, and hands back to, the windows around it.
struct SimulationCallbacks {
    // The loop configuration the configuration dialog's buttons describe now.
    std::function<LoopConfig()> loopConfig;
    // The closed loop's -3 dB frequency of the loop being designed; the proposed simulated time
    // is 4 / f3db.
    std::function<FreqSearch()> f3db;
    // "Exit" leaves the simulated f0 in the configuration dialog's f0 entry of that category.
    std::function<void(LoopCategory category, const QString& f0Text)> f0Left;
    // A run has started (true) or ended (false): the window's actions that would change the
    // record or start another run are off meanwhile.
    std::function<void(bool running)> runningChanged;
    // A started run has ended: `completed` when it ran to its end (false when cancelled), with
    // what it measured of its own acquisition (not `measured` while the engine measures
    // nothing). Not called for a refused or a failed run: those show their own message.
    std::function<void(bool completed, const RunMeasures& measures)> runEnded;
};

class SimulationPanel : public QObject {
    Q_OBJECT

  public:
    // Builds the controls inside `place` and lays them out from its size. `clientArea` is the
    // window area that shows the signal display at `plotRect` (left, top, right, bottom as
    // set); the progress note covers that rectangle during a run. `timeScrollBar` chooses the
    // zoom window. `services` must carry the axis and printer fonts.
    SimulationPanel(AppServices& services, QFrame& place, QWidget& clientArea,
                    QScrollBar& timeScrollBar, const QRect& plotRect, SimulationCallbacks callbacks,
                    QObject* parent);
    ~SimulationPanel() override;

    // Runs every time the panel is opened.
    void PreparePanel();
    // Shows the entries the loop configuration runs with (nSamp and Filter not for the ADPLL);
    // for a configuration changed while the panel is open.
    void ShowEntriesForLoop();
    // Copies slots 0..7 and the stimulus flags into the controls (after the parameters load).
    void LoadFromParams();

    void ButtonSimulRunClick();
    void ButtonSimulExitClick();
    void ButtonSimulPrintProtClick();
    void ButtonSimulHelpClick();
    // Exports the last run's signal display (PNG, SVG, PDF) or its trace (CSV) to a file the
    // user names; without a run on screen a message says so.
    void ExportSignals();
    static constexpr const char* kNothingToExport =
        "There is no simulation result to export: run a simulation first.";
    void cbSimulAddNoiseClick();
    void cbSimulLinearClick();
    void ScrollBar1Change();

    // Whether the last run's result is on screen: set by a run, cleared by "Exit" and by the
    // main window when another panel or the start logo replaces it.
    bool ResultsValid() const { return resultsValid_; }
    void InvalidateResults();
    // Where the signal display and the progress note go on the client area.
    const QRect& PlotRect() const { return plotRect_; }
    // Where the signal display goes after the main window was resized; a shown result and
    // the progress area follow.
    void SetPlotRect(const QRect& plotRect);
    // Places the controls from the panel's own size.
    void LayoutControls();
    // The cursor that was on screen when the last run began; painting the result puts it back.
    Qt::CursorShape SavedCursor() const { return savedCursor_; }

    // Redraws the signal display on the client area's canvas while the result is valid, then
    // puts the saved cursor back.
    void PaintResult(Canvas& canvas);

    // The display of the last run (nullptr before the first).
    SignalDisplay* Display() const { return display_.get(); }
    // The charge-pump loop's run on screen (nullptr while a voltage loop's is, or none).
    const ChargePumpPanelRun* ChargePumpResult() const { return cpShown_.get(); }
    // The picture of that run at the plot's size (with the "Linear theory" box's choice).
    ChargePumpRunView ChargePumpViewOf() const;
    // The engine of the run on screen (before the first run, the one on the window's record).
    SimulEngine& Engine();

    // A run computes on a thread of its own while the window goes on; these say whether one is
    // going, stop it (the plot and the record stay as before it) and wait for its end.
    bool Running() const;
    void ButtonSimulCancelClick();
    // Cancels a run that is going and waits until its thread has ended (closing the window).
    void CancelRunAndWait();
    // Handles the window's events until the run that is going has ended, for callers that
    // need its result before they go on (tests, the end-to-end script). No modal loop.
    void WaitForRunEnd();

    // Controls, named for their role where that differs from the object name.
    QGroupBox* stimulusBox = nullptr;  // the frame behind "f-step" and "phi-step"
    QRadioButton* rbSimulfstep = nullptr;
    QRadioButton* rbSimulphistep = nullptr;
    QLineEdit* EditSimulf0 = nullptr;
    QLabel* stSimulf0 = nullptr;
    QLineEdit* EditSimuldf = nullptr;
    QLabel* stSimuldf = nullptr;
    QLineEdit* EditSimuldphi = nullptr;
    QLabel* stSimuldphi = nullptr;
    QLineEdit* EditSimulnSamp = nullptr;
    QLabel* stSimulnSamp = nullptr;
    QLineEdit* EditSimulT = nullptr;
    QLabel* stSimulT = nullptr;
    QLineEdit* EditSimulZoomFact = nullptr;
    QLabel* stSimulZoomFact = nullptr;
    QCheckBox* cbSimulAddNoise = nullptr;
    QLineEdit* EditSimulSNR = nullptr;
    QLabel* stSimulSNR = nullptr;
    QLineEdit* EditSimulNoiseBW = nullptr;
    QLabel* stSimulNoiseBW = nullptr;
    // The frequency tolerance of lock (Hz): window-only, not stored; empty, none.
    QLineEdit* lockTolEdit = nullptr;
    QLabel* lockTolLabel = nullptr;
    QCheckBox* cbSimulFilter = nullptr;
    // Draws the loop's linear-theory response to the run's stimulus over the second signal.
    QCheckBox* linearTheoryCheck = nullptr;
    QPushButton* ButtonSimulHelp = nullptr;
    QPushButton* ButtonSimulRun = nullptr;
    QPushButton* ButtonSimulPrintProt = nullptr;
    QPushButton* ButtonSimulExit = nullptr;
    // Shown over the plot area with the progress note while a run computes.
    QProgressBar* progressBar = nullptr;
    QPushButton* cancelButton = nullptr;
    // The values under the mouse while it hovers over the plot of a result on screen.
    QLabel* cursorReadout = nullptr;

    // The text painted over the plot area while a run is being computed.
    static constexpr const char* kProgressText = RunProgressCover::kText;

    // How a run was left, for callers that want to know (tests, the end-to-end script).
    enum class RunOutcome {
        None,
        FormatError,
        IllegalEntry,
        Refused,
        Failed,
        Done,
        Running,
        Cancelled
    };
    RunOutcome LastRunOutcome() const { return lastOutcome_; }

  private:
    // SimulationPanel.cpp: the controls and their layout.
    void BuildControls();
    void ConnectHandlers();

    // SimulationPanelEntries.cpp: the entries.
    bool IsADPLL() const;
    bool ReadEntries();  // true on failure
    QLineEdit* EditByName(const char* name) const;
    void ShowRefusal(const SimulRefusal& refusal);

    // SimulationPanelRun.cpp: the off-thread run: its start, its controls while it goes, the
    // progress figures and the hand-over of its result.
    void BuildRunControls();
    void StartRun(const LoopConfig& config, const SimulOptions& options);
    void SetRunning(bool running);
    void UpdateRunProgress();
    void ShowRunWarning(const std::string& text, const char* caption);
    void TakeFinishedRun(std::unique_ptr<RunState> run);
    // A line in the main window's status bar (when the services have one).
    void ShowStatus(const QString& text);
    void ReportRunEnded(bool completed, const RunMeasures& measures);

    // SimulationPanelDisplay.cpp: the display of the run on screen.
    void CreateDisplay();
    // Hands the display what the run measured: the lock marker and the figures line.
    void ShowMeasures();
    // What a new display gets besides the figures: the protocol's measured lines and the
    // linear-theory curve when its box is checked.
    void ShowRunExtras();
    DisplayStyle DisplayStyleOf() const;
    // The mouse's part: the display and engine of a result on screen while no run is going.
    void BuildNavigation();
    PlotNavigation::LivePlot NavigablePlot();

    // SimulationPanelChargePump.cpp: the charge-pump loop's run. StartChargePumpRun is true
    // when that loop is selected (the run started, or refused with its message).
    bool StartChargePumpRun();
    void TakeChargePumpRun(std::unique_ptr<ChargePumpPanelRun> run);
    void PaintChargePumpResult(Canvas& canvas);
    bool PrintChargePumpRun();
    bool ExportChargePumpRun();

    // SimulationPanelLinearTheory.cpp: the linear-theory box: made with the panel, placed
    // beside "Filter"; the curve of a run is computed once, when the box is first checked with
    // that run on screen.
    void BuildLinearBox();
    void PlaceLinearBox();
    void ShowLinearTheory();

    AppServices& services_;
    QFrame& place_;
    QWidget& clientArea_;
    QScrollBar& timeScrollBar_;
    QRect plotRect_;
    SimulationCallbacks callbacks_;
    bool resultsValid_ = false;
    Qt::CursorShape savedCursor_ = Qt::ArrowCursor;
    std::unique_ptr<SimulEngine> engine_;
    std::unique_ptr<SignalDisplay> display_;
    std::unique_ptr<RunProgressCover> progress_;
    RunOutcome lastOutcome_ = RunOutcome::None;
    // The record as it was when "Run" was pressed: what stays after a cancelled or failed run.
    std::unique_ptr<PLLParams> recordBeforeRun_;
    std::unique_ptr<RunState> shownRun_;
    std::unique_ptr<RunWorker> worker_;
    QPointer<QWidget> focusBeforeRun_;
    // The mouse over the plot (a child of the panel).
    PlotNavigation* navigation_ = nullptr;
    std::unique_ptr<ChargePumpRunWorker> cpWorker_;
    std::unique_ptr<ChargePumpPanelRun> cpShown_;
};

}  // namespace pw
