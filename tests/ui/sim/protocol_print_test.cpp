// "Print Prot": the protocol page printed to a PDF file, its plot square on portrait and
// landscape pages, and the text lines read back from the PDF.

#include <gtest/gtest.h>

#include <QFile>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "SimulFixture.h"
#include "core/sim/Protocol.h"
#include "core/sim/SimulRun.h"
#include "platform/Printer.h"

namespace pw::test {
namespace {

// The text of a PDF as poppler reads it; empty when pdftotext is not installed.
QString PdfText(const QString& pdf) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty())
        return {};
    QProcess p;
    p.start(tool, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

class ProtocolPrintTest : public SimulFixture {
  protected:
    // Runs a short simulation and prints its protocol into a PDF of the scratch folder.
    QString RunAndPrint(QPageLayout::Orientation orientation = QPageLayout::Portrait) {
        Open();
        Set("EditSimulT", "0.0002");
        EXPECT_TRUE(Run().empty());
        const QString pdf = dir.File("protocol.pdf");
        window->MainPrinter().SetOutputPdf(pdf);
        window->MainPrinter().QtPrinter().setPageOrientation(orientation);
        dialogs.Clear();
        dialogs.printAnswers.push_back(true);
        Click(window->simulationArea, "ButtonSimulPrintProt");
        return pdf;
    }

    // The side of the plot square from the page and the two fonts measured on the printer.
    int ExpectedSide() {
        QPrinter& qp = window->MainPrinter().QtPrinter();
        const int hA = QFontMetrics(window->axisFont, &qp).height();
        const int hP = 7 * QFontMetrics(window->printerFont, &qp).height();
        const int w = window->MainPrinter().PageWidth();
        const int h = window->MainPrinter().PageHeight();
        return std::min(static_cast<int>(std::floor(0.8 * h - 1.2 * hP - 2.4 * hA)),
                        static_cast<int>(std::floor(0.8 * w)));
    }
};

TEST_F(ProtocolPrintTest, PortraitPageTheWidthDecides) {
    const QString pdf = RunAndPrint(QPageLayout::Portrait);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(dialogs.printDialogCalls, 1);
    ASSERT_TRUE(QFile::exists(pdf));
    const PlotRect r = panel->Display()->PrintRect();
    const int w = window->MainPrinter().PageWidth();
    const int h = window->MainPrinter().PageHeight();
    ASSERT_LT(w, h);
    EXPECT_EQ(r.right - r.left, r.bottom - r.top) << "a square";
    EXPECT_EQ(r.right - r.left, ExpectedSide());
    EXPECT_EQ(r.right - r.left, static_cast<int>(std::floor(0.8 * w)));
    EXPECT_EQ(r.left, static_cast<int>(std::floor(0.1 * w)));
}

TEST_F(ProtocolPrintTest, LandscapePageTheHeightDecides) {
    RunAndPrint(QPageLayout::Landscape);
    const PlotRect r = panel->Display()->PrintRect();
    const int w = window->MainPrinter().PageWidth();
    const int h = window->MainPrinter().PageHeight();
    ASSERT_GT(w, h);
    EXPECT_EQ(r.right - r.left, ExpectedSide());
    EXPECT_LT(r.right - r.left, static_cast<int>(std::floor(0.8 * w)));
    EXPECT_LT(r.bottom, h);
}

TEST_F(ProtocolPrintTest, CancelledPrintDialogPrintsNothing) {
    Open();
    Set("EditSimulT", "0.0002");
    ASSERT_TRUE(Run().empty());
    const QString pdf = dir.File("cancelled.pdf");
    window->MainPrinter().SetOutputPdf(pdf);
    dialogs.Clear();
    Click(window->simulationArea, "ButtonSimulPrintProt");  // no answer queued: the user cancels
    EXPECT_EQ(dialogs.printDialogCalls, 1);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(ProtocolPrintTest, ADPLLProtocolNamesItsModels) {
    Configure(Loop::ADPLLJK);
    const QString pdf = RunAndPrint();
    ASSERT_TRUE(QFile::exists(pdf));
    const QString text = PdfText(pdf);
    if (text.isEmpty())
        GTEST_SKIP() << "pdftotext is not available";
    for (const char* line :
         {"ADPLL Simulation", "PD = JK-Flipflop", "LF = K-Counter", "OSC = I/D-Counter",
          "Response on frequency step 2000 Hz", "No noise added", "Theta_E [deg]"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(line))) << line << "\n" << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Center frequency = %1 Hz")
                                  .arg(QString::fromLatin1(P().ParamTexts[SlotSimulf0]))));
}

TEST_F(ProtocolPrintTest, PhaseStepWithNoiseLines) {
    Configure(Loop::DPLLPFD);
    Open();
    panel->rbSimulphistep->setChecked(true);
    Click(window->simulationArea, "cbSimulAddNoise");
    Set("EditSimuldphi", "45");
    Set("EditSimulSNR", "10");
    Set("EditSimulT", "0.0002");
    ASSERT_TRUE(Run().empty());
    const QString pdf = dir.File("noise.pdf");
    window->MainPrinter().SetOutputPdf(pdf);
    dialogs.printAnswers.push_back(true);
    Click(window->simulationArea, "ButtonSimulPrintProt");
    const QString text = PdfText(pdf);
    if (text.isEmpty())
        GTEST_SKIP() << "pdftotext is not available";
    for (const char* line :
         {"DPLL Simulation", "PD = Phase-Frequency Detector", "Response on phase step 45 deg",
          "SNR(db) = 10 db", "NoiseBW(rel) = 0.5", "Ud [", "Uf ["})
        EXPECT_TRUE(text.contains(QString::fromLatin1(line))) << line << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("No noise added")));
}

// The page carries what the run measured, in a column beside the protocol's own lines (the
// text block under the plot holds those only), for every kind of loop.
class ProtocolMeasures : public ProtocolPrintTest, public ::testing::WithParamInterface<Loop> {};

TEST_P(ProtocolMeasures, MeasuredLinesBesideTheProtocolLines) {
    Configure(GetParam());
    const QString pdf = RunAndPrint();
    ASSERT_TRUE(QFile::exists(pdf));
    const SimulEngine& engine = panel->Engine();
    const std::vector<std::string> measured =
        ProtocolMeasureLines(engine.Measures(), engine.LockBand(), engine.Options().addNoise);
    ASSERT_GE(measured.size(), 2u) << "a completed run measures its lock and slips";
    const QString text = PdfText(pdf);
    if (text.isEmpty())
        GTEST_SKIP() << "pdftotext is not available";
    for (const std::string& line : measured)
        EXPECT_TRUE(text.contains(QString::fromStdString(line))) << line << "\n"
                                                                 << text.toStdString();
    // Side by side: the first measured line shares its printed line with the protocol's title.
    const QStringList lines = text.split(QLatin1Char('\n'));
    bool besideTitle = false;
    for (const QString& l : lines)
        besideTitle = besideTitle || (l.contains(QStringLiteral(" Simulation")) &&
                                      l.contains(QString::fromStdString(measured[0])));
    EXPECT_TRUE(besideTitle) << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Loops, ProtocolMeasures,
                         ::testing::Values(Loop::LPLL, Loop::DPLLExor, Loop::DPLLJK, Loop::DPLLPFD,
                                           Loop::ADPLLExor, Loop::ADPLLJK),
                         ::testing::PrintToStringParamName());

}  // namespace
}  // namespace pw::test
