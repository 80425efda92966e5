// The window settings file in the user's configuration folder: a geometry comes back as stored,
// a missing or damaged file or value gives nothing, a stored place is kept on the available
// screen, and the file an earlier version kept beside PARAMS.TXT is taken over once.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../TestHelpers.h"
#include "../app/MainWindowFixture.h"
#include "ui/bode/BodeWindow.h"
#include "ui/common/AppServices.h"
#include "ui/common/WindowSettings.h"
#include "ui/design/FilterDesignDialog.h"
#include "ui/schematic/SchematicWindow.h"

namespace pw::test {
namespace {

std::filesystem::path WriteText(const std::filesystem::path& file, const QByteArray& text) {
    const QString path = QString::fromStdString(file.string());
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    f.close();
    return file;
}
std::filesystem::path WriteText(const ScratchDir& dir, const QByteArray& text) {
    return WriteText(dir.File("Phasewright.ini").toStdString(), text);
}

TEST(WindowSettings, LiesInTheUserConfigurationFolder) {
    ScratchDir dir;
    EXPECT_EQ(WindowSettingsFile(), std::filesystem::path(dir.ConfigHome().toStdString()) /
                                        "Phasewright" / "Phasewright.ini");
    EXPECT_EQ(OldWindowSettingsFile("/some/folder/PARAMS.TXT"),
              std::filesystem::path("/some/folder/Phasewright.ini"));
    EXPECT_EQ(OldWindowSettingsFile("PARAMS.TXT"), std::filesystem::path("Phasewright.ini"));
}

TEST(WindowSettings, TheOldFileIsTakenOverOnceAndLeftAsItIs) {
    ScratchDir dir;
    const std::filesystem::path old =
        WriteText(dir, "[MainWindow]\nx=1\ny=2\nwidth=300\nheight=200\n");
    const std::filesystem::path file = WindowSettingsFile();
    EXPECT_FALSE(AdoptOldWindowSettings(dir.File("none.ini").toStdString(), file)) << "no old file";
    EXPECT_FALSE(std::filesystem::exists(file));
    ASSERT_TRUE(AdoptOldWindowSettings(old, file));
    EXPECT_EQ(LoadWindowGeometry(file, "MainWindow"), QRect(1, 2, 300, 200));
    EXPECT_EQ(LoadWindowGeometry(old, "MainWindow"), QRect(1, 2, 300, 200)) << "left as it is";
    ASSERT_TRUE(SaveWindowGeometry(file, "MainWindow", QRect(5, 6, 400, 300)));
    EXPECT_FALSE(AdoptOldWindowSettings(old, file)) << "once: the new file is the one kept";
    EXPECT_EQ(LoadWindowGeometry(file, "MainWindow"), QRect(5, 6, 400, 300));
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

TEST_F(MainWindowGeometry, APlaceKeptBesideTheParameterFileIsTakenOverAtTheFirstStart) {
    window.reset();
    std::filesystem::remove(WindowSettingsFile());
    // What an earlier version left in the working folder.
    WriteText(dir, "[MainWindow]\nx=20\ny=30\nwidth=900\nheight=650\n");
    Create();
    EXPECT_EQ(window->size(), QSize(900, 650));
    EXPECT_EQ(LoadWindowGeometry(window->SettingsFile(), "MainWindow"), QRect(20, 30, 900, 650));
    // From now on the configuration folder's file is the one read.
    window.reset();
    WriteText(dir, "[MainWindow]\nx=20\ny=30\nwidth=850\nheight=620\n");
    Create();
    EXPECT_EQ(window->size(), QSize(900, 650));
}

// The frame comes back where it was, start after start: the window once moved by its frame's
// width and height at every start (the platform of the tests frames windows too).
TEST_F(MainWindowGeometry, ClosingKeepsTheFrameWhereItWasStartAfterStart) {
    const std::filesystem::path file = window->SettingsFile();
    EXPECT_EQ(file, WindowSettingsFile()) << "the user's configuration folder";
    EXPECT_NE(file.parent_path(), ParamsPath().parent_path()) << "never beside the design";
    window->show();
    window->move(30, 40);
    window->resize(700, 500);
    const QRect frame = window->frameGeometry();
    const QSize size = window->size();
    ASSERT_NE(frame.topLeft(), window->geometry().topLeft()) << "the window has a frame";
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE(start);
        window->close();
        ASSERT_TRUE(std::filesystem::exists(file));
        Create();
        EXPECT_EQ(window->size(), size);
        EXPECT_EQ(window->clientArea->width(), size.width()) << "laid out for the stored size";
        window->show();
        EXPECT_EQ(window->frameGeometry(), frame);
    }
}

// A frame reaching past the available area is moved in; one larger than it keeps its title bar
// on the screen. The third case is the one the window crept into: 1000 pixels high with a
// 25-pixel frame at y 44 of a 1024-pixel screen, its status bar under the screen's edge.
TEST(WindowSettings, FrameIsMovedInsideTheAvailableArea) {
    const QRect screen(0, 0, 1280, 1024);
    const struct {
        QPoint topLeft;
        QSize frame;
        QPoint expected;
    } cases[] = {
        {{100, 50}, {600, 400}, {100, 50}},    // inside: kept
        {{0, 0}, {1282, 1025}, {0, 0}},        // the default window's frame: kept at the corner
        {{0, 44 - 20}, {1282, 1025}, {0, 0}},  // crept down: back to the top
        {{900, 800}, {600, 400}, {680, 624}},  // past the right and bottom edges
        {{-50, -30}, {600, 400}, {0, 0}},      // past the left and top edges
        {{3000, 2000}, {2000, 1500}, {0, 0}},  // larger than the screen: the title bar inside
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FrameTopLeftInside(c.topLeft, c.frame, screen), c.expected)
            << c.topLeft.x() << "," << c.topLeft.y();
    }
    EXPECT_EQ(FrameTopLeftInside({900, 800}, {600, 400}, QRect(100, 30, 1180, 994)),
              QPoint(680, 624));
}

// Once framed, a restored window whose frame reaches under the screen's edge is moved up.
TEST_F(MainWindowGeometry, ARestoredFrameIsKeptOnTheScreen) {
    window->show();
    const QMargins margins(window->geometry().left() - window->frameGeometry().left(),
                           window->geometry().top() - window->frameGeometry().top(),
                           window->frameGeometry().right() - window->geometry().right(),
                           window->frameGeometry().bottom() - window->geometry().bottom());
    ASSERT_FALSE(margins.isNull());
    window->close();
    // The own area just fits the screen's height (and is wider than the window's least width);
    // at y 10 the frame would reach past it.
    const QRect available = screen.AvailableGeometry();
    const int height = available.height() - margins.top() - margins.bottom();
    ASSERT_TRUE(
        SaveWindowGeometry(window->SettingsFile(), "MainWindow", QRect(40, 10, 840, height)));
    Create();
    window->show();
    window->activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), window.get());
    EXPECT_EQ(window->frameGeometry().topLeft(), QPoint(40, available.top()));
    EXPECT_EQ(window->frameGeometry().bottom(), available.bottom());
    EXPECT_EQ(window->size(), QSize(840, height));
}

