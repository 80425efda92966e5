// The run computed on a thread of its own: the same trace and record as a run on the window's
// thread, a cancel that leaves plot and record as they were, the sampling-ratio warning handed
// to the window's thread, and a window closed while a run goes.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QThread>

#include <sstream>
#include <string>

#include "SimulFixture.h"
#include "core/design/DesignChecks.h"
#include "core/params/ParamFile.h"
#include "core/params/ParamTable.h"
#include "core/sim/SimulRun.h"
#include "core/sim/SimulSetup.h"
#include "ui/sim/RunWorker.h"

namespace pw::test {
namespace {

// What the file holds of a record, and the simulation entries' values beside the file's slots.
std::string RecordText(const PLLParams& p) {
    std::ostringstream out;
    WriteParams(out, p);
    out.precision(9);
    out << "|f0 " << p.Simulf0 << " df " << p.Simuldf << " dphi " << p.Simuldphi << " nSamp "
        << p.SimulnSamp << " T " << p.SimulT << " zoom " << p.SimulZoomFact << " SNR " << p.SimulSNR
        << " BW " << p.SimulNoiseBW;
    return out.str();
}

// What an engine tells of its last run and the state the run left it in.
std::string RunText(const SimulEngine& e) {
    const RunSetup& r = e.Setup();
    const SampledSignals& s = e.State().sampled;
    std::ostringstream out;
    out.precision(9);
    out << "loop " << static_cast<int>(r.types.loop) << " pd " << static_cast<int>(r.types.pd)
        << " lf " << static_cast<int>(r.types.lf) << " osc " << static_cast<int>(r.types.osc)
        << " f1 " << r.f1 << " steps " << r.steps << " periods " << r.periods << " mid "
        << r.supplyMid << " band " << r.lockBand << " theta2 " << s.Theta2Start << " warn "
        << e.FilterNote().warned << " step " << s.step << " Ud " << s.Ud << " Uf " << s.Uf;
    return out.str();
}

bool SameTrace(const FloatVectorType& a, const FloatVectorType& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].first != b[i].first || a[i].second != b[i].second)
            return false;
    return true;
}

class SimulRunThreadTest : public SimulFixture {
  protected:
    QProgressBar* Bar() { return Find<QProgressBar>(window->clientArea, "progressBar"); }
    QPushButton* CancelButton() { return Find<QPushButton>(window->clientArea, "cancelButton"); }
    bool MenuEnabled(const char* name) {
        QMenu* m = window->findChild<QMenu*>(QString::fromLatin1(name));
        return m && m->menuAction()->isEnabled();
    }
};

struct SameAsSyncCase {
    const char* name;
    Loop loop;
    const char* T;
    bool noise;
};

void PrintTo(const SameAsSyncCase& c, std::ostream* os) {
    *os << c.name;
}

class SimulRunMatchesSync : public SimulRunThreadTest,
                            public ::testing::WithParamInterface<SameAsSyncCase> {};

// The run off the window's thread computes exactly what the engine computes on the window's
// record directly: the same records, bit for bit, and the same record afterwards.
TEST_P(SimulRunMatchesSync, OffThreadRunShowsTheTraceOfADirectRun) {
    const SameAsSyncCase& c = GetParam();
    Configure(c.loop);
    Open();
    Set("EditSimulT", c.T);
    if (c.noise)
        panel->cbSimulAddNoise->setChecked(true);
    const PLLParams before = P();
    panel->Engine().Noise().SetState(12345u);
    ASSERT_TRUE(Run().empty()) << dialogs.LastMessage().text.toStdString();
    ASSERT_EQ(panel->LastRunOutcome(), SimulationPanel::RunOutcome::Done);
    ASSERT_NE(panel->Display(), nullptr);

    // The direct run starts from the record as "Run" read it: the entries taken into it.
    PLLParams direct = before;
    for (const SimulEntry& entry : kSimulEntries) {
        if (c.loop >= Loop::ADPLLExor && !entry.readForADPLL)
            continue;
        const int slot = static_cast<int>(entry.slot);
        ASSERT_FALSE(StoreSlotEntry(direct, EntryRow(entry), P().ParamTexts[slot])) << slot;
    }
    if (c.loop >= Loop::ADPLLExor)
        direct.SimulnSamp = 1;
    SimulEngine engine(&direct);
    SimulOptions options;
    options.phiStep = panel->rbSimulphistep->isChecked();
    options.addNoise = c.noise;
    options.filter = panel->cbSimulFilter->isChecked();
    engine.Noise().SetState(12345u);
    const SimulOutcome outcome = engine.Run(window->CurrentLoopConfig(), options);
    ASSERT_TRUE(outcome.completed());

    EXPECT_GT(engine.Trace().size(), 10u);
    EXPECT_TRUE(SameTrace(panel->Engine().Trace(), engine.Trace()));
    EXPECT_EQ(RecordText(P()), RecordText(direct));
    EXPECT_EQ(RunText(panel->Engine()), RunText(engine));
}

