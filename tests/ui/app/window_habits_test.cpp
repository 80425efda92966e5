// Windows that lay out from their own size, and the desktop habits: the InitDefaults question,
// the status line, F1 for the help topic of the window the user is in, Ctrl+Q, Ctrl+P and
// Escape.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>

#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "../TestHelpers.h"
#include "MainWindowFixture.h"
#include "core/bode/BodeData.h"
#include "core/design/ConfigChecks.h"
#include "core/design/DesignChecks.h"
#include "core/params/NumberFormat.h"
#include "core/params/ParamFile.h"
#include "core/params/ParamTable.h"
#include "core/params/SlotUnits.h"
#include "core/schematic/Components.h"
#include "core/sim/RunMeasures.h"
#include "core/sim/SimulSetup.h"
#include "ui/bode/BodeWindow.h"
#include "ui/config/ConfigDialog.h"
#include "ui/design/FilterDesignDialog.h"
#include "ui/noise/NoiseWindow.h"
#include "ui/schematic/SchematicWindow.h"
#include "ui/sim/SimulationPanel.h"
#include "ui/sweep/SweepWindow.h"

namespace pw::test {
namespace {

using WindowHabits = MainWindowFixture;

// Every named child's geometry, to compare a layout with itself after a round trip of sizes.
std::map<QString, QRect> Geometries(const QWidget* window) {
    std::map<QString, QRect> out;
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->objectName().isEmpty() && !w->objectName().startsWith("qt_") && !w->isWindow())
            out[w->objectName()] = w->geometry();
    }
    return out;
}

// Every button shown in the window lies whole inside the window's own area.
void ExpectButtonsInside(const QWidget* window) {
    const QRect area(QPoint(0, 0), window->size());
    for (const QPushButton* b : window->findChildren<QPushButton*>()) {
        if (b->window() != window)
            continue;
        const QRect r(b->mapTo(window, QPoint(0, 0)), b->size());
        EXPECT_TRUE(area.contains(r))
            << b->objectName().toStdString() << " at " << r.x() << "," << r.y() << " " << r.width()
            << "x" << r.height() << " outside " << area.width() << "x" << area.height();
    }
}

TEST_F(WindowHabits, InitDefaultsAnsweredNoChangesNothing) {
    std::strcpy(window->Params().ParamTexts[SlotK0], "77");
    window->Params().ItemColor[ItemGrid] = 0x010203;
    window->SetInitDefaults1Click();  // the script answers No when nothing is queued
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_TRUE(dialogs.questions[0].text.contains("default"));
    EXPECT_STREQ(window->Params().ParamTexts[SlotK0], "77");
    EXPECT_EQ(window->Params().ItemColor[ItemGrid], 0x010203u);
    EXPECT_EQ(window->statusLine->currentMessage(), QStringLiteral("Settings kept"));
}

TEST_F(WindowHabits, InitDefaultsAnsweredYesResets) {
    std::strcpy(window->Params().ParamTexts[SlotK0], "77");
    dialogs.questionAnswers.push_back(true);
    window->SetInitDefaults1Click();
    EXPECT_EQ(dialogs.questions.size(), 1u);
    PLLParams defaults = ZeroParams();
    LoadParams(defaults, false, "");
    EXPECT_STREQ(window->Params().ParamTexts[SlotK0], defaults.ParamTexts[SlotK0]);
    EXPECT_STRNE(window->Params().ParamTexts[SlotK0], "77");
    EXPECT_FALSE(window->statusLine->currentMessage().isEmpty());
}

