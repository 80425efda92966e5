#pragma once

// The main window: owner of PLLParams, the printer, the fonts, the help connection and every
// other window; its menu and tool bar start every activity. It composes the windows: each gets
// what it needs from the others as values and callbacks, wired here.
//
// The class is one, its definitions are in files named for their part:
//   MainWindow.cpp             building the window and the other windows, and their wiring
//   MainWindowMenus.cpp        the menu, the tool bar and the commands that open the windows
//   MainWindowClientArea.cpp   the client area: where the panels go, what is painted on it
//                              (the start logo, the simulation result)
//   MainWindowSettings.cpp     PARAMS.TXT in and out, the window's stored place, the defaults
//   MainWindowFile.cpp         the File menu: new, open, save, save as, the recent files, and
//                              the title that names the parameter file
//   MainWindowStatusPrint.cpp  the status line and the print shortcut
//   MainWindowHelp.cpp         F1, the help topics, the About panel
//   MainWindowReport.cpp       "Design report..."

#include <QImage>
#include <QMainWindow>
#include <QRect>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "core/chargepump/ChargePumpFile.h"
#include "core/design/LoopConfig.h"
#include "core/params/PLLParams.h"
#include "platform/Help.h"
#include "platform/Printer.h"
#include "ui/common/AppServices.h"
#include "ui/common/FontChoice.h"
#include "ui/common/WindowSettings.h"

class QDialog;
class QFrame;
class QMenu;
class QMenuBar;
class QPushButton;
class QScrollBar;
class QStatusBar;
class QToolButton;

namespace pw {

class Canvas;
class ConfigDialog;
class Dialogs;
class FilterDesignDialog;
class NoiseWindow;
class OptionsPanel;
class SchematicWindow;
class Screen;
class SimulationPanel;
class SweepWindow;
struct FreqSearch;

class MainWindow : public QMainWindow {
    Q_OBJECT

  public:
    // `paramsFile` is the parameter file read at construction and written at destruction (File
    // menu commands may put another in its place); `settingsFile` keeps the windows' places and
    // the recent files.
    MainWindow(Dialogs& dialogs, Screen& screen,
               std::filesystem::path paramsFile = DefaultParamsFile(),
               std::filesystem::path settingsFile = WindowSettingsFile(),
               QWidget* parent = nullptr);
    ~MainWindow() override;

    static std::filesystem::path DefaultParamsFile() { return "PARAMS.TXT"; }

    // Services for the windows this one creates.
    AppServices& Services() { return services_; }
    PLLParams& Params() { return params_; }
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

    // The status bar in the strip under the panels: says what just happened.
    QStatusBar* statusLine = nullptr;
    void ShowStatus(const QString& text);
    // What the run path reports when a run ends: completed (with its lock time in seconds when
    // the run measured one) or cancelled.
    void ShowRunStatus(bool completed, std::optional<double> lockTime);
    // The help topic F1 opens in the main window (empty: the contents); the other windows'
    // F1 opens their own topic.
    QString MainHelpTopic() const;
    void HelpForMainWindow();

    // Height in pixels of the client area below the menu.
    int ClientHeight() const;

    // The File menu's commands (MainWindowFile.cpp). Leaving the design that is open (New, Open,
    // a recent file) first saves it to its file, as quitting would; a design not saved to a file
    // yet is offered Save As.
    void NewDesign();
    void OpenParamsFile();
    void OpenRecentFile(const QString& file);
    // False when nothing was written (refused, or Save As cancelled).
    bool SaveParamsFile();
    bool SaveParamsFileAs();
    // The recent parameter files, most recent first, as the File menu lists them.
    const QStringList& RecentFiles() const { return recentFiles_; }
    // A design made by New and not saved to a file yet.
    bool Untitled() const { return untitled_; }

    // Commands.
    void SetupPLL1Click();
    void ChargePump1Click();
    void ShowStartLogo1Click();
    void SetInitDefaults1Click();
    void PLLDesign1Click();
    void OpenPhaseNoise();
    void SaveDesignReport();
    void RunSimulation1Click();
    // Opens the Sweep window (made at the first call), which copies the record at each Run.
    void OpenSweep();
    void ExportSignals();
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

    // Paints the client area: the start logo when pending, then the simulation panel's result
    // when it is valid.
    void FormPaint(Canvas& canvas);
    // Shows a message that painting found ("Could not load bitmap"); boxes are never opened
    // from inside a paint event, so the paint handler leaves it here.
    void ShowPendingPaintMessage();
    const QString& PendingPaintMessage() const { return pendingPaintMessage_; }

    // Shows a dialog modally; a result other than Accepted shows it once more (the second
    // result is not examined). Returns the first result.
    int ShowModalTwice(QDialog& dialog);
    // How a dialog is shown modally; tests replace exec() so that no modal loop ever runs.
    void SetModalRunner(std::function<int(QDialog&)> runner) { modalRunner_ = std::move(runner); }

