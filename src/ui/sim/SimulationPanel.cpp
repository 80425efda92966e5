#include "ui/sim/SimulationPanel.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>

#include "core/sim/LinearOverlay.h"
#include "core/sim/Protocol.h"
#include "core/sim/RunMeasures.h"
#include "core/sim/SimulRun.h"
#include "core/sim/SimulSetup.h"
#include "platform/Canvas.h"
#include "platform/Dialogs.h"
#include "platform/Help.h"
#include "platform/Screen.h"
#include "ui/common/AppServices.h"
#include "ui/common/EditEntry.h"
#include "ui/common/EntryReading.h"
#include "ui/common/EntryTips.h"
#include "ui/common/FontChoice.h"
#include "ui/common/Guard.h"
#include "ui/common/PictureExport.h"
#include "ui/common/Widgets.h"
#include "ui/common/WindowPrint.h"
#include "ui/sim/PlotCursor.h"
#include "ui/sim/RunWorker.h"
#include "ui/sim/SignalDisplay.h"

namespace pw {

namespace {

// Covers the plot area while a run is computed on its own thread, with the progress bar and
// "Cancel" on it; the window goes on painting it meanwhile.
class ProgressOverlay : public QWidget {
  public:
    ProgressOverlay(QWidget* parent, const PLLParams& params) : QWidget(parent), params_(params) {
        setObjectName("SimulProgress");
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        Canvas canvas(painter);
        PaintSimulProgress(canvas, rect(), ColorFromRef(params_.ItemColor[ItemFrameBackground]));
    }

  private:
    const PLLParams& params_;
};

}  // namespace

void PaintSimulProgress(Canvas& canvas, const QRect& plotRect, const QColor& background) {
    canvas.SetBrush(background);
    canvas.FillRect(plotRect);
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(12);
    canvas.SetFont(font);
    canvas.SetFontColor(Qt::black);
    canvas.TextOut(plotRect.left() + 2, plotRect.top() + 2,
                   QString::fromLatin1(SimulationPanel::kProgressText));
}

SimulationPanel::SimulationPanel(AppServices& services, QFrame& place, QWidget& clientArea,
                                 QScrollBar& timeScrollBar, const QRect& plotRect,
                                 SimulationCallbacks callbacks, QObject* parent)
    : QObject(parent),
      services_(services),
      place_(place),
      clientArea_(clientArea),
      timeScrollBar_(timeScrollBar),
      plotRect_(plotRect),
      callbacks_(std::move(callbacks)) {
    setObjectName("SimulPanel");
    engine_ = std::make_unique<SimulEngine>(&services_.params);
    BuildControls();
    LayoutControls();
    ConnectHandlers();

    progress_ = new ProgressOverlay(&clientArea_, services_.params);
    progress_->hide();
    BuildRunControls();
    BuildCursorReadout();
    BuildLinearBox();

    // The controls show what the record holds now; the main window loads them again whenever
    // it reads the file or applies the defaults.
    LoadFromParams();
}

// The panel may be destroyed with the main window, after the window's own members: nothing
// of the services may be touched here.
// The worker's thread ends with the panel (a run still going is cancelled and waited for).
SimulationPanel::~SimulationPanel() = default;

void SimulationPanel::BuildControls() {
    QWidget* panel = &place_;
    const QFont bold = ui::ArialBold(13);

    stimulusBox = new QGroupBox(panel);
    stimulusBox->setObjectName("RadioGroup1");

    auto radio = [&](const char* name, const char* caption) {
        auto* b = new QRadioButton(QString::fromLatin1(caption), panel);
        b->setObjectName(name);
        b->setFont(bold);
        return b;
    };
    rbSimulfstep = radio("rbSimulfstep", "f-step");
    rbSimulphistep = radio("rbSimulphistep", "phi-step");

    auto edit = [&](QLineEdit*& e, QLabel*& l, const char* editName, const char* labelName,
                    const char* caption) {
        e = new QLineEdit(panel);
        e->setObjectName(editName);
        LimitEditToSlot(e);
        l = new QLabel(QString::fromLatin1(caption), panel);
        l->setObjectName(labelName);
        l->setFont(bold);
    };
    edit(EditSimulf0, stSimulf0, "EditSimulf0", "stSimulf0", "f0 (Hz)");
    edit(EditSimuldf, stSimuldf, "EditSimuldf", "stSimuldf", "df (Hz)");
    edit(EditSimuldphi, stSimuldphi, "EditSimuldphi", "stSimuldphi", "dphi (deg)");
    edit(EditSimulnSamp, stSimulnSamp, "EditSimulnSamp", "stSimulnSamp", "nSamp");
    edit(EditSimulT, stSimulT, "EditSimulT", "stSimulT", "T (s)");
    edit(EditSimulZoomFact, stSimulZoomFact, "EditSimulZoomFact", "stSimulZoomFact", "ZoomFact");

    auto check = [&](const char* name, const char* caption) {
        auto* c = new QCheckBox(QString::fromLatin1(caption), panel);
        c->setObjectName(name);
        c->setFont(bold);
        return c;
    };
    cbSimulAddNoise = check("cbSimulAddNoise", "Add noise");
    edit(EditSimulSNR, stSimulSNR, "EditSimulSNR", "stSimulSNR", "SNR (db)");
    edit(EditSimulNoiseBW, stSimulNoiseBW, "EditSimulNoiseBW", "stSimulNoiseBW", "NoiseBW (rel)");
    cbSimulFilter = check("cbSimulFilter", "Filter");
    // Each entry's key and the checks the panel makes of it, from the same table.
    SetSimulEntryTips(panel);

    auto button = [&](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromLatin1(caption), panel);
        b->setObjectName(name);
        b->setFont(bold);
        return b;
    };
    ButtonSimulHelp = button("ButtonSimulHelp", "Help");
    ButtonSimulRun = button("ButtonSimulRun", "Run");
    ButtonSimulPrintProt = button("ButtonSimulPrintProt", "Print Prot");
    ButtonSimulExit = button("ButtonSimulExit", "Exit");

