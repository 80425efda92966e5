// Where data files are found: the working directory first, then the folders beside the
// program.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "ScratchDir.h"
#include "paint/DataFiles.h"

namespace pw {
namespace {

TEST(DataFiles, WorkingDirectoryComesFirst) {
    test::ScratchDir dir;
    EXPECT_EQ(DataSearchDirs().value(0), QDir::currentPath());
    // The build tree's data folder is found from the test binary.
    const QString shipped = FindDataFile("modhelp.hlp");
    ASSERT_FALSE(shipped.isEmpty());
    EXPECT_FALSE(shipped.startsWith(dir.Path()));
    QFile own(dir.File("modhelp.hlp"));
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.write("@contents Mine\n");
    own.close();
    EXPECT_EQ(FindDataFile("modhelp.hlp"), QFileInfo(own).absoluteFilePath());
    EXPECT_TRUE(FindDataFile("no-such-file.bin").isEmpty());
}

}  // namespace
}  // namespace pw