TEST_F(MainWindowGeometry, ADamagedFileStartsAtTheDefaultPlace) {
    const QSize defaultSize = window->size();
    window.reset();
    WriteText(WindowSettingsFile(), "[MainWindow]\nx=zz\ny=1\nwidth=5\nheight=\n");
    Create();
    EXPECT_EQ(window->size(), defaultSize);
    EXPECT_TRUE(dialogs.messages.empty());
}

// The Bode and schematic windows, each opened and left as the user does, with the group of the
// settings file it keeps its place in.
struct SecondaryWindow {
    const char* group;
    std::function<QWidget*(QWidget* design)> find;
    std::function<void(QWidget* w)> open;
    std::function<void(QWidget* w)> done;
};

std::vector<SecondaryWindow> SecondaryWindows() {
    return {
        {"BodeWindow", [](QWidget* d) -> QWidget* { return d->findChild<BodeWindow*>(); },
         [](QWidget* w) { static_cast<BodeWindow*>(w)->Open(); },
         [](QWidget* w) { static_cast<BodeWindow*>(w)->ButtonBodeDoneClick(); }},
        {"SchematicWindow", [](QWidget* d) -> QWidget* { return d->findChild<SchematicWindow*>(); },
         [](QWidget* w) { static_cast<SchematicWindow*>(w)->Open(); },
         [](QWidget* w) { static_cast<SchematicWindow*>(w)->ButtonSchemaDoneClick(); }},
    };
}