TEST_F(WindowHabits, RunStatusNamesTheLockTimeAndNeverShowsANonNumber) {
    const struct {
        bool completed;
        std::optional<double> lockTime;
        const char* mustContain;
    } cases[] = {
        {true, 0.0123, "0.0123 s"},
        {true, std::nullopt, "no lock"},
        {true, std::numeric_limits<double>::quiet_NaN(), "no lock"},
        {true, std::numeric_limits<double>::infinity(), "no lock"},
        {false, 0.5, "cancelled"},
    };
    for (const auto& c : cases) {
        window->ShowRunStatus(c.completed, c.lockTime);
        const QString text = window->statusLine->currentMessage();
        EXPECT_TRUE(text.contains(QString::fromLatin1(c.mustContain))) << text.toStdString();
        EXPECT_FALSE(text.contains("nan", Qt::CaseInsensitive)) << text.toStdString();
        EXPECT_FALSE(text.contains("inf", Qt::CaseInsensitive)) << text.toStdString();
    }
}

// A key pressed in `window` as a user would: the window is the active one and the key goes to
// its focus, through the shortcuts first.
void PressKey(QWidget* window, int key) {
    window->activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), window) << window->objectName().toStdString();
    QWidget* target = window->focusWidget() ? window->focusWidget() : window;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

// F1 in every window opens that window's topic, the one its Help button opens: also in the
// configuration and design dialogs while they are modal, and in the phase-noise window, whose
// F1 once met the main window's on the same key press.
TEST_F(WindowHabits, F1InEachWindowOpensThatWindowsTopic) {
    auto* design = window->findChild<FilterDesignDialog*>();
    ASSERT_NE(design, nullptr);
    auto* bode = design->findChild<BodeWindow*>();
    auto* schematic = design->findChild<SchematicWindow*>();
    auto* noise = window->findChild<NoiseWindow*>();
    ASSERT_TRUE(bode && schematic && noise);
    window->show();
    window->OpenSweep();
    auto* sweep = window->findChild<SweepWindow*>();
    ASSERT_NE(sweep, nullptr);
    const struct {
        QWidget* window;
        const char* helpButton;  // the topic F1 must open is the one this button opens
        const char* topic;       // a window without a Help button
        bool modal;
    } cases[] = {
        {window->Config(), "ButtonConfigHelp", nullptr, true},
        {design, "ButtonFiltDesignLDPLLHelp", nullptr, true},
        {bode, "ButtonBodeHelp", nullptr, false},
        {schematic, "ButtonSchemaHelp", nullptr, false},
        {noise, "helpButton", nullptr, false},
        {sweep, nullptr, "SweepsAndMonteCarlo", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window->objectName().toStdString());
        QString wanted = QString::fromLatin1(c.topic ? c.topic : "");
        if (c.helpButton) {
            Click(c.window, c.helpButton);
            wanted = window->HelpViewer().CurrentTopic();
        }
        ASSERT_FALSE(wanted.isEmpty());
        window->HelpViewer().ShowContents();
        window->HelpViewer().Window()->close();
        if (c.modal)
            c.window->setWindowModality(Qt::ApplicationModal);
        c.window->show();
        PressKey(c.window, Qt::Key_F1);
        EXPECT_TRUE(window->HelpViewer().Window()->isVisible());
        EXPECT_EQ(window->HelpViewer().CurrentTopic(), wanted);
        c.window->hide();
        c.window->setWindowModality(Qt::NonModal);
        window->HelpViewer().Window()->close();
    }
    // The main window: the simulation panel's topic while it is shown, the contents otherwise.
    window->HelpViewer().ShowTopic(QStringLiteral("BodeDiagram"));
    PressKey(window.get(), Qt::Key_F1);
    EXPECT_EQ(window->HelpViewer().CurrentTopic(), QString());
    window->HelpViewer().Window()->close();
    window->RunSimulation1Click();
    PressKey(window.get(), Qt::Key_F1);
    EXPECT_EQ(window->HelpViewer().CurrentTopic(), QString::fromLatin1(kSimulHelpTopic));
}

TEST_F(WindowHabits, EscapeClosesTheHelpViewer) {
    window->show();
    ASSERT_TRUE(window->HelpViewer().ShowTopic(QStringLiteral("Schematic")));
    QWidget* viewer = window->HelpViewer().Window();
    ASSERT_TRUE(viewer->isVisible());
    PressKey(viewer, Qt::Key_Escape);
    EXPECT_FALSE(viewer->isVisible());
    EXPECT_TRUE(window->isVisible()) << "only the viewer closes";
}