    // The group frame sits behind the two buttons it groups.
    stimulusBox->lower();
}

void SimulationPanel::LayoutControls() {
    const int w = place_.width();
    const int h = place_.height();
    auto place = [&](QWidget* c, double left, double top, double width, double height) {
        PlaceFrac(c, w, h, left, top, width, height);
    };
    place(stimulusBox, 0.1, 0.02, 0.4, 0.2);
    place(rbSimulfstep, 0.14, 0.05, 0.3, 0.06);
    place(rbSimulphistep, 0.14, 0.13, 0.3, 0.06);
    struct Row {
        QLineEdit* edit;
        QLabel* label;
        double top;
    };
    const Row rows[] = {
        {EditSimulf0, stSimulf0, 0.25},     {EditSimuldf, stSimuldf, 0.32},
        {EditSimuldphi, stSimuldphi, 0.39}, {EditSimulnSamp, stSimulnSamp, 0.46},
        {EditSimulT, stSimulT, 0.53},       {EditSimulZoomFact, stSimulZoomFact, 0.6},
        {EditSimulSNR, stSimulSNR, 0.72},   {EditSimulNoiseBW, stSimulNoiseBW, 0.78},
    };
    for (const Row& r : rows) {
        place(r.edit, 0.1, r.top, 0.3, 0.06);
        place(r.label, 0.5, r.top, 0.3, 0.06);
    }
    place(cbSimulAddNoise, 0.1, 0.66, 0.4, 0.06);
    place(cbSimulFilter, 0.1, 0.84, 0.4, 0.06);
    place(ButtonSimulHelp, 0.05, 0.91, 0.18, 0.05);
    place(ButtonSimulRun, 0.28, 0.91, 0.18, 0.05);
    place(ButtonSimulPrintProt, 0.51, 0.91, 0.18, 0.05);
    place(ButtonSimulExit, 0.74, 0.91, 0.18, 0.05);
    PlaceLinearBox();
}

void SimulationPanel::SetPlotRect(const QRect& plotRect) {
    if (plotRect == plotRect_)
        return;
    plotRect_ = plotRect;
    if (display_)
        display_->SetScreenRect(plotRect.left(), plotRect.top(), plotRect.right(),
                                plotRect.bottom());
    if (progress_->isVisible())
        progress_->setGeometry(plotRect.left(), plotRect.top(), plotRect.right() - plotRect.left(),
                               plotRect.bottom() - plotRect.top());
    clientArea_.update();
}

