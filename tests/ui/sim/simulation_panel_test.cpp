// The simulation panel on the main window: layout, preparing it, reading and checking the
// entries, the run's order (progress note, warning, cursor), Exit, noise entries and help.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>

#include <cmath>

#include "CaseNames.h"
#include "SimulFixture.h"
#include "core/design/LoopModel.h"
#include "core/params/NumberFormat.h"
#include "core/sim/SimulRun.h"
#include "core/sim/SimulSetup.h"
#include "paint/Canvas.h"
#include "platform/Help.h"

namespace pw::test {
namespace {

constexpr float kPi = 3.14159f;

using SimulPanelTest = SimulFixture;

TEST_F(SimulPanelTest, PanelAndControlsAreLaidOutFromTheScreen) {
    // 1024 x 768: the panel starts at the middle of the screen and is 0.45 of it wide.
    EXPECT_EQ(window->simulationArea->x(), 512);
    EXPECT_EQ(window->simulationArea->width(), 460);
    const int w = window->simulationArea->width();
    const int h = window->simulationArea->height();
    struct Case {
        const char* name;
        double left, top, width, height;
    };
    const Case cases[] = {
        {"RadioGroup1", 0.1, 0.02, 0.4, 0.2},        {"rbSimulphistep", 0.14, 0.13, 0.3, 0.06},
        {"EditSimulf0", 0.1, 0.25, 0.3, 0.06},       {"stSimulf0", 0.5, 0.25, 0.3, 0.06},
        {"EditSimulZoomFact", 0.1, 0.6, 0.3, 0.06},  {"cbSimulAddNoise", 0.1, 0.66, 0.4, 0.06},
        {"stSimulNoiseBW", 0.5, 0.78, 0.3, 0.06},    {"cbSimulFilter", 0.1, 0.84, 0.4, 0.06},
        {"ButtonSimulHelp", 0.05, 0.91, 0.18, 0.05}, {"ButtonSimulExit", 0.74, 0.91, 0.18, 0.05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* widget = Find<QWidget>(window->simulationArea, c.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->geometry(), QRect(static_cast<int>(std::floor(c.left * w)),
                                            static_cast<int>(std::floor(c.top * h)),
                                            static_cast<int>(std::floor(c.width * w)),
                                            static_cast<int>(std::floor(c.height * h))));
    }
}

TEST_F(SimulPanelTest, CaptionsAndFonts) {
    struct Case {
        const char* name;
        const char* caption;
    };
    const Case cases[] = {
        {"rbSimulfstep", "f-step"},
        {"rbSimulphistep", "phi-step"},
        {"stSimulf0", "f0 (Hz)"},
        {"stSimuldf", "df (Hz)"},
        {"stSimuldphi", "dphi (deg)"},
        {"stSimulnSamp", "nSamp"},
        {"stSimulT", "T (s)"},
        {"stSimulZoomFact", "ZoomFact"},
        {"cbSimulAddNoise", "Add noise"},
        {"stSimulSNR", "SNR (db)"},
        {"stSimulNoiseBW", "NoiseBW (rel)"},
        {"cbSimulFilter", "Filter"},
        {"ButtonSimulHelp", "Help"},
        {"ButtonSimulRun", "Run"},
        {"ButtonSimulPrintProt", "Print Prot"},
        {"ButtonSimulExit", "Exit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* w = Find<QWidget>(window->simulationArea, c.name);
        ASSERT_NE(w, nullptr);
        const QString text = qobject_cast<QLabel*>(w) ? qobject_cast<QLabel*>(w)->text()
                                                      : qobject_cast<QAbstractButton*>(w)->text();
        EXPECT_EQ(text, QString::fromLatin1(c.caption));
        EXPECT_EQ(w->font().family(), QStringLiteral("Arial"));
        EXPECT_EQ(w->font().pixelSize(), 13);
        EXPECT_TRUE(w->font().bold());
    }
}

TEST_F(SimulPanelTest, StartsWithTheRecordsTextsAndStimulus) {
    // Defaults: "100000", "2000", "90", "4", "0.001", "1", "20", "0.5" and "f-step".
    EXPECT_EQ(Edit("EditSimulf0")->text(), "100000");
    EXPECT_EQ(Edit("EditSimuldf")->text(), "2000");
    EXPECT_EQ(Edit("EditSimulnSamp")->text(), "4");
    EXPECT_EQ(Edit("EditSimulNoiseBW")->text(), "0.5");
    EXPECT_TRUE(panel->rbSimulfstep->isChecked());
    EXPECT_FALSE(panel->rbSimulphistep->isChecked());
    EXPECT_FALSE(Shown(window->simulationArea));
}

TEST_F(SimulPanelTest, OpeningForAnLPLLShowsNSampChecksFilterAndProposesT) {
    SetSlotText(P(), SlotLDPLLf0, "25000");
    panel->cbSimulFilter->setChecked(false);
    panel->cbSimulAddNoise->setChecked(true);
    Open();
    EXPECT_TRUE(Shown(window->simulationArea));
    EXPECT_EQ(Edit("EditSimulf0")->text(), "25000");
    EXPECT_STREQ(P().ParamTexts[SlotSimulf0], "25000");
    EXPECT_TRUE(Shown(window.get(), "EditSimulnSamp"));
    EXPECT_TRUE(Shown(window.get(), "stSimulnSamp"));
    EXPECT_TRUE(Shown(panel->cbSimulFilter));
    EXPECT_TRUE(panel->cbSimulFilter->isChecked());
    EXPECT_FALSE(panel->cbSimulAddNoise->isChecked());
    EXPECT_TRUE(Shown(panel->cbSimulAddNoise));
    for (const char* name : {"EditSimulSNR", "stSimulSNR", "EditSimulNoiseBW", "stSimulNoiseBW"})
        EXPECT_FALSE(Shown(window.get(), name)) << name;

    // The defaults' loop has f3db of about 4055 Hz: T = 4 / f3db, three significant digits.
    const LoopConfig c = window->CurrentLoopConfig();
    const FreqSearch f3db = CalcF3db(LoadLoopModel(P(), c), c, PoleChoiceFromFlags(P()));
    ASSERT_TRUE(f3db.ok);
    EXPECT_NEAR(f3db.f, 4055.0f, 5.0f);
    EXPECT_EQ(Edit("EditSimulT")->text().toStdString(), FormatFixed(4.0f / f3db.f, 3, 9));
    EXPECT_EQ(Edit("EditSimulT")->text(), "0.000986000");
    EXPECT_FLOAT_EQ(P().SimulT, 4.0f / f3db.f);
}

TEST_F(SimulPanelTest, OpeningForAnADPLLHidesNSampAndFilter) {
    Configure(Loop::ADPLLExor);
    SetSlotText(P(), SlotADPLLf0, "12345");
    Open();
    EXPECT_EQ(Edit("EditSimulf0")->text(), "12345");
    EXPECT_FALSE(Shown(window.get(), "EditSimulnSamp"));
    EXPECT_FALSE(Shown(window.get(), "stSimulnSamp"));
    EXPECT_FALSE(Shown(panel->cbSimulFilter));
}

// The configuration changed through "Setup PLL" while the panel is open: the panel shows the
// entries of the new configuration at once, not those of the one it was opened with.
TEST_F(SimulPanelTest, AConfigurationChangedWhileThePanelIsOpenShowsItsEntries) {
    Configure(Loop::LPLL);
    Open();
    ASSERT_TRUE(Shown(window.get(), "EditSimulnSamp"));
    for (const bool adpll : {true, false}) {
        SCOPED_TRACE(adpll ? "to the ADPLL" : "back to the LPLL");
        onModal = [&](QDialog&) {
            (adpll ? window->Config()->rbConfigADPLL : window->Config()->rbConfigLPLL)
                ->setChecked(true);
        };
        window->SetupPLL1Click();
        EXPECT_EQ(Shown(window.get(), "EditSimulnSamp"), !adpll);
        EXPECT_EQ(Shown(window.get(), "stSimulnSamp"), !adpll);
        EXPECT_EQ(Shown(panel->cbSimulFilter), !adpll);
    }
}

TEST_F(SimulPanelTest, ADPLLIgnoresAnInvalidHiddenNSamp) {
    Configure(Loop::ADPLLJK);
    Open();
    Set("EditSimulnSamp", "rubbish");
    const auto messages = Run();
    EXPECT_TRUE(messages.empty()) << messages.front().text.toStdString();
    EXPECT_EQ(panel->LastRunOutcome(), SimulationPanel::RunOutcome::Done);
    EXPECT_EQ(P().SimulnSamp, 1u);
    EXPECT_STRNE(P().ParamTexts[SlotSimulnSamp], "rubbish");
    EXPECT_TRUE(panel->ResultsValid());
}

struct BoundaryCase {
    const char* edit;
    const char* text;
};

void PrintTo(const BoundaryCase& c, std::ostream* os) {
    *os << names::Join(c.edit, c.text);
}

class SimulBoundaryTest : public SimulFixture,
                          public ::testing::WithParamInterface<BoundaryCase> {};

TEST_P(SimulBoundaryTest, BoundaryValueIsAccepted) {
    Open();
    Set("EditSimulT", "0.0002");
    Set(GetParam().edit, QString::fromLatin1(GetParam().text));
    const auto messages = Run();
    EXPECT_TRUE(messages.empty()) << messages.front().text.toStdString();
    EXPECT_EQ(panel->LastRunOutcome(), SimulationPanel::RunOutcome::Done);
}

INSTANTIATE_TEST_SUITE_P(Limits, SimulBoundaryTest,
                         ::testing::Values(BoundaryCase{"EditSimuldphi", "180"},
                                           BoundaryCase{"EditSimuldphi", "-180"},
                                           BoundaryCase{"EditSimulnSamp", "4"},
                                           BoundaryCase{"EditSimulnSamp", "64"},
                                           BoundaryCase{"EditSimulZoomFact", "1"},
                                           BoundaryCase{"EditSimulZoomFact", "16"},
                                           BoundaryCase{"EditSimulNoiseBW", "0.1"},
                                           BoundaryCase{"EditSimulNoiseBW", "1"}),
                         ::testing::PrintToStringParamName());

struct RefusalCase {
    std::vector<std::pair<const char*, const char*>> entries;
    const char* message;
    const char* focus;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    std::string name;
    for (const auto& [edit, text] : c.entries)
        name += (name.empty() ? "" : "_") + names::Join(edit, text);
    *os << name;
}

class SimulRefusalTest : public SimulFixture, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(SimulRefusalTest, FirstBrokenRuleIsReportedAndNothingRuns) {
    Open();
    Set("EditSimulT", "0.0002");
    // A first good run, so that a refusal visibly leaves the old result alone.
    ASSERT_TRUE(Run().empty());
    const SignalDisplay* before = panel->Display();
    const std::size_t records = panel->Engine().Trace().size();

    for (const auto& [edit, text] : GetParam().entries)
        Set(edit, QString::fromLatin1(text));
    const auto messages = Run();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QString::fromLatin1(GetParam().message));
    EXPECT_EQ(messages[0].caption, "Illegal Entry");
    EXPECT_EQ(window->focusWidget(), Edit(GetParam().focus));
    EXPECT_EQ(panel->LastRunOutcome(), SimulationPanel::RunOutcome::IllegalEntry);
    EXPECT_EQ(panel->Display(), before);
    EXPECT_EQ(panel->Engine().Trace().size(), records);
    EXPECT_TRUE(panel->ResultsValid());
}

INSTANTIATE_TEST_SUITE_P(
    Rules, SimulRefusalTest,
    ::testing::Values(
        RefusalCase{{{"EditSimulf0", "0"}}, "f0 must be > 0", "EditSimulf0"},
        RefusalCase{{{"EditSimulf0", "-5"}}, "f0 must be > 0", "EditSimulf0"},
        // The sum is checked before the phase range.
        RefusalCase{{{"EditSimuldf", "-100000"}, {"EditSimuldphi", "500"}},
                    "Sum f0 + df must be > 0",
                    "EditSimuldf"},
        RefusalCase{
            {{"EditSimuldphi", "180.5"}}, "dphi must be in range -180..180", "EditSimuldphi"},
        RefusalCase{
            {{"EditSimuldphi", "-181"}}, "dphi must be in range -180..180", "EditSimuldphi"},
        RefusalCase{{{"EditSimulnSamp", "3"}}, "nSamp must be in range 4..64", "EditSimulnSamp"},
        RefusalCase{{{"EditSimulnSamp", "65"}}, "nSamp must be in range 4..64", "EditSimulnSamp"},
        RefusalCase{{{"EditSimulT", "0"}}, "T must be > 0", "EditSimulT"},
        RefusalCase{
            {{"EditSimulZoomFact", "0"}}, "ZoomFact must be in range 1..16", "EditSimulZoomFact"},
        RefusalCase{
            {{"EditSimulZoomFact", "17"}}, "ZoomFact must be in range 1..16", "EditSimulZoomFact"},
        RefusalCase{{{"EditSimulNoiseBW", "0.09"}},
                    "NoiseBWRel must be in range 0.1..1",
                    "EditSimulNoiseBW"},
        RefusalCase{{{"EditSimulNoiseBW", "1.01"}},
                    "NoiseBWRel must be in range 0.1..1",
                    "EditSimulNoiseBW"}),
    ::testing::PrintToStringParamName());

TEST_F(SimulPanelTest, HiddenNoiseBandwidthIsCheckedAndShownForItsFocus) {
    Open();
    ASSERT_FALSE(panel->cbSimulAddNoise->isChecked());
    Set("EditSimulNoiseBW", "2");
    const auto messages = Run();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "NoiseBWRel must be in range 0.1..1");
    EXPECT_TRUE(Shown(window.get(), "EditSimulNoiseBW"));
    EXPECT_EQ(window->focusWidget(), Edit("EditSimulNoiseBW"));
}

TEST_F(SimulPanelTest, FormatErrorStopsTheReadingAtThatEntry) {
    Open();
    Set("EditSimuldf", "12x");
    Set("EditSimulT", "0.5");
    const auto messages = Run();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Invalid floating format");
    EXPECT_EQ(messages[0].caption, "Format error");
    EXPECT_EQ(window->focusWidget(), Edit("EditSimuldf"));
    // Entries after the failing one are not read.
    EXPECT_STRNE(P().ParamTexts[SlotSimulT], "0.5");
    EXPECT_EQ(panel->LastRunOutcome(), SimulationPanel::RunOutcome::FormatError);
    EXPECT_FALSE(panel->ResultsValid());
}

TEST_F(SimulPanelTest, CountsTypedWithAFractionAreIntegerFormatErrors) {
    for (const char* name : {"EditSimulnSamp", "EditSimulZoomFact"}) {
        SCOPED_TRACE(name);
        Open();
        const PLLParams before = P();
        Set("EditSimulnSamp", "4");
        Set("EditSimulZoomFact", "1");
        Set(name, "4.9");
        const auto messages = Run();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, "Invalid integer format");
        EXPECT_EQ(messages[0].caption, "Format error");
        EXPECT_EQ(window->focusWidget(), Edit(name));
        EXPECT_EQ(P().SimulnSamp, before.SimulnSamp);
        EXPECT_EQ(P().SimulZoomFact, before.SimulZoomFact);
        EXPECT_EQ(panel->LastRunOutcome(), SimulationPanel::RunOutcome::FormatError);
    }
}

TEST_F(SimulPanelTest, FiveSamplesUncheckTheFilterForGood) {
    Open();
    Set("EditSimulT", "0.0002");
    Set("EditSimulnSamp", "5");
    ASSERT_TRUE(panel->cbSimulFilter->isChecked());
    ASSERT_TRUE(Run().empty());
    EXPECT_FALSE(panel->cbSimulFilter->isChecked());
    // Unfiltered: one record per sample, nSteps + 1 in all.
    EXPECT_EQ(panel->Engine().Trace().size(), panel->Engine().Setup().steps + 1u);
    Set("EditSimulnSamp", "4");
    ASSERT_TRUE(Run().empty());
    EXPECT_FALSE(panel->cbSimulFilter->isChecked());
}

TEST_F(SimulPanelTest, PFDPhaseStepOfPlus90StartsAtTwoPiMinusHalfPi) {
    Configure(Loop::DPLLPFD);
    Open();
    panel->rbSimulphistep->setChecked(true);
    Set("EditSimuldphi", "90");
    // Shorter than one reference period: no step moves the oscillator phase after the set-up.
    Set("EditSimulT", "0.000001");
    ASSERT_TRUE(Run().empty());
    const SimulEngine& engine = panel->Engine();
    EXPECT_EQ(engine.Setup().types.pd, PDModel::PFD);
    EXPECT_NEAR(engine.State().sampled.Theta2Start, 2 * kPi - kPi / 2, 1e-5);
    EXPECT_EQ(engine.Setup().steps, 0u);
}

TEST_F(SimulPanelTest, RunOrderProgressThenWarningThenWaitCursorDuringTheLoop) {
    Open();
    // A lag time constant far below the sampling interval cannot be represented.
    SetSlotText(P(), SlotTau2, "1e-9");
    P().Tau2 = 1e-9f;
    Set("EditSimulT", "0.0002");
    bool progressShownAtWarning = false;
    Qt::CursorShape cursorAtWarning = Qt::BusyCursor;
    dialogs.onMessage = [&](const ScriptedDialogs::Message&) {
        QWidget* progress = window->findChild<QWidget*>(QStringLiteral("progressCover"));
        progressShownAtWarning = progress && progress->isVisibleTo(window.get());
        cursorAtWarning = screen.Cursor();
    };
    const auto messages = Run();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "WARNING");
    EXPECT_TRUE(messages[0].text.startsWith(
        "For the specified values of Tau1 and Tau2 the ratio of\r\n"
        "sampling frequency to center frequency should be chosen larger.\r\n"
        "This ratio should be larger than "));
    EXPECT_EQ(messages[0].text.toStdString(),
              SamplingRatioWarningText(panel->Engine().FilterNote()));
    EXPECT_TRUE(progressShownAtWarning);
    EXPECT_EQ(cursorAtWarning, Qt::ArrowCursor) << "the hourglass comes after the warning";
    // The run went on with the simplified filter.
    EXPECT_EQ(panel->LastRunOutcome(), SimulationPanel::RunOutcome::Done);
    EXPECT_TRUE(panel->ResultsValid());
    EXPECT_EQ(screen.Cursor(), Qt::ArrowCursor);
    EXPECT_EQ(panel->SavedCursor(), Qt::ArrowCursor);
    EXPECT_FALSE(
        window->findChild<QWidget*>(QStringLiteral("progressCover"))->isVisibleTo(window.get()));
}