TEST_F(WindowHabits, CtrlQIsTheQuitItemsOwnShortcut) {
    auto* quit = window->findChild<QAction*>("Quit1");
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    window->show();
    ASSERT_TRUE(window->isVisible());
    quit->trigger();  // what the shortcut does
    EXPECT_FALSE(window->isVisible());
}

TEST_F(WindowHabits, EscapeLeavesTheBodeWindowAsDoneDoesWithItsChecks) {
    auto* bode = window->findChild<FilterDesignDialog*>()->findChild<BodeWindow*>();
    ASSERT_NE(bode, nullptr);
    auto* escape = bode->findChild<QShortcut*>("BodeEscapeShortcut");
    auto* print = bode->findChild<QShortcut*>("BodePrintShortcut");
    ASSERT_TRUE(escape && print);
    EXPECT_EQ(escape->key(), QKeySequence(Qt::Key_Escape));
    EXPECT_EQ(print->key(), QKeySequence(QKeySequence::Print));

    bode->Open();
    dialogs.Clear();
    SetEdit(bode, "EditBodefMin", "abc");
    emit escape->activated();
    EXPECT_TRUE(bode->isVisible()) << "a broken entry keeps the window open";
    EXPECT_EQ(dialogs.messages.size(), 1u);
    SetEdit(bode, "EditBodefMin", "10");
    emit escape->activated();
    EXPECT_FALSE(bode->isVisible());

    // Ctrl+P goes to the print dialog (cancelled by the script: nothing printed).
    bode->Open();
    const int before = dialogs.printDialogCalls;
    emit print->activated();
    EXPECT_EQ(dialogs.printDialogCalls, before + 1);
}

TEST_F(WindowHabits, BodeWindowLaysOutFromItsOwnSize) {
    auto* bode = window->findChild<FilterDesignDialog*>()->findChild<BodeWindow*>();
    bode->Open();
    const QSize original = bode->size();
    const std::map<QString, QRect> before = Geometries(bode);
    const BodePlotRect plot0 = bode->PlotRect();

    const QRect done0 = bode->ButtonBodeDone->geometry();
    const QRect edit0 = bode->EditBodefMin->geometry();
    // The smallest size the window allows, and larger ones.
    EXPECT_EQ(bode->minimumSize(),
              QSize(Frac(0.85, original.width()), Frac(0.8, original.height())));
    for (const QSize size :
         {QSize(original.width() * 3 / 2, original.height() * 3 / 2),
          QSize(original.width() * 2, original.height() * 5 / 4), bode->minimumSize()}) {
        bode->resize(size);
        const BodePlotRect expected = BodePlotRectFor(size.width(), size.height());
        EXPECT_EQ(bode->PlotRect().PlotLeft, expected.PlotLeft);
        EXPECT_EQ(bode->PlotRect().PlotRight, expected.PlotRight);
        EXPECT_EQ(bode->PlotRect().PlotBottom, expected.PlotBottom);
        ExpectButtonsInside(bode);
        // The column of controls keeps its size and its distance from the right edge, and the
        // plot (with its right margin) never reaches it.
        EXPECT_EQ(bode->ButtonBodeDone->size(), done0.size());
        EXPECT_EQ(bode->EditBodefMin->size(), edit0.size());
        EXPECT_EQ(size.width() - bode->ButtonBodeDone->x(), original.width() - done0.x());
        EXPECT_LT(bode->PlotRect().PlotRight, bode->stBodefMin->x());
        // The rows of the column do not overlap, nor the memos the window's bottom.
        EXPECT_LE(bode->EditBodefMin->geometry().bottom(), bode->EditBodefMax->y());
        EXPECT_LE(bode->EditBodefMax->geometry().bottom(), bode->EditBodeNumPoints->y());
        EXPECT_LE(bode->EditBodeNumPoints->geometry().bottom(), bode->ButtonBodeHelp->y());
        EXPECT_LE(bode->configMemo->geometry().bottom(), size.height());
        EXPECT_LE(bode->configMemo->geometry().right(), bode->frequencyMemo->x());
    }
    bode->resize(QSize(original.width() * 3 / 2, original.height() * 3 / 2));
    EXPECT_GT(bode->PlotRect().PlotRight - bode->PlotRect().PlotLeft,
              plot0.PlotRight - plot0.PlotLeft);
    bode->resize(original);
    EXPECT_EQ(Geometries(bode), before) << "back at its size, the window is as it was";
}

