#pragma once

// Shared by the screenshot tests: they run on a 1024 x 768 virtual X screen and write their
// pictures into the folder named by PW_SCREENSHOT_DIR, for people to look at.

#include <gtest/gtest.h>

#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QString>
#include <QTimer>

#include <cstdlib>

namespace pw::test {

// Lets pending paints and layout run for a while.
inline void Settle(int ms = 600) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The output folder, created; empty when PW_SCREENSHOT_DIR is not set.
inline QString ScreenshotDir() {
    const char* out = std::getenv("PW_SCREENSHOT_DIR");
    if (!out) {
        return {};
    }
    const QString dir = QDir(QString::fromLocal8Bit(out)).absolutePath();
    QDir().mkpath(dir);
    return dir;
}

// Grabs the whole screen once the paints have settled and saves it as dir/name.
inline void SaveScreenshot(const QString& dir, const QString& name, int settleMs = 600) {
    Settle(settleMs);
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
    EXPECT_EQ(shot.size(), QSize(1024, 768));
    const QString path = QDir(dir).filePath(name);
    EXPECT_TRUE(shot.save(path)) << path.toStdString();
}

}  // namespace pw::test