void SimulationPanel::ConnectHandlers() {
    Dialogs& dialogs = services_.dialogs;
    connect(ButtonSimulRun, &QPushButton::clicked, this,
            Guarded(dialogs, [this] { ButtonSimulRunClick(); }));
    connect(ButtonSimulExit, &QPushButton::clicked, this,
            Guarded(dialogs, [this] { ButtonSimulExitClick(); }));
    connect(ButtonSimulPrintProt, &QPushButton::clicked, this,
            Guarded(dialogs, [this] { ButtonSimulPrintProtClick(); }));
    connect(ButtonSimulHelp, &QPushButton::clicked, this,
            Guarded(dialogs, [this] { ButtonSimulHelpClick(); }));
    // toggled, not clicked: checking the box from code must show or hide the entries too.
    connect(cbSimulAddNoise, &QCheckBox::toggled, this,
            Guarded(dialogs, [this] { cbSimulAddNoiseClick(); }));
    connect(&timeScrollBar_, &QScrollBar::valueChanged, this,
            Guarded(dialogs, [this] { ScrollBar1Change(); }));
}

bool SimulationPanel::IsADPLL() const {
    return callbacks_.loopConfig().category == LoopCategory::ADPLL;
}

void SimulationPanel::LoadFromParams() {
    const PLLParams& p = services_.params;
    rbSimulfstep->setAutoExclusive(false);
    rbSimulphistep->setAutoExclusive(false);
    rbSimulfstep->setChecked(p.Simulfstep != 0);
    rbSimulphistep->setChecked(p.Simulphistep != 0);
    rbSimulfstep->setAutoExclusive(true);
    rbSimulphistep->setAutoExclusive(true);
    QLineEdit* const edits[] = {EditSimulf0, EditSimuldf,       EditSimuldphi, EditSimulnSamp,
                                EditSimulT,  EditSimulZoomFact, EditSimulSNR,  EditSimulNoiseBW};
    for (int slot = SlotSimulf0; slot <= SlotSimulNoiseBW; ++slot)
        edits[slot]->setText(QString::fromLatin1(p.ParamTexts[slot]));
}

void SimulationPanel::PreparePanel() {
    PLLParams& p = services_.params;
    const LoopConfig config = callbacks_.loopConfig();
    PrepareSimulSlots(p, config);
    EditSimulf0->setText(QString::fromLatin1(p.ParamTexts[SlotSimulf0]));
    if (config.category == LoopCategory::ADPLL) {
        EditSimulnSamp->hide();
        stSimulnSamp->hide();
        cbSimulFilter->hide();
    } else {
        EditSimulnSamp->show();
        stSimulnSamp->show();
        cbSimulFilter->setChecked(true);
        cbSimulFilter->show();
    }
    cbSimulAddNoise->setChecked(false);
    cbSimulAddNoise->show();
    EditSimulSNR->hide();
    stSimulSNR->hide();
    EditSimulNoiseBW->hide();
    stSimulNoiseBW->hide();

    // Without a 3-dB frequency (a loop the search cannot resolve) there is nothing sensible to
    // propose, and the entry keeps what the user had. The slot follows when a run reads the
    // entry, as for every other entry.
    if (callbacks_.f3db) {
        const SimulTProposal proposal = ProposeSimulT(callbacks_.f3db());
        if (proposal.ok) {
            p.SimulT = proposal.T;
            EditSimulT->setText(QString::fromStdString(proposal.text));
        }
    }
}

void SimulationPanel::cbSimulAddNoiseClick() {
    const bool on = cbSimulAddNoise->isChecked();
    EditSimulSNR->setVisible(on);
    stSimulSNR->setVisible(on);
    EditSimulNoiseBW->setVisible(on);
    stSimulNoiseBW->setVisible(on);
}

void SimulationPanel::ButtonSimulHelpClick() {
    services_.help.ShowTopic(QString::fromLatin1(kSimulHelpTopic));
}

void SimulationPanel::ButtonSimulExitClick() {
    PLLParams& p = services_.params;
    const LoopConfig config = callbacks_.loopConfig();
    StoreSimulf0Slot(p, config);
    if (callbacks_.f0Left)
        callbacks_.f0Left(config.category, QString::fromLatin1(p.ParamTexts[SlotSimulf0]));
    place_.hide();
    timeScrollBar_.hide();
    SimulCursorReadout->hide();
    ClearMarks();
    resultsValid_ = false;
    clientArea_.update();
}