TEST_F(WindowHabits, DialogsLayOutAgainAndComeBackUnchanged) {
    auto* design = window->findChild<FilterDesignDialog*>();
    for (QWidget* w : {static_cast<QWidget*>(window->Config()), static_cast<QWidget*>(design),
                       static_cast<QWidget*>(design->findChild<SchematicWindow*>())}) {
        w->show();  // a hidden window takes its new size only when shown
        const QSize original = w->size();
        const std::map<QString, QRect> before = Geometries(w);
        w->resize(QSize(original.width() * 5 / 4, original.height() * 5 / 4));
        ExpectButtonsInside(w);
        EXPECT_NE(Geometries(w), before) << w->objectName().toStdString();
        w->resize(original);
        EXPECT_EQ(Geometries(w), before) << w->objectName().toStdString();
        w->hide();
    }
}

TEST_F(WindowHabits, SchematicKeepsItsBoxesAndButtonsBesideTheDrawing) {
    auto* schematic = window->findChild<FilterDesignDialog*>()->findChild<SchematicWindow*>();
    ASSERT_NE(schematic, nullptr);
    schematic->Open();
    const QSize original = schematic->size();
    const QRect box0 = Find<QWidget>(schematic, "gbFilterSection2")->geometry();
    const QRect done0 = schematic->ButtonSchemaDone->geometry();
    EXPECT_EQ(schematic->minimumSize(),
              QSize(Frac(0.9, original.width()), Frac(0.9, original.height())));
    // The default size, the one a window manager's 25-pixel frame leaves of it, and others.
    for (const QSize size :
         {original, QSize(original.width(), original.height() - 25),
          QSize(original.width() * 3 / 2, original.height() * 3 / 2),
          QSize(original.width() * 2, original.height()), schematic->minimumSize()}) {
        schematic->resize(size);
        const QRect box = Find<QWidget>(schematic, "gbFilterSection2")->geometry();
        const QRect done = schematic->ButtonSchemaDone->geometry();
        EXPECT_EQ(box.size(), box0.size());
        EXPECT_EQ(done.size(), done0.size());
        EXPECT_EQ(size.width() - done.x(), original.width() - done0.x());
        EXPECT_LT(schematic->DrawingRect().right(),
                  Find<QWidget>(schematic, "gbFilterSection1")->x());
        // The caption under the drawing keeps clear of the tolerance row under it: on a
        // 1024 x 768 screen it once touched the row.
        QFont captionFont(QStringLiteral("Arial Black"));
        captionFont.setPointSize(12);
        const int captionBottom = schematic->DrawingRect().top() +
                                  schematic->DrawingRect().height() + 2 +
                                  QFontMetrics(captionFont).height();
        for (const char* name :
             {"resistorToleranceEdit", "resistorToleranceLabel", "spreadButton", "spiceButton"})
            EXPECT_LE(captionBottom + 3, Find<QWidget>(schematic, name)->y())
                << name << " at " << size.width() << "x" << size.height();
        EXPECT_LT(box.bottom(), done.top());
        ExpectButtonsInside(schematic);
    }
    schematic->resize(original);
    EXPECT_EQ(schematic->ButtonSchemaDone->geometry(), done0);
}

