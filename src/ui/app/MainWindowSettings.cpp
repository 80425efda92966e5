// What the main window keeps between sessions: PARAMS.TXT read at the start (a damaged file
// reported and kept aside) and written at the end, the fonts and colours it presets, the
// window's size and place in the settings file beside it, and the two commands that go back to
// the defaults. Apart so that everything that reads or writes a file of the user's is in one
// place.

#include <QCloseEvent>
#include <QMenuBar>
#include <QStatusBar>

#include <string>

#include "core/params/ParamFile.h"
#include "platform/Dialogs.h"
#include "platform/Screen.h"
#include "ui/app/MainWindow.h"
#include "ui/common/WindowSettings.h"
#include "ui/sim/SimulationPanel.h"

namespace pw {

namespace {

constexpr const char* kInitDefaultsQuestion =
    "Reset every setting (loop configuration, design, simulation, colours and fonts) to its "
    "default?";
// The main window's group in the window settings file.
constexpr const char* kGeometryGroup = "MainWindow";

}  // namespace

bool MainWindow::LoadParams(bool fromFile) {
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
    return result.readFile;
}

void MainWindow::StoreFontPrefs() {
    pw::StoreFontPrefs(params_, axisFont.ToPrefs(), printerFont.ToPrefs());
}

bool MainWindow::SaveParamsNow() {
    // A new design not saved to a file has no file to go to: closing asked about it.
    if (saved_ || untitled_)
        return true;
    saved_ = true;
    if (const auto error = WriteParamsTo(paramsFile_)) {
        dialogs_.MessageBox(QString::fromStdString(*error), QString::fromLatin1(kAppTitle));
        return false;
    }
    return true;
}

std::optional<std::string> MainWindow::WriteParamsTo(const std::filesystem::path& file) {
    StoreFontPrefs();
    return SaveParams(params_, file);
}

void MainWindow::RestoreGeometry() {
    // The group holds the frame's top-left corner (where move() puts the frame, as it did at
    // the default place) and the window's own size (what resize() takes): the frame comes back
    // where it was, start after start.
    const std::optional<QRect> stored =
        LoadWindowGeometry(SettingsFile(), QString::fromLatin1(kGeometryGroup));
    if (!stored)
        return;
    const QRect r = ClampToScreen(*stored, screen_.AvailableGeometry());
    move(r.topLeft());
    resize(r.size());
    // Only a framed window knows how much larger than its own area its frame is; then the whole
    // frame is kept on the screen.
    KeepFrameInsideWhenFramed(
        *this, [this] { return screen_.AvailableGeometry(); }, [this] { UpdateMetrics(); });
    // A hidden window gets its resize event only when shown; the dialogs take their place from
    // the client area now.
    RelayoutClient();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A new design has no file that quitting would write: the user says whether to keep it.
    if (untitled_ && !saved_) {
        if (dialogs_.Question(QStringLiteral("Save the new design to a file before quitting?"),
                              QString::fromLatin1(kAppTitle))) {
            if (!SaveParamsFileAs()) {
                event->ignore();
                return;
            }
        } else {
            saved_ = true;
        }
    }
    // A run still computing ends with the window; its thread is waited for.
    if (simulation_)
        simulation_->CancelRunAndWait();
    // Only a window the user has seen has a place worth keeping.
    if (isVisible() && !SaveWindowGeometry(SettingsFile(), QString::fromLatin1(kGeometryGroup),
                                           QRect(pos(), size())))
        ShowStatus(QStringLiteral("The window's place could not be kept"));
    // The help viewer is a window of its own; it must not keep the application alive.
    if (QWidget* helpWindow = help_.Window())
        helpWindow->close();
    event->accept();
}

void MainWindow::SetInitDefaults1Click() {
    if (!dialogs_.Question(QString::fromLatin1(kInitDefaultsQuestion),
                           QString::fromLatin1(kAppTitle))) {
        ShowStatus(QStringLiteral("Settings kept"));
        return;
    }
    LoadParams(false);
    ShowStatus(QStringLiteral("Every setting reset to its default"));
    clientArea->update();
}

void MainWindow::SetDefaultColors1Click() {
    ApplyDefaultDisplayPrefs(params_);
    axisFont.SetFromPrefs(AxisFontPrefs(params_));
    printerFont.SetFromPrefs(PrinterFontPrefs(params_));
    customColors.clear();
    for (const std::string& text : CustomColorTexts(params_))
        customColors << QString::fromStdString(text);
}

}  // namespace pw
