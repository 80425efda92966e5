// The simulation panel's construction: its controls, their layout and connections, and the
// two buttons that need nothing else of it (Help, Exit). The other parts of the class are in
// the SimulationPanel*.cpp files beside this one, named for what they hold (see the header).

#include "ui/sim/SimulationPanel.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include "core/sim/SimulRun.h"
#include "core/sim/SimulSetup.h"
#include "platform/Help.h"
#include "ui/common/AppServices.h"
#include "ui/common/EditEntry.h"
#include "ui/common/EntryTips.h"
#include "ui/common/Guard.h"
#include "ui/common/Widgets.h"
#include "ui/common/WindowKeys.h"
#include "ui/sim/ChargePumpRunWorker.h"
#include "ui/sim/RunWorker.h"

namespace pw {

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

    BuildRunControls();
    BuildNavigation();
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
    // Not a slot of the record: a tolerance asked of this panel's runs only.
    lockTolEdit = new QLineEdit(panel);
    lockTolEdit->setObjectName("lockTolEdit");
    lockTolEdit->setMaxLength(11);
    lockTolEdit->setToolTip(QStringLiteral(
        "Hz: the run also measures the frequency lock time (the oscillator's frequency within "
        "+-Hz of its final value from then on) and counts as locked only with its final "
        "frequency error within it; empty: none"));
    lockTolLabel = new QLabel(QStringLiteral("Lock tol (Hz)"), panel);
    lockTolLabel->setObjectName("lockTolLabel");
    lockTolLabel->setFont(bold);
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
    place(lockTolLabel, 0.55, 0.05, 0.4, 0.06);
    place(lockTolEdit, 0.55, 0.13, 0.3, 0.06);
    place(ButtonSimulHelp, 0.05, 0.91, 0.18, 0.05);
    place(ButtonSimulRun, 0.28, 0.91, 0.18, 0.05);
    place(ButtonSimulPrintProt, 0.51, 0.91, 0.18, 0.05);
    place(ButtonSimulExit, 0.74, 0.91, 0.18, 0.05);
    PlaceLinearBox();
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
    // Return in an entry runs with it.
    SetDefaultButton(place_, *ButtonSimulRun);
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
    cursorReadout->hide();
    navigation_->ClearMarks();
    resultsValid_ = false;
    clientArea_.update();
}

}  // namespace pw
