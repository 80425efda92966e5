// A whole day's work through the main window, as a user clicks it: configure a loop, design
// its filter, plot its Bode diagram, open its schematic, run a simulation, zoom and scroll,
// print the protocol to a PDF, quit, and find the choices again at the next start.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QScrollBar>
#include <QStandardPaths>

#include <cmath>
#include <functional>
#include <memory>

#include "TestHelpers.h"
#include "core/bode/BodeData.h"
#include "paint/SignalDisplay.h"
#include "platform/Dialogs.h"
#include "platform/Printer.h"
#include "platform/Screen.h"
#include "ui/app/MainWindow.h"
#include "ui/bode/BodeWindow.h"
#include "ui/config/ConfigDialog.h"
#include "ui/design/FilterDesignDialog.h"
#include "ui/schematic/SchematicWindow.h"
#include "ui/sim/SimulationPanel.h"

namespace pw::test {
namespace {

class EndToEnd : public ::testing::Test {
  protected:
    void SetUp() override { screen.SetSize(1024, 768); }

    void Start() {
        mainWindow = std::make_unique<MainWindow>(dialogs, screen, ParamsFile());
        // The modal dialogs are driven by the step that opens them instead of a modal loop.
        mainWindow->SetModalRunner([this](QDialog& d) {
            if (onModal)
                onModal(d);
            return d.result();
        });
    }

    std::filesystem::path ParamsFile() const {
        return std::filesystem::path(dir.File("PARAMS.TXT").toStdString());
    }