    // Where PARAMS.TXT goes; "Set InitDefaults" never writes it, closing the window does.
    const std::filesystem::path& ParamsFile() const { return paramsFile_; }
    // Called by the destructor; public so that tests can look at the outcome without closing.
    bool SaveParamsNow();
    // The window settings file in the user's configuration folder (size and place, kept when the
    // window closes; the recent files).
    const std::filesystem::path& SettingsFile() const { return settingsFile_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // The tool bar's height and a tool button's: the client area's layout and the start logo
    // are measured from them.
    static constexpr int kToolBarHeight = 29;
    static constexpr int kToolButtonHeight = 22;

  public:
    // The least size of the window: the tool bar whole, the simulation panel's captions
    // uncut and its rows apart.
    static constexpr int kMinimumWidth = 800;
    static constexpr int kMinimumHeight = 600;

  private:
    // MainWindow.cpp: the windows this one composes, made and wired in the constructor.
    void BuildSimulationPanel(const QRect& plotRect);
    // The configuration's design dialog with the Bode and schematic windows it opens; returns
    // the schematic window, whose last calculation the noise window reads.
    SchematicWindow& BuildDesignWindows();
    void BuildNoiseWindow(SchematicWindow& schematic);
    // The closed loop's -3 dB frequency from the design dialog's loop model (the one model of
    // the run); before that dialog exists, from the model it would load from the record.
    FreqSearch DesignF3db() const;

    // MainWindowMenus.cpp: the menu and the tool bar.
    void BuildMenu();
    // MainWindowFile.cpp: the File menu, the first of the menu bar.
    void BuildFileMenu();
    void RebuildRecentMenu();
    void UpdateTitle();
    // Writes the record (with the fonts) to `file` through the safe save; the error, if any.
    std::optional<std::string> WriteParamsTo(const std::filesystem::path& file);
    // Saves the open design before another takes its place; false when the user or a failed
    // save keeps it open. `next` names what comes instead, for the messages.
    bool KeepOpenDesign(const QString& next);
    // Reads `file` as the open design (a damaged one reported and kept aside, as at start).
    void LoadDesignFrom(const std::filesystem::path& file);
    // The other windows take the record that has replaced the previous one.
    void ReloadFromRecord();
    void RememberRecentFile(const std::filesystem::path& file);
    void BuildToolBar();
    // Turns the menus and tool buttons that change the record or start a run off and on (while
    // a simulation runs).
    void SetRecordActionsEnabled(bool enabled);
    // The charge-pump loop chosen in its file (or the file damaged, which its dialog reports).
    bool ChargePumpChosenInFile() const;
    // The loop the Bode, schematic and noise windows work on when it is the charge-pump PLL:
    // the charge-pump dialog's entries while it lends them its windows, else the stored one.
    std::optional<ChargePumpRecord> ChargePumpLoop() const;
    // The body of "PLL Design": the dialog reloaded and rearranged, then shown modally.
    void OpenDesignDialog();

    // MainWindowClientArea.cpp: the client area.
    void BuildClientArea();
    // Places the panels and the time scroll bar; returns where the signal display goes.
    QRect LayoutFromScreen();
    // The same placement from a window size (the screen's at start, the window's own later).
    QRect LayoutClient(int windowWidth, int windowHeight);
    void RelayoutClient();
    void UpdateMetrics();
    void LeaveStartLogo();

    // MainWindowSettings.cpp: the record's file and the window's place.
    // Reads PARAMS.TXT (fromFile) or applies the defaults, then presets the simulation panel,
    // the fonts and the colour dialog from the record. True when a file was read.
    bool LoadParams(bool fromFile);
    void StoreFontPrefs();
    // The window's size and place from the settings file, kept on the screen.
    void RestoreGeometry();

    // MainWindowStatusPrint.cpp: the status line and Ctrl+P.
    void BuildStatusLine();
    void ShowDesignStatus();
    void BuildPrintShortcut();

    // MainWindowHelp.cpp: the main window's F1 and the About panel.
    void BuildHelpShortcut();
    void BuildAboutPanel();

    Dialogs& dialogs_;
    Screen& screen_;
    std::filesystem::path paramsFile_;
    std::filesystem::path settingsFile_;
    bool untitled_ = false;
    QStringList recentFiles_;
    QMenu* recentMenu_ = nullptr;
    PLLParams params_;
    Help help_;
    Printer printer_;
    AppServices services_;
    std::unique_ptr<ConfigDialog> config_;
    FilterDesignDialog* designDialog_ = nullptr;  // a child of this window
    SimulationPanel* simulation_ = nullptr;       // a child of this window
    NoiseWindow* noiseWindow_ = nullptr;          // a child of this window
    SweepWindow* sweep_ = nullptr;                // a child of this window, made when asked for
    std::function<int(QDialog&)> modalRunner_;
    bool saved_ = false;
    bool startLogoPending_ = true;
    bool startLogoOnScreen_ = false;  // stays until a panel takes its place (see FormPaint)
    QRect startLogoRect_;
    QImage startLogo_;
    QString pendingPaintMessage_;
    std::optional<ChargePumpRecord> chargePumpOnScreen_;  // see ChargePumpLoop
};

}  // namespace pw