bool SimulationPanel::ReadEntries() {
    PLLParams& p = services_.params;
    const bool adpll = IsADPLL();
    for (const SimulEntry& entry : kSimulEntries) {
        if (adpll && !entry.readForADPLL)
            continue;
        if (ReadEntry(&place_, entry, p, services_.dialogs))
            return true;
    }
    if (adpll)
        p.SimulnSamp = 1;
    return false;
}

void SimulationPanel::ShowRefusal(const SimulRefusal& refusal) {
    services_.dialogs.MessageBox(QString::fromStdString(refusal.message),
                                 QString::fromStdString(refusal.caption));
    if (!refusal.focusEdit)
        return;
    if (QLineEdit* edit = EditByName(refusal.focusEdit)) {
        // The rule's edit may be one that is hidden (the noise entries).
        if (!edit->isVisibleTo(&place_)) {
            edit->show();
            if (QLabel* label =
                    place_.findChild<QLabel*>(QStringLiteral("st") + edit->objectName().mid(4)))
                label->show();
        }
        FocusAndSelectAll(edit);
    }
}

void SimulationPanel::ButtonSimulRunClick() {
    if (Running())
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

void SimulationPanel::CreateDisplay() {
    PLLParams& p = services_.params;
    display_.reset();
    const TraceExtremes e = Engine().Extremes();
    const QRect& r = plotRect_;
    SimulEngine& engine = Engine();
    display_ = std::make_unique<SignalDisplay>(
        &p, engine.Setup(), e.Trace1Min, e.Trace1Max, e.Trace2Min, e.Trace2Max, r.left(), r.top(),
        r.right(), r.bottom(), &engine.Trace(), engine.RecordSpacing(), services_.printer);
    if (p.SimulZoomFact != 1) {
        const QSignalBlocker block(&timeScrollBar_);
        timeScrollBar_.setMinimum(0);
        timeScrollBar_.setMaximum(100);
        timeScrollBar_.setValue(0);
    }
    display_->ScaleY();
    display_->ScaleX(timeScrollBar_.value());
    ShowMeasures();
    windowPos_ = static_cast<float>(timeScrollBar_.value());
    ClearMarks();
    ShowRunExtras();
    resultsValid_ = true;
    clientArea_.update();
}

void SimulationPanel::ShowMeasures() {
    // The figures of the run on screen, which ran on an engine of its own.
    const SimulEngine& engine = Engine();
    const RunMeasures& m = engine.Measures();
    std::string text;
    for (const std::string& line :
         ProtocolMeasureLines(m, engine.LockBand(), engine.Options().addNoise)) {
        text += (text.empty() ? "" : "\n") + line;
    }
    display_->SetAcquisition(m.measured && m.locked ? m.lockTime : RunMeasures::kNotMeasured, text);
}

void SimulationPanel::ScrollBar1Change() {
    if (!resultsValid_ || !display_)
        return;
    windowPos_ = static_cast<float>(timeScrollBar_.value());
    wheelSeconds_.reset();
    display_->ScaleX(timeScrollBar_.value());
    clientArea_.repaint();
}

void SimulationPanel::PaintResult(Canvas& canvas) {
    if (!resultsValid_)
        return;
    if (display_) {
        display_->Paint(canvas, DisplayStyleOf());
        if (!Running())
            display_->PaintMarks(canvas, Marks());
    }
    services_.screen.SetCursor(savedCursor_);
}

DisplayStyle SimulationPanel::DisplayStyleOf() const {
    return DisplayStyle{*services_.axisFont, true};
}

void SimulationPanel::ButtonSimulPrintProtClick() {
    if (!resultsValid_ || !display_) {
        services_.dialogs.MessageBox(QString::fromLatin1(kSimulNothingToPrint),
                                     QString::fromLatin1(kSimulNothingToPrintCaption));
        return;
    }
    ProtocolStyle style;
    style.axisFont = *services_.axisFont;
    style.printerFont = *services_.printerFont;
    style.when = ProtocolNow();
    style.fStep = rbSimulfstep->isChecked();
    style.addNoise = cbSimulAddNoise->isChecked();
    QString error;
    const bool printed = display_->PrintProtocol(services_.dialogs, style, &error);
    ReportPrintJob(
        services_,
        printed ? QString() : QStringLiteral("The protocol could not be printed: %1").arg(error));
}

void SimulationPanel::ExportSignals() {
    if (!resultsValid_ || !display_) {
        services_.dialogs.MessageBox(QString::fromLatin1(kNothingToExport),
                                     QString::fromLatin1(kExportCaption));
        return;
    }
    const SignalDisplay* display = display_.get();
    const DisplayStyle style = DisplayStyleOf();
    ExportSources sources;
    sources.dialogCaption = QStringLiteral("Export Simulation");
    sources.presetName = QStringLiteral("simulation.png");
    sources.picture = Picture{display->PictureSize(),
                              [display, style](Canvas& c) { display->PaintPicture(c, style); }};
    sources.csv = [display](std::ostream& out) {
        display->WriteCsv(out);
        return true;
    };
    RunExport(services_.dialogs, sources);
}

QLineEdit* SimulationPanel::EditByName(const char* name) const {
    return place_.findChild<QLineEdit*>(QString::fromLatin1(name));
}

void SimulationPanel::ShowProgress() {
    const QRect& r = plotRect_;
    progress_->setGeometry(r.left(), r.top(), r.right() - r.left(), r.bottom() - r.top());
    progress_->show();
    progress_->raise();
    progress_->repaint();
}

void SimulationPanel::HideProgress() {
    progress_->hide();
}

// ---- The run off the window's thread ----

SimulEngine& SimulationPanel::Engine() {
    return shownRun_ ? shownRun_->engine : *engine_;
}

bool SimulationPanel::Running() const {
    return worker_ && worker_->Running();
}

void SimulationPanel::BuildRunControls() {
    SimulProgressBar = new QProgressBar(progress_);
    SimulProgressBar->setObjectName("SimulProgressBar");
    SimulProgressBar->setRange(0, 1000);
    SimulProgressBar->setTextVisible(true);
    ButtonSimulCancel = new QPushButton(QStringLiteral("Cancel"), progress_);
    ButtonSimulCancel->setObjectName("ButtonSimulCancel");
    ButtonSimulCancel->setFont(ui::ArialBold(13));
    connect(ButtonSimulCancel, &QPushButton::clicked, this,
            Guarded(services_.dialogs, [this] { ButtonSimulCancelClick(); }));
    progressTimer_ = new QTimer(this);
    progressTimer_->setInterval(100);
    connect(progressTimer_, &QTimer::timeout, this, [this] { UpdateRunProgress(); });
    worker_ = std::make_unique<RunWorker>(
        *this,
        [this](const std::string& text, const char* caption) { ShowRunWarning(text, caption); },
        [this](std::unique_ptr<RunState> run) { TakeFinishedRun(std::move(run)); });
}

// Below the progress note, across the plot area; "Cancel" at its right end.
void SimulationPanel::PlaceRunControls() {
    const int w = progress_->width();
    const int buttonWidth = 90;
    const int barWidth = std::max(40, std::min(400, w - buttonWidth - 16));
    SimulProgressBar->setGeometry(4, 28, barWidth, 24);
    ButtonSimulCancel->setGeometry(4 + barWidth + 8, 26, buttonWidth, 28);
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
    SimulCursorReadout->hide();
    hoverRecord_.reset();
    pressed_ = dragging_ = false;
    if (running) {
        focusBeforeRun_ = QApplication::focusWidget();
        savedCursor_ = services_.screen.Cursor();
        SimulProgressBar->setValue(0);
        SimulProgressBar->setFormat(QStringLiteral("%p %"));
        ShowProgress();
        PlaceRunControls();
        progressTimer_->start();
    } else {
        progressTimer_->stop();
        HideProgress();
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
    const RunProgress progress = worker_->Progress();
    SimulProgressBar->setValue(static_cast<int>(std::lround(progress.Fraction() * 1000.0)));
    const double left = progress.SecondsLeft();
    if (left < 0.0) {
        SimulProgressBar->setFormat(QStringLiteral("%p %"));
    } else {
        const long seconds = std::lround(left);
        SimulProgressBar->setFormat(seconds >= 60
                                        ? QStringLiteral("%p %  -  %1 min %2 s left")
                                              .arg(seconds / 60)
                                              .arg(seconds % 60, 2, 10, QLatin1Char('0'))
                                        : QStringLiteral("%p %  -  %1 s left").arg(seconds));
    }
}

void SimulationPanel::ButtonSimulCancelClick() {
    if (Running())
        worker_->Cancel();
}

void SimulationPanel::CancelRunAndWait() {
    if (!Running())
        return;
    worker_->CancelAndWait();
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
        return;
    }
    if (!outcome.failure.empty()) {
        // The failed run's trace is gone: nothing of it, nor of the run before, is drawn,
        // zoomed or printed. The record stays as it was before "Run".
        display_.reset();
        shownRun_ = std::move(run);
        resultsValid_ = false;
        clientArea_.update();
        services_.dialogs.MessageBox(QString::fromStdString(shownRun_->outcome.failure),
                                     QString::fromLatin1(kSimulFailedCaption));
        lastOutcome_ = RunOutcome::Failed;
        return;
    }
    if (outcome.cancelled) {
        lastOutcome_ = RunOutcome::Cancelled;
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

void SimulationPanel::ReportRunEnded(bool completed, const RunMeasures& measures) {
    if (callbacks_.runEnded)
        callbacks_.runEnded(completed, measures);
}

// ---- The cursor readout over the signal display ----

void SimulationPanel::InvalidateResults() {
    resultsValid_ = false;
    ClearMarks();
    SimulCursorReadout->hide();
}

void SimulationPanel::BuildCursorReadout() {
    SimulCursorReadout = new QLabel(&clientArea_);
    SimulCursorReadout->setObjectName("SimulCursorReadout");
    SimulCursorReadout->setAutoFillBackground(true);
    // Room around the text: a glyph's overhang (the first "t") is not cut at the edge.
    SimulCursorReadout->setContentsMargins(3, 1, 3, 1);
    SimulCursorReadout->setAttribute(Qt::WA_TransparentForMouseEvents);
    SimulCursorReadout->hide();
    clientArea_.setMouseTracking(true);
    clientArea_.installEventFilter(this);
}

bool SimulationPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &clientArea_) {
        if (PlotMouseEvent(event))
            return true;
        if (event->type() == QEvent::MouseMove) {
            const auto* move = static_cast<QMouseEvent*>(event);
            const QPoint at = move->position().toPoint();
            ShowCursorReadout(at.x(), at.y());
        } else if (event->type() == QEvent::Leave) {
            if (hoverRecord_) {
                hoverRecord_.reset();
                clientArea_.update();
            }
            RefreshReadout();
        }
    }
    return QObject::eventFilter(watched, event);
}

// Over the plot of a result on screen, the readout sits in the plot's top-left corner; anywhere
// else only the markers' line stays.
void SimulationPanel::ShowCursorReadout(int x, int y) {
    const QRect& r = plotRect_;
    const bool over = x >= r.left() && x <= r.right() && y >= r.top() && y <= r.bottom();
    std::optional<std::size_t> record;
    if (over && resultsValid_ && display_ && !Running() && shownRun_) {
        SimulEngine& engine = Engine();
        const CursorReading c =
            ReadAtColumn(display_->Axes(), pw::PlotRect{r.left(), r.top(), r.right(), r.bottom()},
                         engine.RecordSpacing(), engine.Trace(), x);
        if (c.valid)
            record = c.record;
    }
    if (record != hoverRecord_ || (record && y != hoverY_))
        clientArea_.update();
    hoverRecord_ = record;
    hoverY_ = y;
    RefreshReadout();
}

// ---- Zoom, pan and markers with the mouse ----

namespace {

CursorReading ReadingOf(const SimulEngine& engine, std::optional<std::size_t> record) {
    CursorReading c;
    const FloatVectorType& trace = engine.Trace();
    if (!record || *record >= trace.size())
        return c;
    c.valid = true;
    c.record = *record;
    c.seconds = static_cast<double>(*record) * engine.RecordSpacing();
    c.first = trace[*record].first;
    c.second = trace[*record].second;
    return c;
}

}  // namespace

CursorMarks SimulationPanel::Marks() const {
    CursorMarks m;
    m.crosshair = hoverRecord_;
    m.crosshairY = hoverY_;
    m.markerA = markerA_;
    m.markerB = markerB_;
    return m;
}

void SimulationPanel::RefreshReadout() {
    std::string text;
    if (resultsValid_ && display_ && !Running() && shownRun_) {
        SimulEngine& engine = Engine();
        const bool adpll = engine.Config().category == LoopCategory::ADPLL;
        text = CursorReadoutText(ReadingOf(engine, hoverRecord_), adpll);
        const std::string marks =
            MarkerReadoutText(ReadingOf(engine, markerA_), ReadingOf(engine, markerB_), adpll);
        if (!marks.empty())
            text += (text.empty() ? "" : "\n") + marks;
    }
    if (text.empty()) {
        SimulCursorReadout->hide();
        return;
    }
    SimulCursorReadout->setText(QString::fromStdString(text));
    SimulCursorReadout->adjustSize();
    SimulCursorReadout->move(plotRect_.left() + 4, plotRect_.top() + 4);
    SimulCursorReadout->show();
    SimulCursorReadout->raise();
}

void SimulationPanel::ClearMarks() {
    const bool had = markerA_ || markerB_ || hoverRecord_;
    markerA_.reset();
    markerB_.reset();
    hoverRecord_.reset();
    pressed_ = dragging_ = false;
    wheelRest_ = 0;
    wheelSeconds_.reset();
    if (had)
        clientArea_.update();
}

bool SimulationPanel::PlotMouseEvent(QEvent* event) {
    const bool live = resultsValid_ && display_ && !Running() && shownRun_;
    const QRect& r = plotRect_;
    switch (event->type()) {
        case QEvent::Wheel: {
            const auto* wheel = static_cast<QWheelEvent*>(event);
            const QPoint at = wheel->position().toPoint();
            if (!live || !r.contains(at))
                return false;
            // One zoom step per notch (120 eighths of a degree); finer wheels add up to one.
            wheelRest_ += wheel->angleDelta().y();
            const int steps = static_cast<int>(wheelRest_ / 120);
            wheelRest_ -= static_cast<long long>(steps) * 120;
            if (steps != 0)
                WheelZoom(at.x(), steps);
            ShowCursorReadout(at.x(), at.y());
            return true;
        }
        case QEvent::MouseButtonPress: {
            const auto* press = static_cast<QMouseEvent*>(event);
            if (press->button() != Qt::LeftButton)
                return false;
            pressed_ = true;
            dragging_ = false;
            pressX_ = press->position().toPoint().x();
            pressY_ = press->position().toPoint().y();
            pressPos_ = windowPos_;
            return false;
        }
        case QEvent::MouseMove: {
            const auto* move = static_cast<QMouseEvent*>(event);
            const QPoint at = move->position().toPoint();
            if (!pressed_ || !(move->buttons() & Qt::LeftButton) || !live)
                return false;
            if (!dragging_ && std::abs(at.x() - pressX_) + std::abs(at.y() - pressY_) >=
                                  QApplication::startDragDistance())
                dragging_ = r.contains(QPoint(pressX_, pressY_));
            if (dragging_)
                DragTo(at.x());
            return false;  // the readout follows the mouse as well
        }
        case QEvent::MouseButtonRelease: {
            const auto* release = static_cast<QMouseEvent*>(event);
            if (release->button() != Qt::LeftButton || !pressed_)
                return false;
            const bool click = !dragging_;
            pressed_ = dragging_ = false;
            if (click && live)
                ClickAt(release->position().toPoint().x(),
                        release->modifiers() & Qt::ShiftModifier);
            else if (click && (markerA_ || markerB_))
                ClearMarks();
            return false;
        }
        default:
            return false;
    }
}

void SimulationPanel::WheelZoom(int x, int steps) {
    SignalDisplay& d = *display_;
    const QRect& r = plotRect_;
    const pw::PlotRect plot{r.left(), r.top(), r.right(), r.bottom()};
    const int zoom = d.Zoom();
    const int next = ZoomStep(zoom, steps);
    if (next == zoom)
        return;
    // The record under the mouse stays in its column: its time goes to the middle of the
    // column in the new window. Past the last record the time there stays instead.
    if (!wheelSeconds_ || wheelX_ != x) {
        SimulEngine& engine = Engine();
        const CursorReading c =
            ReadAtColumn(d.Axes(), plot, engine.RecordSpacing(), engine.Trace(), x);
        wheelSeconds_ = c.valid ? c.seconds : SecondsAtColumn(d.Axes(), plot, x);
        wheelX_ = x;
    }
    const double seconds = *wheelSeconds_;
    const double fraction = (x - r.left() + 0.5) / static_cast<double>(r.right() - r.left());
    d.SetZoom(next);
    EditSimulZoomFact->setText(QString::number(next));
    {
        const QSignalBlocker block(&timeScrollBar_);
        timeScrollBar_.setMinimum(0);
        timeScrollBar_.setMaximum(100);
        timeScrollBar_.setVisible(next != 1);
    }
    PlaceWindow(PositionPlacing(seconds, fraction, d.Duration(), next));
}

void SimulationPanel::DragTo(int x) {
    SignalDisplay& d = *display_;
    wheelSeconds_.reset();
    if (d.Zoom() <= 1)
        return;
    PlaceWindow(
        PannedPosition(pressPos_, x - pressX_, plotRect_.right() - plotRect_.left(), d.Zoom()));
}

void SimulationPanel::PlaceWindow(float pos) {
    windowPos_ = pos;
    display_->ScaleXAt(pos);
    {
        const QSignalBlocker block(&timeScrollBar_);
        timeScrollBar_.setValue(static_cast<int>(std::lround(pos)));
    }
    clientArea_.update();
}

void SimulationPanel::ClickAt(int x, bool shift) {
    const QRect& r = plotRect_;
    SimulEngine& engine = Engine();
    const CursorReading c =
        ReadAtColumn(display_->Axes(), pw::PlotRect{r.left(), r.top(), r.right(), r.bottom()},
                     engine.RecordSpacing(), engine.Trace(), x);
    const bool onData =
        c.valid && x >= r.left() && x <= r.right() && pressY_ >= r.top() && pressY_ <= r.bottom();
    if (!onData) {
        ClearMarks();
        RefreshReadout();
        return;
    }
    (shift ? markerB_ : markerA_) = c.record;
    clientArea_.update();
    RefreshReadout();
}

// ---- The linear-theory overlay ----

void SimulationPanel::BuildLinearBox() {
    cbSimulLinear = new QCheckBox(QStringLiteral("Linear theory"), &place_);
    cbSimulLinear->setObjectName("cbSimulLinear");
    cbSimulLinear->setFont(ui::ArialBold(13));
    cbSimulLinear->setChecked(false);
    PlaceLinearBox();
    connect(cbSimulLinear, &QCheckBox::toggled, this,
            Guarded(services_.dialogs, [this] { cbSimulLinearClick(); }));
}

void SimulationPanel::PlaceLinearBox() {
    if (cbSimulLinear)
        PlaceFrac(cbSimulLinear, place_.width(), place_.height(), 0.5, 0.84, 0.45, 0.06);
}

void SimulationPanel::cbSimulLinearClick() {
    ShowLinearTheory();
    clientArea_.update();
}

void SimulationPanel::ShowRunExtras() {
    const SimulEngine& engine = Engine();
    display_->SetProtocolMeasures(
        ProtocolMeasureLines(engine.Measures(), engine.LockBand(), engine.Options().addNoise));
    ShowLinearTheory();
}

void SimulationPanel::ShowLinearTheory() {
    if (!display_)
        return;
    const bool on = cbSimulLinear->isChecked();
    if (on && !display_->HasLinearTheory()) {
        // The record the run read and the engine's own loop: the curve is of the run on
        // screen, not of what the entries say now.
        SimulEngine& engine = Engine();
        LinearTheoryTrace lin =
            LinearTheoryOfRun(services_.params, engine.Config(), engine.Options().phiStep,
                              engine.RecordSpacing(), engine.Trace().size());
        if (lin.failure.empty() && lin.values.size() != engine.Trace().size())
            lin.failure = "the curve does not cover the run";
        display_->SetLinearTheory(
            lin.failure.empty() ? std::move(lin.values) : std::vector<float>(), lin.failure);
    }
    display_->ShowLinearTheory(on);
}

}  // namespace pw