    ScratchDir dir;
    ScriptedDialogs dialogs;
    Screen screen;
    std::unique_ptr<MainWindow> mainWindow;
    std::function<void(QDialog&)> onModal;
};

TEST_F(EndToEnd, ConfigureDesignPlotSimulatePrintQuitAndRestart) {
    Start();
    ConfigDialog* config = mainWindow->Config();
    FilterDesignDialog* design = mainWindow->findChild<FilterDesignDialog*>();
    ASSERT_NE(design, nullptr);

    // 1. Configure: a DPLL of order 2 with JK flip-flop, active PI filter and a VCO at 50 kHz.
    onModal = [&](QDialog& d) {
        ASSERT_EQ(&d, config);
        Click(config, "rbConfigDPLL");
        Click(config, "rbConfigDPLLJK");
        Click(config, "rbConfigActivePI");
        SetEdit(config, "EditConfigLDPLLf0", "50000");
        Click(config, "ButtonConfigDone");
    };
    mainWindow->SpeedButton1Click();
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.messages[0].text.toStdString();
    EXPECT_EQ(config->result(), QDialog::Accepted);
    EXPECT_EQ(mainWindow->Params().ConfigDPLL, 1u);
    EXPECT_EQ(mainWindow->Params().ConfigDPLLJK, 1u);
    EXPECT_EQ(mainWindow->Params().ConfigActivePI, 1u);

    // 2. Design the filter for 1500 Hz, plot the Bode diagram, open and calculate the
    // schematic, and leave the dialog with "Done".
    QString tau1;
    QString tau2;
    QString f3db;
    BodeWindow* bode = mainWindow->findChild<BodeWindow*>();
    SchematicWindow* schematic = mainWindow->findChild<SchematicWindow*>();
    ASSERT_NE(bode, nullptr);
    ASSERT_NE(schematic, nullptr);
    onModal = [&](QDialog& d) {
        ASSERT_EQ(&d, design);
        SetEdit(design, "EditFiltDesignLDPLLf3db", "1500");
        Click(design, "ButtonFiltDesignCalcFilterParams");
        tau1 = EditText(design, "EditFiltDesignTau1");
        tau2 = EditText(design, "EditFiltDesignTau2");
        Click(design, "ButtonFiltDesignPlotBode");
        Click(design, "ButtonFiltDesignSchematic");
        Click(schematic, "ButtonSchemaCalculate");
        Click(design, "ButtonFiltDesignLDPLLDone");
        f3db = EditText(design, "EditFiltDesignLDPLLf3db");
    };
    mainWindow->SpeedButton2Click();
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.messages[0].text.toStdString();
    EXPECT_EQ(design->result(), QDialog::Accepted);
    EXPECT_FALSE(tau1.isEmpty());
    EXPECT_NEAR(mainWindow->Params().f3db, 1500.0f, 0.5f);
    EXPECT_TRUE(Shown(bode));
    ASSERT_NE(bode->Data(), nullptr);
    EXPECT_GT(bode->Data()->NumPoints, 0u);
    EXPECT_TRUE(Shown(schematic));
    EXPECT_FALSE(schematic->stSchemaR1Val->text().isEmpty());
    bode->hide();
    schematic->hide();

    // 3. Simulate a phase step, four times zoomed: the proposed time follows the design.
    mainWindow->SpeedButton3Click();
    auto* panel = mainWindow->findChild<SimulationPanel*>(QStringLiteral("SimulPanel"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(EditText(mainWindow->simulationArea, "EditSimulf0"), "50000");
    const double proposedT = EditText(mainWindow->simulationArea, "EditSimulT").toDouble();
    EXPECT_NEAR(proposedT, 4.0 / 1500.0, 0.1 * 4.0 / 1500.0);
    Click(mainWindow->simulationArea, "rbSimulphistep");
    SetEdit(mainWindow->simulationArea, "EditSimuldphi", "60");
    SetEdit(mainWindow->simulationArea, "EditSimulnSamp", "16");
    SetEdit(mainWindow->simulationArea, "EditSimulZoomFact", "4");
    Click(mainWindow->simulationArea, "ButtonSimulRun");
    panel->WaitForRunEnd();
    ASSERT_EQ(panel->LastRunOutcome(), SimulationPanel::RunOutcome::Done)
        << (dialogs.messages.empty() ? "" : dialogs.messages[0].text.toStdString());
    EXPECT_TRUE(panel->ResultsValid());
    EXPECT_EQ(panel->Engine().Setup().types.pd, PDModel::JK);
    EXPECT_EQ(panel->Engine().Setup().types.lf, LFModel::ActivePI);
    EXPECT_FALSE(panel->cbSimulFilter->isChecked()) << "16 samples cannot be averaged";
    const std::size_t periods = static_cast<std::size_t>(std::floor(proposedT * 50000.0));
    EXPECT_NEAR(static_cast<double>(panel->Engine().Trace().size()), 16.0 * periods + 1, 16.0);

    // 4. Zoom and scroll to the end of the run.
    ASSERT_TRUE(Shown(mainWindow->timeScrollBar));
    const SignalDisplay* display = panel->Display();
    ASSERT_NE(display, nullptr);
    const float firstQuarterEnd = display->Axes().XHi;
    mainWindow->timeScrollBar->setValue(100);
    EXPECT_NEAR(display->Axes().XLo, 3 * firstQuarterEnd, 0.01 * firstQuarterEnd);
    EXPECT_NEAR(display->Axes().XHi, 4 * firstQuarterEnd, 0.01 * firstQuarterEnd);

    // 5. Print the protocol into a PDF.
    const QString pdf = dir.File("protocol.pdf");
    mainWindow->MainPrinter().SetOutputPdf(pdf);
    dialogs.printAnswers.push_back(true);
    Click(mainWindow->simulationArea, "ButtonSimulPrintProt");
    EXPECT_TRUE(dialogs.messages.empty());
    ASSERT_TRUE(QFile::exists(pdf));
    EXPECT_GT(QFile(pdf).size(), 1000);
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (!pdftotext.isEmpty()) {
        QProcess p;
        p.start(pdftotext, {pdf, QStringLiteral("-")});
        p.waitForFinished(30000);
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        for (const char* line :
             {"DPLL Simulation", "PD = JK-Flipflop", "LF = active PI", "OSC = VCO",
              "Center frequency = 50000 Hz", "Response on phase step 60 deg", "No noise added"})
            EXPECT_TRUE(text.contains(QString::fromLatin1(line))) << line;
    }

    // 6. Leave the panel with a new centre frequency and quit.
    SetEdit(mainWindow->simulationArea, "EditSimulf0", "48000");
    Click(mainWindow->simulationArea, "ButtonSimulRun");
    panel->WaitForRunEnd();
    ASSERT_EQ(panel->LastRunOutcome(), SimulationPanel::RunOutcome::Done);
    Click(mainWindow->simulationArea, "ButtonSimulExit");
    EXPECT_EQ(EditText(config, "EditConfigLDPLLf0"), "48000");
    mainWindow->SpeedButton6Click();
    mainWindow.reset();
    ASSERT_TRUE(QFile::exists(dir.File("PARAMS.TXT")));

    // 7. The next start finds every choice again.
    Start();
    config = mainWindow->Config();
    EXPECT_TRUE(config->rbConfigDPLL->isChecked());
    EXPECT_TRUE(config->rbConfigDPLLJK->isChecked());
    EXPECT_TRUE(config->rbConfigActivePI->isChecked());
    EXPECT_EQ(config->EditConfigLDPLLf0->text(), "48000");
    const PLLParams& p = mainWindow->Params();
    EXPECT_EQ(QString::fromLatin1(p.ParamTexts[Slotf3db]), f3db);
    EXPECT_EQ(QString::fromLatin1(p.ParamTexts[SlotTau1]), tau1);
    EXPECT_EQ(QString::fromLatin1(p.ParamTexts[SlotTau2]), tau2);
    EXPECT_EQ(EditText(mainWindow->simulationArea, "EditSimuldphi"), "60");
    EXPECT_EQ(EditText(mainWindow->simulationArea, "EditSimulnSamp"), "16");
    EXPECT_EQ(EditText(mainWindow->simulationArea, "EditSimulZoomFact"), "4");
    EXPECT_EQ(EditText(mainWindow->simulationArea, "EditSimulf0"), "48000");
    // The stimulus buttons are presets from the file, never written back: "f-step" again.
    auto* restartedPanel = mainWindow->findChild<SimulationPanel*>(QStringLiteral("SimulPanel"));
    ASSERT_NE(restartedPanel, nullptr);
    EXPECT_TRUE(restartedPanel->rbSimulfstep->isChecked());
    // And the restarted program simulates the stored loop straight away.
    mainWindow->SpeedButton3Click();
    Click(mainWindow->simulationArea, "ButtonSimulRun");
    restartedPanel->WaitForRunEnd();
    EXPECT_EQ(restartedPanel->LastRunOutcome(), SimulationPanel::RunOutcome::Done);
    EXPECT_EQ(restartedPanel->Engine().Setup().types.pd, PDModel::JK);
}

}  // namespace
}  // namespace pw::test
