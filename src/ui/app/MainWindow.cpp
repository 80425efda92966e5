#include "ui/app/MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

#include <cmath>

#include "core/design/LoopModel.h"
#include "core/params/NumberFormat.h"
#include "core/params/ParamFile.h"
#include "core/sim/RunMeasures.h"
#include "core/sim/SimulSetup.h"
#include "paint/Canvas.h"
#include "paint/DataFiles.h"
#include "platform/Dialogs.h"
#include "platform/Screen.h"
#include "ui/app/OptionsPanel.h"
#include "ui/app/ToolGlyphs.h"
#include "ui/app/Version.h"
#include "ui/bode/BodeWindow.h"
#include "ui/common/Guard.h"
#include "ui/common/Widgets.h"
#include "ui/common/WindowSettings.h"
#include "ui/config/ConfigDialog.h"
#include "ui/design/FilterDesignDialog.h"
#include "ui/noise/NoiseWindow.h"
#include "ui/schematic/SchematicWindow.h"
#include "ui/sim/SimulationPanel.h"
#include "ui/sweep/SweepWindow.h"

namespace pw {

namespace {

constexpr const char* kInitDefaultsQuestion =
    "Reset every setting (loop configuration, design, simulation, colours and fonts) to its "
    "default?";
// The main window's group in the window settings file.
constexpr const char* kGeometryGroup = "MainWindow";
constexpr const char* kBodeGeometryGroup = "BodeWindow";
constexpr const char* kSchematicGeometryGroup = "SchematicWindow";
constexpr int kToolBarHeight = 29;
constexpr int kToolBarWidth = 720;
constexpr int kToolButtonWidth = 23;
constexpr int kToolButtonHeight = 22;

// The client area: everything below the menu. Its paint handler is the main window's.
class ClientWidget : public QWidget {
  public:
    explicit ClientWidget(MainWindow& window) : QWidget(&window), window_(window) {
        setObjectName("ClientArea");
        setAutoFillBackground(true);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        Canvas canvas(painter);
        canvas.SetFont(font());
        RunGuarded(window_.Services().dialogs, [&] { window_.FormPaint(canvas); });
        if (!window_.PendingPaintMessage().isEmpty())
            QTimer::singleShot(0, &window_, [this] { window_.ShowPendingPaintMessage(); });
    }

  private:
    MainWindow& window_;
};

}  // namespace

MainWindow::MainWindow(Dialogs& dialogs, Screen& screen, std::filesystem::path paramsFile,
                       QWidget* parent)
    : QMainWindow(parent),
      dialogs_(dialogs),
      screen_(screen),
      paramsFile_(std::move(paramsFile)),
      params_(ZeroParams()),
      help_(dialogs),
      services_{params_, dialogs_, help_, screen_, printer_, this, &axisFont, &printerFont, {}},
      modalRunner_([](QDialog& d) { return d.exec(); }) {
    setObjectName("Form1");
    setWindowTitle(QStringLiteral("Phasewright"));
    setFont(ui::FormFont());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);

    help_.SetHelpFile(QStringLiteral("modhelp.hlp"));
    help_.SetOwner(this);

    BuildMenu();
    clientArea = new ClientWidget(*this);
    setCentralWidget(clientArea);
    BuildToolBar();

    simulationArea = new QFrame(clientArea);
    simulationArea->setObjectName("Panel1");
    simulationArea->setFrameStyle(QFrame::Panel | QFrame::Raised);
    simulationArea->setAutoFillBackground(true);

    optionsPanel =
        new OptionsPanel(params_, dialogs_, axisFont, printerFont, customColors, clientArea);

    timeScrollBar = new QScrollBar(Qt::Horizontal, clientArea);
    timeScrollBar->setObjectName("ScrollBar1");

    BuildAboutPanel();
    BuildStatusLine();
    const QRect plotRect = LayoutFromScreen();

    simulationArea->hide();
    optionsPanel->hide();
    timeScrollBar->hide();
    aboutPanel->hide();

