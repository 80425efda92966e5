// The filter design dialog as a user drives it: what each configuration shows, how entries are
// read and checked, what the calculation buttons write into the entries.

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cstring>

#include "../TestHelpers.h"
#include "CaseNames.h"
#include "DesignWindowsFixture.h"

namespace pw::test {
namespace {

using DesignDialog = DesignWindows;

QString Caption(QObject* root, const char* name) {
    auto* l = Find<QLabel>(root, name);
    return l ? l->text() : QString();
}

TEST_F(DesignDialog, Order1ShowsOnlyTheFrequencyParamsAndStillPlotsBode) {
    config.order = 1;
    Create();
    Open();
    for (const char* shown :
         {"EditFiltDesignLDPLLf3db", "StaticText3", "StaticText4", "ButtonFiltDesignPlotBode",
          "ButtonFiltDesignSchematic", "ButtonFiltDesignLDPLLHelp", "ButtonFiltDesignLDPLLDone"}) {
        EXPECT_TRUE(Shown(form3.get(), shown)) << shown;
    }
    for (const char* hidden :
         {"GroupBox2", "ButtonFiltDesignCalcFrequencyParams", "ButtonFiltDesignCalcFilterParams",
          "StaticText5", "StaticText6", "Panel3"}) {
        EXPECT_FALSE(Shown(form3.get(), hidden)) << hidden;
    }
    Click(form3.get(), "ButtonFiltDesignPlotBode");
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    // A pure integrator loop: 90 degrees of phase margin, no damping figure.
    EXPECT_EQ(Caption(form3.get(), "StaticText3"), "90.0");
    EXPECT_TRUE(form4->isVisible());
    ASSERT_NE(form4->Data(), nullptr);
    EXPECT_EQ(form4->Data()->NumPoints, 151u);
}

struct VisibilityCase {
    int order;
    LoopFilterType filter;
    bool ka, tau3, section2;
};

void PrintTo(const VisibilityCase& c, std::ostream* os) {
    *os << "Order" << c.order << names::Part(c.filter);
}

class DesignVisibility : public DesignWindows,
                         public ::testing::WithParamInterface<VisibilityCase> {};

TEST_P(DesignVisibility, EntriesFollowOrderAndFilter) {
    const VisibilityCase& c = GetParam();
    config.order = c.order;
    config.filter = c.filter;
    Create();
    Open();
    EXPECT_TRUE(Shown(form3.get(), "GroupBox2"));
    EXPECT_EQ(Shown(form3.get(), "EditFiltDesignKa"), c.ka);
    EXPECT_EQ(Shown(form3.get(), "stFiltDesignKa"), c.ka);
    EXPECT_EQ(Shown(form3.get(), "EditFiltDesignTau3"), c.tau3);
    EXPECT_EQ(Shown(form3.get(), "stFiltDesignTau3"), c.tau3);
    EXPECT_EQ(Shown(form3.get(), "GroupBox4"), c.section2);
    EXPECT_TRUE(Shown(form3.get(), "StaticText6"));
}

INSTANTIATE_TEST_SUITE_P(
    OrdersAndFilters, DesignVisibility,
    ::testing::Values(VisibilityCase{2, LoopFilterType::PassiveLL, false, false, false},
                      VisibilityCase{2, LoopFilterType::ActiveLL, true, false, false},
                      VisibilityCase{3, LoopFilterType::ActivePI, false, true, false},
                      VisibilityCase{3, LoopFilterType::ActiveLL, true, true, false},
                      VisibilityCase{4, LoopFilterType::ActivePI, false, false, true},
                      VisibilityCase{5, LoopFilterType::ActiveLL, true, true, true}),
    ::testing::PrintToStringParamName());

TEST_F(DesignDialog, GreekLettersOnTheTimeConstantLabels) {
    Create();
    EXPECT_EQ(Caption(form3.get(), "stFiltDesignTau1"), QString::fromUtf8("τ1"));
    EXPECT_EQ(Caption(form3.get(), "stFiltDesignTau5"), QString::fromUtf8("τ5"));
    EXPECT_EQ(Caption(form3.get(), "stFiltDesignzeta"), QString::fromUtf8("ζ"));
    EXPECT_EQ(form3->windowTitle(), "Filter Design");
}

TEST_F(DesignDialog, PoleSwitchChangesOnlyVisibilityUntilTheNextCalculation) {
    config.order = 4;
    config.filter = LoopFilterType::ActiveLL;
    StorePoleChoiceFlags(params, PoleChoice::Real);
    Create();
    Open();
    ASSERT_TRUE(Checked(form3.get(), "rbFiltDesignRealPoles"));
    EXPECT_TRUE(Shown(form3.get(), "EditFiltDesignTau4"));
    EXPECT_FALSE(Shown(form3.get(), "EditFiltDesignfs"));
    const QString tau4 = EditText(form3.get(), "EditFiltDesignTau4");
    const QString fs = EditText(form3.get(), "EditFiltDesignfs");

    Click(form3.get(), "rbFiltDesignComplexPoles");
    EXPECT_FALSE(Shown(form3.get(), "EditFiltDesignTau4"));
    EXPECT_FALSE(Shown(form3.get(), "stFiltDesignTau5"));
    EXPECT_TRUE(Shown(form3.get(), "EditFiltDesignfs"));
    EXPECT_TRUE(Shown(form3.get(), "stFiltDesignzeta"));
    EXPECT_EQ(EditText(form3.get(), "EditFiltDesignTau4"), tau4);
    EXPECT_EQ(EditText(form3.get(), "EditFiltDesignfs"), fs);
    EXPECT_EQ(params.FiltDesignRealPoles, 1u);
    EXPECT_EQ(params.FiltDesignComplexPoles, 0u);
    EXPECT_TRUE(dialogs.messages.empty());

    Click(form3.get(), "ButtonFiltDesignCalcFrequencyParams");
    EXPECT_EQ(params.FiltDesignRealPoles, 0u);
    EXPECT_EQ(params.FiltDesignComplexPoles, 1u);
}

TEST_F(DesignDialog, CalcFrequencyParamsRewritesTheTypedF3db) {
    Create();
    Open();
    SetEdit(form3.get(), "EditFiltDesignLDPLLf3db", "5000");
    Click(form3.get(), "ButtonFiltDesignCalcFrequencyParams");
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    const QString f3db = EditText(form3.get(), "EditFiltDesignLDPLLf3db");
    EXPECT_NEAR(f3db.toDouble(), 4055.0, 5.0) << f3db.toStdString();
    EXPECT_NEAR(params.f3db, 4055.0f, 5.0f);
    EXPECT_NEAR(Caption(form3.get(), "StaticText3").toDouble(), 47.4, 0.11);
    EXPECT_EQ(Caption(form3.get(), "StaticText6"), "0.443");

    // The second press finds the loop as the first one left it.
    Click(form3.get(), "ButtonFiltDesignCalcFrequencyParams");
    EXPECT_EQ(EditText(form3.get(), "EditFiltDesignLDPLLf3db"), f3db);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(DesignDialog, CalcFilterParamsDesignsTheDefaultLoop) {
    Create();
    Open();
    SetEdit(form3.get(), "EditFiltDesignLDPLLf3db", "5000");
    Click(form3.get(), "ButtonFiltDesignCalcFilterParams");
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    EXPECT_EQ(EditText(form3.get(), "EditFiltDesignTau1"), "0.000515000");
    EXPECT_EQ(EditText(form3.get(), "EditFiltDesignTau2"), "0.000125000");
    EXPECT_EQ(EditText(form3.get(), "EditFiltDesignKa"), "1.00");
    EXPECT_EQ(Caption(form3.get(), "StaticText3"), "76.5");
    EXPECT_EQ(Caption(form3.get(), "StaticText6"), "0.944");
    // The wanted f3db stays as typed.
    EXPECT_EQ(EditText(form3.get(), "EditFiltDesignLDPLLf3db"), "5000");
}

TEST_F(DesignDialog, PassiveLoopAboveItsMaximumF3dbIsWarnedAndLeftAlone) {
    Create();
    Open();
    const QString tau1 = EditText(form3.get(), "EditFiltDesignTau1");
    SetEdit(form3.get(), "EditFiltDesignLDPLLf3db", "1000000");
    Click(form3.get(), "ButtonFiltDesignCalcFilterParams");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.LastMessage().caption, "Warning");
    EXPECT_TRUE(dialogs.LastMessage().text.startsWith("Maximum f3db frequency with this PLL is "));
    EXPECT_EQ(EditText(form3.get(), "EditFiltDesignTau1"), tau1);
}

struct ADPLLKCase {
    const char* k;
    const char* message;  // nullptr: accepted
};

void PrintTo(const ADPLLKCase& c, std::ostream* os) {
    *os << names::Join("K", c.k);
}

class ADPLLKEntry : public DesignWindows, public ::testing::WithParamInterface<ADPLLKCase> {};

TEST_P(ADPLLKEntry, KMustBeAPowerOfTwoInRange) {
    config.category = LoopCategory::ADPLL;
    Create();
    Open();
    ASSERT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(Shown(form3.get(), "Panel3"));
    EXPECT_FALSE(Shown(form3.get(), "Panel2"));
    SetEdit(form3.get(), "EditFiltDesignK", GetParam().k);
    Click(form3.get(), "ButtonFiltDesignCalcADPLLFreqParams");
    if (!GetParam().message) {
        EXPECT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
        EXPECT_EQ(params.K, std::strtoul(GetParam().k, nullptr, 10));
        return;
    }
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.LastMessage().text, GetParam().message);
    EXPECT_EQ(dialogs.LastMessage().caption, "Illegal entry");
    EXPECT_EQ(FocusIn(form3.get()), Find<QLineEdit>(form3.get(), "EditFiltDesignK"));
}

INSTANTIATE_TEST_SUITE_P(
    Values, ADPLLKEntry,
    ::testing::Values(ADPLLKCase{"131072", nullptr}, ADPLLKCase{"8", nullptr},
                      ADPLLKCase{"48", "K must be integer power of 2 in range 2^3..2^17"},
                      ADPLLKCase{"262144", "K must be integer power of 2 in range 2^3..2^17"},
                      ADPLLKCase{"0", "K must be positive"}),
    ::testing::PrintToStringParamName());

TEST_F(DesignDialog, ADPLLDefaultsAndTheDesignFromFH) {
    config.category = LoopCategory::ADPLL;
    Create();
    Open();
    EXPECT_EQ(EditText(form3.get(), "EditFiltDesignADPLLfH"), "25000.0");
    EXPECT_EQ(Caption(form3.get(), "stFiltDesignADPLLf3dbValue"), "15915.5");
    SetEdit(form3.get(), "EditFiltDesignADPLLfH", "12000");
    Click(form3.get(), "ButtonFiltDesignCalcADPLLParams");
    EXPECT_EQ(EditText(form3.get(), "EditFiltDesignM"), "31");
    EXPECT_EQ(EditText(form3.get(), "EditFiltDesignK"), "8");
    EXPECT_EQ(EditText(form3.get(), "EditFiltDesignN"), "16");
    EXPECT_EQ(Caption(form3.get(), "stFiltDesignADPLLf3dbValue"), "7709.1");
    Click(form3.get(), "ButtonFiltDesignCalcADPLLFreqParams");
    EXPECT_EQ(EditText(form3.get(), "EditFiltDesignADPLLfH"), "12109.4");
}

TEST_F(DesignDialog, ADPLLKeepsItsDesignButtonWhateverOrderIsSelected) {
    config.category = LoopCategory::ADPLL;
    config.order = 1;
    Create();
    Open();
    EXPECT_TRUE(Shown(form3.get(), "ButtonFiltDesignCalcADPLLParams"));
}

struct HiddenEntryCase {
    int order;
    LoopFilterType filter;
    bool complexPoles;
    const char* edit;
    const char* label;
    const char* message;
};

void PrintTo(const HiddenEntryCase& c, std::ostream* os) {
    *os << "Order" << c.order << names::Part(c.filter) << "_" << c.edit;
}

class HiddenEntryError : public DesignWindows,
                         public ::testing::WithParamInterface<HiddenEntryCase> {};

TEST_P(HiddenEntryError, IsShownBeforeItGetsTheFocus) {
    const HiddenEntryCase& c = GetParam();
    config.order = c.order;
    config.filter = c.filter;
    params.FiltDesignRealPoles = !c.complexPoles;
    params.FiltDesignComplexPoles = c.complexPoles;
    Create();
    Open();
    ASSERT_FALSE(Shown(form3.get(), c.edit));
    bool shownAtMessage = false;
    dialogs.onMessage = [&](const ScriptedDialogs::Message&) {
        shownAtMessage = Shown(form3.get(), c.edit) && Shown(form3.get(), c.label);
    };
    SetEdit(form3.get(), c.edit, "0");
    Click(form3.get(), "ButtonFiltDesignCalcFrequencyParams");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.LastMessage().text, c.message);
    EXPECT_TRUE(shownAtMessage);
    EXPECT_EQ(FocusIn(form3.get()), Find<QLineEdit>(form3.get(), c.edit));
}