TEST(SchematicDrawRect, KeepsItsAspectAndStaysAboveTheToleranceRow) {
    const int caption = 20;
    const struct {
        int w, h;
    } sizes[] = {{1013, 681}, {1500, 500}, {2400, 700}, {800, 900}, {400, 200}};
    for (const auto& s : sizes) {
        const QRect r = SchematicDrawRect(s.w, s.h, caption);
        // Where the window is tall enough the drawing spans 0.1 .. 0.6 of the width and its
        // bottom lies at 0.47 of the width.
        const int top = Frac(0.1, s.h);
        const int fullW = Frac(0.6, s.w) - Frac(0.1, s.w);
        const int fullH = Frac(0.47, s.w) - top;
        EXPECT_EQ(r.left(), Frac(0.1, s.w));
        EXPECT_EQ(r.top(), top);
        // The tolerance row (and the as-built table and buttons below it) starts at 0.735 of
        // the height, a gap under the caption at the least.
        const int rowTop = Frac(0.735, s.h) - kCaptionGap;
        if (top + fullH + 2 + caption <= rowTop) {
            EXPECT_EQ(r.size(), QSize(fullW, fullH)) << s.w << "x" << s.h;
        } else {
            EXPECT_LE(r.top() + r.height() + 2 + caption, rowTop) << s.w << "x" << s.h;
            const double aspect = static_cast<double>(fullW) / fullH;
            EXPECT_NEAR(static_cast<double>(r.width()) / r.height(), aspect, 0.02 * aspect)
                << s.w << "x" << s.h;
        }
    }
}

// The main window has a least size, and there the simulation panel's captions are whole, its
// controls apart, the tool bar whole and the status line inside the window.
TEST_F(WindowHabits, AtItsMinimumTheMainWindowKeepsEveryControlWhole) {
    EXPECT_EQ(window->minimumSize(), QSize(MainWindow::kMinimumWidth, MainWindow::kMinimumHeight));
    window->show();
    window->RunSimulation1Click();
    window->resize(100, 100);
    QApplication::processEvents();
    ASSERT_EQ(window->size(), window->minimumSize());
    EXPECT_LE(window->toolBar->geometry().right(), window->clientArea->width());
    std::vector<QWidget*> controls;
    for (QWidget* w : window->simulationArea->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->isVisibleTo(window.get()) && !w->objectName().isEmpty())
            controls.push_back(w);
    ASSERT_GT(controls.size(), 10u);
    for (std::size_t i = 0; i < controls.size(); ++i) {
        QWidget* c = controls[i];
        if (auto* l = qobject_cast<QLabel*>(c)) {
            EXPECT_LE(l->sizeHint().width(), l->width()) << "cut: " << l->text().toStdString();
        }
        if (auto* b = qobject_cast<QAbstractButton*>(c)) {
            EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()), b->width())
                << "cut: " << b->text().toStdString();
        }
        // The stimulus frame holds its two buttons; any other two controls stand apart.
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            const QRect a = c->geometry();
            const QRect b = controls[j]->geometry();
            if (!a.contains(b) && !b.contains(a)) {
                EXPECT_FALSE(a.intersects(b)) << c->objectName().toStdString() << " on "
                                              << controls[j]->objectName().toStdString();
            }
        }
    }
    EXPECT_LE(window->statusLine->geometry().bottom(), window->clientArea->height());
}

TEST_F(WindowHabits, MainWindowPlotAndStatusLineFollowTheWindow) {
    auto* panel = window->findChild<SimulationPanel*>();
    ASSERT_NE(panel, nullptr);
    window->show();
    const QRect plot0 = panel->PlotRect();
    const QSize original = window->size();
    window->resize(original.width() + 400, original.height() + 200);
    const QRect plot1 = panel->PlotRect();
    EXPECT_EQ(plot1.left(), Frac(0.05, window->width()));
    EXPECT_EQ(plot1.right(), Frac(0.45, window->width()));
    EXPECT_GT(plot1.height(), plot0.height());
    const QWidget* client = window->clientArea;
    EXPECT_EQ(window->statusLine->geometry().bottom(), client->height() - 1);
    EXPECT_EQ(window->statusLine->width(), client->width());
    window->resize(original);
    EXPECT_EQ(panel->PlotRect(), plot0);
}

