// Dialogs and secondary windows placed below the main tool bar with their frames inside the
// available screen, and the Bode and schematic windows kept over the design dialog.

#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWindow>

#include <functional>

#include "MainWindowFixture.h"
#include "ui/bode/BodeWindow.h"
#include "ui/config/ConfigDialog.h"
#include "ui/design/FilterDesignDialog.h"
#include "ui/schematic/SchematicWindow.h"
#include "ui/sweep/SweepWindow.h"

namespace pw::test {
namespace {

struct FitCase {
    const char* name;
    QPoint topLeft;
    QSize size;
    QMargins frame;
    QRect available;
};

void PrintTo(const FitCase& c, std::ostream* os) {
    *os << c.name;
}

class FitFrame : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitFrame, CutsOnlyWhatReachesPastTheAvailableScreen) {
    const FitCase& c = GetParam();
    const QSize fitted = FitFrameInside(c.topLeft, c.size, c.frame, c.available);
    const QRect frame(c.topLeft, fitted.grownBy(c.frame));
    const QRect wanted(c.topLeft, c.size.grownBy(c.frame));
    EXPECT_LE(fitted.width(), c.size.width());
    EXPECT_LE(fitted.height(), c.size.height());
    // Each side is either kept or cut to end exactly at the available edge.
    if (wanted.right() <= c.available.right())
        EXPECT_EQ(fitted.width(), c.size.width());
    else
        EXPECT_EQ(frame.right(), c.available.right());
    if (wanted.bottom() <= c.available.bottom())
        EXPECT_EQ(fitted.height(), c.size.height());
    else
        EXPECT_EQ(frame.bottom(), c.available.bottom());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FitFrame,
    ::testing::Values(
        // The filter design dialog under openbox on a 1280 x 1024 screen.
        FitCase{"OpenboxOn1280By1024", {6, 67}, {1267, 951}, {1, 20, 1, 5}, {0, 0, 1280, 1024}},
        FitCase{"OpenboxOn1024By768", {5, 67}, {1013, 693}, {1, 20, 1, 5}, {0, 0, 1024, 768}},
        FitCase{"NoWindowManager", {5, 48}, {1013, 693}, {0, 0, 0, 0}, {0, 0, 1024, 768}},
        FitCase{"PanelAtTheBottom", {5, 48}, {1013, 693}, {0, 0, 0, 0}, {0, 0, 1024, 720}},
        FitCase{"TooWide", {300, 48}, {1013, 300}, {2, 2, 2, 2}, {0, 0, 1024, 768}}),
    ::testing::PrintToStringParamName());

TEST(FitFrame, NeverBelowOnePixel) {
    EXPECT_EQ(FitFrameInside({900, 700}, {400, 300}, {0, 30, 0, 80}, {0, 0, 800, 600}),
              QSize(1, 1));
}

class Placement : public MainWindowFixture {
  protected:
    QWidget* Window(const char* which) {
        const std::string w = which;
        if (w == "config")
            return window->Config();
        if (w == "design")
            return window->findChild<FilterDesignDialog*>();
        if (w == "bode")
            return window->findChild<BodeWindow*>();
        return window->findChild<SchematicWindow*>();
    }
};

struct PlacementCase {
    const char* name;
    const char* window;
    int shortfall;  // how much less of the screen is available than the layout was made for
};

void PrintTo(const PlacementCase& c, std::ostream* os) {
    *os << c.name;
}

class WindowPlacement : public Placement, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(WindowPlacement, FrameEndsInsideTheAvailableScreenWithEveryControlInside) {
    const PlacementCase& c = GetParam();
    QWidget* w = Window(c.window);
    ASSERT_NE(w, nullptr);
    const QSize laidOut = w->size();
    const QRect area = WorkAreaBelowToolBar(window->Services());
    // The frame reaches as far as a window manager's would: the available screen ends short.
    screen.SetSize(1024, 768 - c.shortfall);
    w->show();
    QApplication::processEvents();
    const QRect available = screen.AvailableGeometry();
    EXPECT_EQ(w->frameGeometry().topLeft(), area.topLeft());
    EXPECT_LE(w->frameGeometry().bottom(), available.bottom());
    EXPECT_EQ(w->width(), laidOut.width());
    if (QRect(area.topLeft(), laidOut.grownBy(FrameMargins(*w))).bottom() <= available.bottom())
        EXPECT_EQ(w->height(), laidOut.height());
    else
        EXPECT_EQ(w->frameGeometry().bottom(), available.bottom());
    for (QWidget* child : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isVisibleTo(w) && !child->isWindow()) {
            EXPECT_LE(child->geometry().bottom(), w->rect().bottom())
                << child->objectName().toStdString();
        }
    }
    w->hide();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowPlacement,
    ::testing::Values(PlacementCase{"ConfigFits", "config", 0},
                      PlacementCase{"ConfigUnderATitleBar", "config", 25},
                      PlacementCase{"DesignUnderATitleBar", "design", 25},
                      PlacementCase{"BodeUnderATitleBar", "bode", 25},
                      PlacementCase{"SchematicUnderATitleBar", "schematic", 25},
                      PlacementCase{"SchematicUnderATallTitleBar", "schematic", 40}),
    ::testing::PrintToStringParamName());

