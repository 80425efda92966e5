// Keyboard-only work: every plotting window leaves on Escape and prints on Ctrl+P, Return in an
// entry presses the button that computes with it, and Tab reaches every control in the order
// the window shows them.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "../TestHelpers.h"
#include "MainWindowFixture.h"
#include "ui/bode/BodeWindow.h"
#include "ui/config/ConfigDialog.h"
#include "ui/design/FilterDesignDialog.h"
#include "ui/noise/NoiseWindow.h"
#include "ui/schematic/SchematicWindow.h"
#include "ui/sim/SimulationPanel.h"
#include "ui/sweep/SweepWindow.h"

namespace pw::test {
namespace {

FilterDesignDialog* Design(MainWindow& w) {
    return w.findChild<FilterDesignDialog*>();
}

// A key as the user types it into the widget that has the focus: an unhandled key goes on to
// the widget's parents, as on screen (a dialog's default button takes Return so).
void Press(QWidget* target, Qt::Key key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

struct PlotWindowCase {
    const char* name;
    const char* escapeName;
    const char* printName;
    // Opens the window from the main window, as the user does, and returns it.
    std::function<QWidget*(MainWindow&)> open;
};

void PrintTo(const PlotWindowCase& c, std::ostream* os) {
    *os << c.name;
}

class PlotWindowKeys : public MainWindowFixture,
                       public ::testing::WithParamInterface<PlotWindowCase> {};

TEST_P(PlotWindowKeys, EscapeLeavesAndCtrlPPrints) {
    const PlotWindowCase& c = GetParam();
    QWidget* w = c.open(*window);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->isVisible());
    auto* escape = w->findChild<QShortcut*>(QString::fromLatin1(c.escapeName));
    auto* print = w->findChild<QShortcut*>(QString::fromLatin1(c.printName));
    ASSERT_TRUE(escape && print);
    EXPECT_EQ(escape->key(), QKeySequence(Qt::Key_Escape));
    EXPECT_EQ(print->key(), QKeySequence(QKeySequence::Print));
    EXPECT_EQ(escape->context(), Qt::WindowShortcut);

    // Ctrl+P goes to the print dialog (cancelled by the script: nothing printed).
    const int before = dialogs.printDialogCalls;
    emit print->activated();
    EXPECT_EQ(dialogs.printDialogCalls, before + 1);
    emit escape->activated();
    EXPECT_FALSE(w->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Windows, PlotWindowKeys,
    ::testing::Values(PlotWindowCase{"Bode", "BodeEscapeShortcut", "BodePrintShortcut",
                                     [](MainWindow& m) -> QWidget* {
                                         auto* b = Design(m)->findChild<BodeWindow*>();
                                         b->Open();
                                         return b;
                                     }},
                      PlotWindowCase{"Schematic", "SchemaEscapeShortcut", "SchemaPrintShortcut",
                                     [](MainWindow& m) -> QWidget* {
                                         auto* s = Design(m)->findChild<SchematicWindow*>();
                                         s->Open();
                                         return s;
                                     }},
                      PlotWindowCase{"PhaseNoise", "escapeShortcut", "printShortcut",
                                     [](MainWindow& m) -> QWidget* {
                                         m.OpenPhaseNoise();
                                         return m.findChild<NoiseWindow*>();
                                     }},
                      PlotWindowCase{"Sweep", "escapeShortcut", "printShortcut",
                                     [](MainWindow& m) -> QWidget* {
                                         m.OpenSweep();
                                         return m.findChild<SweepWindow*>();
                                     }}),
    ::testing::PrintToStringParamName());

using Keyboard = MainWindowFixture;

struct ReturnCase {
    const char* name;
    const char* edit;
    const char* button;  // the button Return presses: drawn as the default where it is one
    bool drawnAsDefault;
    std::function<QWidget*(MainWindow&)> open;
};

void PrintTo(const ReturnCase& c, std::ostream* os) {
    *os << c.name;
}

class ReturnInAnEntry : public MainWindowFixture,
                        public ::testing::WithParamInterface<ReturnCase> {};

// A text that is not a number shows which button Return pressed: the button reads the entries
// and says so in its box. Without the press nothing would be read and no box shown.
TEST_P(ReturnInAnEntry, PressesTheButtonThatComputesWithIt) {
    const ReturnCase& c = GetParam();
    QWidget* w = c.open(*window);
    auto* edit = Find<QLineEdit>(w, c.edit);
    auto* button = Find<QPushButton>(w, c.button);
    ASSERT_TRUE(edit && button);
    EXPECT_EQ(button->isDefault(), c.drawnAsDefault);
    edit->setText("abc");
    edit->setFocus();
    dialogs.Clear();
    bool pressed = false;
    QObject::connect(button, &QPushButton::clicked, [&] { pressed = true; });
    Press(edit, Qt::Key_Return);
    EXPECT_TRUE(pressed);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].caption, QStringLiteral("Format error"));
}

INSTANTIATE_TEST_SUITE_P(
    Windows, ReturnInAnEntry,
    ::testing::Values(ReturnCase{"ConfigurationDone", "EditConfigK0", "ButtonConfigDone", true,
                                 [](MainWindow& m) -> QWidget* {
                                     m.Config()->LoadConfigDialog();
                                     // A dialog presses its default button itself, while it
                                     // is on screen.
                                     m.Config()->show();
                                     return m.Config();
                                 }},
                      ReturnCase{"DesignF3dbDesigns", "EditFiltDesignLDPLLf3db",
                                 "ButtonFiltDesignCalcFilterParams", false,
                                 [](MainWindow& m) -> QWidget* {
                                     Design(m)->LoadDesignDialog();
                                     Design(m)->UpdateDesignControls();
                                     return Design(m);
                                 }},
                      ReturnCase{"DesignConstantGivesTheFigures", "EditFiltDesignTau2",
                                 "ButtonFiltDesignCalcFrequencyParams", false,
                                 [](MainWindow& m) -> QWidget* {
                                     Design(m)->LoadDesignDialog();
                                     Design(m)->UpdateDesignControls();
                                     return Design(m);
                                 }},
                      ReturnCase{"BodeRedraws", "EditBodefMax", "ButtonBodeRedraw", true,
                                 [](MainWindow& m) -> QWidget* {
                                     auto* b = Design(m)->findChild<BodeWindow*>();
                                     b->Open();
                                     return b;
                                 }},
                      ReturnCase{"SchematicCalculates", "EditSchemaC1Val", "ButtonSchemaCalculate",
                                 true,
                                 [](MainWindow& m) -> QWidget* {
                                     auto* s = Design(m)->findChild<SchematicWindow*>();
                                     s->Open();
                                     return s;
                                 }},
                      ReturnCase{"SimulationRuns", "EditSimulT", "ButtonSimulRun", true,
                                 [](MainWindow& m) -> QWidget* {
                                     m.RunSimulation1Click();
                                     return m.simulationArea;
                                 }}),
    ::testing::PrintToStringParamName());

// The windows whose entries are read by their own code (not the entry routines) say so in a box
// of their own; Return presses their button all the same.
TEST_F(Keyboard, ReturnInTheNoiseAndSweepEntriesRedrawsAndRuns) {
    window->OpenPhaseNoise();
    auto* noise = window->findChild<NoiseWindow*>();
    window->OpenSweep();
    auto* sweep = window->findChild<SweepWindow*>();
    const struct {
        QWidget* w;
        const char* edit;
        const char* button;
    } cases[] = {{noise, "refLevelEdit", "redrawButton"}, {sweep, "key1CountEdit", "runButton"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        auto* edit = Find<QLineEdit>(c.w, c.edit);
        auto* button = Find<QPushButton>(c.w, c.button);
        ASSERT_TRUE(edit && button);
        EXPECT_TRUE(button->isDefault());
        edit->setText("abc");
        dialogs.Clear();
        bool pressed = false;
        QObject::connect(button, &QPushButton::clicked, [&] { pressed = true; });
        Press(edit, Qt::Key_Return);
        EXPECT_TRUE(pressed);
        EXPECT_EQ(dialogs.messages.size(), 1u) << "the entry was read and refused";
    }
}

// Tab through the Bode window with "As built" available: every control comes in the order of
// the column, "As built" between the entries and the buttons, and the memos do not keep the
// focus (a read-only memo lets Tab go on).
TEST_F(Keyboard, TabReachesEveryControlOfTheBodeWindowInOrder) {
    auto* schematic = Design(*window)->findChild<SchematicWindow*>();
    auto* bode = Design(*window)->findChild<BodeWindow*>();
    schematic->Open();
    Click(schematic, "ButtonSchemaCalculate");
    ASSERT_TRUE(schematic->AsBuilt().has_value()) << dialogs.LastMessage().text.toStdString();
    schematic->hide();
    bode->Open();
    ASSERT_TRUE(bode->asBuiltCheck->isEnabled());
    bode->EditBodefMin->setFocus();
    std::vector<std::string> visited;
    for (int i = 0; i < 12; ++i) {
        QWidget* f = bode->focusWidget();
        ASSERT_NE(f, nullptr);
        visited.push_back(f->objectName().toStdString());
        Press(f, Qt::Key_Tab);
    }
    EXPECT_EQ(visited, (std::vector<std::string>{
                           "EditBodefMin", "EditBodefMax", "EditBodeNumPoints", "asBuiltCheck",
                           "ButtonBodeHelp", "ButtonBodeRedraw", "ButtonBodePrint", "exportButton",
                           "ButtonBodeDone", "Memo1", "Memo2", "EditBodefMin"}));
}

}  // namespace
}  // namespace pw::test
