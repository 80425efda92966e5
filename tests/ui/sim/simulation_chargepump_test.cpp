// The charge-pump loop in the simulation panel: "Run" runs it while its settings select it, on
// the worker thread, with the same figures as the core's run of the same request; the picture
// shows the linear theory only while its box is checked; Cancel keeps the run before it; the
// export writes its trace.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QPainter>
#include <QRadioButton>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "SimulFixture.h"
#include "core/chargepump/ChargePumpFile.h"
#include "core/chargepump/ChargePumpRunPrep.h"
#include "core/chargepump/ChargePumpRunText.h"
#include "paint/Canvas.h"
#include "paint/ChargePumpRunPaint.h"
#include "ui/sim/ChargePumpRunWorker.h"

namespace pw::test {
namespace {

class SimulChargePumpTest : public SimulFixture {
  protected:
    void Select(const ChargePumpSettings& s) {
        ChargePumpRecord r = DefaultChargePumpRecord();
        r.selected = true;
        r.settings = s;
        ASSERT_FALSE(SaveChargePumpFile(r, ParamsPath()));
    }
    // The pixels of the linear theory's colour in the picture of the run on screen.
    int TheoryPixels() {
        const ChargePumpRunView view = panel->ChargePumpViewOf();
        QImage image(panel->PlotRect().size(), QImage::Format_RGB32);
        {
            QPainter painter(&image);
            Canvas canvas(painter);
            PaintChargePumpRun(canvas, QRect(QPoint(0, 0), image.size()), view, QFont());
        }
        int n = 0;
        const QRgb theory = SignalDisplay::LinearTheoryColour().rgb();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixel(x, y) == theory;
        return n;
    }
};

ChargePumpSettings Loop(int order) {
    ChargePumpSettings s = DefaultChargePumpRecord().settings;
    s.order = order;
    s.leakageA = 1e-9;
    return s;
}

// The panel's run is the core's run of the same request: the same measures to the bit, the
// spurs measured, and the voltage loop's display gone.
TEST_F(SimulChargePumpTest, RunIsTheCoresRunOfTheSettings) {
    for (int order : {2, 3, 4}) {
        Select(Loop(order));
        Open();
        const auto messages = Run();
        ASSERT_TRUE(messages.empty()) << messages[0].text.toStdString();
        ASSERT_EQ(panel->LastRunOutcome(), SimulationPanel::RunOutcome::Done);
        const ChargePumpPanelRun* shown = panel->ChargePumpResult();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(panel->Display(), nullptr);
        EXPECT_TRUE(panel->ResultsValid());

        const PreparedChargePumpRun prepared =
            PrepareChargePumpRun(Loop(order), ChargePumpRunRequest{});
        ASSERT_TRUE(prepared.ok) << prepared.error;
        const ChargePumpRunResult core = RunChargePump(prepared.run);
        ASSERT_TRUE(core.ok) << core.error;
        ASSERT_TRUE(core.measures.lockTimeS);
        ASSERT_TRUE(shown->result.measures.lockTimeS);
        EXPECT_EQ(*shown->result.measures.lockTimeS, *core.measures.lockTimeS) << order;
        EXPECT_EQ(shown->result.trace.size(), core.trace.size());
        ASSERT_TRUE(shown->spursMeasured);
        ASSERT_TRUE(shown->spurs.ok) << shown->spurs.error;
        ASSERT_EQ(shown->spurs.lines.size(), 3u);
        EXPECT_NEAR(shown->spurs.lines[0].upperDbc, shown->spurs.lines[0].estimateDbc, 0.1);
        EXPECT_EQ(shown->linear.frequencyHz.size(), shown->result.trace.size());

        const ChargePumpRunView view = panel->ChargePumpViewOf();
        bool lock = false, spur = false;
        for (const std::string& l : view.lines) {
            lock = lock || l.rfind("lock +-1000 Hz ", 0) == 0;
            spur = spur || l.rfind("spur +-1E6 Hz: ", 0) == 0;
        }
        EXPECT_TRUE(lock && spur);
    }
}

// "Lock tol (Hz)" stands for the settings' tolerance in the run; a text that is no tolerance is
// refused before anything runs.
TEST_F(SimulChargePumpTest, LockTolEntryTakesThePlaceOfTheSettings) {
    Select(Loop(3));
    Open();
    Set("lockTolEdit", "100");
    Run();
    ASSERT_NE(panel->ChargePumpResult(), nullptr);
    const ChargePumpMeasures& m = panel->ChargePumpResult()->result.measures;
    EXPECT_EQ(m.toleranceHz, 100.0);
    ChargePumpSettings s = Loop(3);
    s.lockTolerance = 100.0;
    const PreparedChargePumpRun alone = PrepareChargePumpRun(s, {});
    ASSERT_TRUE(alone.ok);
    const ChargePumpRunResult direct = RunChargePump(alone.run);
    ASSERT_TRUE(direct.measures.lockTimeS && m.lockTimeS);
    EXPECT_EQ(*m.lockTimeS, *direct.measures.lockTimeS);
    Set("lockTolEdit", "-5");
    EXPECT_EQ(Run().size(), 1u);
    EXPECT_EQ(panel->LastRunOutcome(), SimulationPanel::RunOutcome::FormatError);
}

// The theory is drawn while "Linear theory" is checked, and only then.
TEST_F(SimulChargePumpTest, LinearTheoryFollowsItsBox) {
    Select(Loop(3));
    Open();
    Run();
    ASSERT_NE(panel->ChargePumpResult(), nullptr);
    panel->linearTheoryCheck->setChecked(false);
    EXPECT_EQ(TheoryPixels(), 0);
    panel->linearTheoryCheck->setChecked(true);
    EXPECT_GT(TheoryPixels(), 100);
}

// A phase step takes dphi as typed; a dphi that is no number is refused before anything runs.
TEST_F(SimulChargePumpTest, PhaseStepReadsDphi) {
    Select(Loop(2));
    Open();
    panel->rbSimulphistep->setChecked(true);
    Set("EditSimuldphi", "45");
    Run();
    ASSERT_NE(panel->ChargePumpResult(), nullptr);
    EXPECT_EQ(panel->ChargePumpResult()->prepared.run.stimulus.kind,
              ChargePumpStimulusKind::PhaseStep);
    EXPECT_EQ(panel->ChargePumpResult()->prepared.run.stimulus.phaseStepDeg, 45.0);
    Set("EditSimuldphi", "many");
    const auto messages = Run();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(panel->LastRunOutcome(), SimulationPanel::RunOutcome::FormatError);
    EXPECT_EQ(panel->ChargePumpResult()->prepared.run.stimulus.phaseStepDeg, 45.0);
}

// A long run (fc 10 Hz: over a million periods) cancelled at once keeps the run before it.
TEST_F(SimulChargePumpTest, CancelKeepsTheRunBefore) {
    Select(Loop(2));
    Open();
    Run();
    const ChargePumpPanelRun* before = panel->ChargePumpResult();
    ASSERT_NE(before, nullptr);
    const std::size_t records = before->result.trace.size();
    ChargePumpSettings slow = Loop(2);
    slow.fcHz = 10.0;
    slow.lockJumpHz = 1e6;
    slow.lockTolerance = 10.0;
    Select(slow);
    panel->ButtonSimulRunClick();
    EXPECT_TRUE(panel->Running());
    panel->ButtonSimulCancelClick();
    panel->WaitForRunEnd();
    EXPECT_EQ(panel->LastRunOutcome(), SimulationPanel::RunOutcome::Cancelled);
    ASSERT_EQ(panel->ChargePumpResult(), before);
    EXPECT_EQ(panel->ChargePumpResult()->result.trace.size(), records);
}

// Export writes the trace the CLI writes, header first.
TEST_F(SimulChargePumpTest, ExportWritesTheTrace) {
    Select(Loop(3));
    Open();
    Run();
    ASSERT_NE(panel->ChargePumpResult(), nullptr);
    const QString file = dir.File("cp.csv");
    dialogs.saveAnswers.push_back(file);
    panel->ExportSignals();
    std::ifstream in(file.toStdString());
    std::string header;
    std::getline(in, header);
    EXPECT_EQ(header, ChargePumpTraceCsvHeader(true));
    std::size_t rows = 0;
    for (std::string line; std::getline(in, line);)
        ++rows;
    EXPECT_EQ(rows, panel->ChargePumpResult()->result.trace.size());
}

// The window's design report takes the run on screen with the command's body: the same
// measure lines as the core gives of that run.
TEST_F(SimulChargePumpTest, DesignReportTakesTheRunOnScreen) {
    Select(Loop(3));
    Open();
    Run();
    const ChargePumpPanelRun* shown = panel->ChargePumpResult();
    ASSERT_NE(shown, nullptr);
    const QString pdf = dir.File("report.pdf");
    dialogs.saveAnswers.push_back(pdf);
    window->SaveDesignReport();
    const std::string txt = dir.File("report.txt").toStdString();
    ASSERT_EQ(std::system(("pdftotext '" + pdf.toStdString() + "' '" + txt + "'").c_str()), 0);
    std::ifstream in(txt);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const std::string& line :
         ChargePumpMeasureLines(shown->result.measures, shown->prepared.run.options))
        EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_NE(text.find("spur k=1 at +-1E6 Hz: "), std::string::npos);
}

}  // namespace
}  // namespace pw::test