// Lets the activations the window system has queued arrive.
void Settle() {
    QEventLoop loop;
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
}

class MaximizedWindow : public Placement, public ::testing::WithParamInterface<const char*> {};

// Maximised, a window fills the work area below the main window's tool bar, not the screen over
// it; maximised again, it has back the place and size it had.
TEST_P(MaximizedWindow, FillsTheWorkAreaBelowTheToolBarAndComesBack) {
    QWidget* w = std::string(GetParam()) == "sweep" ? nullptr : Window(GetParam());
    if (!w) {
        window->OpenSweep();
        w = window->findChild<SweepWindow*>();
    }
    ASSERT_NE(w, nullptr);
    w->show();
    Settle();
    w->resize(w->minimumSize().expandedTo(QSize(500, 400)));
    w->move(40, 120);
    Settle();
    const QRect before = w->geometry();
    const QRect area = WorkAreaBelowToolBar(window->Services());
    w->setWindowState(w->windowState() | Qt::WindowMaximized);
    Settle();
    EXPECT_FALSE(w->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(w->frameGeometry().topLeft(), area.topLeft()) << "below the tool bar";
    EXPECT_EQ(w->size(), area.size());
    w->setWindowState(w->windowState() | Qt::WindowMaximized);
    Settle();
    EXPECT_EQ(w->geometry(), before);
    w->hide();
}

INSTANTIATE_TEST_SUITE_P(Windows, MaximizedWindow, ::testing::Values("bode", "schematic", "sweep"),
                         [](const auto& info) { return std::string(info.param); });

struct OwnedCase {
    const char* name;
    const char* window;
    const char* button;  // the design dialog's button that opens it
    const char* other;
};

void PrintTo(const OwnedCase& c, std::ostream* os) {
    *os << c.name;
}

class DesignOwnedWindow : public Placement, public ::testing::WithParamInterface<OwnedCase> {};

TEST_P(DesignOwnedWindow, IsTransientForTheDesignDialogAndComesToTheFrontWhenAskedAgain) {
    const OwnedCase& c = GetParam();
    QWidget* design = Window("design");
    QWidget* w = Window(c.window);
    QWidget* other = Window(c.other);
    design->show();
    Click(design, c.button);
    Settle();
    ASSERT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowType(), Qt::Dialog);
    ASSERT_NE(w->windowHandle(), nullptr);
    EXPECT_EQ(w->windowHandle()->transientParent(), design->windowHandle());
    // The other window opened over it; the button pressed again brings this one back.
    Click(design, std::string(c.button) == "ButtonFiltDesignPlotBode" ? "ButtonFiltDesignSchematic"
                                                                      : "ButtonFiltDesignPlotBode");
    Settle();
    ASSERT_EQ(QApplication::activeWindow(), other);
    Click(design, c.button);
    Settle();
    EXPECT_EQ(QApplication::activeWindow(), w);
    w->hide();
    other->hide();
    design->hide();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DesignOwnedWindow,
    ::testing::Values(OwnedCase{"Bode", "bode", "ButtonFiltDesignPlotBode", "schematic"},
                      OwnedCase{"Schematic", "schematic", "ButtonFiltDesignSchematic", "bode"}),
    ::testing::PrintToStringParamName());

}  // namespace
}  // namespace pw::test