TEST_F(WindowHabits, EveryEntryTipNamesTheRulesThatCheckIt) {
    // Each window's rules as (message, focus) pairs, whatever the rule type.
    struct Rule {
        const char* message;
        const char* focus;
    };
    auto pairs = [](auto rules) {
        std::vector<Rule> out;
        for (const auto& r : rules)
            out.push_back({r.message, r.focus});
        return out;
    };
    struct Window {
        QWidget* window;
        std::vector<Rule> rules;
    };
    auto* design = window->findChild<FilterDesignDialog*>();
    const Window windows[] = {
        {window->Config(), pairs(ConfigCheckRules())},
        {design, pairs(DesignCheckRules())},
        {design->findChild<BodeWindow*>(), pairs(BodeEntryRules())},
        {design->findChild<SchematicWindow*>(), pairs(SchemaEntryRules())},
    };
    // The Bode window's three entries and the schematic's two capacitors are among them.
    EXPECT_EQ(windows[2].window->findChildren<QLineEdit*>().size(), 3);
    EXPECT_FALSE(Find<QLineEdit>(windows[3].window, "EditSchemaC4Val")->toolTip().isEmpty());
    EXPECT_TRUE(Find<QLineEdit>(windows[2].window, "EditBodefMax")
                    ->toolTip()
                    .contains("fMax must be greater than fMin"));
    for (const Window& w : windows) {
        // No entry without its tip.
        for (const QLineEdit* edit : w.window->findChildren<QLineEdit*>()) {
            if (edit->window() == w.window && edit->objectName().startsWith("Edit")) {
                EXPECT_FALSE(edit->toolTip().isEmpty()) << edit->objectName().toStdString();
            }
        }
        // Each rule is told at the entry it sends the user to, and only there, in checking
        // order after the entry's key.
        for (const QLineEdit* edit : w.window->findChildren<QLineEdit*>()) {
            if (edit->window() != w.window || !edit->objectName().startsWith("Edit"))
                continue;
            QStringList expected;
            for (const Rule& rule : w.rules) {
                if (edit->objectName() == QLatin1String(rule.focus))
                    expected << QString::fromLatin1(rule.message);
            }
            QStringList lines = edit->toolTip().split('\n');
            ASSERT_FALSE(lines.isEmpty());
            lines.removeFirst();
            EXPECT_EQ(lines, expected) << edit->objectName().toStdString();
        }
    }
}