INSTANTIATE_TEST_SUITE_P(
    Entries, HiddenEntryError,
    ::testing::Values(HiddenEntryCase{4, LoopFilterType::ActivePI, true, "EditFiltDesignTau4",
                                      "stFiltDesignTau4", "Tau4 must be positive"},
                      HiddenEntryCase{5, LoopFilterType::ActivePI, false, "EditFiltDesignzeta",
                                      "stFiltDesignzeta", "zeta must be positive"},
                      HiddenEntryCase{2, LoopFilterType::PassiveLL, false, "EditFiltDesignKa",
                                      "stFiltDesignKa", "Ka must be positive"},
                      HiddenEntryCase{2, LoopFilterType::PassiveLL, false, "EditFiltDesignTau5",
                                      "stFiltDesignTau5", "Tau5 must be positive"}),
    ::testing::PrintToStringParamName());

TEST_F(DesignDialog, StoredValueThatFailsIsReportedWhileLoading) {
    SetSlotText(params, SlotTau1, "0");
    params.Tau1 = 0;
    Create();
    ASSERT_FALSE(dialogs.messages.empty());
    EXPECT_EQ(dialogs.messages.front().text, "Tau1 must be positive");
    EXPECT_EQ(dialogs.messages.front().caption, "Illegal entry");
}

