// Screenshots of the filter design dialog, the Bode plot and the schematic window, and of their
// printed pages, for people to look at (they are not compared). Only runs when
// PW_SCREENSHOT_DIR names the folder to write to, on a 1024 × 768 virtual X screen:
//   PW_SCREENSHOT_DIR=docs/screenshots xvfb-run -s "-screen 0 1024x768x24"
//   build/tests/ui_tests --gtest_filter='DesignScreenshots.*'

#include <gtest/gtest.h>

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
#include "ui/app/TForm1.h"
#include "ui/bode/TForm4.h"
#include "ui/config/TForm2.h"
#include "ui/design/TForm3.h"
#include "ui/schematic/TForm5.h"

namespace pw::test {
namespace {

class DesignScreenshots : public ::testing::Test {
  protected:
    void SetUp() override {
        outDir = ScreenshotDir();
        if (outDir.isEmpty())
            GTEST_SKIP() << "PW_SCREENSHOT_DIR is not set";
        form = std::make_unique<TForm1>(dialogs, screen, dir.File("PARAMS.TXT").toStdString());
        form->show();
        form3 = form->findChild<TForm3*>();
        ASSERT_NE(form3, nullptr);
        form4 = form3->findChild<TForm4*>();
        form5 = form3->findChild<TForm5*>();
        Settle();
    }
    void TearDown() override { form.reset(); }

    // Sets the configuration dialog's buttons and opens the design dialog as "PLL Design" does,
    // without its modal loop.
    void Configure(QRadioButton* TForm2::*category, QRadioButton* TForm2::*order,
                   QRadioButton* TForm2::*filter) {
        TForm2& c = *form->Form2();
        (c.*category)->setChecked(true);
        (c.*order)->setChecked(true);
        (c.*filter)->setChecked(true);
        form3->LoadDesignDialog();
        form3->UpdateDesignControls();
        form3->show();
        form3->raise();
    }

    void Save(const QString& name) {
        SaveScreenshot(outDir, QString(name), 500);
    }

    // Prints through `print` into a PDF and turns its page into a PNG beside the screenshots.
    void SavePrint(const QString& name, const std::function<void()>& print) {
        const QString pdf = dir.File(name + ".pdf");
        form->MainPrinter().SetOutputPdf(pdf);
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
    std::unique_ptr<TForm1> form;
    TForm3* form3 = nullptr;
    TForm4* form4 = nullptr;
    TForm5* form5 = nullptr;
};

TEST_F(DesignScreenshots, DesignDialog) {
    Configure(&TForm2::rbConfigLPLL, &TForm2::rbConfigPLLOrder2, &TForm2::rbConfigPassiveLL);
    Save("design-lpll-order2.png");

    Configure(&TForm2::rbConfigLPLL, &TForm2::rbConfigPLLOrder4, &TForm2::rbConfigActiveLL);
    form3->rbFiltDesignComplexPoles->setChecked(true);
    form3->ButtonFiltDesignCalcFilterParamsClick();
    Save("design-order4-complex.png");

    Configure(&TForm2::rbConfigADPLL, &TForm2::rbConfigPLLOrder2, &TForm2::rbConfigPassiveLL);
    Save("design-adpll.png");
    form3->hide();
}

TEST_F(DesignScreenshots, BodePlot) {
    Configure(&TForm2::rbConfigLPLL, &TForm2::rbConfigPLLOrder2, &TForm2::rbConfigPassiveLL);
    form3->ButtonFiltDesignPlotBodeClick();
    Save("bode-defaults.png");
    SavePrint("bode-print", [&] { form4->ButtonBodePrintClick(); });
    form4->hide();

    Configure(&TForm2::rbConfigLPLL, &TForm2::rbConfigPLLOrder5, &TForm2::rbConfigActivePI);
    form3->rbFiltDesignRealPoles->setChecked(true);
    form3->ButtonFiltDesignCalcFilterParamsClick();
    form3->ButtonFiltDesignPlotBodeClick();
    Save("bode-order5.png");
    form4->hide();
    form3->hide();
}

TEST_F(DesignScreenshots, BodePlotWithoutAValidRange) {
    SetSlotText(form->Params(), SlotBodefMin, "0");
    form->Params().BodefMin = 0;
    // A fresh window reads its entries from the record.
    auto* bode = new TForm4(form->Services(), *form3, form3);
    form3->SetBodeWindow(bode);
    Configure(&TForm2::rbConfigLPLL, &TForm2::rbConfigPLLOrder2, &TForm2::rbConfigPassiveLL);
    form3->ButtonFiltDesignPlotBodeClick();
    Save("bode-no-valid-range.png");
    bode->hide();
    form3->hide();
}

TEST_F(DesignScreenshots, SchematicWindow) {
    const struct {
        QRadioButton* TForm2::*order;
        QRadioButton* TForm2::*filter;
        const char* name;
    } cases[] = {
        {&TForm2::rbConfigPLLOrder2, &TForm2::rbConfigPassiveLL, "PassiveLL1"},
        {&TForm2::rbConfigPLLOrder2, &TForm2::rbConfigActiveLL, "ActiveLL1"},
        {&TForm2::rbConfigPLLOrder2, &TForm2::rbConfigActivePI, "ActivePI1"},
        {&TForm2::rbConfigPLLOrder3, &TForm2::rbConfigPassiveLL, "PassiveLL2"},
        {&TForm2::rbConfigPLLOrder3, &TForm2::rbConfigActiveLL, "ActiveLL2"},
        {&TForm2::rbConfigPLLOrder3, &TForm2::rbConfigActivePI, "ActivePI2"},
        {&TForm2::rbConfigPLLOrder4, &TForm2::rbConfigActiveLL, "ActiveLL3"},
        {&TForm2::rbConfigPLLOrder4, &TForm2::rbConfigActivePI, "ActivePI3"},
        {&TForm2::rbConfigPLLOrder5, &TForm2::rbConfigActiveLL, "ActiveLL4"},
        {&TForm2::rbConfigPLLOrder5, &TForm2::rbConfigActivePI, "ActivePI4"},
    };
    for (const auto& c : cases) {
        Configure(&TForm2::rbConfigLPLL, c.order, c.filter);
        form3->ButtonFiltDesignCalcFilterParamsClick();
        form3->ButtonFiltDesignSchematicClick();
        form5->ButtonSchemaCalculateClick();
        Save(QStringLiteral("schematic-%1.png").arg(c.name));
        if (QString(c.name) == "ActiveLL4") {
            SavePrint("schematic-print", [&] { form5->ButtonSchemaPrintClick(); });
        }
        form5->hide();
    }
    form3->hide();
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
}

}  // namespace
}  // namespace pw::test