    // The simulation panel builds its controls inside simulationArea before the parameters
    // load, which fills them. The windows it reads from are created below, so the callbacks
    // look for them when they run.
    SimulationCallbacks simulationCallbacks;
    simulationCallbacks.loopConfig = [this] { return CurrentLoopConfig(); };
    simulationCallbacks.f3db = [this] { return DesignF3db(); };
    simulationCallbacks.f0Left = [this](LoopCategory category, const QString& f0Text) {
        if (!config_)
            return;
        QLineEdit* target = category == LoopCategory::ADPLL ? config_->EditConfigADPLLf0
                                                            : config_->EditConfigLDPLLf0;
        if (target)
            target->setText(f0Text);
    };
    simulationCallbacks.runningChanged = [this](bool running) {
        SetRecordActionsEnabled(!running);
    };
    services_.showStatus = [this](const QString& text) { ShowStatus(text); };
    simulationCallbacks.runEnded = [this](bool completed, const RunMeasures& measures) {
        // Without the run's own figures nothing is known of its lock: "no lock found" would
        // be a guess.
        if (completed && !measures.measured) {
            ShowStatus(QStringLiteral("Simulation completed"));
            return;
        }
        ShowRunStatus(completed,
                      measures.locked ? std::optional<double>(measures.lockTime) : std::nullopt);
    };
    simulation_ = new SimulationPanel(services_, *simulationArea, *clientArea, *timeScrollBar,
                                      plotRect, std::move(simulationCallbacks), this);

    LoadParams(true);

    RestoreGeometry();
    // The windows that read the record are created after it is loaded.
    UpdateMetrics();
    config_ = std::make_unique<ConfigDialog>(services_, this);

    // The filter design dialog, and the Bode and schematic windows it opens: their parent is
    // the dialog, so that they take input while it is shown modally.
    auto* design = new FilterDesignDialog(
        services_, [this] { return CurrentLoopConfig(); }, this);
    auto* bode = new BodeWindow(
        services_, [design] { return design->Model(); },
        [design] { return design->CurrentLoopConfig(); },
        [design] { return design->CurrentPoleChoice(); }, design);
    auto* schematic = new SchematicWindow(
        services_, [this] { return CurrentLoopConfig(); },
        [design] { return design->CurrentPoleChoice(); }, design);
    // The Bode and schematic windows come back where the user left them; installed before the
    // placer below, so that the remembered place is applied after it.
    RememberWindowGeometry(*bode, SettingsFile(), QString::fromLatin1(kBodeGeometryGroup),
                           [this] { return screen_.AvailableGeometry(); });
    RememberWindowGeometry(*schematic, SettingsFile(), QString::fromLatin1(kSchematicGeometryGroup),
                           [this] { return screen_.AvailableGeometry(); });
    for (QWidget* w : {static_cast<QWidget*>(config_.get()), static_cast<QWidget*>(design),
                       static_cast<QWidget*>(bode), static_cast<QWidget*>(schematic)}) {
        KeepBelowToolBar(*w, services_);
    }
    design->SetOpenBode([bode] { bode->Open(); });
    design->SetOpenSchematic([schematic] { schematic->Open(); });
    schematic->SetTakeDesign([design] { return design->TakeShownDesign(); });
    // The Bode window's "As built" overlay follows the schematic's last comparison.
    schematic->SetOnAsBuiltChanged(
        [bode](const std::optional<AsBuiltReport>& report) { bode->SetAsBuilt(report); });
    designDialog_ = design;
    BuildHelpShortcut();

    // The phase-noise window opens from the menu, outside the design dialog's modal showing: it
    // takes the loop as the record gives it (the model the design dialog loads from it) and the
    // parts of the schematic window's last calculation.
    noiseWindow_ = new NoiseWindow(
        services_, [this] { return LoadLoopModel(params_, CurrentLoopConfig()); },
        [this] { return CurrentLoopConfig(); }, [this] { return PoleChoiceFromFlags(params_); },
        [schematic]() -> std::optional<BuiltParts> {
            const auto& built = schematic->AsBuilt();
            if (built && built->ok)
                return built->parts;
            return std::nullopt;
        },
        this);
    KeepBelowToolBar(*noiseWindow_, services_);
}