TEST_F(SimulPanelTest, ProgressNoteFillsThePlotAreaAndWritesInBlack) {
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(Qt::red);
    {
        QPainter painter(&image);
        Canvas canvas(painter);
        PaintSimulProgress(canvas, QRect(10, 20, 280, 170), QColor(0, 0, 255));
    }
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(280, 180), QColor(0, 0, 255));
    int black = 0;
    for (int y = 20; y < 45; ++y)
        for (int x = 10; x < 250; ++x)
            black += image.pixelColor(x, y) == QColor(Qt::black);
    EXPECT_GT(black, 50) << "the note is written near the top-left corner";
    EXPECT_STREQ(SimulationPanel::kProgressText, "Hey boss, I'm working lide mad!");
}

TEST_F(SimulPanelTest, WhatTheEngineRefusesIsShownBeforeAnythingChanges) {
    Open();
    Set("EditSimulT", "0.0002");
    ASSERT_TRUE(Run().empty());
    const SignalDisplay* before = panel->Display();
    // Days of a 100 kHz loop at 64 samples a period do not fit into memory.
    Set("EditSimulT", "100000");
    Set("EditSimulnSamp", "64");
    bool progressAtMessage = true;
    dialogs.onMessage = [&](const ScriptedDialogs::Message&) {
        progressAtMessage =
            window->findChild<QWidget*>(QStringLiteral("progressCover"))->isVisibleTo(window.get());
    };
    const auto messages = Run();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_FALSE(messages[0].text.isEmpty());
    EXPECT_FALSE(progressAtMessage);
    EXPECT_EQ(panel->LastRunOutcome(), SimulationPanel::RunOutcome::Refused);
    EXPECT_EQ(panel->Display(), before);
    EXPECT_TRUE(panel->ResultsValid());
}