INSTANTIATE_TEST_SUITE_P(Loops, SimulRunMatchesSync,
                         ::testing::Values(SameAsSyncCase{"LPLL", Loop::LPLL, "0.002", false},
                                           SameAsSyncCase{"LPLLNoisy", Loop::LPLL, "0.002", true},
                                           SameAsSyncCase{"DPLLPFD", Loop::DPLLPFD, "0.002", false},
                                           SameAsSyncCase{"ADPLLJK", Loop::ADPLLJK, "0.002",
                                                          false}),
                         ::testing::PrintToStringParamName());

// A further noisy run continues the noise where the last one left it, as one engine running
// again does: each run computes on an engine of its own, so the generator is handed on. Were it
// started afresh, the two runs of the same record would draw the same noise.
TEST_F(SimulRunThreadTest, FurtherNoisyRunContinuesTheNoise) {
    Configure(Loop::LPLL);
    Open();
    Set("EditSimulT", "0.002");
    panel->cbSimulAddNoise->setChecked(true);
    ASSERT_TRUE(Run().empty());
    const FloatVectorType first = panel->Engine().Trace();
    const std::uint32_t afterFirst = panel->Engine().Noise().State();
    EXPECT_NE(afterFirst, NoiseGenerator::kFirstState);
    ASSERT_TRUE(Run().empty());
    EXPECT_FALSE(SameTrace(first, panel->Engine().Trace()));
}

// Cancel: the plot, the engine's trace and the record stay byte for byte as they were before
// "Run"; the controls come back.
TEST_F(SimulRunThreadTest, CancelKeepsThePreviousTraceAndRecord) {
    Configure(Loop::LPLL);
    Open();
    Set("EditSimulT", "0.002");
    ASSERT_TRUE(Run().empty());
    const SignalDisplay* shown = panel->Display();
    ASSERT_NE(shown, nullptr);
    const FloatVectorType trace = panel->Engine().Trace();
    const std::string record = RecordText(P());

    // A run of many chunks: the cancel, asked for before its first progress report, stops it
    // at that report.
    Set("EditSimulT", "20");
    Set("EditSimulf0", "90000");
    dialogs.Clear();
    panel->ButtonSimulRunClick();
    ASSERT_TRUE(panel->Running());
    EXPECT_TRUE(Bar()->isVisibleTo(window.get()));
    EXPECT_TRUE(CancelButton()->isVisibleTo(window.get()));
    EXPECT_FALSE(panel->ButtonSimulRun->isEnabled());
    EXPECT_FALSE(panel->ButtonSimulExit->isEnabled());
    EXPECT_FALSE(panel->EditSimulT->isEnabled());
    EXPECT_FALSE(MenuEnabled("Config1"));
    EXPECT_FALSE(MenuEnabled("Simul1"));
    EXPECT_TRUE(MenuEnabled("Help1"));
    EXPECT_TRUE(panel->ButtonSimulHelp->isEnabled());
    // While it runs, the window's record is still the one from before.
    EXPECT_EQ(RecordText(P()), record);
    // A second press of "Run" (from code) does not start another run.
    panel->ButtonSimulRunClick();
    CancelButton()->click();
    panel->WaitForRunEnd();

    EXPECT_FALSE(panel->Running());
    EXPECT_EQ(panel->LastRunOutcome(), SimulationPanel::RunOutcome::Cancelled);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(panel->Display(), shown);
    EXPECT_TRUE(panel->ResultsValid());
    EXPECT_TRUE(SameTrace(panel->Engine().Trace(), trace));
    EXPECT_EQ(RecordText(P()), record);
    EXPECT_FALSE(Bar()->isVisibleTo(window.get()));
    EXPECT_FALSE(CancelButton()->isVisibleTo(window.get()));
    EXPECT_TRUE(panel->ButtonSimulRun->isEnabled());
    EXPECT_TRUE(panel->EditSimulT->isEnabled());
    EXPECT_TRUE(MenuEnabled("Config1"));
    EXPECT_TRUE(MenuEnabled("Simul1"));
    // The entries show the record again (the run on screen, what quitting stores), not the
    // cancelled run's texts that nothing has stored.
    EXPECT_EQ(Edit("EditSimulT")->text(), QString::fromLatin1(P().ParamTexts[SlotSimulT]));
    EXPECT_EQ(Edit("EditSimulT")->text(), "0.002");
    EXPECT_EQ(Edit("EditSimulf0")->text(), QString::fromLatin1(P().ParamTexts[SlotSimulf0]));
    EXPECT_NE(Edit("EditSimulf0")->text(), "90000");
    Set("EditSimulf0", "90000");
    ASSERT_TRUE(Run().empty());
    EXPECT_EQ(panel->LastRunOutcome(), SimulationPanel::RunOutcome::Done);
    EXPECT_EQ(P().Simulf0, 90000.0f);
}

