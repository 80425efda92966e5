// The main window's menu and tool bar, and the commands that open or show the other windows
// and panels (configuration, design, phase noise, simulation, sweep, preferences, quit). Apart
// from the construction so that "what does this menu item do" is answered in one place; the
// commands of help, settings, the start logo and the report sit with their part.

#include <QAction>
#include <QDialog>
#include <QFrame>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QToolButton>

#include "core/chargepump/ChargePumpFile.h"
#include "ui/app/MainWindow.h"
#include "ui/app/OptionsPanel.h"
#include "ui/app/ToolGlyphs.h"
#include "ui/bode/BodeWindow.h"
#include "ui/chargepump/ChargePumpDialog.h"
#include "ui/common/Guard.h"
#include "ui/config/ConfigDialog.h"
#include "ui/design/FilterDesignDialog.h"
#include "ui/noise/NoiseWindow.h"
#include "ui/schematic/SchematicWindow.h"
#include "ui/sim/SimulationPanel.h"
#include "ui/sweep/SweepWindow.h"

namespace pw {

namespace {

constexpr int kToolBarWidth = 720;
constexpr int kToolButtonWidth = 23;

}  // namespace

void MainWindow::BuildMenu() {
    mainMenu = new QMenuBar(this);
    mainMenu->setObjectName("MainMenu1");
    setMenuBar(mainMenu);
    BuildFileMenu();
    // Every item has its Alt-letter (the "&" in its caption), unique within its menu, so that
    // the menus work from the keyboard: Alt+D, P opens the design dialog.
    auto add = [this](QMenu* menu, const char* name, const char* caption,
                      void (MainWindow::*fn)()) {
        QAction* a = menu->addAction(QString::fromLatin1(caption));
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, Guarded(dialogs_, [this, fn] { (this->*fn)(); }));
        return a;
    };
    QMenu* config = mainMenu->addMenu(QStringLiteral("&Config"));
    config->setObjectName("Config1");
    add(config, "SetupPLL1", "&Setup PLL", &MainWindow::SetupPLL1Click);
    add(config, "ChargePump1", "&Charge-pump PLL...", &MainWindow::ChargePump1Click);
    add(config, "ShowStartLogo1", "Show Start&Logo", &MainWindow::ShowStartLogo1Click);
    add(config, "SetInitDefaults1", "Set &InitDefaults", &MainWindow::SetInitDefaults1Click);
    QMenu* design = mainMenu->addMenu(QStringLiteral("&Design"));
    design->setObjectName("Design1");
    add(design, "PLLDesign1", "&PLL Design", &MainWindow::PLLDesign1Click);
    add(design, "phaseNoiseAction", "Phase &noise...", &MainWindow::OpenPhaseNoise);
    add(design, "designReportAction", "Design &report...", &MainWindow::SaveDesignReport);
    QMenu* simul = mainMenu->addMenu(QStringLiteral("&Simul"));
    simul->setObjectName("Simul1");
    add(simul, "RunSimulation1", "&Run Simulation", &MainWindow::RunSimulation1Click);
    QMenu* help = mainMenu->addMenu(QStringLiteral("&Help"));
    help->setObjectName("Help1");
    add(help, "GetHelp1", "&Get Help", &MainWindow::GetHelp1Click);
    add(help, "About1", "&About", &MainWindow::About1Click);
    QMenu* options = mainMenu->addMenu(QStringLiteral("&Options"));
    options->setObjectName("Options1");
    add(options, "Preferences1", "&Preferences", &MainWindow::Preferences1Click);
    add(options, "SetDefaultColors1", "Set &Default Colors", &MainWindow::SetDefaultColors1Click);
    QMenu* exit = mainMenu->addMenu(QStringLiteral("&Exit"));
    exit->setObjectName("Exit1");
    QAction* quit = add(exit, "Quit1", "&Quit", &MainWindow::Quit1Click);
    // Ctrl+Q takes the menu item's own path, so it asks what Quit asks.
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // The export of the signal display sits with the simulation it comes from.
    add(simul, "exportSignalsAction", "&Export Signals...", &MainWindow::ExportSignals);
    add(simul, "sweepAction", "S&weep...", &MainWindow::OpenSweep);
}

