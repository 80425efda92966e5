// Screen size for layouts and the wait cursor.

#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <stdexcept>

#include "platform/Screen.h"

namespace pw {
namespace {

// Exercises a Screen's size override and its wait cursor against the running QGuiApplication. A
// size set by hand replaces the real one until it is cleared, and the cursor has to agree in the
// Screen object and in Qt's override stack.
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
    // Unwinding destroys the WaitCursor before the handler is entered, so both cursors must
    // already be back here; a restore that depended on reaching the end of the block would fail.
    EXPECT_EQ(s.Cursor(), Qt::ArrowCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace pw
