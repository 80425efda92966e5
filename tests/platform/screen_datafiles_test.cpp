// Screen size for layouts, the wait cursor, and where data files are found.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>

#include <stdexcept>

#include "../ui/TestHelpers.h"
#include "platform/DataFiles.h"
#include "platform/Screen.h"

namespace pw {
namespace {

TEST(Screen, SizeCanBeSetForALayout) {
    Screen s;
    EXPECT_GT(s.Width(), 0);
    s.SetSize(1024, 768);
    EXPECT_EQ(s.Width(), 1024);
    EXPECT_EQ(s.Height(), 768);
    s.ClearSize();
    EXPECT_NE(s.Width(), 0);
}

TEST(Screen, AvailableGeometryIsTheSetScreenOrThePrimaryScreensFreePart) {
    Screen s;
    const QRect primary = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(s.AvailableGeometry(), primary);
    s.SetSize(primary.width() + 100, primary.height() + 50);
    EXPECT_EQ(s.AvailableGeometry(), QRect(0, 0, primary.width() + 100, primary.height() + 50));
    s.ClearSize();
    EXPECT_EQ(s.AvailableGeometry(), primary);
}

TEST(Screen, WaitCursorIsRestoredEvenWhenTheWorkThrows) {
    Screen s;
    try {
        WaitCursor wait(s);
        EXPECT_EQ(s.Cursor(), Qt::WaitCursor);
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        throw std::runtime_error("run failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(s.Cursor(), Qt::ArrowCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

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