TEST_F(SimulPanelTest, CounterOfZeroFromTheRecordIsRefused) {
    Configure(Loop::ADPLLExor);
    Open();
    P().M = 0;
    const auto messages = Run();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(panel->LastRunOutcome(), SimulationPanel::RunOutcome::Refused);
    EXPECT_FALSE(panel->ResultsValid());
    EXPECT_EQ(panel->Display(), nullptr);
}

// Values of the record that once made Run spin forever are refused in a box; the result
// shown before stays.
struct OscRefusalCase {
    const char* name;
    float PLLParams::*member;
    float value;
};

void PrintTo(const OscRefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class SimulOscRefusalTest : public SimulFixture,
                            public ::testing::WithParamInterface<OscRefusalCase> {};

TEST_P(SimulOscRefusalTest, OscillatorFasterThanTheLoopCanFollowIsRefusedInABox) {
    const OscRefusalCase& c = GetParam();
    Configure(Loop::DPLLExor);
    Open();
    ASSERT_TRUE(Run().empty());
    const SignalDisplay* before = panel->Display();
    ASSERT_NE(before, nullptr);
    P().*c.member = c.value;
    const auto messages = Run();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "Illegal Entry");
    EXPECT_TRUE(messages[0].text.contains("half-turns per sample"))
        << messages[0].text.toStdString();
    EXPECT_FALSE(messages[0].text.contains("inf", Qt::CaseInsensitive));
    EXPECT_FALSE(messages[0].text.contains("nan", Qt::CaseInsensitive));
    EXPECT_EQ(panel->LastRunOutcome(), SimulationPanel::RunOutcome::Refused);
    EXPECT_EQ(panel->Display(), before);
    EXPECT_TRUE(panel->ResultsValid());
}

