// Screenshots of simulation results and of a printed protocol page for people to look at (they
// are not compared). Only runs when PW_SCREENSHOT_DIR names the folder to write to, on a
// 1024 x 768 virtual X screen, for example
//   PW_SCREENSHOT_DIR=docs/screenshots xvfb-run -s "-screen 0 1024x768x24"
//   build/tests/ui_tests --gtest_filter='SimScreenshots.*'

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStandardPaths>
#include <QWheelEvent>

#include <cmath>

#include "../ScreenshotSupport.h"
#include "../TestHelpers.h"
#include "core/chargepump/ChargePumpFile.h"
#include "platform/Dialogs.h"
#include "platform/Printer.h"
#include "platform/Screen.h"
#include "ui/app/MainWindow.h"
#include "ui/config/ConfigDialog.h"
#include "ui/design/FilterDesignDialog.h"
#include "ui/sim/SimulationPanel.h"

namespace pw::test {
namespace {

class SimScreenshots : public ::testing::Test {
  protected:
    void SetUp() override {
        outDir = ScreenshotDir();
        if (outDir.isEmpty())
            GTEST_SKIP() << "PW_SCREENSHOT_DIR is not set";
        window =
            std::make_unique<MainWindow>(dialogs, screen, dir.File("PARAMS.TXT").toStdString());
        window->SetModalRunner([](QDialog&) { return static_cast<int>(QDialog::Accepted); });
        panel = window->findChild<SimulationPanel*>(QStringLiteral("SimulPanel"));
        ASSERT_NE(panel, nullptr);
        window->show();
        Settle();
    }
    void TearDown() override { window.reset(); }

    // Designs the filter of the configured loop for its default 3-dB frequency, as the user
    // would before simulating it.
    void Design() {
        FilterDesignDialog* design = window->findChild<FilterDesignDialog*>();
        ASSERT_NE(design, nullptr);
        design->LoadDesignDialog();
        design->UpdateDesignControls();
        if (window->CurrentLoopConfig().category == LoopCategory::ADPLL)
            design->ButtonFiltDesignCalcADPLLFreqParamsClick();
        else
            design->ButtonFiltDesignCalcFilterParamsClick();
    }

    void RunPanel() {
        dialogs.Clear();
        panel->ButtonSimulRunClick();
        panel->WaitForRunEnd();
        ASSERT_EQ(panel->LastRunOutcome(), SimulationPanel::RunOutcome::Done)
            << (dialogs.messages.empty() ? "" : dialogs.messages[0].text.toStdString());
    }

    void Save(const char* name) { SaveScreenshot(outDir, QString(name)); }