class SecondaryGeometry : public MainWindowFixture {
  protected:
    QWidget* Find(const SecondaryWindow& s) {
        QWidget* w = s.find(window->findChild<FilterDesignDialog*>());
        EXPECT_NE(w, nullptr) << s.group;
        return w;
    }
};

TEST_F(SecondaryGeometry, DoneKeepsThePlaceAndTheNextStartTakesIt) {
    for (const SecondaryWindow& s : SecondaryWindows()) {
        QWidget* w = Find(s);
        ASSERT_NE(w, nullptr);
        s.open(w);
        ASSERT_TRUE(w->isVisible()) << s.group;
        // Another place and size than the default, with the frame inside the 1024 x 768 screen.
        const QRect chosen(37, 61, w->width() - 90, w->height() - 20);
        w->setGeometry(chosen);
        s.done(w);
        EXPECT_FALSE(w->isVisible()) << s.group;
        EXPECT_EQ(LoadWindowGeometry(window->SettingsFile(), s.group), chosen) << s.group;
        // Shown again in the same session, and after a new start.
        s.open(w);
        EXPECT_EQ(w->geometry(), chosen) << s.group;
        s.done(w);
    }
    Create();
    for (const SecondaryWindow& s : SecondaryWindows()) {
        QWidget* w = Find(s);
        ASSERT_NE(w, nullptr);
        s.open(w);
        EXPECT_EQ(w->geometry().topLeft(), QPoint(37, 61)) << s.group;
        EXPECT_EQ(w->size().width(), LoadWindowGeometry(window->SettingsFile(), s.group)->width());
        s.done(w);
    }
}

TEST_F(SecondaryGeometry, StoredPlaceIsKeptOnTheScreenAndADamagedOneIgnored) {
    // The default place: the work area below the main window's tool bar.
    std::map<std::string, QRect> defaults;
    for (const SecondaryWindow& s : SecondaryWindows()) {
        QWidget* w = Find(s);
        s.open(w);
        defaults[s.group] = w->geometry();
        w->hide();
    }
    window.reset();
    const QRect screenArea = screen.AvailableGeometry();
    WriteText(WindowSettingsFile(),
              "[BodeWindow]\nx=5000\ny=-4000\nwidth=90000\nheight=600\n"
              "[SchematicWindow]\nx=12\ny=zz\nwidth=700\nheight=500\n");
    Create();
    QWidget* bode = Find(SecondaryWindows()[0]);
    SecondaryWindows()[0].open(bode);
    // Frame and all on the screen: too wide, cut to it; off to the right and above, moved
    // back to the edges.
    const QRect frame = bode->frameGeometry();
    EXPECT_TRUE(screenArea.contains(frame))
        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    EXPECT_EQ(frame.width(), screenArea.width());
    EXPECT_EQ(frame.right(), screenArea.right());
    EXPECT_EQ(frame.top(), screenArea.top());
    EXPECT_EQ(bode->height(), 600) << "a height that fits is kept";
    EXPECT_GE(bode->width(), bode->minimumWidth());

    QWidget* schematic = Find(SecondaryWindows()[1]);
    SecondaryWindows()[1].open(schematic);
    EXPECT_EQ(schematic->geometry(), defaults["SchematicWindow"]) << "damaged: the default place";
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(SecondaryGeometry, AStoredSizeBelowTheWindowsMinimumIsRaisedToIt) {
    window.reset();
    WriteText(WindowSettingsFile(), "[BodeWindow]\nx=0\ny=0\nwidth=250\nheight=160\n");
    Create();
    QWidget* bode = Find(SecondaryWindows()[0]);
    SecondaryWindows()[0].open(bode);
    EXPECT_EQ(bode->size(), bode->minimumSize());
    EXPECT_GT(bode->minimumWidth(), 250) << "the case shows the raise only above 250";
}

}  // namespace
}  // namespace pw::test