INSTANTIATE_TEST_SUITE_P(Record, SimulOscRefusalTest,
                         ::testing::Values(OscRefusalCase{"K0", &PLLParams::K0, 1e16f},
                                           OscRefusalCase{"VCOSatN", &PLLParams::VCOSatN, 1e9f},
                                           OscRefusalCase{"USupN", &PLLParams::USupN, -1e38f}),
                         [](const ::testing::TestParamInfo<OscRefusalCase>& i) {
                             return std::string(i.param.name);
                         });

// K0 = 1e16 typed into the configuration dialog and taken with Done reaches Run as a refusal.
TEST_F(SimulPanelTest, HugeK0FromTheConfigurationDialogIsRefusedInABox) {
    Configure(Loop::LPLL);
    Set("EditConfigK0", "1e16");
    dialogs.Clear();
    window->Config()->ButtonConfigDoneClick();
    if (P().K0 != 1e16f) {
        // Refused by the dialog's own range rules: then in a box of its own.
        EXPECT_FALSE(dialogs.messages.empty());
        return;
    }
    Open();
    const auto messages = Run();
    ASSERT_FALSE(messages.empty());
    EXPECT_TRUE(messages.back().text.contains("K0 = 1E16")) << messages.back().text.toStdString();
    EXPECT_EQ(panel->LastRunOutcome(), SimulationPanel::RunOutcome::Refused);
    EXPECT_EQ(panel->Display(), nullptr);
}

