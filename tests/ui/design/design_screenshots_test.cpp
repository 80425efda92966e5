// Screenshots of the filter design dialog, the Bode plot and the schematic window, and of their
// printed pages, for people to look at (they are not compared). Only runs when
// PW_SCREENSHOT_DIR names the folder to write to, on a 1024 × 768 virtual X screen:
//   PW_SCREENSHOT_DIR=docs/screenshots xvfb-run -s "-screen 0 1024x768x24"
//   build/tests/ui_tests --gtest_filter='DesignScreenshots.*'

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QRadioButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>

#include <cstdlib>

#include "../ScreenshotSupport.h"
#include "../TestHelpers.h"
#include "platform/Dialogs.h"
#include "platform/Printer.h"
#include "platform/Screen.h"
#include "ui/app/MainWindow.h"
#include "ui/bode/BodeWindow.h"
#include "ui/config/ConfigDialog.h"
#include "ui/design/FilterDesignDialog.h"
#include "ui/schematic/SchematicWindow.h"

namespace pw::test {
namespace {

class DesignScreenshots : public ::testing::Test {
  protected:
    void SetUp() override {
        outDir = ScreenshotDir();
        if (outDir.isEmpty())
            GTEST_SKIP() << "PW_SCREENSHOT_DIR is not set";
        mainWindow =
            std::make_unique<MainWindow>(dialogs, screen, dir.File("PARAMS.TXT").toStdString());
        mainWindow->show();
        designDialog = mainWindow->findChild<FilterDesignDialog*>();
        ASSERT_NE(designDialog, nullptr);
        bodeWindow = designDialog->findChild<BodeWindow*>();
        schematicWindow = designDialog->findChild<SchematicWindow*>();
        Settle();
    }
    void TearDown() override { mainWindow.reset(); }

    // Sets the configuration dialog's buttons and opens the design dialog as "PLL Design" does,
    // without its modal loop.
    void Configure(QRadioButton* ConfigDialog::*category, QRadioButton* ConfigDialog::*order,
                   QRadioButton* ConfigDialog::*filter) {
        ConfigDialog& c = *mainWindow->Config();
        (c.*category)->setChecked(true);
        (c.*order)->setChecked(true);
        (c.*filter)->setChecked(true);
        designDialog->LoadDesignDialog();
        designDialog->UpdateDesignControls();
        designDialog->show();
        designDialog->raise();
    }

    void Save(const QString& name) { SaveScreenshot(outDir, QString(name), 500); }

    // Prints through `print` into a PDF and turns its page into a PNG beside the screenshots.
    void SavePrint(const QString& name, const std::function<void()>& print) {
        const QString pdf = dir.File(name + ".pdf");
        mainWindow->MainPrinter().SetOutputPdf(pdf);
        dialogs.printAnswers = {true};
        print();
        ASSERT_TRUE(QFile::exists(pdf));
        const QString tool = QStandardPaths::findExecutable("pdftoppm");
        if (tool.isEmpty())
            GTEST_SKIP() << "pdftoppm is not available";
        QProcess p;
        p.start(tool, {"-r", "60", "-png", "-singlefile", pdf, QDir(outDir).filePath(name)});
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0);
    }