// A run started from the panel reports its end in the status bar: completed, cancelled; a
// refused run leaves the line as it was (its message box says why).
TEST_F(WindowHabits, TheStatusBarSaysHowARunEnded) {
    auto* panel = Find<SimulationPanel>(window.get(), QStringLiteral("SimulPanel"));
    window->RunSimulation1Click();
    window->ShowStatus(QStringLiteral("before"));
    SetEdit(window->simulationArea, "EditSimulT", "0.0002");
    Click(window->simulationArea, "ButtonSimulRun");
    panel->WaitForRunEnd();
    ASSERT_EQ(panel->LastRunOutcome(), SimulationPanel::RunOutcome::Done);
    // The line carries the lock time the run measured, as the figures under the plot do.
    const RunMeasures& m = panel->Engine().Measures();
    ASSERT_TRUE(m.measured);
    const QString said = m.verdict == LockVerdict::NeverLeftBand
                             ? QStringLiteral("Simulation completed, locked, never left the band")
                         : m.locked ? QStringLiteral("Simulation completed, locked after %1 s")
                                          .arg(QString::fromStdString(FormatGeneral(m.lockTime, 4)))
                                    : QStringLiteral("Simulation completed, no lock found");
    EXPECT_EQ(window->statusLine->currentMessage(), said);
    // A step the loop follows inside the band from the start: no lock time to tell.
    SetEdit(window->simulationArea, "EditSimuldf", "10");
    SetEdit(window->simulationArea, "EditSimulT", "0.001");
    Click(window->simulationArea, "ButtonSimulRun");
    panel->WaitForRunEnd();
    ASSERT_EQ(panel->Engine().Measures().verdict, LockVerdict::NeverLeftBand);
    EXPECT_EQ(window->statusLine->currentMessage(),
              QStringLiteral("Simulation completed, locked, never left the band"));

    SetEdit(window->simulationArea, "EditSimulT", "20");
    Click(window->simulationArea, "ButtonSimulRun");
    ASSERT_TRUE(panel->Running());
    Click(window->clientArea, "cancelButton");
    panel->WaitForRunEnd();
    ASSERT_EQ(panel->LastRunOutcome(), SimulationPanel::RunOutcome::Cancelled);
    EXPECT_EQ(window->statusLine->currentMessage(), QStringLiteral("Simulation cancelled"));

    window->ShowStatus(QStringLiteral("before"));
    dialogs.Clear();
    SetEdit(window->simulationArea, "EditSimulT", "abc");
    Click(window->simulationArea, "ButtonSimulRun");
    panel->WaitForRunEnd();
    EXPECT_FALSE(dialogs.messages.empty()) << "the refusal has its message";
    EXPECT_EQ(window->statusLine->currentMessage(), QStringLiteral("before"));
}

// Every entry of the simulation panel has its tip: its key, then each of the panel's rules
// that sends the user back to it, and the SNR its range; each rule told at one entry only.
TEST_F(WindowHabits, EverySimulationEntryTipNamesTheChecksOfIt) {
    QWidget* panel = window->simulationArea;
    int edits = 0;
    std::map<std::string, int> toldAt;
    for (const QLineEdit* edit : panel->findChildren<QLineEdit*>()) {
        if (!edit->objectName().startsWith("Edit"))
            continue;
        ++edits;
        QStringList lines = edit->toolTip().split('\n');
        ASSERT_GE(lines.size(), 2) << edit->objectName().toStdString() << ": a key and a range";
        EXPECT_FALSE(lines[0].isEmpty());
        lines.removeFirst();
        for (const QString& line : lines)
            ++toldAt[line.toStdString()];
    }
    EXPECT_EQ(edits, 8);
    for (const SimulRule& rule : kSimulRules)
        EXPECT_EQ(toldAt[rule.message], 1) << rule.message;
    // The SNR refusal a run with noise gives is the SNR tip's last line.
    const QString snrTip = Find<QLineEdit>(panel, "EditSimulSNR")->toolTip();
    window->RunSimulation1Click();
    Find<QCheckBox>(panel, "cbSimulAddNoise")->setChecked(true);
    SetEdit(panel, "EditSimulSNR", "1e6");
    dialogs.Clear();
    Click(panel, "ButtonSimulRun");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(snrTip.endsWith(dialogs.messages[0].text)) << snrTip.toStdString();
    EXPECT_TRUE(dialogs.messages[0].text.contains("SNR"));
}