// A run whose records stop being finite numbers (a time constant the filter cannot hold)
// shows the failure in a box and draws nothing, also not the result before it.
TEST_F(SimulPanelTest, RunWhoseRecordsAreNotFiniteFailsInABoxAndDrawsNothing) {
    Configure(Loop::LPLL);
    Open();
    ASSERT_TRUE(Run().empty());
    ASSERT_NE(panel->Display(), nullptr);
    P().Tau1 = 1e38f;
    const auto messages = Run();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, QString::fromLatin1(kSimulFailedCaption));
    EXPECT_TRUE(messages[0].text.contains("Uf is no longer a finite number"))
        << messages[0].text.toStdString();
    EXPECT_TRUE(messages[0].text.contains("Tau1"));
    EXPECT_EQ(panel->LastRunOutcome(), SimulationPanel::RunOutcome::Failed);
    EXPECT_EQ(window->statusLine->currentMessage(), "Simulation failed");
    EXPECT_EQ(panel->Display(), nullptr);
    EXPECT_FALSE(panel->ResultsValid());
    EXPECT_FALSE(
        window->findChild<QWidget*>(QStringLiteral("progressCover"))->isVisibleTo(window.get()));
    // A sound run afterwards draws again.
    P().Tau1 = 0.0005f;
    EXPECT_TRUE(Run().empty());
    EXPECT_EQ(panel->LastRunOutcome(), SimulationPanel::RunOutcome::Done);
    EXPECT_NE(panel->Display(), nullptr);
}

