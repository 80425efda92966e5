/*
 * Looks up a data file by name in an ordered list of folders and returns the first match as an
 * absolute path; a non-empty test list replaces the whole search.
 */
#include "paint/DataFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace pw {

namespace {
QStringList& TestDirs() {
    static QStringList dirs;
    return dirs;
}
}  // namespace

void SetDataSearchDirsForTesting(const QStringList& dirs) {
    TestDirs() = dirs;
}

QStringList DataSearchDirs() {
    if (!TestDirs().isEmpty())
        return TestDirs();
    QStringList dirs{QDir::currentPath()};
    // The executable's folder is known only once an application object exists; before that only
    // the working directory is searched.
    if (QCoreApplication::instance()) {
        const QDir exe(QCoreApplication::applicationDirPath());
        for (const char* rel : {"data", "../data", "../../data", "../share/phasewright"})
            dirs << QDir::cleanPath(exe.filePath(rel));
    }
    dirs.removeDuplicates();
    return dirs;
}

QString FindDataFile(const QString& name) {
    for (const QString& dir : DataSearchDirs()) {
        const QFileInfo info(QDir(dir).filePath(name));
        if (info.isFile())
            return info.absoluteFilePath();
    }
    return {};
}

}  // namespace pw