    ScratchDir dir;
    QString outDir;
    ScriptedDialogs dialogs;
    Screen screen;
    std::unique_ptr<MainWindow> mainWindow;
    FilterDesignDialog* designDialog = nullptr;
    BodeWindow* bodeWindow = nullptr;
    SchematicWindow* schematicWindow = nullptr;
};

TEST_F(DesignScreenshots, DesignDialog) {
    Configure(&ConfigDialog::rbConfigLPLL, &ConfigDialog::rbConfigPLLOrder2,
              &ConfigDialog::rbConfigPassiveLL);
    Save("design-lpll-order2.png");

    Configure(&ConfigDialog::rbConfigLPLL, &ConfigDialog::rbConfigPLLOrder4,
              &ConfigDialog::rbConfigActiveLL);
    designDialog->rbFiltDesignComplexPoles->setChecked(true);
    designDialog->ButtonFiltDesignCalcFilterParamsClick();
    Save("design-order4-complex.png");

    Configure(&ConfigDialog::rbConfigADPLL, &ConfigDialog::rbConfigPLLOrder2,
              &ConfigDialog::rbConfigPassiveLL);
    Save("design-adpll.png");
    designDialog->hide();
}

TEST_F(DesignScreenshots, BodePlot) {
    Configure(&ConfigDialog::rbConfigLPLL, &ConfigDialog::rbConfigPLLOrder2,
              &ConfigDialog::rbConfigPassiveLL);
    designDialog->ButtonFiltDesignPlotBodeClick();
    Save("bode-defaults.png");
    SavePrint("bode-print", [&] { bodeWindow->ButtonBodePrintClick(); });
    bodeWindow->hide();

    Configure(&ConfigDialog::rbConfigLPLL, &ConfigDialog::rbConfigPLLOrder5,
              &ConfigDialog::rbConfigActivePI);
    designDialog->rbFiltDesignRealPoles->setChecked(true);
    designDialog->ButtonFiltDesignCalcFilterParamsClick();
    designDialog->ButtonFiltDesignPlotBodeClick();
    Save("bode-order5.png");
    bodeWindow->hide();
    designDialog->hide();
}

TEST_F(DesignScreenshots, BodeAsBuiltOverlay) {
    // An order-3 active PI loop: its E24 parts move the built loop visibly off the design.
    Configure(&ConfigDialog::rbConfigLPLL, &ConfigDialog::rbConfigPLLOrder3,
              &ConfigDialog::rbConfigActivePI);
    designDialog->ButtonFiltDesignCalcFilterParamsClick();
    designDialog->ButtonFiltDesignSchematicClick();
    schematicWindow->ButtonSchemaCalculateClick();
    schematicWindow->hide();
    designDialog->ButtonFiltDesignPlotBodeClick();
    bodeWindow->asBuiltCheck->setChecked(true);
    Save("bode-as-built.png");
    bodeWindow->hide();
    designDialog->hide();
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
}

TEST_F(DesignScreenshots, BodePlotWithoutAValidRange) {
    SetSlotText(mainWindow->Params(), SlotBodefMin, "0");
    mainWindow->Params().BodefMin = 0;
    // A fresh window reads its entries from the record.
    FilterDesignDialog* dialog = designDialog;
    auto* bode = new BodeWindow(
        mainWindow->Services(), [dialog] { return dialog->Model(); },
        [dialog] { return dialog->CurrentLoopConfig(); },
        [dialog] { return dialog->CurrentPoleChoice(); }, dialog);
    designDialog->SetOpenBode([bode] { bode->Open(); });
    Configure(&ConfigDialog::rbConfigLPLL, &ConfigDialog::rbConfigPLLOrder2,
              &ConfigDialog::rbConfigPassiveLL);
    designDialog->ButtonFiltDesignPlotBodeClick();
    Save("bode-no-valid-range.png");
    bode->hide();
    designDialog->hide();
}

TEST_F(DesignScreenshots, SchematicWindow) {
    const struct {
        QRadioButton* ConfigDialog::*order;
        QRadioButton* ConfigDialog::*filter;
        const char* name;
    } cases[] = {
        {&ConfigDialog::rbConfigPLLOrder2, &ConfigDialog::rbConfigPassiveLL, "PassiveLL1"},
        {&ConfigDialog::rbConfigPLLOrder2, &ConfigDialog::rbConfigActiveLL, "ActiveLL1"},
        {&ConfigDialog::rbConfigPLLOrder2, &ConfigDialog::rbConfigActivePI, "ActivePI1"},
        {&ConfigDialog::rbConfigPLLOrder3, &ConfigDialog::rbConfigPassiveLL, "PassiveLL2"},
        {&ConfigDialog::rbConfigPLLOrder3, &ConfigDialog::rbConfigActiveLL, "ActiveLL2"},
        {&ConfigDialog::rbConfigPLLOrder3, &ConfigDialog::rbConfigActivePI, "ActivePI2"},
        {&ConfigDialog::rbConfigPLLOrder4, &ConfigDialog::rbConfigActiveLL, "ActiveLL3"},
        {&ConfigDialog::rbConfigPLLOrder4, &ConfigDialog::rbConfigActivePI, "ActivePI3"},
        {&ConfigDialog::rbConfigPLLOrder5, &ConfigDialog::rbConfigActiveLL, "ActiveLL4"},
        {&ConfigDialog::rbConfigPLLOrder5, &ConfigDialog::rbConfigActivePI, "ActivePI4"},
    };
    for (const auto& c : cases) {
        Configure(&ConfigDialog::rbConfigLPLL, c.order, c.filter);
        designDialog->ButtonFiltDesignCalcFilterParamsClick();
        designDialog->ButtonFiltDesignSchematicClick();
        schematicWindow->ButtonSchemaCalculateClick();
        Save(QStringLiteral("schematic-%1.png").arg(c.name));
        if (QString(c.name) == "ActiveLL4") {
            SavePrint("schematic-print", [&] { schematicWindow->ButtonSchemaPrintClick(); });
        }
        schematicWindow->hide();
    }
    designDialog->hide();
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
}

// The Bode and schematic windows at their smallest size: the plot and the drawing shrink, the
// entries and buttons keep their size beside them.
TEST_F(DesignScreenshots, SmallestWindows) {
    Configure(&ConfigDialog::rbConfigLPLL, &ConfigDialog::rbConfigPLLOrder2,
              &ConfigDialog::rbConfigPassiveLL);
    designDialog->ButtonFiltDesignPlotBodeClick();
    bodeWindow->resize(bodeWindow->minimumSize());
    Save("bode-smallest.png");
    bodeWindow->hide();
    designDialog->ButtonFiltDesignCalcFilterParamsClick();
    designDialog->ButtonFiltDesignSchematicClick();
    schematicWindow->ButtonSchemaCalculateClick();
    schematicWindow->resize(schematicWindow->minimumSize());
    Save("schematic-smallest.png");
    schematicWindow->hide();
    designDialog->hide();
}

}  // namespace
}  // namespace pw::test
