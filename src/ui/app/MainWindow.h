#pragma once

// The main window: owner of PLLParams, the printer, the fonts, the help connection and every
// other window; its menu and tool bar start every activity. The simulation panel (in
// simulationArea) and the design dialog are added by their own modules; the hooks below keep
// those additions to a few lines.

#include <QImage>
#include <QMainWindow>
#include <QRect>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <memory>

#include "core/design/LoopConfig.h"
#include "core/params/PLLParams.h"
#include "platform/Help.h"
#include "platform/Printer.h"
#include "ui/common/AppServices.h"
#include "ui/common/FontChoice.h"

class QAction;
class QDialog;
class QFrame;
class QLabel;
class QMenuBar;
class QPushButton;
class QScrollBar;
class QToolButton;

namespace pw {

class Canvas;
class Dialogs;
class Screen;
class OptionsPanel;
class ConfigDialog;

class MainWindow : public QMainWindow {
    Q_OBJECT

  public:
    // `paramsFile` is where PARAMS.TXT is read at construction and written at destruction.
    MainWindow(Dialogs& dialogs, Screen& screen,
               std::filesystem::path paramsFile = DefaultParamsFile(), QWidget* parent = nullptr);
    ~MainWindow() override;

    static std::filesystem::path DefaultParamsFile() { return "PARAMS.TXT"; }

    // Services for the windows this one creates.
    AppServices& Services() { return services_; }
    PLLParams& Params() { return params_; }
    Dialogs& Dlg() { return dialogs_; }
    Help& HelpViewer() { return help_; }
    Printer& MainPrinter() { return printer_; }
    FontChoice axisFont;
    FontChoice printerFont;
    // The colour dialog's 16 custom colours, "ColorA=BBGGRR" … "ColorP=BBGGRR" (the hex digits
    // are the 0x00BBGGRR colour value).
    QStringList customColors;

    // The configuration dialog and the configuration its radio buttons describe now.
    ConfigDialog* Config() const { return config_.get(); }
    LoopConfig CurrentLoopConfig() const;

    // Controls, named for their role; docs/NAMES.md gives each one's object name.
    QMenuBar* mainMenu = nullptr;
    QWidget* clientArea = nullptr;  // everything below the menu; painted by FormPaint
    QFrame* toolBar = nullptr;
    QToolButton* configButton = nullptr;   // "Setup PLL"
    QToolButton* designButton = nullptr;   // "PLL Design"
    QToolButton* runButton = nullptr;      // "Run Simulation"
    QToolButton* optionsButton = nullptr;  // "Preferences"
    QToolButton* helpButton = nullptr;     // "Get Help"
    QToolButton* quitButton = nullptr;     // "Quit"
    QFrame* simulationArea = nullptr;      // the simulation panel's place
    OptionsPanel* optionsPanel = nullptr;  // display options
    QFrame* aboutPanel = nullptr;
    QPushButton* aboutOkButton = nullptr;
    QScrollBar* timeScrollBar = nullptr;  // moves the zoomed signal display along the run

    // The start logo: loaded at the next paint while pending, then stretched over this rectangle.
    bool StartLogoPending() const { return startLogoPending_; }
    QRect StartLogoRect() const { return startLogoRect_; }

    // State shared with the signal display.
    bool SimulResultsValid = false;
    QRect SimulPlotRect;  // left, top, right, bottom as set; right()/bottom() are the values
    Qt::CursorShape SimulSavedCursor = Qt::ArrowCursor;
    int ToolBarHeight() const;
    int ClientHeight() const;

    // Commands.
    void SetupPLL1Click();
    void ShowStartLogo1Click();
    void SetInitDefaults1Click();
    void PLLDesign1Click();
    void RunSimulation1Click();
    void GetHelp1Click();
    void About1Click();
    void Preferences1Click();
    void SetDefaultColors1Click();
    void Quit1Click();
    void OkButtonClick();
    void SpeedButton1Click() { SetupPLL1Click(); }
    void SpeedButton2Click() { PLLDesign1Click(); }
    void SpeedButton3Click() { RunSimulation1Click(); }
    void SpeedButton4Click() { Preferences1Click(); }
    void SpeedButton5Click() { GetHelp1Click(); }
    void SpeedButton6Click() { Quit1Click(); }

    // Paints the client area: the start logo when pending, the signal display when valid.
    void FormPaint(Canvas& canvas);
    // Shows a message that painting found ("Could not load bitmap"); boxes are never opened
    // from inside a paint event, so the paint handler leaves it here.
    void ShowPendingPaintMessage();
    const QString& PendingPaintMessage() const { return pendingPaintMessage_; }
    // The logo stays on screen until a command replaces it (see FormPaint).
    bool StartLogoOnScreen() const { return startLogoOnScreen_; }

    // Reads PARAMS.TXT (fromFile) or applies the defaults, then presets the simulation panel,
    // the fonts and the colour dialog from the record.
    void LoadParams(bool fromFile);
    void StoreFontPrefs();

    // Shows a dialog modally; a result other than Accepted shows it once more (the second
    // result is not examined). Returns the first result.
    int ShowModalTwice(QDialog& dialog);
    // How a dialog is shown modally; tests replace exec() so that no modal loop ever runs.
    void SetModalRunner(std::function<int(QDialog&)> runner) { modalRunner_ = std::move(runner); }

    // Hooks for the modules that fill the design dialog and the simulation panel.
    std::function<void()> OpenDesignDialog;        // body of "PLL Design"
    std::function<void()> PrepareSimulPanel;       // after simulationArea is shown
    std::function<void(Canvas&)> PaintSimulation;  // redraw of the signal display
    std::function<void()> BeforeParamsSaved;       // last moment to copy state into PLLParams
    std::function<void()> LoadSimulPanel;          // copy PLLParams into the panel's entries

    // Where PARAMS.TXT goes; "Set InitDefaults" never writes it, closing the window does.
    const std::filesystem::path& ParamsFile() const { return paramsFile_; }
    // Called by the destructor; public so that tests can look at the outcome without closing.
    bool SaveParamsNow();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void BuildMenu();
    void BuildToolBar();
    void BuildAboutPanel();
    void LayoutFromScreen();
    void UpdateMetrics();
    void LeaveStartLogo();

    Dialogs& dialogs_;
    Screen& screen_;
    std::filesystem::path paramsFile_;
    PLLParams params_;
    Help help_;
    Printer printer_;
    AppServices services_;
    std::unique_ptr<ConfigDialog> config_;
    std::function<int(QDialog&)> modalRunner_;
    bool saved_ = false;
    bool startLogoPending_ = true;
    bool startLogoOnScreen_ = false;
    QRect startLogoRect_;
    QImage startLogo_;
    QString pendingPaintMessage_;
};

}  // namespace pw