// The configuration and design entries show their unit: in the caption where it always stood,
// else in a label of its own right of the entry and its caption, inside the entry's box, clear
// of every other control, at the default size and at larger and smaller ones; the tip names it
// too.
TEST_F(WindowHabits, EveryEntryWithAUnitShowsIt) {
    constexpr int kUnitRoom = 4;
    struct Dialog {
        QWidget* window;
        std::span<const DesignEntry> (*entries)(DesignPanel);
    };
    const Dialog dialogs[] = {
        {window->Config(), ConfigEntries},
        {window->findChild<FilterDesignDialog*>(), DesignEntries},
    };
    int labels = 0;
    for (const Dialog& d : dialogs) {
        d.window->show();
        const QSize original = d.window->size();
        // Its smallest size is no larger than the default and keeps the window usable.
        EXPECT_LE(d.window->minimumWidth(), original.width());
        EXPECT_LE(d.window->minimumHeight(), original.height());
        EXPECT_GE(d.window->minimumWidth(), original.width() / 2);
        for (const QSize size :
             {original, QSize(original.width() * 5 / 4, original.height() * 5 / 4),
              d.window->minimumSize()}) {
            d.window->resize(size);
            for (const DesignPanel panel : {DesignPanel::LDPLL, DesignPanel::ADPLL}) {
                for (const DesignEntry& e : d.entries(panel)) {
                    const QString unit = QString::fromLatin1(SlotUnit(e.slot));
                    const QString name = QString::fromLatin1(e.editName);
                    const auto* edit = Find<QLineEdit>(d.window, name);
                    if (!unit.isEmpty()) {
                        EXPECT_TRUE(edit->toolTip().section('\n', 0, 0).contains("(" + unit + ")"))
                            << name.toStdString();
                    }
                    const QString caption = "st" + name.mid(4);
                    const auto* unitLabel = d.window->findChild<QLabel*>(caption + "Unit");
                    if (unit.isEmpty()) {
                        EXPECT_EQ(unitLabel, nullptr) << name.toStdString();
                        continue;
                    }
                    const auto* captionLabel = d.window->findChild<QLabel*>(caption);
                    ASSERT_NE(captionLabel, nullptr) << caption.toStdString();
                    if (captionLabel->text().contains("(" + unit + ")")) {
                        EXPECT_EQ(unitLabel, nullptr);
                        continue;
                    }
                    ASSERT_NE(unitLabel, nullptr) << name.toStdString();
                    if (size == original)
                        ++labels;
                    EXPECT_EQ(unitLabel->text(), unit);
                    EXPECT_EQ(unitLabel->isHidden(), edit->isHidden()) << name.toStdString();
                    const QRect r = unitLabel->geometry();
                    EXPECT_GT(r.left(), edit->geometry().right());
                    EXPECT_GE(r.width(), unitLabel->fontMetrics().horizontalAdvance(unit));
                    const QWidget* box = unitLabel->parentWidget();
                    EXPECT_EQ(box, edit->parentWidget());
                    EXPECT_TRUE(QRect(QPoint(0, 0), box->size()).contains(r))
                        << name.toStdString() << " at " << size.width() << "x" << size.height();
                    for (const QWidget* other :
                         box->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
                        if (other == unitLabel || other->isHidden() ||
                            !(qobject_cast<const QLineEdit*>(other) ||
                              qobject_cast<const QLabel*>(other) ||
                              qobject_cast<const QAbstractButton*>(other)))
                            continue;
                        // A frameless label shows only its text: a centred title's empty
                        // margins may lie under the unit.
                        QRect seen = other->geometry();
                        if (const auto* l = qobject_cast<const QLabel*>(other);
                            l && l->frameShape() == QFrame::NoFrame) {
                            seen = QStyle::alignedRect(
                                Qt::LeftToRight, l->alignment(),
                                l->fontMetrics().size(0, l->text()).boundedTo(seen.size()), seen);
                        }
                        // With room between them, but for its own entry and caption, which it
                        // follows closely: "Hz" once ran into "phase margin (deg)" on a
                        // 1024 x 768 screen, two pixels off it.
                        const int room = other == edit || other == captionLabel ? 0 : kUnitRoom;
                        EXPECT_FALSE(seen.adjusted(-room, 0, room, 0).intersects(r))
                            << name.toStdString() << " unit over "
                            << other->objectName().toStdString() << " at " << size.width() << "x"
                            << size.height();
                    }
                }
            }
        }
        d.window->resize(original);
        d.window->hide();
    }
    EXPECT_GE(labels, 10) << "the dialogs' captions without their unit";
}

}  // namespace
}  // namespace pw::test