    ScratchDir dir;
    QString outDir;
    ScriptedDialogs dialogs;
    Screen screen;
    std::unique_ptr<MainWindow> window;
    SimulationPanel* panel = nullptr;
};

TEST_F(SimScreenshots, LpllFrequencyStep) {
    window->Config()->rbConfigLPLL->setChecked(true);
    Design();
    window->RunSimulation1Click();
    RunPanel();
    Save("sim-lpll-fstep.png");

    // The same run four times zoomed, scrolled to its middle.
    SetEdit(window.get(), "EditSimulZoomFact", "4");
    RunPanel();
    window->timeScrollBar->setValue(40);
    Save("sim-zoomed.png");
}

TEST_F(SimScreenshots, DpllPfdPhaseStepWithNoise) {
    ConfigDialog& c = *window->Config();
    c.rbConfigDPLL->setChecked(true);
    c.rbConfigDPLLPFD->setChecked(true);
    c.rbConfigActivePI->setChecked(true);
    Design();
    window->RunSimulation1Click();
    panel->rbSimulphistep->setChecked(true);
    panel->cbSimulAddNoise->setChecked(true);
    SetEdit(window.get(), "EditSimulSNR", "10");
    RunPanel();
    Save("sim-dpll-pfd-phistep-noise.png");
}

// The charge-pump loop of order 3 after a one-channel jump, with 1 nA of leakage and 2 %
// mismatch: its four signals, the linear theory of the designed loop, the measures and spurs.
TEST_F(SimScreenshots, ChargePumpJump) {
    ChargePumpRecord r = DefaultChargePumpRecord();
    r.selected = true;
    r.settings.leakageA = 1e-9;
    r.settings.mismatchPercent = 2.0;
    ASSERT_FALSE(SaveChargePumpFile(r, dir.File("PARAMS.TXT").toStdString()));
    window->RunSimulation1Click();
    panel->linearTheoryCheck->setChecked(true);
    RunPanel();
    Save("sim-chargepump-jump.png");
}

TEST_F(SimScreenshots, AdpllFrequencyStep) {
    window->Config()->rbConfigADPLL->setChecked(true);
    Design();
    window->RunSimulation1Click();
    RunPanel();
    Save("sim-adpll-fstep.png");
}

// A DPLL with the EXOR after a frequency step: the measured figures under the plot and the
// lock time marked on the time axis.
TEST_F(SimScreenshots, DpllExorLockMarker) {
    ConfigDialog& c = *window->Config();
    c.rbConfigDPLL->setChecked(true);
    c.rbConfigDPLLExor->setChecked(true);
    Design();
    window->RunSimulation1Click();
    RunPanel();
    ASSERT_NE(panel->Display(), nullptr);
    EXPECT_TRUE(std::isfinite(panel->Display()->LockTime()));
    EXPECT_NE(panel->Display()->AcquisitionText().find("Lock time = "), std::string::npos)
        << panel->Display()->AcquisitionText();
    Save("sim-dpll-exor-lock-marker.png");
}

// A step so small that the error never leaves the band: the figures say so and no lock is
// marked at the start of the time axis.
TEST_F(SimScreenshots, NeverLeftTheBandMarksNoLock) {
    ConfigDialog& c = *window->Config();
    c.rbConfigDPLL->setChecked(true);
    c.rbConfigDPLLExor->setChecked(true);
    Design();
    window->RunSimulation1Click();
    SetEdit(window.get(), "EditSimuldf", "10");
    RunPanel();
    ASSERT_NE(panel->Display(), nullptr);
    EXPECT_FALSE(std::isfinite(panel->Display()->LockTime()));
    EXPECT_NE(panel->Display()->AcquisitionText().find("ever left the band"), std::string::npos)
        << panel->Display()->AcquisitionText();
    Save("sim-dpll-exor-never-left-the-band.png");
}

// The linear-theory curve over a DPLL's Uf: a small frequency step, which the loop follows as
// its linear model says, beside a large one that drives the loop into slips. Both screens side
// by side in one picture.
TEST_F(SimScreenshots, LinearTheoryOverlay) {
    ConfigDialog& c = *window->Config();
    c.rbConfigDPLL->setChecked(true);
    c.rbConfigDPLLExor->setChecked(true);
    Design();
    window->RunSimulation1Click();
    panel->linearTheoryCheck->setChecked(true);
    QPixmap shots[2];
    const char* steps[2] = {"200", "30000"};
    for (int i = 0; i < 2; ++i) {
        SetEdit(window.get(), "EditSimuldf", steps[i]);
        RunPanel();
        ASSERT_NE(panel->Display(), nullptr);
        ASSERT_TRUE(panel->Display()->LinearTheoryShown());
        Settle(600);
        shots[i] = QGuiApplication::primaryScreen()->grabWindow(0);
    }
    QImage both(shots[0].width() + shots[1].width(), shots[0].height(), QImage::Format_RGB32);
    both.fill(Qt::white);
    {
        QPainter painter(&both);
        painter.drawPixmap(0, 0, shots[0]);
        painter.drawPixmap(shots[0].width(), 0, shots[1]);
    }
    EXPECT_TRUE(both.save(QDir(outDir).filePath(QStringLiteral("sim-linear-theory.png"))));
}

TEST_F(SimScreenshots, PrintedProtocol) {
    window->Config()->rbConfigLPLL->setChecked(true);
    Design();
    window->RunSimulation1Click();
    RunPanel();
    const QString pdf = dir.File("protocol.pdf");
    window->MainPrinter().SetOutputPdf(pdf);
    dialogs.printAnswers.push_back(true);
    panel->ButtonSimulPrintProtClick();
    ASSERT_TRUE(QFile::exists(pdf));
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (tool.isEmpty())
        GTEST_SKIP() << "pdftoppm is not available";
    QProcess p;
    p.start(tool, {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"),
                   QStringLiteral("-singlefile"), pdf,
                   QDir(outDir).filePath(QStringLiteral("protocol-print"))});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(QFile::exists(QDir(outDir).filePath(QStringLiteral("protocol-print.png"))));
}

// Reading values off the plot: zoomed twice with the wheel around the lock-in, markers A and
// B on two records, the mouse hovering between them.
TEST_F(SimScreenshots, CursorReadoutWithMarkers) {
    window->Config()->rbConfigLPLL->setChecked(true);
    Design();
    window->RunSimulation1Click();
    RunPanel();
    QWidget* area = window->clientArea;
    const QRect& r = panel->PlotRect();
    auto send = [&](QEvent::Type type, int x, Qt::MouseButton button, Qt::MouseButtons buttons,
                    Qt::KeyboardModifiers mods) {
        QMouseEvent e(type, QPointF(x, r.center().y()),
                      area->mapToGlobal(QPointF(x, r.center().y())), button, buttons, mods);
        QApplication::sendEvent(area, &e);
    };
    const int x = r.left() + r.width() / 5;
    QWheelEvent wheel(QPointF(x, r.center().y()), area->mapToGlobal(QPointF(x, r.center().y())),
                      QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(area, &wheel);
    for (const auto& [at, mods] : {std::pair{r.left() + r.width() / 10, Qt::NoModifier},
                                   std::pair{r.left() + r.width() / 2, Qt::ShiftModifier}}) {
        send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, mods);
        send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, mods);
    }
    send(QEvent::MouseMove, r.left() + r.width() * 3 / 10, Qt::NoButton, Qt::NoButton,
         Qt::NoModifier);
    Save("sim-cursor-markers.png");
}

}  // namespace
}  // namespace pw::test
