// An entry that the configuration hides is still read; when its text is not a number, the
// entry (with its caption) is shown before the "Format error" box and then takes the focus, so
// that it can be corrected where it is, as the rule reports show theirs.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <functional>
#include <ostream>

#include "../TestHelpers.h"
#include "../app/MainWindowFixture.h"
#include "ui/config/ConfigDialog.h"
#include "ui/design/FilterDesignDialog.h"
#include "ui/sim/SimulationPanel.h"

namespace pw::test {
namespace {

// Runs one parameterised test over entries in the configuration, design and simulation windows.
// Each case supplies object names, a bad text, the expected message and two callbacks: prepare
// puts the main window in a state that hides the entry and returns the widget to search, and read
// triggers the parsing. The test looks up the entry and its caption, types the text and hooks the
// message box before calling read, because visibility has to be sampled while the box is being
// reported.
struct HiddenEntryCase {
    const char* name;
    const char* edit;
    const char* caption;
    const char* text;
    const char* message;
    // Makes the configuration that hides the entry and returns the window the entry is in.
    std::function<QWidget*(MainWindow&)> prepare;
    // What reads the entries (Done, a calculation, Run).
    std::function<void(MainWindow&)> read;
};

// The suite takes its test names from this output through PrintToStringParamName, so each name
// must be unique and hold only letters, digits and underscores.
void PrintTo(const HiddenEntryCase& c, std::ostream* os) {
    *os << c.name;
}

// The pointer to member lets one helper click whichever radio button a case names. The click comes
// after the load, so it acts on the loaded dialog.
QWidget* ConfigWith(MainWindow& w, QRadioButton* ConfigDialog::*button) {
    ConfigDialog* c = w.Config();
    c->LoadConfigDialog();
    (c->*button)->click();
    c->UpdateConfigControls();
    return c;
}

void ConfigDone(MainWindow& w) {
    Click(w.Config(), "ButtonConfigDone");
}

// Order 2 is set on the configuration's radio button without pressing Done, and before the design
// dialog loads and updates its controls.
QWidget* DesignAtOrder2(MainWindow& w) {
    w.Config()->rbConfigPLLOrder2->setChecked(true);
    auto* d = w.findChild<FilterDesignDialog*>();
    d->LoadDesignDialog();
    d->UpdateDesignControls();
    return d;
}

void DesignCalc(MainWindow& w) {
    Click(w.findChild<FilterDesignDialog*>(), "ButtonFiltDesignCalcFrequencyParams");
}

QWidget* SimulationOpen(MainWindow& w) {
    w.RunSimulation1Click();
    return w.simulationArea;
}

void SimulationRun(MainWindow& w) {
    w.findChild<SimulationPanel*>()->ButtonSimulRunClick();
}

class HiddenEntry : public MainWindowFixture,
                    public ::testing::WithParamInterface<HiddenEntryCase> {};

TEST_P(HiddenEntry, AFormatErrorShowsTheEntryFirstAndFocusesIt) {
    const HiddenEntryCase& c = GetParam();
    QWidget* place = c.prepare(*window);
    QLineEdit* edit = Find<QLineEdit>(place, c.edit);
    QLabel* caption = Find<QLabel>(place, c.caption);
    ASSERT_TRUE(edit && caption);
    // Without this check a case whose entry was visible from the start would pass without testing
    // the reveal.
    ASSERT_FALSE(Shown(edit)) << "the case must hide the entry";
    edit->setText(c.text);
    bool shownAtMessage = false;
    dialogs.onMessage = [&](const ScriptedDialogs::Message&) {
        shownAtMessage = Shown(edit) && Shown(caption);
    };
    c.read(*window);
    // Exactly one box: a second complaint from the same read fails the case, and the indexing
    // below needs an element.
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].caption, QStringLiteral("Format error"));
    EXPECT_EQ(dialogs.messages[0].text, QString::fromLatin1(c.message));
    // An entry revealed only after the box would satisfy the later visibility checks but fail this
    // one.
    EXPECT_TRUE(shownAtMessage) << "shown before the box";
    EXPECT_TRUE(Shown(edit));
    EXPECT_TRUE(Shown(caption));
    EXPECT_EQ(FocusIn(edit->window()), edit);
    // The selection equals the whole text, so typing replaces it.
    EXPECT_EQ(edit->selectedText(), QString::fromLatin1(c.text));
}

// The texts cover different failures: "4.5" is a number but no integer, and "1e-4s" starts with a
// valid number, so accepting a leading part would miss it.
INSTANTIATE_TEST_SUITE_P(
    Windows, HiddenEntry,
    ::testing::Values(
        HiddenEntryCase{
            "ConfigNWithoutTheScaler", "EditConfigN", "stConfigN", "4.5", "Invalid integer format",
            [](MainWindow& w) { return ConfigWith(w, &ConfigDialog::rbConfigVCO); }, ConfigDone},
        HiddenEntryCase{
            "ConfigKdOfTheDPLL", "EditConfigKd", "stConfigKd", "one", "Invalid floating format",
            [](MainWindow& w) { return ConfigWith(w, &ConfigDialog::rbConfigDPLL); }, ConfigDone},
        HiddenEntryCase{
            "ConfigFilterLimitOfThePassiveFilter", "EditConfigLFSatP", "stConfigLFSatP", "4,5,",
            "Invalid floating format",
            [](MainWindow& w) { return ConfigWith(w, &ConfigDialog::rbConfigPassiveLL); },
            ConfigDone},
        HiddenEntryCase{"ConfigFilterLimitAtOrder1", "EditConfigLFSatN", "stConfigLFSatN", "x",
                        "Invalid floating format",
                        [](MainWindow& w) {
                            // Called for the state it leaves; the second call loads the dialog
                            // again before clicking order 1.
                            ConfigWith(w, &ConfigDialog::rbConfigActivePI);
                            return ConfigWith(w, &ConfigDialog::rbConfigPLLOrder1);
                        },
                        ConfigDone},
        HiddenEntryCase{"DesignTau3AtOrder2", "EditFiltDesignTau3", "stFiltDesignTau3", "1e-4s",
                        "Invalid floating format", DesignAtOrder2, DesignCalc},
        HiddenEntryCase{"SimulationNoiseBandwidthWithoutNoise", "EditSimulNoiseBW",
                        "stSimulNoiseBW", "half", "Invalid floating format", SimulationOpen,
                        SimulationRun}),
    ::testing::PrintToStringParamName());

}  // namespace
}  // namespace pw::test