TEST_F(DesignDialog, FormatErrorStopsTheCalculation) {
    Create();
    Open();
    const QString phaseMargin = Caption(form3.get(), "StaticText3");
    SetEdit(form3.get(), "EditFiltDesignTau2", "1,2,3");
    SetEdit(form3.get(), "EditFiltDesignLDPLLf3db", "6000");
    Click(form3.get(), "ButtonFiltDesignCalcFrequencyParams");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.LastMessage().text, "Invalid floating format");
    EXPECT_EQ(dialogs.LastMessage().caption, "Format error");
    EXPECT_EQ(FocusIn(form3.get()), Find<QLineEdit>(form3.get(), "EditFiltDesignTau2"));
    EXPECT_EQ(Caption(form3.get(), "StaticText3"), phaseMargin);
    // Entries before the broken one are already stored.
    EXPECT_EQ(params.f3db, 6000.0f);
    EXPECT_STREQ(params.ParamTexts[Slotf3db], "6000");
}

TEST_F(DesignDialog, DoneAcceptsOnlyCheckedEntriesAndStoresThePoleChoice) {
    config.order = 4;
    Create();
    Open();
    form3->setResult(QDialog::Rejected);
    SetEdit(form3.get(), "EditFiltDesignTau2", "-1");
    Click(form3.get(), "ButtonFiltDesignLDPLLDone");
    EXPECT_EQ(dialogs.LastMessage().text, "Tau2 must be positive");
    EXPECT_EQ(form3->result(), QDialog::Rejected);

    SetEdit(form3.get(), "EditFiltDesignTau2", "0.0001");
    Click(form3.get(), "rbFiltDesignComplexPoles");
    Click(form3.get(), "ButtonFiltDesignLDPLLDone");
    EXPECT_EQ(form3->result(), QDialog::Accepted);
    EXPECT_EQ(params.FiltDesignComplexPoles, 1u);
    EXPECT_STREQ(params.ParamTexts[SlotTau2], "0.0001");
}

