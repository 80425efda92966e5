// The main window's construction: the record, the services and the panels it owns, then the
// other windows, made and wired to each other through callbacks (the simulation panel, the
// configuration and design dialogs, the Bode, schematic and noise windows). The other parts of
// the class are in the MainWindow*.cpp files beside this one, named for what they hold (see
// the header).

#include "ui/app/MainWindow.h"

#include <QFrame>
#include <QLineEdit>
#include <QPalette>
#include <QScrollBar>

#include <optional>

#include "core/design/LoopModel.h"
#include "core/sim/RunMeasures.h"
#include "platform/Screen.h"
#include "ui/app/OptionsPanel.h"
#include "ui/app/ParamsDocument.h"
#include "ui/bode/BodeWindow.h"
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

// The Bode and schematic windows' groups in the window settings file.
constexpr const char* kBodeGeometryGroup = "BodeWindow";
constexpr const char* kSchematicGeometryGroup = "SchematicWindow";

}  // namespace

MainWindow::MainWindow(Dialogs& dialogs, Screen& screen, std::filesystem::path paramsFile,
                       std::filesystem::path settingsFile, QWidget* parent)
    : QMainWindow(parent),
      dialogs_(dialogs),
      screen_(screen),
      paramsFile_(std::move(paramsFile)),
      settingsFile_(std::move(settingsFile)),
      params_(ZeroParams()),
      help_(dialogs),
      services_{params_, dialogs_, help_, screen_, printer_, this, &axisFont, &printerFont, {}},
      modalRunner_([](QDialog& d) { return d.exec(); }) {
    services_.paramsFile = paramsFile_;
    setObjectName("Form1");
    setWindowTitle(QStringLiteral("Phasewright"));
    setFont(ui::FormFont());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);

    help_.SetHelpFile(QStringLiteral("modhelp.hlp"));
    help_.SetOwner(this);

    BuildMenu();
    BuildClientArea();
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

    services_.showStatus = [this](const QString& text) { ShowStatus(text); };
    services_.chargePumpLoop = [this] { return ChargePumpLoop(); };
    BuildSimulationPanel(plotRect);

    const bool readFile = LoadParams(true);
    // Earlier versions kept the window places beside the parameter file; the first start with
    // the settings in the configuration folder takes them over.
    AdoptOldWindowSettings(OldWindowSettingsFile(paramsFile_), settingsFile_);
    recentFiles_ = LoadRecentFiles(settingsFile_);
    if (readFile)
        RememberRecentFile(paramsFile_);
    RebuildRecentMenu();
    UpdateTitle();

    RestoreGeometry();
    // The windows that read the record are created after it is loaded.
    UpdateMetrics();
    config_ = std::make_unique<ConfigDialog>(services_, this);
    SchematicWindow& schematic = BuildDesignWindows();
    BuildHelpShortcut();
    BuildPrintShortcut();
    BuildNoiseWindow(schematic);
}

MainWindow::~MainWindow() {
    SaveParamsNow();
    config_.reset();
    // The design windows use the services, which go before QObject deletes the children.
    delete findChild<FilterDesignDialog*>();
    // A sweep still running is stopped and joined while the services it reports to live.
    delete sweep_;
    // The fonts go with this body, before QObject hides and deletes the children: the mouse
    // over the simulation panel's plot, which a hidden window still reports, must not read them.
    services_.axisFont = nullptr;
    services_.printerFont = nullptr;
}

void MainWindow::BuildSimulationPanel(const QRect& plotRect) {
    // The simulation panel builds its controls inside simulationArea before the parameters
    // load, which fills them. The windows it reads from are created later, so the callbacks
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
        // The line of the previous run's end would speak of a run no longer on its way.
        if (running)
            ShowStatus(QStringLiteral("Simulation running..."));
    };
    simulationCallbacks.runEnded = [this](bool completed, const RunMeasures& measures) {
        // Without the run's own figures nothing is known of its lock: "no lock found" would
        // be a guess.
        if (completed && !measures.measured) {
            ShowStatus(QStringLiteral("Simulation completed"));
            return;
        }
        // A run in the band from its start has no moment of lock to tell.
        if (completed && measures.verdict == LockVerdict::NeverLeftBand) {
            ShowStatus(QStringLiteral("Simulation completed, locked, never left the band"));
            return;
        }
        ShowRunStatus(completed,
                      measures.locked ? std::optional<double>(measures.lockTime) : std::nullopt);
    };
    simulation_ = new SimulationPanel(services_, *simulationArea, *clientArea, *timeScrollBar,
                                      plotRect, std::move(simulationCallbacks), this);
}

SchematicWindow& MainWindow::BuildDesignWindows() {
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
    return *schematic;
}

void MainWindow::BuildNoiseWindow(SchematicWindow& schematic) {
    // The phase-noise window opens from the menu, outside the design dialog's modal showing: it
    // takes the loop as the record gives it (the model the design dialog loads from it) and the
    // parts of the schematic window's last calculation.
    SchematicWindow* const drawn = &schematic;
    noiseWindow_ = new NoiseWindow(
        services_, [this] { return LoadLoopModel(params_, CurrentLoopConfig()); },
        [this] { return CurrentLoopConfig(); }, [this] { return PoleChoiceFromFlags(params_); },
        [drawn]() -> std::optional<BuiltParts> {
            const auto& built = drawn->AsBuilt();
            if (built && built->ok)
                return built->parts;
            return std::nullopt;
        },
        this);
    KeepBelowToolBar(*noiseWindow_, services_);
}

LoopConfig MainWindow::CurrentLoopConfig() const {
    return config_ ? config_->CurrentLoopConfig() : LoopConfigFromFlags(params_);
}

FreqSearch MainWindow::DesignF3db() const {
    if (designDialog_)
        return CalcF3db(designDialog_->Model(), designDialog_->CurrentLoopConfig(),
                        designDialog_->CurrentPoleChoice());
    const LoopConfig config = CurrentLoopConfig();
    return CalcF3db(LoadLoopModel(params_, config), config, PoleChoiceFromFlags(params_));
}

}  // namespace pw
