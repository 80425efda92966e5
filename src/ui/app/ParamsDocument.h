#pragma once

// The parameter file as the document the main window works on: which file a start opens
// (`phasewright [FILE]`, PARAMS.TXT in the working folder without one), how the window's title
// names it, and the list of recent files kept in the window settings file.

#include <QString>
#include <QStringList>

#include <filesystem>

namespace pw {

// The parameter file of a start, from the program's arguments (the first is the program
// itself; Qt has taken out its own options). No argument: the working folder's PARAMS.TXT.
// `error` is set (and `file` empty) for an option the program does not know or a second file.
struct StartParamsFile {
    std::filesystem::path file;
    QString error;
};
StartParamsFile ParamsFileFromArguments(const QStringList& arguments,
                                        const std::filesystem::path& defaultFile);

// The one line that says how the program is started, for the error above.
inline constexpr const char* kUsageText = "Usage: phasewright [FILE]";

// The main window's title: "NAME (FOLDER) - Phasewright", the folder absolute with the home
// folder written "~"; "Untitled - Phasewright" for a design not saved to a file yet.
QString WindowTitleFor(const std::filesystem::path& file, bool untitled);

// How many recent files the File menu lists.
inline constexpr int kRecentFilesKept = 8;

// The list with `file` (an absolute path) at its front, each file once, at most kRecentFilesKept.
QStringList WithRecentFile(QStringList files, const QString& file);

// The recent files kept in `settingsFile` (most recent first), and their storing; false when
// the file could not be written.
QStringList LoadRecentFiles(const std::filesystem::path& settingsFile);
bool SaveRecentFiles(const std::filesystem::path& settingsFile, const QStringList& files);

}  // namespace pw