TEST_F(DesignDialog, SummaryMemosDescribeTheConfiguration) {
    config.category = LoopCategory::DPLL;
    config.detector = DPLLDetector::PFD;
    config.filter = LoopFilterType::ActivePI;
    config.oscillator = OscillatorType::VCOScaler;
    config.order = 3;
    Create();
    Open();
    EXPECT_EQ(Find<QPlainTextEdit>(form3.get(), "Memo1")->toPlainText(),
              "PLL type: DPLL\nPD type: PFD\nLF type: active PI\nOscillator with down counter");
    const QString memo2 = Find<QPlainTextEdit>(form3.get(), "Memo2")->toPlainText();
    EXPECT_TRUE(memo2.contains("PLL order: 3\n")) << memo2.toStdString();
    EXPECT_TRUE(memo2.contains("Divide-by-N counter scale factor N = ")) << memo2.toStdString();
}

TEST_F(DesignDialog, SchematicButtonOpensTheSchematicWithoutReadingEntries) {
    Create();
    Open();
    SetEdit(form3.get(), "EditFiltDesignTau1", "nonsense");
    Click(form3.get(), "ButtonFiltDesignSchematic");
    for (const auto& m : dialogs.messages)
        EXPECT_NE(m.caption, "Format error");
    EXPECT_TRUE(form5->isVisible());
    EXPECT_EQ(form5->CaptionText(), "First-order passive lead-lag filter");
}

