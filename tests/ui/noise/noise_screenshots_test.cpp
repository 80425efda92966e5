// Screenshots of the phase-noise window, after the schematic window's Calculate has given the
// filter's parts, for people to look at (they are not compared). Only runs when
// PW_SCREENSHOT_DIR names the folder to write to, on a 1024 x 768 virtual X screen:
//   PW_SCREENSHOT_DIR=docs/screenshots xvfb-run -s "-screen 0 1024x768x24"
//   build/tests/ui_tests --gtest_filter='NoiseScreenshots.*'

#include <gtest/gtest.h>

#include <memory>

#include "../ScreenshotSupport.h"
#include "../TestHelpers.h"
#include "platform/Dialogs.h"
#include "platform/Screen.h"
#include "ui/app/MainWindow.h"
#include "ui/design/FilterDesignDialog.h"
#include "ui/noise/NoiseWindow.h"
#include "ui/schematic/SchematicWindow.h"

namespace pw::test {
namespace {

TEST(NoiseScreenshots, NoiseWindow) {
    const QString outDir = ScreenshotDir();
    if (outDir.isEmpty())
        GTEST_SKIP() << "PW_SCREENSHOT_DIR is not set";
    ScratchDir dir;
    ScriptedDialogs dialogs;
    Screen screen;
    auto main = std::make_unique<MainWindow>(dialogs, screen, dir.File("PARAMS.TXT").toStdString());
    main->show();
    Settle();
    auto* design = main->findChild<FilterDesignDialog*>();
    ASSERT_NE(design, nullptr);
    auto* schematic = design->findChild<SchematicWindow*>();
    ASSERT_NE(schematic, nullptr);
    schematic->Open();
    schematic->ButtonSchemaCalculateClick();
    schematic->hide();
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    main->OpenPhaseNoise();
    auto* noise = main->findChild<NoiseWindow*>();
    ASSERT_NE(noise, nullptr);
    ASSERT_NE(noise->Data(), nullptr);
    EXPECT_EQ(noise->Data()->contributors.size(), 5u) << "ref, vco, pd, R1, R2";
    SaveScreenshot(outDir, "noise-window.png", 500);
    noise->hide();
}

// A run's spectrum over the budget of the window's entries (without the filter's parts, which
// the run does not take).
TEST(NoiseScreenshots, NoiseWindowSimulated) {
    const QString outDir = ScreenshotDir();
    if (outDir.isEmpty())
        GTEST_SKIP() << "PW_SCREENSHOT_DIR is not set";
    ScratchDir dir;
    ScriptedDialogs dialogs;
    Screen screen;
    auto main = std::make_unique<MainWindow>(dialogs, screen, dir.File("PARAMS.TXT").toStdString());
    main->show();
    Settle();
    main->OpenPhaseNoise();
    auto* noise = main->findChild<NoiseWindow*>();
    ASSERT_NE(noise, nullptr);
    ASSERT_TRUE(noise->SimulateSpectrum()) << dialogs.LastMessage().text.toStdString();
    SaveScreenshot(outDir, "noise-window-simulated.png", 500);
    noise->hide();
}

}  // namespace
}  // namespace pw::test
