// The window settings file beside PARAMS.TXT: a geometry comes back as stored, a missing or
// damaged file or value gives nothing, and a stored place is kept on the available screen.

#include <gtest/gtest.h>

#include <QFile>

#include <filesystem>

#include "../TestHelpers.h"
#include "../app/MainWindowFixture.h"
#include "ui/common/WindowSettings.h"

namespace pw::test {
namespace {

std::filesystem::path WriteText(const ScratchDir& dir, const QByteArray& text) {
    const QString path = dir.File("Phasewright.ini");
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    f.close();
    return path.toStdString();
}

TEST(WindowSettings, LiesBesideTheParameterFile) {
    EXPECT_EQ(WindowSettingsFile("/some/folder/PARAMS.TXT"),
              std::filesystem::path("/some/folder/Phasewright.ini"));
    EXPECT_EQ(WindowSettingsFile("PARAMS.TXT"), std::filesystem::path("Phasewright.ini"));
}

TEST(WindowSettings, GeometryRoundTripsPerGroup) {
    ScratchDir dir;
    const std::filesystem::path file = dir.File("Phasewright.ini").toStdString();
    EXPECT_FALSE(LoadWindowGeometry(file, "MainWindow")) << "no file yet";
    ASSERT_TRUE(SaveWindowGeometry(file, "MainWindow", QRect(10, 20, 800, 600)));
    ASSERT_TRUE(SaveWindowGeometry(file, "Bode", QRect(-5, 7, 300, 200)));
    EXPECT_EQ(LoadWindowGeometry(file, "MainWindow"), QRect(10, 20, 800, 600));
    EXPECT_EQ(LoadWindowGeometry(file, "Bode"), QRect(-5, 7, 300, 200));
    EXPECT_FALSE(LoadWindowGeometry(file, "Schematic"));
}

TEST(WindowSettings, DamagedValuesGiveNothing) {
    const char* texts[] = {
        "[MainWindow]\nx=abc\ny=0\nwidth=800\nheight=600\n",
        "[MainWindow]\nx=0\ny=0\nwidth=-800\nheight=600\n",
        "[MainWindow]\nx=0\ny=0\nwidth=0\nheight=600\n",
        "[MainWindow]\nx=0\ny=0\nwidth=800\n",
        "[MainWindow]\nx=0\ny=0\nwidth=99999999999999999999\nheight=600\n",
        "[MainWindow]\nx=nan\ny=0\nwidth=800\nheight=600\n",
        "[MainWindow]\nx=\ny=0\nwidth=800\nheight=600\n",
        "\x01\x02\xff\xfe garbage \n\n[[[",
        "",
    };
    for (const char* text : texts) {
        ScratchDir dir;
        const std::filesystem::path file = WriteText(dir, QByteArray(text));
        EXPECT_FALSE(LoadWindowGeometry(file, "MainWindow")) << text;
    }
}

TEST(WindowSettings, ClampKeepsTheWindowOnTheScreen) {
    const QRect screen(0, 0, 1024, 768);
    const struct {
        QRect stored;
        QRect expected;
    } cases[] = {
        {{100, 50, 600, 400}, {100, 50, 600, 400}},      // fits: kept
        {{3000, 2000, 600, 400}, {424, 368, 600, 400}},  // another monitor gone
        {{-900, -500, 600, 400}, {0, 0, 600, 400}},      // above and left
        {{10, 10, 4000, 3000}, {0, 0, 1024, 768}},       // larger than the screen
        {{10, 10, 20, 10}, {10, 10, 200, 150}},          // too small to use
    };
    for (const auto& c : cases) {
        const QRect r = ClampToScreen(c.stored, screen);
        EXPECT_EQ(r, c.expected);
        EXPECT_TRUE(screen.contains(r));
    }
}

using MainWindowGeometry = MainWindowFixture;

TEST_F(MainWindowGeometry, ClosingKeepsThePlaceAndTheNextStartTakesIt) {
    const std::filesystem::path file = window->SettingsFile();
    EXPECT_EQ(file.parent_path(), ParamsPath().parent_path());
    window->show();
    window->move(30, 40);
    window->resize(700, 500);
    const QRect shown = window->geometry();
    window->close();
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(LoadWindowGeometry(file, "MainWindow"), shown);
    Create();
    EXPECT_EQ(window->size(), shown.size());
    EXPECT_EQ(window->clientArea->width(), shown.width()) << "laid out for the stored size";
}

TEST_F(MainWindowGeometry, ADamagedFileStartsAtTheDefaultPlace) {
    const QSize defaultSize = window->size();
    window.reset();
    WriteText(dir, "[MainWindow]\nx=zz\ny=1\nwidth=5\nheight=\n");
    Create();
    EXPECT_EQ(window->size(), defaultSize);
    EXPECT_TRUE(dialogs.messages.empty());
}

}  // namespace
}  // namespace pw::test
