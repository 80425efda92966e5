// A screenshot of the charge-pump dialog after "Design", for people to look at (it is not
// compared). Only runs when PW_SCREENSHOT_DIR names the folder to write to, on a 1024 x 768
// virtual X screen:
//   PW_SCREENSHOT_DIR=docs/screenshots xvfb-run -s "-screen 0 1024x768x24"
//   build/tests/ui_tests --gtest_filter='ChargePumpScreenshots.*'

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include "../ScreenshotSupport.h"
#include "../TestHelpers.h"
#include "platform/Dialogs.h"
#include "ui/chargepump/ChargePumpDialog.h"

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

}  // namespace
}  // namespace pw::test
