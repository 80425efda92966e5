// The Sweep window on the virtual screen, for people to look at (and the README's picture):
// the final frequency error against df for the PFD and the EXOR detector.

#include <QCheckBox>
#include <QComboBox>

#include "../ScreenshotSupport.h"
#include "SweepFixture.h"

namespace pw::test {
namespace {

class SweepScreenshots : public SweepWindowTest {};

TEST_F(SweepScreenshots, PfdAgainstExor) {
    const QString out = ScreenshotDir();
    if (out.isEmpty()) {
        GTEST_SKIP() << "PW_SCREENSHOT_DIR is not set";
    }
    window->move(0, 0);
    window->resize(1000, 600);
    window->show();
    Key1("df", "250", "5000", "20");
    Measure("freq-error");
    RunToEnd();
    window->keepCurvesCheck->setChecked(true);
    ASSERT_FALSE(SetFlagGroup(params, "detector", "EXOR"));
    RunToEnd();
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    ASSERT_EQ(window->PlotInput().curves.size(), 2u);
    SaveScreenshot(out, QStringLiteral("sweep-pfd-exor.png"));
}

}  // namespace
}  // namespace pw::test