void MainWindow::BuildToolBar() {
    toolBar = new QFrame(clientArea);
    toolBar->setObjectName("ToolBar1");
    toolBar->setGeometry(0, 0, kToolBarWidth, kToolBarHeight);
    struct Button {
        QToolButton** slot;
        const char* name;
        const char* hint;
        ToolGlyph glyph;
        void (MainWindow::*fn)();
    };
    const Button buttons[] = {
        {&configButton, "SpeedButton1", "performs PLL configuration", ToolGlyph::Configure,
         &MainWindow::SpeedButton1Click},
        {&designButton, "SpeedButton2", "designs the filter parameters", ToolGlyph::Design,
         &MainWindow::SpeedButton2Click},
        {&runButton, "SpeedButton3", "runs PLL simulation", ToolGlyph::Simulate,
         &MainWindow::SpeedButton3Click},
        {&optionsButton, "SpeedButton4", "select colors, pen widths, fonts...", ToolGlyph::Options,
         &MainWindow::SpeedButton4Click},
        {&helpButton, "SpeedButton5", "Get help on Phasewright", ToolGlyph::Help,
         &MainWindow::SpeedButton5Click},
        {&quitButton, "SpeedButton6", "quit the program", ToolGlyph::Quit,
         &MainWindow::SpeedButton6Click},
    };
    int x = 4;
    int index = 0;
    for (const Button& b : buttons) {
        auto* button = new QToolButton(toolBar);
        button->setObjectName(b.name);
        button->setToolTip(QString::fromLatin1(b.hint));
        button->setIcon(QIcon(DrawToolGlyph(b.glyph)));
        button->setIconSize(QSize(20, 18));
        button->setAutoRaise(true);
        button->setGeometry(x, (kToolBarHeight - kToolButtonHeight) / 2, kToolButtonWidth,
                            kToolButtonHeight);
        connect(button, &QToolButton::clicked, this,
                Guarded(dialogs_, [this, fn = b.fn] { (this->*fn)(); }));
        *b.slot = button;
        // A gap separates the loop's three steps from the options, help and quit.
        x += kToolButtonWidth + (++index == 3 ? 8 : 0);
    }
}

void MainWindow::SetRecordActionsEnabled(bool enabled) {
    // Help and Exit stay: they change nothing of the record.
    for (const char* name : {"fileMenu", "Config1", "Design1", "Simul1", "Options1"})
        if (QMenu* menu = mainMenu->findChild<QMenu*>(QString::fromLatin1(name)))
            menu->menuAction()->setEnabled(enabled);
    // The File menu's shortcuts reach its items without the menu.
    if (QMenu* file = mainMenu->findChild<QMenu*>(QStringLiteral("fileMenu")))
        for (QAction* a : file->actions())
            a->setEnabled(enabled);
    toolBar->setEnabled(enabled);
}

int MainWindow::ShowModalTwice(QDialog& dialog) {
    const int result = modalRunner_(dialog);
    if (result != QDialog::Accepted)
        modalRunner_(dialog);
    return result;
}

// The configuration and design dialogs and the phase-noise window open over the client area and
// leave it as it is: the start logo stays there, as only the simulation and options panels
// take its place.
void MainWindow::SetupPLL1Click() {
    // One way to the loop's settings: the charge-pump PLL, once chosen in its dialog, is set up
    // there (where the choice is undone too), as "PLL Design" designs it there.
    if (ChargePumpChosenInFile()) {
        ChargePump1Click();
        return;
    }
    clientArea->update();
    config_->LoadConfigDialog();
    config_->UpdateConfigControls();
    ShowModalTwice(*config_);
    // The open simulation panel shows the entries of the configuration now chosen.
    if (simulationArea->isVisibleTo(this))
        simulation_->ShowEntriesForLoop();
}