// The status line follows the run: while a run computes it says so (not the end of the run
// before), and then how it ended.
TEST_F(SimulRunThreadTest, TheStatusLineSaysARunIsComputing) {
    Configure(Loop::LPLL);
    Open();
    Set("EditSimulT", "0.002");
    ASSERT_TRUE(Run().empty());
    EXPECT_TRUE(window->statusLine->currentMessage().startsWith("Simulation completed"));
    Set("EditSimulT", "20");
    panel->ButtonSimulRunClick();
    ASSERT_TRUE(panel->Running());
    EXPECT_EQ(window->statusLine->currentMessage(), "Simulation running...");
    CancelButton()->click();
    panel->WaitForRunEnd();
    EXPECT_EQ(window->statusLine->currentMessage(), "Simulation cancelled");
}

// The progress bar follows the work the engine reports, and the time left is written once
// there is a pace to judge it by.
TEST(RunProgressTest, FractionAndTimeLeft) {
    struct Case {
        std::uint64_t done, total;
        double elapsed, fraction, left;
    };
    const Case cases[] = {
        {0, 0, 1.0, 0.0, -1.0},    {0, 100, 1.0, 0.0, -1.0},  {25, 100, 2.0, 0.25, 6.0},
        {50, 100, 3.0, 0.5, 3.0},  {100, 100, 7.0, 1.0, 0.0}, {150, 100, 7.0, 1.0, 0.0},
        {10, 100, 0.0, 0.1, -1.0},
    };
    for (const Case& c : cases) {
        RunProgress p;
        p.done = c.done;
        p.total = c.total;
        p.elapsedSeconds = c.elapsed;
        EXPECT_DOUBLE_EQ(p.Fraction(), c.fraction) << c.done << "/" << c.total;
        EXPECT_DOUBLE_EQ(p.SecondsLeft(), c.left) << c.done << "/" << c.total;
    }
}

// A sampling ratio the filter cannot hold raises the warning on the run's thread; it is shown
// on the window's thread with today's text while the run waits, and the run goes on after.
TEST_F(SimulRunThreadTest, SamplingRatioWarningIsShownOnTheWindowsThread) {
    Configure(Loop::LPLL);
    Open();
    Set("EditSimulT", "0.002");
    P().Tau2 = 1e-9f;
    bool runningAtWarning = false;
    bool onWindowThread = false;
    dialogs.onMessage = [&](const ScriptedDialogs::Message&) {
        runningAtWarning = panel->Running();
        onWindowThread = QThread::currentThread() == qApp->thread();
    };
    const auto messages = Run();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, QString::fromLatin1(kSimulWarningCaption));
    EXPECT_TRUE(panel->Engine().FilterNote().warned);
    EXPECT_EQ(messages[0].text,
              QString::fromStdString(SamplingRatioWarningText(panel->Engine().FilterNote())));
    EXPECT_TRUE(runningAtWarning);
    EXPECT_TRUE(onWindowThread);
    EXPECT_EQ(panel->LastRunOutcome(), SimulationPanel::RunOutcome::Done);
    EXPECT_NE(panel->Display(), nullptr);
}

// Closing the main window while a run computes stops the run and waits for its thread; the
// record stays as it was.
TEST_F(SimulRunThreadTest, ClosingTheWindowDuringARunCancelsIt) {
    Configure(Loop::LPLL);
    Open();
    const std::string record = RecordText(P());
    Set("EditSimulT", "20");
    panel->ButtonSimulRunClick();
    ASSERT_TRUE(panel->Running());
    window->close();
    EXPECT_FALSE(panel->Running());
    EXPECT_EQ(panel->LastRunOutcome(), SimulationPanel::RunOutcome::Cancelled);
    EXPECT_EQ(RecordText(P()), record);
    // The queued end of the run that was waited for changes nothing.
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->LastRunOutcome(), SimulationPanel::RunOutcome::Cancelled);
}

// A window destroyed with a run going does not wait for the run to finish by itself.
TEST_F(SimulRunThreadTest, DestroyingTheWindowDuringARunEndsItsThread) {
    Configure(Loop::DPLLExor);
    Open();
    Set("EditSimulT", "20");
    panel->ButtonSimulRunClick();
    ASSERT_TRUE(panel->Running());
    window.reset();
    QCoreApplication::processEvents();
    SUCCEED() << "no crash, no hang; the sanitizer build checks for leaks and races";
}

}  // namespace
}  // namespace pw::test
