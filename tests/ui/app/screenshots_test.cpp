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
        form = std::make_unique<MainWindow>(dialogs, screen, dir.File("PARAMS.TXT").toStdString());
        form->show();
        Settle();
    }
    void TearDown() override { form.reset(); }

    void Save(const char* name) { SaveScreenshot(outDir, QString(name)); }

    ScratchDir dir;
    QString outDir;
    ScriptedDialogs dialogs;
    Screen screen;
    std::unique_ptr<MainWindow> form;
};

TEST_F(Screenshots, MainWindow) {
    Save("main-startlogo.png");
    form->About1Click();
    Save("main-about.png");
    form->OkButtonClick();
    form->Preferences1Click();
    Save("main-options.png");
    form->optionsPanel->hide();
    ASSERT_TRUE(form->HelpViewer().ShowContents());
    form->HelpViewer().Window()->setGeometry(180, 90, 660, 600);
    Save("help-viewer.png");
    form->HelpViewer().Window()->close();
}

TEST_F(Screenshots, ConfigurationDialog) {
    ConfigDialog& dlg = *form->Config();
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
        dlg.LoadConfigDialog();
        dlg.UpdateConfigControls();
        (dlg.*c.category)->setChecked(true);
        (dlg.*c.extra)->setChecked(true);
        if (c.category == &ConfigDialog::rbConfigDPLL) {
            dlg.rbConfigDPLLPFD->setChecked(true);
            dlg.rbConfigActivePI->setChecked(true);
        }
        dlg.show();
        Save(c.file);
        dlg.hide();
    }
}

}  // namespace
}  // namespace pw::test
