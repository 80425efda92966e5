// The window settings file beside PARAMS.TXT: a geometry comes back as stored, a missing or
// damaged file or value gives nothing, and a stored place is kept on the available screen.

#include <gtest/gtest.h>

#include <QFile>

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
    WriteText(dir,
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
    WriteText(dir, "[BodeWindow]\nx=0\ny=0\nwidth=250\nheight=160\n");
    Create();
    QWidget* bode = Find(SecondaryWindows()[0]);
    SecondaryWindows()[0].open(bode);
    EXPECT_EQ(bode->size(), bode->minimumSize());
    EXPECT_GT(bode->minimumWidth(), 250) << "the case shows the raise only above 250";
}

}  // namespace
}  // namespace pw::test