TEST_F(SimulPanelTest, ExitCopiesF0BackAndEndsTheResult) {
    struct Case {
        Loop loop;
        int slot;
        const char* configEdit;
    };
    for (const Case c : {Case{Loop::LPLL, SlotLDPLLf0, "EditConfigLDPLLf0"},
                         Case{Loop::ADPLLExor, SlotADPLLf0, "EditConfigADPLLf0"}}) {
        SCOPED_TRACE(c.configEdit);
        Configure(c.loop);
        Open();
        Set("EditSimulf0", "54321");
        Set("EditSimulT", "0.0002");
        ASSERT_TRUE(Run().empty());
        ASSERT_TRUE(panel->ResultsValid());
        Click(window->simulationArea, "ButtonSimulExit");
        EXPECT_STREQ(P().ParamTexts[c.slot], "54321");
        EXPECT_EQ(EditText(window->Config(), c.configEdit), "54321");
        EXPECT_FALSE(Shown(window->simulationArea));
        EXPECT_FALSE(Shown(window->timeScrollBar));
        EXPECT_FALSE(panel->ResultsValid());
    }
}

TEST_F(SimulPanelTest, AddNoiseShowsAndHidesItsEntries) {
    Open();
    const char* names[] = {"EditSimulSNR", "stSimulSNR", "EditSimulNoiseBW", "stSimulNoiseBW"};
    Click(window->simulationArea, "cbSimulAddNoise");
    for (const char* n : names)
        EXPECT_TRUE(Shown(window.get(), n)) << n;
    Click(window->simulationArea, "cbSimulAddNoise");
    for (const char* n : names)
        EXPECT_FALSE(Shown(window.get(), n)) << n;
}

