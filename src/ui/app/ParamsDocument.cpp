/*
 * Decides which parameter file the program starts with, words the window title for it, and keeps
 * the list of recently used files. The list functions work on plain string lists: one puts a file
 * in front, the other two read and write the list in its own group of the settings file.
 */
#include "ui/app/ParamsDocument.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace pw {

namespace {

// The group of the window settings file that holds the recent files.
constexpr const char* kRecentGroup = "RecentFiles";
constexpr const char* kRecentKey = "files";

}  // namespace

// When the result carries an error, its file has not been set, so the error must be looked at
// first. No file argument means the default file.
StartParamsFile ParamsFileFromArguments(const QStringList& arguments,
                                        const std::filesystem::path& defaultFile) {
    StartParamsFile start;
    bool optionsEnd = false;
    QStringList files;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (!optionsEnd && a == QStringLiteral("--")) {
            // After the first "--" each argument is a file, so "-- -x" opens a file called "-x"; a
            // lone "-" counts as a file name too.
            optionsEnd = true;
        } else if (!optionsEnd && a.startsWith(QLatin1Char('-')) && a != QStringLiteral("-")) {
            // Both texts go in with one arg call, so a "%2" typed inside the option is not taken
            // for a place to fill.
            start.error = QStringLiteral("phasewright: unknown option %1\n%2")
                              .arg(a, QString::fromLatin1(kUsageText));
            return start;
        } else {
            files << a;
        }
    }
    if (files.size() > 1) {
        start.error = QStringLiteral("phasewright: one parameter file at a time (%1 given)\n%2")
                          .arg(files.size())
                          .arg(QString::fromLatin1(kUsageText));
        return start;
    }
    start.file = files.isEmpty() ? defaultFile : std::filesystem::path(files.front().toStdString());
    return start;
}

QString WindowTitleFor(const std::filesystem::path& file, bool untitled) {
    if (untitled)
        return QStringLiteral("Untitled - Phasewright");
    const QFileInfo info(QString::fromStdString(file.string()));
    QString folder = QDir::cleanPath(info.absolutePath());
    const QString home = QDir::cleanPath(QDir::homePath());
    // With the home /home/user, the folder /home/user/pll becomes ~/pll. The slash added in the
    // comparison below keeps /home/user2 from being shortened as well.
    if (folder == home)
        folder = QStringLiteral("~");
    else if (home != QStringLiteral("/") && folder.startsWith(home + QLatin1Char('/')))
        folder = QStringLiteral("~") + folder.mid(home.size());
    return QStringLiteral("%1 (%2) - Phasewright").arg(info.fileName(), folder);
}

// Removing the file before putting it in front moves a known file instead of listing it twice: b
// added to a, b, c gives b, a, c. What exceeds the limit falls off the old end.
QStringList WithRecentFile(QStringList files, const QString& file) {
    files.removeAll(file);
    files.prepend(file);
    while (files.size() > kRecentFilesKept)
        files.removeLast();
    return files;
}

QStringList LoadRecentFiles(const std::filesystem::path& settingsFile) {
    std::error_code ec;
    // The error code form does not throw; a missing or unreachable file simply gives an empty
    // list.
    if (!std::filesystem::is_regular_file(settingsFile, ec))
        return {};
    QSettings settings(QString::fromStdString(settingsFile.string()), QSettings::IniFormat);
    settings.beginGroup(QLatin1String(kRecentGroup));
    QStringList files;
    // A hand-edited list keeps what can be a file's path, each once, within the length kept.
    for (const QString& f : settings.value(QLatin1String(kRecentKey)).toStringList())
        if (!f.isEmpty() && QFileInfo(f).isAbsolute() && !files.contains(f) &&
            files.size() < kRecentFilesKept)
            files << f;
    return files;
}

bool SaveRecentFiles(const std::filesystem::path& settingsFile, const QStringList& files) {
    const QString path = QString::fromStdString(settingsFile.string());
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSettings settings(path, QSettings::IniFormat);
    settings.beginGroup(QLatin1String(kRecentGroup));
    settings.setValue(QLatin1String(kRecentKey), files);
    settings.endGroup();
    // Writes now rather than when the object is destroyed, so that the status returned below
    // covers a failed write.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

}  // namespace pw
