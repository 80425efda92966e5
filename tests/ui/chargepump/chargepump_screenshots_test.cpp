// A screenshot of the charge-pump dialog after "Design", for people to look at (it is not
// compared). Only runs when PW_SCREENSHOT_DIR names the folder to write to, on a 1024 x 768
// virtual X screen:
//   PW_SCREENSHOT_DIR=docs/screenshots xvfb-run -s "-screen 0 1024x768x24"
//   build/tests/ui_tests --gtest_filter='ChargePumpScreenshots.*'

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include <QAction>

#include "../ScreenshotSupport.h"
#include "../TestHelpers.h"
#include "../app/MainWindowFixture.h"
#include "core/chargepump/ChargePumpFile.h"
#include "platform/Dialogs.h"
#include "ui/bode/BodeWindow.h"
#include "ui/chargepump/ChargePumpDialog.h"
#include "ui/noise/NoiseWindow.h"
#include "ui/schematic/SchematicWindow.h"

namespace pw::test {
namespace {

TEST(ChargePumpScreenshots, DesignedOrderFour) {
    const QString outDir = ScreenshotDir();
    if (outDir.isEmpty())
        GTEST_SKIP() << "PW_SCREENSHOT_DIR is not set";
    ScratchDir dir;
    ScriptedDialogs dialogs;
    ChargePumpDialog dialog(dialogs, dir.File("PARAMS.TXT").toStdString());
    dialog.move(0, 0);
    dialog.show();
    dialog.orderList->setCurrentText(QStringLiteral("4"));
    dialog.designButton->click();
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    EXPECT_FALSE(dialog.designText->toPlainText().isEmpty());
    SaveScreenshot(outDir, "chargepump-dialog.png", 500);
}

// The Bode, schematic and phase-noise windows on the order-3 charge-pump loop, opened the way a
// user opens them (the dialog's buttons, the Design menu).
class ChargePumpWindowScreenshots : public MainWindowFixture {};

TEST_F(ChargePumpWindowScreenshots, BodeSchematicAndNoiseOfOrderThree) {
    const QString outDir = ScreenshotDir();
    if (outDir.isEmpty())
        GTEST_SKIP() << "PW_SCREENSHOT_DIR is not set";
    ChargePumpRecord r = DefaultChargePumpRecord();
    r.selected = true;
    ASSERT_FALSE(SaveChargePumpFile(r, ParamsPath()));
    window->show();
    onModal = [&](QDialog& d) {
        auto* cp = qobject_cast<ChargePumpDialog*>(&d);
        ASSERT_NE(cp, nullptr);
        cp->bodeButton->click();
        SaveScreenshot(outDir, "chargepump-bode.png");
        window->findChild<BodeWindow*>()->hide();
        cp->schematicButton->click();
        SaveScreenshot(outDir, "chargepump-schematic.png");
        window->findChild<SchematicWindow*>()->hide();
    };
    window->findChild<QAction*>("ChargePump1")->trigger();
    onModal = nullptr;
    window->findChild<QAction*>("phaseNoiseAction")->trigger();
    ASSERT_NE(window->findChild<NoiseWindow*>()->Data(), nullptr);
    SaveScreenshot(outDir, "chargepump-noise.png");
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
}

}  // namespace
}  // namespace pw::test
