// A screenshot of the Bode window with the mouse over the phase pane: the readout over the
// magnitude pane and the hairline (for people to look at; not compared). Runs only with
// PW_SCREENSHOT_DIR set, on a 1024 x 768 virtual X screen, as the other screenshot tests.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QRadioButton>

#include "../ScreenshotSupport.h"
#include "../TestHelpers.h"
#include "platform/Dialogs.h"
#include "platform/Screen.h"
#include "ui/app/MainWindow.h"
#include "ui/bode/BodeWindow.h"
#include "ui/config/ConfigDialog.h"
#include "ui/design/FilterDesignDialog.h"

namespace pw::test {
namespace {

TEST(BodeCursorScreenshots, HoverOverThePhasePane) {
    const QString outDir = ScreenshotDir();
    if (outDir.isEmpty())
        GTEST_SKIP() << "PW_SCREENSHOT_DIR is not set";
    ScratchDir dir;
    ScriptedDialogs dialogs;
    Screen screen;
    auto window =
        std::make_unique<MainWindow>(dialogs, screen, dir.File("PARAMS.TXT").toStdString());
    window->show();
    auto* design = window->findChild<FilterDesignDialog*>();
    ASSERT_NE(design, nullptr);
    auto* bode = design->findChild<BodeWindow*>();
    ASSERT_NE(bode, nullptr);
    Settle();
    window->Config()->rbConfigLPLL->setChecked(true);
    design->LoadDesignDialog();
    design->UpdateDesignControls();
    design->show();
    design->ButtonFiltDesignPlotBodeClick();
    Settle(300);
    const BodePlotRect& r = bode->PlotRect();
    const QPointF at(r.PlotLeft + 0.4 * (r.PlotRight - r.PlotLeft), r.PlotMiddle + 60);
    QMouseEvent move(QEvent::MouseMove, at, bode->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(bode, &move);
    SaveScreenshot(outDir, QStringLiteral("bode-cursor.png"), 500);
    window.reset();
}

}  // namespace
}  // namespace pw::test
