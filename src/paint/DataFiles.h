#pragma once

// Where the program's data files (start.bmp, the schematic drawings, the help file) are found,
// so that it works from any working folder.

#include <QString>
#include <QStringList>

namespace pw {

// The folders searched, in order: the working directory, then "data" beside the executable,
// then ../data and ../../data from the executable (the build tree's data/), then
// ../share/phasewright (an installed program).
QStringList DataSearchDirs();

// Tests replace the search list to look at the missing-file cases; an empty list restores
// the normal one.
void SetDataSearchDirsForTesting(const QStringList& dirs);

// The path of the first existing file of that name in DataSearchDirs(), or an empty string.
QString FindDataFile(const QString& name);

}  // namespace pw
