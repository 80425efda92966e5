// "Run" and the run off the window's thread: the checks before the start, the copy of the
// record the run computes on, the panel's controls while it goes, the progress and Cancel, and
// the hand-over of the finished run (completed, cancelled, failed). Apart from the entries and
// the display because this is the one part of the panel that deals with a second thread; the
// thread itself is RunWorker's, the cover over the plot RunProgressCover's.

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <initializer_list>

#include "core/sim/LockMeter.h"
#include "core/sim/RunMeasures.h"
#include "core/sim/SimulRun.h"
#include "core/sim/SimulSetup.h"
#include "platform/Dialogs.h"
#include "platform/Screen.h"
#include "ui/common/AppServices.h"
#include "ui/sim/ChargePumpRunWorker.h"
#include "ui/sim/RunWorker.h"
#include "ui/sim/SimulationPanel.h"

namespace pw {

void SimulationPanel::ButtonSimulRunClick() {
    if (Running())
        return;
    if (StartChargePumpRun())
        return;
    PLLParams& p = services_.params;
    // A cancelled or failed run leaves the record as it was before its entries were read.
    auto before = std::make_unique<PLLParams>(p);
    if (ReadEntries()) {
        lastOutcome_ = RunOutcome::FormatError;
        return;
    }
    const LoopConfig config = callbacks_.loopConfig();
    const bool adpll = config.category == LoopCategory::ADPLL;
    if (const auto refusal = CheckSimulEntries(p, adpll)) {
        ShowRefusal(*refusal);
        lastOutcome_ = RunOutcome::IllegalEntry;
        return;
    }
    SimulOptions options;
    options.phiStep = rbSimulphistep->isChecked();
    options.addNoise = cbSimulAddNoise->isChecked();
    options.filter = cbSimulFilter->isChecked();
    const std::string tol = lockTolEdit->text().trimmed().toStdString();
    if (!tol.empty()) {
        const std::optional<double> v = ParseLockTolerance(tol);
        if (!v) {
            SimulRefusal r;
            r.message = "Lock tol (Hz) must be a number above 0, or empty for none";
            r.focusEdit = "lockTolEdit";
            ShowRefusal(r);
            lastOutcome_ = RunOutcome::IllegalEntry;
            return;
        }
        options.lockTolerance = *v;
    }
    // What the models cannot work with, or a run too large for memory, is refused before the
    // plot area or any model changes.
    if (const auto refusal = CheckSimulRunnable(p, config, options)) {
        ShowRefusal(*refusal);
        lastOutcome_ = RunOutcome::Refused;
        return;
    }
    recordBeforeRun_ = std::move(before);

    StartRun(config, options);
}

SimulEngine& SimulationPanel::Engine() {
    return shownRun_ ? shownRun_->engine : *engine_;
}

bool SimulationPanel::Running() const {
    return (worker_ && worker_->Running()) || (cpWorker_ && cpWorker_->Running());
}

void SimulationPanel::BuildRunControls() {
    progress_ = std::make_unique<RunProgressCover>(
        clientArea_, services_.params, *this, services_.dialogs,
        [this] { ButtonSimulCancelClick(); }, [this] { UpdateRunProgress(); });
    progressBar = progress_->Bar();
    cancelButton = progress_->CancelButton();
    worker_ = std::make_unique<RunWorker>(
        *this,
        [this](const std::string& text, const char* caption) { ShowRunWarning(text, caption); },
        [this](std::unique_ptr<RunState> run) { TakeFinishedRun(std::move(run)); });
}

void SimulationPanel::StartRun(const LoopConfig& config, const SimulOptions& options) {
    PLLParams& p = services_.params;
    auto run = std::make_unique<RunState>(p);
    run->options = options;
    // A further noisy run continues the noise where the run on screen left it, as one engine
    // running again would; a cancelled run leaves it where it was.
    run->engine.Noise() = Engine().Noise();
    // Until the run is taken, the window's record is the one from before "Run" was pressed.
    p = *recordBeforeRun_;
    SetRunning(true);
    lastOutcome_ = RunOutcome::Running;
    worker_->Start(std::move(run), config);
}

void SimulationPanel::SetRunning(bool running) {
    navigation_->ForgetHover();
    if (running) {
        focusBeforeRun_ = QApplication::focusWidget();
        savedCursor_ = services_.screen.Cursor();
        progress_->Show(plotRect_);
    } else {
        progress_->Hide();
    }
    // Everything that would change the record or start another run waits for the run's end;
    // Help, Print Prot and the zoom scroll bar go on working on the plot shown.
    for (QWidget* w : std::initializer_list<QWidget*>{
             rbSimulfstep, rbSimulphistep, EditSimulf0, EditSimuldf, EditSimuldphi, EditSimulnSamp,
             EditSimulT, EditSimulZoomFact, cbSimulAddNoise, EditSimulSNR, EditSimulNoiseBW,
             cbSimulFilter, ButtonSimulRun, ButtonSimulExit})
        w->setEnabled(!running);
    if (!running && focusBeforeRun_ && focusBeforeRun_->isEnabled() && focusBeforeRun_->isVisible())
        focusBeforeRun_->setFocus();
    if (!running)
        focusBeforeRun_ = nullptr;
    if (callbacks_.runningChanged)
        callbacks_.runningChanged(running);
}

void SimulationPanel::UpdateRunProgress() {
    if (!Running())
        return;
    progress_->ShowProgress(cpWorker_ && cpWorker_->Running() ? cpWorker_->Progress()
                                                              : worker_->Progress());
}

void SimulationPanel::ButtonSimulCancelClick() {
    if (worker_ && worker_->Running())
        worker_->Cancel();
    if (cpWorker_ && cpWorker_->Running())
        cpWorker_->Cancel();
}

void SimulationPanel::CancelRunAndWait() {
    if (!Running())
        return;
    worker_->CancelAndWait();
    if (cpWorker_)
        cpWorker_->CancelAndWait();
    recordBeforeRun_.reset();
    lastOutcome_ = RunOutcome::Cancelled;
    SetRunning(false);
}

void SimulationPanel::WaitForRunEnd() {
    while (Running())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
}

void SimulationPanel::ShowRunWarning(const std::string& text, const char* caption) {
    services_.dialogs.MessageBox(QString::fromStdString(text), QString::fromLatin1(caption));
}

void SimulationPanel::TakeFinishedRun(std::unique_ptr<RunState> run) {
    SetRunning(false);
    std::unique_ptr<PLLParams> before = std::move(recordBeforeRun_);
    if (!run)
        return;
    const SimulOutcome& outcome = run->outcome;
    if (outcome.refusal) {
        // The entries were checked before the start; a record that changed its mind is shown
        // as a refusal all the same.
        ShowRefusal(*outcome.refusal);
        lastOutcome_ = RunOutcome::Refused;
        ShowStatus(QStringLiteral("Simulation refused"));
        return;
    }
    if (!outcome.failure.empty()) {
        // The failed run's trace is gone: nothing of it, nor of the run before, is drawn,
        // zoomed or printed. The record stays as it was before "Run".
        display_.reset();
        shownRun_ = std::move(run);
        resultsValid_ = false;
        // The entries show the record again, which is what is stored.
        LoadFromParams();
        clientArea_.update();
        ShowStatus(QStringLiteral("Simulation failed"));
        services_.dialogs.MessageBox(QString::fromStdString(shownRun_->outcome.failure),
                                     QString::fromLatin1(kSimulFailedCaption));
        lastOutcome_ = RunOutcome::Failed;
        return;
    }
    if (outcome.cancelled) {
        lastOutcome_ = RunOutcome::Cancelled;
        // The record is the one of the run on screen; the entries show it again rather than
        // the cancelled run's, which nothing has stored.
        LoadFromParams();
        clientArea_.update();
        ReportRunEnded(false, RunMeasures{});
        return;
    }
    // The run's record becomes the window's: what the run read and wrote is stored as after a
    // run on the window's own record.
    PLLParams& p = services_.params;
    p = run->record;
    const bool adpll = run->engine.Config().category == LoopCategory::ADPLL;
    const SimulOptions options = run->options;
    display_.reset();
    shownRun_ = std::move(run);
    timeScrollBar_.setVisible(p.SimulZoomFact != 1);
    if (!adpll)
        cbSimulFilter->setChecked(options.filter);
    CreateDisplay();
    lastOutcome_ = RunOutcome::Done;
    ReportRunEnded(true, Engine().Measures());
}

void SimulationPanel::ShowStatus(const QString& text) {
    if (services_.showStatus)
        services_.showStatus(text);
}

void SimulationPanel::ReportRunEnded(bool completed, const RunMeasures& measures) {
    if (callbacks_.runEnded)
        callbacks_.runEnded(completed, measures);
}

}  // namespace pw