MainWindow::~MainWindow() {
    SaveParamsNow();
    config_.reset();
    // The design windows use the services, which go before QObject deletes the children.
    delete findChild<FilterDesignDialog*>();
    // A sweep still running is stopped and joined while the services it reports to live.
    delete sweep_;
}

void MainWindow::BuildMenu() {
    mainMenu = new QMenuBar(this);
    mainMenu->setObjectName("MainMenu1");
    setMenuBar(mainMenu);
    auto add = [this](QMenu* menu, const char* name, const char* caption,
                      void (MainWindow::*fn)()) {
        QAction* a = menu->addAction(QString::fromLatin1(caption));
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, Guarded(dialogs_, [this, fn] { (this->*fn)(); }));
        return a;
    };
    QMenu* config = mainMenu->addMenu(QStringLiteral("&Config"));
    config->setObjectName("Config1");
    add(config, "SetupPLL1", "Setup PLL", &MainWindow::SetupPLL1Click);
    add(config, "ShowStartLogo1", "Show StartLogo", &MainWindow::ShowStartLogo1Click);
    add(config, "SetInitDefaults1", "Set InitDefaults", &MainWindow::SetInitDefaults1Click);
    QMenu* design = mainMenu->addMenu(QStringLiteral("&Design"));
    design->setObjectName("Design1");
    add(design, "PLLDesign1", "PLL Design", &MainWindow::PLLDesign1Click);
    add(design, "PhaseNoise1", "Phase noise...", &MainWindow::PhaseNoise1Click);
    add(design, "DesignReport1", "Design report...", &MainWindow::DesignReport1Click);
    QMenu* simul = mainMenu->addMenu(QStringLiteral("&Simul"));
    simul->setObjectName("Simul1");
    add(simul, "RunSimulation1", "Run Simulation", &MainWindow::RunSimulation1Click);
    QMenu* help = mainMenu->addMenu(QStringLiteral("&Help"));
    help->setObjectName("Help1");
    add(help, "GetHelp1", "Get Help", &MainWindow::GetHelp1Click);
    add(help, "About1", "About", &MainWindow::About1Click);
    QMenu* options = mainMenu->addMenu(QStringLiteral("&Options"));
    options->setObjectName("Options1");
    add(options, "Preferences1", "Preferences", &MainWindow::Preferences1Click);
    add(options, "SetDefaultColors1", "Set Default Colors", &MainWindow::SetDefaultColors1Click);
    QMenu* exit = mainMenu->addMenu(QStringLiteral("&Exit"));
    exit->setObjectName("Exit1");
    QAction* quit = add(exit, "Quit1", "Quit", &MainWindow::Quit1Click);
    // Ctrl+Q takes the menu item's own path, so it asks what Quit asks.
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // The export of the signal display sits with the simulation it comes from.
    add(simul, "ExportSignals1", "Export Signals...", &MainWindow::ExportSignals1Click);
    add(simul, "Sweep1", "Sweep...", &MainWindow::Sweep1Click);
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