TEST_F(DesignDialog, LayoutFillsTheWorkAreaOfA1024By768Screen) {
    Create();
    EXPECT_EQ(form3->geometry(), QRect(5, 20 + 29, 1013, 724 - 29 - 2));
    auto* panel2 = Find<QWidget>(form3.get(), "Panel2");
    EXPECT_EQ(panel2->geometry(), QRect(10, int(0.18 * 693), int(0.98 * 1013), int(0.74 * 693)));
}

}  // namespace
}  // namespace pw::test

namespace pw::test {
namespace {

TEST_F(DesignWindows, EachHelpButtonOpensItsTopic) {
    help.SetHelpFile(QStringLiteral(PW_DATA_DIR "/modhelp.hlp"));
    Create();
    Open();
    const struct {
        QWidget* window;
        const char* button;
        const char* topic;
    } cases[] = {
        {form3.get(), "ButtonFiltDesignLDPLLHelp", "PLLDesign"},
        {form3.get(), "ButtonFiltDesignADPLLHelp", "PLLDesign"},
        {form4, "ButtonBodeHelp", "BodeDiagram"},
        {form5, "ButtonSchemaHelp", "Schematic"},
    };
    for (const auto& c : cases) {
        help.ShowContents();
        Click(c.window, c.button);
        EXPECT_EQ(help.CurrentTopic(), c.topic) << c.button;
    }
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    if (help.Window()) help.Window()->close();
}

}  // namespace
}  // namespace pw::test

namespace pw::test {
namespace {

TEST_F(DesignWindows, ADPLLDesignThatCannotBeEnteredIsRefusedWithTheEntriesKept) {
    config.category = LoopCategory::ADPLL;
    Create();
    Open();
    SetEdit(form3.get(), "EditFiltDesignADPLLfH", "1e12");
    Click(form3.get(), "ButtonFiltDesignCalcADPLLParams");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(EditText(form3.get(), "EditFiltDesignM"), "64");
    EXPECT_EQ(EditText(form3.get(), "EditFiltDesignADPLLfH"), "1e12");
}

}  // namespace
}  // namespace pw::test
