#include "ui/sim/SimulationPanel.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include "core/sim/Protocol.h"
#include "core/sim/SimulRun.h"
#include "core/sim/SimulSetup.h"
#include "platform/Canvas.h"
#include "platform/Dialogs.h"
#include "platform/Help.h"
#include "platform/Screen.h"
#include "ui/common/AppServices.h"
#include "ui/common/EditEntry.h"
#include "ui/common/EntryReading.h"
#include "ui/common/FontChoice.h"
#include "ui/common/Guard.h"
#include "ui/common/Widgets.h"
#include "ui/common/WindowPrint.h"
#include "ui/sim/SignalDisplay.h"

namespace pw {

namespace {

// Covers the plot area while a run is computed; the run blocks the event loop, so it is
// painted synchronously once and then stays as it is until the run ends.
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

    // The controls show what the record holds now; the main window loads them again whenever
    // it reads the file or applies the defaults.
    LoadFromParams();
}

// The panel may be destroyed with the main window, after the window's own members: nothing
// of the services may be touched here.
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
    PLLParams& p = services_.params;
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

    SimulStageEnd end;
    {
        ShowProgress();
        // The note goes away with the run, also when the run ends in an exception.
        struct ProgressScope {
            SimulationPanel& panel;
            ~ProgressScope() { panel.HideProgress(); }
        } progressScope{*this};
        engine_->SetUpRun(config, options);
        timeScrollBar_.setVisible(p.SimulZoomFact != 1);
        if (!adpll)
            cbSimulFilter->setChecked(options.filter);
        engine_->GenerateReference();
        engine_->InitDetector();
        if (p.LFWarning)
            services_.dialogs.MessageBox(QString::fromStdString(SamplingRatioWarningText(p)),
                                         QString::fromLatin1(kSimulWarningCaption));

        WaitCursor wait(services_.screen);
        savedCursor_ = wait.Saved();
        end = engine_->RunLoop();
        if (end.completed())
            CreateDisplay();
    }
    if (!end.failure.empty()) {
        // The trace is gone with the failure: nothing of it is drawn, zoomed or printed.
        display_.reset();
        resultsValid_ = false;
        clientArea_.update();
        services_.dialogs.MessageBox(QString::fromStdString(end.failure),
                                     QString::fromLatin1(kSimulFailedCaption));
        lastOutcome_ = RunOutcome::Failed;
        return;
    }
    lastOutcome_ = RunOutcome::Done;
}

void SimulationPanel::CreateDisplay() {
    PLLParams& p = services_.params;
    display_.reset();
    const TraceExtremes e = engine_->Extremes();
    const QRect& r = plotRect_;
    display_ = std::make_unique<SignalDisplay>(
        &p, e.Trace1Min, e.Trace1Max, e.Trace2Min, e.Trace2Max, r.left(), r.top(), r.right(),
        r.bottom(), &engine_->Trace(), engine_->RecordSpacing(), services_.printer);
    if (p.SimulZoomFact != 1) {
        const QSignalBlocker block(&timeScrollBar_);
        timeScrollBar_.setMinimum(0);
        timeScrollBar_.setMaximum(100);
        timeScrollBar_.setValue(0);
    }
    display_->ScaleY();
    display_->ScaleX(timeScrollBar_.value());
    ShowMeasures();
    resultsValid_ = true;
    clientArea_.update();
}

void SimulationPanel::ShowMeasures() {
    const RunMeasures& m = engine_->Measures();
    std::string text;
    for (const std::string& line :
         ProtocolMeasureLines(m, engine_->LockBand(), engine_->Options().addNoise)) {
        text += (text.empty() ? "" : "\n") + line;
    }
    display_->SetAcquisition(m.measured && m.locked ? m.lockTime : RunMeasures::kNotMeasured, text);
}

void SimulationPanel::ScrollBar1Change() {
    if (!resultsValid_ || !display_)
        return;
    display_->ScaleX(timeScrollBar_.value());
    clientArea_.repaint();
}

void SimulationPanel::PaintResult(Canvas& canvas) {
    if (!resultsValid_)
        return;
    if (display_)
        display_->Paint(canvas, DisplayStyleOf());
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
        services_.dialogs, services_.printer,
        printed ? QString() : QStringLiteral("The protocol could not be printed: %1").arg(error));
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

}  // namespace pw
