#pragma once

// The simulation panel that fills the main window's simulation area: stimulus, sampling and noise
// entries, "Run", "Print Prot", "Exit" and "Help". It owns the state of the last run (the
// models, the trace and the signal display) and hooks itself into the main window so that the
// display is repainted with the window.

#include <QObject>
#include <QRect>

#include <functional>
#include <memory>
#include <optional>

#include "core/design/LoopConfig.h"
#include "core/design/LoopModel.h"
#include "core/sim/SimulSetup.h"
#include "ui/sim/SignalDisplay.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace pw {

class Canvas;
class SimulEngine;
class MainWindow;

class SimulationPanel : public QObject {
    Q_OBJECT

  public:
    // Builds the controls inside form.simulationArea, lays them out from its size and sets the
    // main window's simulation hooks. `calcF3db` evaluates the filter design dialog's loop
    // model; the proposed simulated time is 4 / f3db.
    SimulationPanel(MainWindow& form, std::function<FreqSearch()> calcF3db);
    ~SimulationPanel() override;

    void SetCalcF3db(std::function<FreqSearch()> calcF3db) { calcF3db_ = std::move(calcF3db); }

    // Runs every time the panel is opened.
    void PreparePanel();
    // Copies slots 0..7 and the stimulus flags into the controls (after the parameters load).
    void LoadFromParams();

    void ButtonSimulRunClick();
    void ButtonSimulExitClick();
    void ButtonSimulPrintProtClick();
    void ButtonSimulHelpClick();
    void cbSimulAddNoiseClick();
    void ScrollBar1Change();

    // The display of the last run (nullptr before the first).
    SignalDisplay* Display() const { return display_.get(); }
    SimulEngine& Engine() { return *engine_; }

    // Redraws the signal display on the main window's canvas.
    void PaintDisplay(Canvas& canvas);

    // Controls (object names as the rest of the program refers to them).
    QGroupBox* stimulusBox = nullptr;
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
    QCheckBox* cbSimulFilter = nullptr;
    QPushButton* ButtonSimulHelp = nullptr;
    QPushButton* ButtonSimulRun = nullptr;
    QPushButton* ButtonSimulPrintProt = nullptr;
    QPushButton* ButtonSimulExit = nullptr;

    // The text painted over the plot area while a run is being computed.
    static constexpr const char* kProgressText = "Hey boss, I'm working lide mad!";

    // How a run was left, for callers that want to know (tests, the end-to-end script).
    enum class RunOutcome { None, FormatError, IllegalEntry, Refused, Done };
    RunOutcome LastRunOutcome() const { return lastOutcome_; }

  private:
    void BuildControls();
    void LayoutControls();
    void ConnectHandlers();
    bool IsADPLL() const;
    bool ReadEntries();  // true on failure
    QLineEdit* EditByName(const char* name) const;
    void ShowRefusal(const SimulRefusal& refusal);
    void ShowProgress();
    void HideProgress();
    void CreateDisplay();
    DisplayStyle DisplayStyleOf() const;

    MainWindow& form_;
    std::function<FreqSearch()> calcF3db_;
    std::unique_ptr<SimulEngine> engine_;
    std::unique_ptr<SignalDisplay> display_;
    QWidget* progress_ = nullptr;
    RunOutcome lastOutcome_ = RunOutcome::None;
};

// The closed loop's -3 dB frequency from the filter design dialog's loop model (the one model
// of the run); before that dialog exists, from the model it would load from the record.
FreqSearch SimulF3db(MainWindow& form);

// Paints the progress note: the plot area in the frame background colour and the text in
// black 12-point Arial two pixels in from its top-left corner.
void PaintSimulProgress(Canvas& canvas, const QRect& plotRect, const QColor& background);

}  // namespace pw