TEST_F(SimulPanelTest, NoiseRunUsesTheNoiseEntries) {
    Configure(Loop::DPLLExor);
    Open();
    Click(window->simulationArea, "cbSimulAddNoise");
    Set("EditSimulSNR", "6");
    Set("EditSimulT", "0.0002");
    ASSERT_TRUE(Run().empty());
    EXPECT_FLOAT_EQ(P().SimulSNR, 6.0f);
    EXPECT_TRUE(panel->Engine().Options().addNoise);
    EXPECT_FALSE(panel->Engine().NoiseRaw().empty());
}

TEST_F(SimulPanelTest, ZoomShowsTheScrollBarAndScrollsTheWindow) {
    Open();
    Set("EditSimulT", "0.0004");
    Set("EditSimulZoomFact", "4");
    ASSERT_TRUE(Run().empty());
    EXPECT_TRUE(Shown(window->timeScrollBar));
    EXPECT_EQ(window->timeScrollBar->minimum(), 0);
    EXPECT_EQ(window->timeScrollBar->maximum(), 100);
    EXPECT_EQ(window->timeScrollBar->value(), 0);
    const SignalDisplay* d = panel->Display();
    ASSERT_NE(d, nullptr);
    const RunSetup& run = panel->Engine().Setup();
    const double duration = run.steps / (static_cast<double>(run.f1) * P().SimulnSamp);
    const double unit = std::pow(10.0, d->Axes().XExp);
    EXPECT_NEAR(d->Axes().XLo, 0.0, 1e-6);
    EXPECT_NEAR(d->Axes().XHi, duration * unit / 4, 1e-3 * duration * unit);
    window->timeScrollBar->setValue(100);
    EXPECT_NEAR(d->Axes().XLo, 0.75 * duration * unit, 1e-3 * duration * unit);
    EXPECT_NEAR(d->Axes().XHi, duration * unit, 1e-3 * duration * unit);

    // Without zoom the bar goes away again.
    Set("EditSimulZoomFact", "1");
    ASSERT_TRUE(Run().empty());
    EXPECT_FALSE(Shown(window->timeScrollBar));
}

TEST_F(SimulPanelTest, ShortRunPaintsAnEmptyFrameWithANote) {
    Open();
    Set("EditSimulT", "0.000001");
    ASSERT_TRUE(Run().empty());
    ASSERT_NE(panel->Display(), nullptr);
    EXPECT_TRUE(panel->Display()->EmptyRun());
    EXPECT_EQ(panel->Engine().Trace().size(), 1u);
    // The main window's paint draws it without trouble.
    QImage image(window->clientArea->size(), QImage::Format_RGB32);
    image.fill(Qt::gray);
    {
        QPainter painter(&image);
        Canvas canvas(painter);
        window->FormPaint(canvas);
    }
    const QRect& r = panel->PlotRect();
    EXPECT_EQ(image.pixelColor(r.right() - 3, r.center().y()),
              ColorFromRef(P().ItemColor[ItemFrameBackground]));
}

