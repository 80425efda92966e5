// Screenshots of the main window and the configuration dialog for people to look at (they are
// not compared). Only runs when PW_SCREENSHOT_DIR names the folder to write to, on a 1024 × 768
// virtual X screen, for example
//   PW_SCREENSHOT_DIR=docs/screenshots xvfb-run -s "-screen 0 1024x768x24"
//   build/tests/ui_tests --gtest_filter='Screenshots.*'

#include <gtest/gtest.h>

#include <QRadioButton>

#include "../ScreenshotSupport.h"
#include "../TestHelpers.h"
#include "platform/Dialogs.h"
#include "platform/Help.h"
#include "platform/Screen.h"
#include "ui/app/MainWindow.h"
#include "ui/app/OptionsPanel.h"
#include "ui/config/ConfigDialog.h"

namespace pw::test {
namespace {

class Screenshots : public ::testing::Test {
  protected:
    void SetUp() override {
        outDir = ScreenshotDir();
        if (outDir.isEmpty())
            GTEST_SKIP() << "PW_SCREENSHOT_DIR is not set";
        window =
            std::make_unique<MainWindow>(dialogs, screen, dir.File("PARAMS.TXT").toStdString());
        window->show();
        Settle();
    }
    void TearDown() override { window.reset(); }

    void Save(const char* name) { SaveScreenshot(outDir, QString(name)); }

    ScratchDir dir;
    QString outDir;
    ScriptedDialogs dialogs;
    Screen screen;
    std::unique_ptr<MainWindow> window;
};

TEST_F(Screenshots, MainWindow) {
    Save("main-startlogo.png");
    window->About1Click();
    Save("main-about.png");
    window->OkButtonClick();
    window->Preferences1Click();
    Save("main-options.png");
    window->optionsPanel->hide();
    ASSERT_TRUE(window->HelpViewer().ShowContents());
    window->HelpViewer().Window()->setGeometry(180, 90, 660, 600);
    Save("help-viewer.png");
    window->HelpViewer().Window()->close();
}

TEST_F(Screenshots, ConfigurationDialog) {
    ConfigDialog& configDialog = *window->Config();
    const struct {
        const char* file;
        QRadioButton* ConfigDialog::*category;
        QRadioButton* ConfigDialog::*extra;
    } cases[] = {
        {"config-lpll.png", &ConfigDialog::rbConfigLPLL, &ConfigDialog::rbConfigPLLOrder2},
        {"config-dpll.png", &ConfigDialog::rbConfigDPLL, &ConfigDialog::rbConfigVCOScaler},
        {"config-adpll.png", &ConfigDialog::rbConfigADPLL, &ConfigDialog::rbConfigADPLLJK},
    };
    for (const auto& c : cases) {
        configDialog.LoadConfigDialog();
        configDialog.UpdateConfigControls();
        (configDialog.*c.category)->setChecked(true);
        (configDialog.*c.extra)->setChecked(true);
        if (c.category == &ConfigDialog::rbConfigDPLL) {
            configDialog.rbConfigDPLLPFD->setChecked(true);
            configDialog.rbConfigActivePI->setChecked(true);
        }
        configDialog.show();
        Save(c.file);
        configDialog.hide();
    }
}

}  // namespace
}  // namespace pw::test