// The charge-pump loop's settings live in their own file beside the parameter file, which the
// dialog reads when it opens and writes on "Done".
bool MainWindow::ChargePumpChosenInFile() const {
    const ChargePumpLoad cp = LoadChargePumpFile(paramsFile_);
    return cp.exists && (cp.problem || cp.record.selected);
}

std::optional<ChargePumpRecord> MainWindow::ChargePumpLoop() const {
    if (chargePumpOnScreen_)
        return chargePumpOnScreen_;
    const ChargePumpLoad cp = LoadChargePumpFile(paramsFile_);
    if (cp.exists && !cp.problem && cp.record.selected)
        return cp.record;
    return std::nullopt;
}

void MainWindow::ChargePump1Click() {
    LeaveStartLogo();
    clientArea->update();
    ChargePumpDialog dialog(dialogs_, paramsFile_, this);
    // The Bode and schematic windows are the design dialog's children, which this modal dialog
    // would block: while it is shown they are its own, and show the loop as its entries give it.
    auto* bode = findChild<BodeWindow*>();
    auto* schematic = findChild<SchematicWindow*>();
    const auto lend = [this, &dialog](QWidget* w, const ChargePumpRecord& r) {
        chargePumpOnScreen_ = r;
        if (w->parentWidget() != &dialog)
            w->setParent(&dialog, w->windowFlags());
    };
    if (bode)
        dialog.SetOpenBode([lend, bode](const ChargePumpRecord& r) {
            lend(bode, r);
            bode->Open();
        });
    if (schematic)
        dialog.SetOpenSchematic([lend, schematic](const ChargePumpRecord& r) {
            lend(schematic, r);
            schematic->Open();
        });
    modalRunner_(dialog);
    chargePumpOnScreen_.reset();
    for (QWidget* w : {static_cast<QWidget*>(bode), static_cast<QWidget*>(schematic)}) {
        if (w != nullptr && w->parentWidget() == &dialog) {
            w->hide();
            w->setParent(designDialog_, w->windowFlags());
        }
    }
}

void MainWindow::PLLDesign1Click() {
    // The loop the program works on may be the charge-pump PLL, whose design is its own dialog;
    // a damaged settings file is reported there too.
    if (ChargePumpChosenInFile()) {
        ChargePump1Click();
        return;
    }
    clientArea->update();
    OpenDesignDialog();
}

void MainWindow::OpenDesignDialog() {
    designDialog_->LoadDesignDialog();
    designDialog_->UpdateDesignControls();
    ShowModalTwice(*designDialog_);
    ShowDesignStatus();
}

void MainWindow::OpenPhaseNoise() {
    clientArea->update();
    noiseWindow_->Open();
}

void MainWindow::RunSimulation1Click() {
    LeaveStartLogo();
    clientArea->update();
    optionsPanel->hide();
    simulationArea->show();
    simulation_->PreparePanel();
}

void MainWindow::ExportSignals() {
    simulation_->ExportSignals();
}

void MainWindow::OpenSweep() {
    if (sweep_ == nullptr) {
        sweep_ = new SweepWindow(
            services_, [this] { return params_; }, this);
        // The window manager places it; maximised, it keeps off the tool bar.
        MaximizeBelowToolBar(*sweep_, services_);
    }
    sweep_->Open();
}

void MainWindow::Preferences1Click() {
    LeaveStartLogo();
    clientArea->update();
    simulationArea->hide();
    timeScrollBar->hide();
    optionsPanel->show();
    optionsPanel->raise();
    if (aboutPanel->isVisibleTo(this))
        aboutPanel->raise();
    simulation_->InvalidateResults();
    optionsPanel->ListBox1Click();
}

void MainWindow::Quit1Click() {
    close();
}

}  // namespace pw
