// The File menu: the parameter file as the design's document. New starts from the defaults,
// Open... and the recent files read another file through the start's own load path (a damaged
// file reported and kept aside), Save and Save As... write through the safe save. The file that
// is open is the one quitting writes, and the title names it. Apart so that every way a
// parameter file is chosen is in one place.

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>

#include "platform/Dialogs.h"
#include "ui/app/MainWindow.h"
#include "ui/app/ParamsDocument.h"
#include "ui/common/Guard.h"
#include "ui/config/ConfigDialog.h"
#include "ui/design/FilterDesignDialog.h"
#include "ui/sim/SimulationPanel.h"

namespace pw {

namespace {

constexpr const char* kParamsFilter = "Parameter files (*.txt *.TXT);;All files (*)";
// The name Save As proposes for a new design.
constexpr const char* kNewDesignName = "PARAMS.TXT";

QString Q(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

QString NameOf(const std::filesystem::path& p) {
    return QString::fromStdString(p.filename().string());
}

std::filesystem::path Absolute(const std::filesystem::path& p) {
    std::error_code ec;
    const std::filesystem::path a = std::filesystem::absolute(p, ec);
    return ec ? p : a.lexically_normal();
}

}  // namespace

void MainWindow::BuildFileMenu() {
    QMenu* file = mainMenu->addMenu(QStringLiteral("&File"));
    file->setObjectName("fileMenu");
    auto add = [this, file](const char* name, const char* caption, QKeySequence key, auto handler) {
        QAction* a = file->addAction(QString::fromLatin1(caption));
        a->setObjectName(name);
        a->setShortcut(key);
        connect(a, &QAction::triggered, this, Guarded(dialogs_, [handler] { handler(); }));
        return a;
    };
    add("newAction", "&New", QKeySequence::New, [this] { NewDesign(); });
    add("openAction", "&Open...", QKeySequence::Open, [this] { OpenParamsFile(); });
    add("saveAction", "&Save", QKeySequence::Save, [this] { SaveParamsFile(); });
    add("saveAsAction", "Save &As...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
        [this] { SaveParamsFileAs(); });
    file->addSeparator();
    recentMenu_ = file->addMenu(QStringLiteral("&Recent Files"));
    recentMenu_->setObjectName("recentFilesMenu");
}

void MainWindow::RebuildRecentMenu() {
    recentMenu_->clear();
    int number = 0;
    for (const QString& path : recentFiles_) {
        const QFileInfo info(path);
        // The digit is the item's key; the folder tells files of one name apart.
        const QString caption = QStringLiteral("&%1 %2 (%3)")
                                    .arg(++number)
                                    .arg(info.fileName(), QDir::toNativeSeparators(info.path()));
        QAction* a = recentMenu_->addAction(caption);
        a->setObjectName(QStringLiteral("recentFileAction%1").arg(number));
        a->setData(path);
        a->setToolTip(path);
        connect(a, &QAction::triggered, this,
                Guarded(dialogs_, [this, path] { OpenRecentFile(path); }));
    }
    recentMenu_->setEnabled(!recentFiles_.isEmpty());
}

void MainWindow::UpdateTitle() {
    setWindowTitle(WindowTitleFor(paramsFile_, untitled_));
}

void MainWindow::RememberRecentFile(const std::filesystem::path& file) {
    recentFiles_ = WithRecentFile(recentFiles_, Q(Absolute(file)));
    // A list that cannot be kept is no reason to stop the user; it is said once in the status.
    if (!SaveRecentFiles(settingsFile_, recentFiles_))
        ShowStatus(QStringLiteral("The list of recent files could not be kept"));
    RebuildRecentMenu();
}

bool MainWindow::KeepOpenDesign(const QString& next) {
    if (untitled_) {
        if (!dialogs_.Question(QStringLiteral("Save the new design to a file before %1?").arg(next),
                               QString::fromLatin1(kAppTitle)))
            return true;
        return SaveParamsFileAs();
    }
    // The open design goes to its file, as quitting would write it.
    if (const auto error = WriteParamsTo(paramsFile_)) {
        dialogs_.MessageBox(QString::fromStdString(*error) +
                                QStringLiteral(" %1 stays open.").arg(NameOf(paramsFile_)),
                            QString::fromLatin1(kAppTitle));
        return false;
    }
    return true;
}

void MainWindow::NewDesign() {
    const QString question = untitled_
                                 ? QStringLiteral(
                                       "Start a new design from the default settings? The new "
                                       "design now open is not kept.")
                                 : QStringLiteral(
                                       "Start a new design from the default settings? %1 keeps the "
                                       "design now open: it is saved first.")
                                       .arg(NameOf(paramsFile_));
    if (!dialogs_.Question(question, QString::fromLatin1(kAppTitle))) {
        ShowStatus(QStringLiteral("Design kept"));
        return;
    }
    if (!untitled_ && !KeepOpenDesign(QStringLiteral("starting a new one")))
        return;
    const QString before = untitled_ ? QString() : NameOf(paramsFile_);
    LoadParams(false);
    untitled_ = true;
    saved_ = false;
    ReloadFromRecord();
    UpdateTitle();
    ShowStatus(before.isEmpty()
                   ? QStringLiteral("New design from the default settings")
                   : QStringLiteral("Saved %1; new design from the default settings").arg(before));
}

void MainWindow::OpenParamsFile() {
    const QString start = untitled_ ? QDir::currentPath() : Q(Absolute(paramsFile_).parent_path());
    const QString chosen = dialogs_.OpenFileName(QStringLiteral("Open parameter file"), start,
                                                 QString::fromLatin1(kParamsFilter));
    if (chosen.isEmpty())
        return;
    OpenRecentFile(chosen);
}

void MainWindow::OpenRecentFile(const QString& file) {
    const std::filesystem::path path(file.toStdString());
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        dialogs_.MessageBox(
            QStringLiteral("%1 is not there any more; it is taken off the recent files.").arg(file),
            QString::fromLatin1(kAppTitle));
        recentFiles_.removeAll(file);
        SaveRecentFiles(settingsFile_, recentFiles_);
        RebuildRecentMenu();
        return;
    }
    const QString before = untitled_ ? QString() : NameOf(paramsFile_);
    if (!KeepOpenDesign(QStringLiteral("opening %1").arg(NameOf(path))))
        return;
    LoadDesignFrom(path);
    ShowStatus(before.isEmpty() ? QStringLiteral("Opened %1").arg(NameOf(path))
                                : QStringLiteral("Saved %1; opened %2").arg(before, NameOf(path)));
}

void MainWindow::LoadDesignFrom(const std::filesystem::path& file) {
    paramsFile_ = file;
    untitled_ = false;
    saved_ = false;
    LoadParams(true);
    ReloadFromRecord();
    RememberRecentFile(file);
    UpdateTitle();
}

void MainWindow::ReloadFromRecord() {
    // What start-up does for the record it reads: the dialogs show it, and a simulation result
    // of the previous design is not shown over the new one.
    config_->LoadConfigDialog();
    config_->UpdateConfigControls();
    designDialog_->LoadDesignDialog();
    designDialog_->UpdateDesignControls();
    simulation_->InvalidateResults();
    timeScrollBar->hide();
    if (simulationArea->isVisibleTo(this))
        simulation_->PreparePanel();
    LeaveStartLogo();
    clientArea->update();
}

bool MainWindow::SaveParamsFile() {
    if (untitled_)
        return SaveParamsFileAs();
    if (const auto error = WriteParamsTo(paramsFile_)) {
        dialogs_.MessageBox(QString::fromStdString(*error), QString::fromLatin1(kAppTitle));
        return false;
    }
    ShowStatus(QStringLiteral("Saved %1").arg(NameOf(paramsFile_)));
    return true;
}

bool MainWindow::SaveParamsFileAs() {
    const QString preset = untitled_
                               ? QDir(QDir::currentPath()).filePath(QLatin1String(kNewDesignName))
                               : Q(Absolute(paramsFile_));
    const QString chosen = dialogs_.SaveFileName(QStringLiteral("Save parameter file as"), preset,
                                                 QString::fromLatin1(kParamsFilter));
    if (chosen.isEmpty())
        return false;
    const std::filesystem::path path(chosen.toStdString());
    if (const auto error = WriteParamsTo(path)) {
        dialogs_.MessageBox(QString::fromStdString(*error), QString::fromLatin1(kAppTitle));
        return false;
    }
    paramsFile_ = path;
    untitled_ = false;
    saved_ = false;
    RememberRecentFile(path);
    UpdateTitle();
    ShowStatus(QStringLiteral("Saved %1").arg(NameOf(path)));
    return true;
}

}  // namespace pw