TEST_F(SimulPanelTest, EveryPaintOfTheMainWindowRedrawsTheResultUntilExit) {
    Open();
    Set("EditSimulT", "0.0002");
    ASSERT_TRUE(Run().empty());
    // A colour changed after the run shows at the next paint.
    P().ItemColor[ItemCurve1] = RefFromColor(QColor(255, 0, 255));
    auto paint = [&] {
        QImage image(window->clientArea->size(), QImage::Format_RGB32);
        image.fill(Qt::gray);
        QPainter painter(&image);
        Canvas canvas(painter);
        window->FormPaint(canvas);
        return image;
    };
    auto count = [&](const QImage& image, const QColor& colour) {
        int n = 0;
        const QRect& r = panel->PlotRect();
        for (int y = r.top(); y < r.bottom(); ++y)
            for (int x = r.left(); x < r.right(); ++x)
                n += image.pixelColor(x, y) == colour;
        return n;
    };
    for (int i = 0; i < 2; ++i) {
        const QImage image = paint();
        EXPECT_GT(count(image, QColor(255, 0, 255)), 100);
        EXPECT_GT(count(image, ColorFromRef(P().ItemColor[ItemFrameBackground])), 1000);
    }
    Click(window->simulationArea, "ButtonSimulExit");
    EXPECT_EQ(count(paint(), QColor(255, 0, 255)), 0);
}

TEST_F(SimulPanelTest, HelpOpensTheSimulationTopic) {
    Open();
    Click(window->simulationArea, "ButtonSimulHelp");
    EXPECT_EQ(window->HelpViewer().CurrentTopic(), "ParametersOfPLLSimulation");
    if (QWidget* w = window->HelpViewer().Window())
        w->close();
}

TEST_F(SimulPanelTest, PrintProtWithoutAResultSaysSo) {
    Open();
    Click(window->simulationArea, "ButtonSimulPrintProt");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "There is nothing to print. Hit the RUN button first.");
    EXPECT_EQ(dialogs.messages[0].caption, "No printing");
    EXPECT_EQ(dialogs.printDialogCalls, 0);

    Set("EditSimulT", "0.0002");
    ASSERT_TRUE(Run().empty());
    Click(window->simulationArea, "ButtonSimulExit");
    dialogs.Clear();
    window->RunSimulation1Click();
    Click(window->simulationArea, "ButtonSimulPrintProt");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].caption, "No printing");
    EXPECT_EQ(dialogs.printDialogCalls, 0);
}

TEST_F(SimulPanelTest, OptionsPanelEndsTheResult) {
    Open();
    Set("EditSimulT", "0.0002");
    ASSERT_TRUE(Run().empty());
    window->Preferences1Click();
    EXPECT_FALSE(panel->ResultsValid());
    Click(window->simulationArea, "ButtonSimulPrintProt");
    EXPECT_EQ(dialogs.LastMessage().caption, "No printing");
}

}  // namespace
}  // namespace pw::test

namespace pw::test {
namespace {

// "Lock tol (Hz)": a tolerance typed is asked of the run (its frequency lock time measured, its
// lock held to its final frequency error), empty asks none, and one that is not a positive
// number is refused before anything runs, with the entry focused.
TEST_F(SimulPanelTest, LockToleranceIsAskedOfTheRunOrRefused) {
    Configure(Loop::LPLL);
    Open();
    Set("EditSimulT", "0.005");
    Set("lockTolEdit", "20");
    ASSERT_TRUE(Run().empty());
    const RunMeasures& m = panel->Engine().Measures();
    EXPECT_EQ(m.frequencyTolerance, 20.0);
    // The default loop's 2 kHz step rings down inside 20 Hz within the run.
    EXPECT_TRUE(std::isfinite(m.frequencyLockTime));
    EXPECT_GT(m.frequencyLockTime, m.lockTime);
    EXPECT_TRUE(m.locked);

    Set("lockTolEdit", "");
    ASSERT_TRUE(Run().empty());
    EXPECT_TRUE(std::isnan(panel->Engine().Measures().frequencyTolerance));

    for (const char* bad : {"0", "-5", "abc"}) {
        Set("lockTolEdit", bad);
        const auto messages = Run();
        ASSERT_EQ(messages.size(), 1u) << bad;
        EXPECT_NE(messages[0].text.indexOf(QStringLiteral("Lock tol")), -1) << bad;
        EXPECT_EQ(window->focusWidget(), Edit("lockTolEdit")) << bad;
    }
}

}  // namespace
}  // namespace pw::test