void MainWindow::BuildAboutPanel() {
    aboutPanel = new QFrame(clientArea);
    aboutPanel->setObjectName("Panel3");
    aboutPanel->setGeometry(64, 56, 625, 337);
    aboutPanel->setFrameStyle(QFrame::Box | QFrame::Raised);
    aboutPanel->setLineWidth(1);
    aboutPanel->setMidLineWidth(2);
    aboutPanel->setAutoFillBackground(true);
    QPalette pal = aboutPanel->palette();
    pal.setColor(QPalette::Window, QColor(255, 255, 0));
    aboutPanel->setPalette(pal);

    auto* image = new QLabel(aboutPanel);
    image->setObjectName("Image1");
    image->setGeometry(24, 24, 160, 100);
    image->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    const QString logo = FindDataFile(QStringLiteral("start.bmp"));
    QImage picture;
    if (!logo.isEmpty() && picture.load(logo))
        image->setPixmap(QPixmap::fromImage(picture.scaled(
            image->size() - QSize(4, 4), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    else
        image->setPixmap(DrawToolGlyph(ToolGlyph::Simulate, 156, 96));

    QFont titleFont(QStringLiteral("Arial"));
    titleFont.setPixelSize(28);
    titleFont.setBold(true);
    auto* title = new QLabel(QStringLiteral("Phasewright"), aboutPanel);
    title->setObjectName("stAboutTitle");
    title->setFont(titleFont);
    title->setGeometry(210, 28, 390, 36);

    QFont textFont(QStringLiteral("Arial"));
    textFont.setPixelSize(13);
    auto* version =
        new QLabel(QStringLiteral("Version %1").arg(QString::fromLatin1(kVersionText)), aboutPanel);
    version->setObjectName("stAboutVersion");
    version->setFont(textFont);
    version->setGeometry(212, 70, 390, 20);

    auto* text = new QLabel(aboutPanel);
    text->setObjectName("stAboutText");
    text->setFont(textFont);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setText(QStringLiteral(
        "Phasewright designs and simulates phase-locked loops: linear PLLs, classical digital "
        "PLLs with EXOR, JK flip-flop or phase-frequency detector, and all-digital PLLs.\n\n"
        "It computes the loop filter from the wanted 3-dB bandwidth, plots the open- and "
        "closed-loop Bode diagram, gives the filter schematic with E24 component values and "
        "simulates the loop's response to a frequency or phase step, with noise if wanted.\n\n"
        "Free software under the MIT License. Copyright (c) the Phasewright developers."));
    text->setGeometry(24, 140, 577, 140);

    aboutOkButton = new QPushButton(QStringLiteral("Ok"), aboutPanel);
    aboutOkButton->setObjectName("OkButton");
    aboutOkButton->setGeometry(275, 292, 75, 28);
    OnClicked(aboutOkButton, this, dialogs_, [this] { OkButtonClick(); });
}

QRect MainWindow::LayoutFromScreen() {
    const int sw = screen_.Width();
    const int sh = screen_.Height();
    const int height = sh - kToolButtonHeight - 2;
    move(0, 0);
    resize(sw, height);
    return LayoutClient(sw, height);
}

QRect MainWindow::LayoutClient(int windowWidth, int windowHeight) {
    // The window's own size stands where the screen's stood: the default window is the screen
    // wide and the tool button's height (plus two) less than the screen high, so at that size
    // everything lands where it always did.
    const int sw = windowWidth;
    const int sh = windowHeight + kToolButtonHeight + 2;
    const int height = windowHeight;
    // The layout below needs the client height now, before the window is shown for the first
    // time and its own layout has run.
    const int menuHeight = mainMenu->sizeHint().height();
    clientArea->setGeometry(0, menuHeight, sw, height - menuHeight);
    const int clientHeight = height - menuHeight;
    const int tbh = kToolBarHeight;
    // The strip under the panels, which nothing else uses.
    const int statusHeight = statusLine->sizeHint().height();
    statusLine->setGeometry(0, clientHeight - statusHeight, sw, statusHeight);

    simulationArea->setGeometry(sw / 2, tbh + 2, Frac(0.45, sw), clientHeight - 2 * tbh);
    optionsPanel->setGeometry(2, tbh + 4, Frac(0.98, sw), clientHeight - 2 * tbh);
    optionsPanel->LayoutControls();

    const int hg = QFontMetrics(font()).height();
    const int left = Frac(0.05, sw);
    const int right = Frac(0.45, sw);
    const int top = 2 * hg + tbh;
    const int bottom = Frac(0.5, sh) + top;
    timeScrollBar->setGeometry(left, Frac(0.1, sh) + bottom, Frac(0.4, sw),
                               timeScrollBar->sizeHint().height());
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    RelayoutClient();
}

void MainWindow::RelayoutClient() {
    const QRect plotRect = LayoutClient(width(), height());
    if (simulation_) {
        simulation_->SetPlotRect(plotRect);
        simulation_->LayoutControls();
    }
    UpdateMetrics();
}

std::filesystem::path MainWindow::SettingsFile() const {
    return WindowSettingsFile(paramsFile_);
}

void MainWindow::RestoreGeometry() {
    const std::optional<QRect> stored =
        LoadWindowGeometry(SettingsFile(), QString::fromLatin1(kGeometryGroup));
    if (!stored)
        return;
    const QRect r = ClampToScreen(*stored, screen_.AvailableGeometry());
    move(r.topLeft());
    resize(r.size());
    // A hidden window gets its resize event only when shown; the dialogs take their place from
    // the client area now.
    RelayoutClient();
}

void MainWindow::BuildStatusLine() {
    // A status bar of QMainWindow's own would take its height from the client area, which
    // every window's layout is measured from; this one lies in the free strip under the panels.
    statusLine = new QStatusBar(clientArea);
    statusLine->setObjectName("StatusBar1");
    statusLine->setSizeGripEnabled(false);
}

void MainWindow::ShowStatus(const QString& text) {
    statusLine->showMessage(text);
    statusLine->raise();
}

void MainWindow::ShowRunStatus(bool completed, std::optional<double> lockTime) {
    if (!completed) {
        ShowStatus(QStringLiteral("Simulation cancelled"));
        return;
    }
    if (lockTime && std::isfinite(*lockTime)) {
        ShowStatus(QStringLiteral("Simulation completed, locked after %1 s")
                       .arg(QString::fromStdString(FormatGeneral(*lockTime, 4))));
    } else {
        ShowStatus(QStringLiteral("Simulation completed, no lock found"));
    }
}

void MainWindow::BuildHelpShortcut() {
    // F1 anywhere in the program opens the help topic of the window the user is in; the topics
    // are the ones each window's Help button opens.
    auto* f1 = new QShortcut(QKeySequence::HelpContents, this);
    f1->setObjectName("HelpShortcut");
    f1->setContext(Qt::ApplicationShortcut);
    connect(f1, &QShortcut::activated, this, Guarded(dialogs_, [this] { HelpForActiveWindow(); }));
    // Ctrl+P in the main window prints what it shows that can be printed: the protocol of the
    // run in the simulation panel.
    auto* print = new QShortcut(QKeySequence::Print, this);
    print->setObjectName("PrintShortcut");
    connect(print, &QShortcut::activated, this, Guarded(dialogs_, [this] {
                if (simulationArea->isVisible())
                    simulation_->ButtonSimulPrintProtClick();
            }));
}

QString MainWindow::HelpTopicFor(const QWidget* window) const {
    struct Topic {
        const char* objectName;
        const char* topic;
    };
    static constexpr Topic kTopics[] = {
        {"Form2", "PLLConfiguration"},
        {"Form3", "PLLDesign"},
        {"Form4", "BodeDiagram"},
        {"Form5", "Schematic"},
    };
    for (const QWidget* w = window; w; w = w->parentWidget()) {
        for (const Topic& t : kTopics) {
            if (w->objectName() == QLatin1String(t.objectName))
                return QString::fromLatin1(t.topic);
        }
        if (w->isWindow())
            break;
    }
    if (window == this && simulationArea->isVisible())
        return QString::fromLatin1(kSimulHelpTopic);
    return QString();
}

void MainWindow::HelpForActiveWindow() {
    const QString topic = HelpTopicFor(QApplication::activeWindow());
    if (topic.isEmpty())
        help_.ShowContents();
    else
        help_.ShowTopic(topic);
}

int MainWindow::ClientHeight() const {
    return clientArea->height();
}

void MainWindow::UpdateMetrics() {
    services_.mainMetrics.top = frameGeometry().top();
    services_.mainMetrics.height = frameGeometry().height();
    services_.mainMetrics.clientHeight = ClientHeight();
    services_.mainMetrics.toolBarHeight = kToolBarHeight;
    // Without a window manager's frame the frame is the widget; the menu bar still lies
    // between the window's top and its client area.
    if (services_.mainMetrics.height < ClientHeight() + mainMenu->sizeHint().height())
        services_.mainMetrics.height = ClientHeight() + mainMenu->sizeHint().height();
}

LoopConfig MainWindow::CurrentLoopConfig() const {
    return config_ ? config_->CurrentLoopConfig() : LoopConfigFromFlags(params_);
}

void MainWindow::LoadParams(bool fromFile) {
    const LoadResult result = pw::LoadParams(params_, fromFile, paramsFile_);
    if (result.error) {
        // The program starts with the defaults; the user learns what was wrong with the file.
        const ParamProblem& e = *result.error;
        QString where = QString::fromStdString(paramsFile_.filename().string());
        if (e.line > 0)
            where += QStringLiteral(", line %1").arg(e.line);
        if (e.line > 0 && !e.found.empty())
            where += QStringLiteral(" (\"%1\")").arg(QString::fromStdString(e.found));
        // The file is replaced when the program ends: keep what the user had in it first.
        const KeptCopy kept = KeepDamagedFile(paramsFile_);
        const QString keptText =
            kept.path.empty() ? QStringLiteral(
                                    " The damaged file could not be kept (%1); it is replaced when "
                                    "the program ends.")
                                    .arg(QString::fromStdString(kept.error))
                              : QStringLiteral(" The damaged file was kept as %1.")
                                    .arg(QString::fromStdString(kept.path.filename().string()));
        dialogs_.MessageBox(where + QStringLiteral(": ") + QString::fromStdString(e.message) +
                                QLatin1Char('.') + keptText,
                            QString::fromLatin1(kAppTitle));
    }
    simulation_->LoadFromParams();
    axisFont.SetFromPrefs(AxisFontPrefs(params_));
    printerFont.SetFromPrefs(PrinterFontPrefs(params_));
    customColors.clear();
    for (const std::string& text : CustomColorTexts(params_))
        customColors << QString::fromStdString(text);
}

void MainWindow::StoreFontPrefs() {
    pw::StoreFontPrefs(params_, axisFont.ToPrefs(), printerFont.ToPrefs());
}

bool MainWindow::SaveParamsNow() {
    if (saved_)
        return true;
    saved_ = true;
    StoreFontPrefs();
    if (const auto error = SaveParams(params_, paramsFile_)) {
        dialogs_.MessageBox(QString::fromStdString(*error), QString::fromLatin1(kAppTitle));
        return false;
    }
    return true;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A run still computing ends with the window; its thread is waited for.
    if (simulation_)
        simulation_->CancelRunAndWait();
    // Only a window the user has seen has a place worth keeping.
    if (isVisible() &&
        !SaveWindowGeometry(SettingsFile(), QString::fromLatin1(kGeometryGroup), geometry()))
        ShowStatus(QStringLiteral("The window's place could not be kept"));
    // The help viewer is a window of its own; it must not keep the application alive.
    if (QWidget* helpWindow = help_.Window())
        helpWindow->close();
    event->accept();
}

void MainWindow::SetRecordActionsEnabled(bool enabled) {
    // Help and Exit stay: they change nothing of the record.
    for (const char* name : {"Config1", "Design1", "Simul1", "Options1"})
        if (QMenu* menu = mainMenu->findChild<QMenu*>(QString::fromLatin1(name)))
            menu->menuAction()->setEnabled(enabled);
    toolBar->setEnabled(enabled);
}

int MainWindow::ShowModalTwice(QDialog& dialog) {
    const int result = modalRunner_(dialog);
    if (result != QDialog::Accepted)
        modalRunner_(dialog);
    return result;
}

void MainWindow::LeaveStartLogo() {
    startLogoOnScreen_ = false;
}

void MainWindow::SetupPLL1Click() {
    LeaveStartLogo();
    clientArea->update();
    config_->LoadConfigDialog();
    config_->UpdateConfigControls();
    ShowModalTwice(*config_);
}

void MainWindow::ShowStartLogo1Click() {
    startLogoPending_ = true;
    simulation_->InvalidateResults();
    simulationArea->hide();
    timeScrollBar->hide();
    clientArea->update();
}

void MainWindow::SetInitDefaults1Click() {
    if (!dialogs_.Question(QString::fromLatin1(kInitDefaultsQuestion),
                           QString::fromLatin1(kAppTitle))) {
        ShowStatus(QStringLiteral("Settings kept"));
        return;
    }
    LoadParams(false);
    ShowStatus(QStringLiteral("Every setting reset to its default"));
    LeaveStartLogo();
    clientArea->update();
}

void MainWindow::PLLDesign1Click() {
    LeaveStartLogo();
    clientArea->update();
    OpenDesignDialog();
}

void MainWindow::PhaseNoise1Click() {
    LeaveStartLogo();
    clientArea->update();
    noiseWindow_->Open();
}

void MainWindow::OpenDesignDialog() {
    designDialog_->LoadDesignDialog();
    designDialog_->UpdateDesignControls();
    ShowModalTwice(*designDialog_);
    ShowDesignStatus();
}

void MainWindow::ShowDesignStatus() {
    const FreqSearch f3db = DesignF3db();
    if (f3db.ok && std::isfinite(f3db.f))
        ShowStatus(QStringLiteral("Design: f3db = %1 Hz")
                       .arg(QString::fromStdString(FormatGeneral(f3db.f, 4))));
    else
        ShowStatus(QStringLiteral("Design: no -3 dB frequency found"));
}

FreqSearch MainWindow::DesignF3db() const {
    if (designDialog_)
        return CalcF3db(designDialog_->Model(), designDialog_->CurrentLoopConfig(),
                        designDialog_->CurrentPoleChoice());
    const LoopConfig config = CurrentLoopConfig();
    return CalcF3db(LoadLoopModel(params_, config), config, PoleChoiceFromFlags(params_));
}

void MainWindow::ExportSignals1Click() {
    simulation_->ExportSignals();
}

void MainWindow::RunSimulation1Click() {
    LeaveStartLogo();
    clientArea->update();
    optionsPanel->hide();
    simulationArea->show();
    simulation_->PreparePanel();
}

void MainWindow::Sweep1Click() {
    if (sweep_ == nullptr) {
        sweep_ = new SweepWindow(
            services_, [this] { return params_; }, this);
    }
    sweep_->Open();
}

void MainWindow::GetHelp1Click() {
    help_.ShowContents();
}

void MainWindow::About1Click() {
    aboutPanel->show();
    aboutPanel->raise();
}

void MainWindow::OkButtonClick() {
    aboutPanel->hide();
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

void MainWindow::SetDefaultColors1Click() {
    ApplyDefaultDisplayPrefs(params_);
    axisFont.SetFromPrefs(AxisFontPrefs(params_));
    printerFont.SetFromPrefs(PrinterFontPrefs(params_));
    customColors.clear();
    for (const std::string& text : CustomColorTexts(params_))
        customColors << QString::fromStdString(text);
}

void MainWindow::Quit1Click() {
    close();
}

void MainWindow::FormPaint(Canvas& canvas) {
    if (startLogoPending_) {
        startLogoPending_ = false;
        startLogo_ = QImage();
        const QString path = FindDataFile(QStringLiteral("start.bmp"));
        if (path.isEmpty() || !startLogo_.load(path)) {
            startLogo_ = QImage();
            startLogoOnScreen_ = false;
            pendingPaintMessage_ = QStringLiteral("Could not load bitmap");
        } else {
            startLogoOnScreen_ = true;
        }
    }
    // Qt repaints on its own (exposure, the first show arriving in two paints), so the logo is
    // kept until a command replaces it instead of vanishing at the next paint.
    if (startLogoOnScreen_ && !startLogo_.isNull()) {
        startLogoRect_ = QRect(0, kToolBarHeight + 2, clientArea->width(),
                               ClientHeight() - 2 - (kToolBarHeight + 2));
        canvas.StretchDraw(startLogoRect_, startLogo_);
    }
    simulation_->PaintResult(canvas);
}

void MainWindow::ShowPendingPaintMessage() {
    if (pendingPaintMessage_.isEmpty())
        return;
    const QString text = pendingPaintMessage_;
    pendingPaintMessage_.clear();
    dialogs_.MessageBox(text, QString::fromLatin1(kAppTitle));
}

}  // namespace pw
