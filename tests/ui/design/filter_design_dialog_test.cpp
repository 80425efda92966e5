// The filter design dialog as a user drives it: what each configuration shows, how entries are
// read and checked, what the calculation buttons write into the entries.

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "../CloseRequests.h"
#include "../TestHelpers.h"
#include "CaseNames.h"
#include "DesignWindowsFixture.h"
#include "TestRecords.h"
#include "core/design/Acquisition.h"
#include "core/design/DesignChecks.h"
#include "core/design/DesignSummary.h"
#include "core/design/FilterConstants.h"
#include "core/design/FilterDesign.h"
#include "core/design/LoopModel.h"
#include "core/params/NumberFormat.h"
#include "core/params/ParamFile.h"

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
        EXPECT_TRUE(Shown(designDialog.get(), shown)) << shown;
    }
    for (const char* hidden :
         {"GroupBox2", "ButtonFiltDesignCalcFrequencyParams", "ButtonFiltDesignCalcFilterParams",
          "StaticText5", "StaticText6", "Panel3"}) {
        EXPECT_FALSE(Shown(designDialog.get(), hidden)) << hidden;
    }
    Click(designDialog.get(), "ButtonFiltDesignPlotBode");
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    // A pure integrator loop: 90 degrees of phase margin, no damping figure.
    EXPECT_EQ(Caption(designDialog.get(), "StaticText3"), "90.0");
    EXPECT_TRUE(bodeWindow->isVisible());
    ASSERT_NE(bodeWindow->Data(), nullptr);
    EXPECT_EQ(bodeWindow->Data()->NumPoints, 151u);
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
    EXPECT_TRUE(Shown(designDialog.get(), "GroupBox2"));
    EXPECT_EQ(Shown(designDialog.get(), "EditFiltDesignKa"), c.ka);
    EXPECT_EQ(Shown(designDialog.get(), "stFiltDesignKa"), c.ka);
    EXPECT_EQ(Shown(designDialog.get(), "EditFiltDesignTau3"), c.tau3);
    EXPECT_EQ(Shown(designDialog.get(), "stFiltDesignTau3"), c.tau3);
    EXPECT_EQ(Shown(designDialog.get(), "GroupBox4"), c.section2);
    EXPECT_TRUE(Shown(designDialog.get(), "StaticText6"));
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
    EXPECT_EQ(Caption(designDialog.get(), "stFiltDesignTau1"), QString::fromUtf8("τ1"));
    EXPECT_EQ(Caption(designDialog.get(), "stFiltDesignTau5"), QString::fromUtf8("τ5"));
    EXPECT_EQ(Caption(designDialog.get(), "stFiltDesignzeta"), QString::fromUtf8("ζ"));
    EXPECT_EQ(designDialog->windowTitle(), "Filter Design");
}

TEST_F(DesignDialog, PoleSwitchChangesOnlyVisibilityUntilTheNextCalculation) {
    config.order = 4;
    config.filter = LoopFilterType::ActiveLL;
    StorePoleChoiceFlags(params, PoleChoice::Real);
    Create();
    Open();
    ASSERT_TRUE(Checked(designDialog.get(), "rbFiltDesignRealPoles"));
    EXPECT_TRUE(Shown(designDialog.get(), "EditFiltDesignTau4"));
    EXPECT_FALSE(Shown(designDialog.get(), "EditFiltDesignfs"));
    const QString tau4 = EditText(designDialog.get(), "EditFiltDesignTau4");
    const QString fs = EditText(designDialog.get(), "EditFiltDesignfs");

    Click(designDialog.get(), "rbFiltDesignComplexPoles");
    EXPECT_FALSE(Shown(designDialog.get(), "EditFiltDesignTau4"));
    EXPECT_FALSE(Shown(designDialog.get(), "stFiltDesignTau5"));
    EXPECT_TRUE(Shown(designDialog.get(), "EditFiltDesignfs"));
    EXPECT_TRUE(Shown(designDialog.get(), "stFiltDesignzeta"));
    EXPECT_EQ(EditText(designDialog.get(), "EditFiltDesignTau4"), tau4);
    EXPECT_EQ(EditText(designDialog.get(), "EditFiltDesignfs"), fs);
    EXPECT_EQ(params.FiltDesignRealPoles, 1u);
    EXPECT_EQ(params.FiltDesignComplexPoles, 0u);
    EXPECT_TRUE(dialogs.messages.empty());

    Click(designDialog.get(), "ButtonFiltDesignCalcFrequencyParams");
    EXPECT_EQ(params.FiltDesignRealPoles, 0u);
    EXPECT_EQ(params.FiltDesignComplexPoles, 1u);
}

TEST_F(DesignDialog, CalcFrequencyParamsRewritesTheTypedF3db) {
    Create();
    Open();
    SetEdit(designDialog.get(), "EditFiltDesignLDPLLf3db", "5000");
    Click(designDialog.get(), "ButtonFiltDesignCalcFrequencyParams");
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    const QString f3db = EditText(designDialog.get(), "EditFiltDesignLDPLLf3db");
    EXPECT_NEAR(f3db.toDouble(), 4055.0, 5.0) << f3db.toStdString();
    EXPECT_NEAR(params.f3db, 4055.0f, 5.0f);
    EXPECT_NEAR(Caption(designDialog.get(), "StaticText3").toDouble(), 47.4, 0.11);
    EXPECT_EQ(Caption(designDialog.get(), "StaticText6"), "0.443");

    // The second press finds the loop as the first one left it.
    Click(designDialog.get(), "ButtonFiltDesignCalcFrequencyParams");
    EXPECT_EQ(EditText(designDialog.get(), "EditFiltDesignLDPLLf3db"), f3db);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(DesignDialog, CalcFilterParamsDesignsTheDefaultLoop) {
    Create();
    Open();
    SetEdit(designDialog.get(), "EditFiltDesignLDPLLf3db", "5000");
    Click(designDialog.get(), "ButtonFiltDesignCalcFilterParams");
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    EXPECT_EQ(EditText(designDialog.get(), "EditFiltDesignTau1"), "0.000515000");
    EXPECT_EQ(EditText(designDialog.get(), "EditFiltDesignTau2"), "0.000125000");
    EXPECT_EQ(EditText(designDialog.get(), "EditFiltDesignKa"), "1.00");
    // The figures of the constants as the entries show (and store) them, as `design` gives
    // them for that record; the unrounded design's zeta would be 0.944.
    EXPECT_EQ(Caption(designDialog.get(), "StaticText3"), "76.5");
    EXPECT_EQ(Caption(designDialog.get(), "StaticText6"), "0.946");
    // The wanted f3db stays as typed.
    EXPECT_EQ(EditText(designDialog.get(), "EditFiltDesignLDPLLf3db"), "5000");
}

// What "Calc filter params" shows is the design as stored: the constants rounded to the digits
// of their entries, as Done stores them and a later start (or the command line) reads them
// from the file. The figures of the unrounded design differ, and are not shown.
struct StoredDesignCase {
    const char* name;
    int order;
    LoopFilterType filter;
    const char* f3db;
};

void PrintTo(const StoredDesignCase& c, std::ostream* os) {
    *os << c.name;
}

class DesignShowsWhatIsStored : public DesignWindows,
                                public ::testing::WithParamInterface<StoredDesignCase> {};

TEST_P(DesignShowsWhatIsStored, FiguresAndF3dbAreThoseOfTheRoundedConstants) {
    const StoredDesignCase& c = GetParam();
    config.order = c.order;
    config.filter = c.filter;
    Create();
    Open();
    SetEdit(designDialog.get(), "EditFiltDesignLDPLLf3db", c.f3db);
    // The unrounded design, as the search leaves it.
    PLLParams unroundedRecord = params;
    LoopModel unroundedModel = LoadLoopModel(unroundedRecord, config);
    SetSlotText(unroundedRecord, Slotf3db, c.f3db);
    unroundedRecord.f3db = static_cast<float>(std::atof(c.f3db));
    const PoleChoice poles = designDialog->CurrentPoleChoice();
    const FilterParamsResult unrounded =
        CalcFilterParams(unroundedModel, unroundedRecord, config, poles);
    ASSERT_EQ(unrounded.outcome, FilterDesignOutcome::Designed);

    Click(designDialog.get(), "ButtonFiltDesignCalcFilterParams");
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    Click(designDialog.get(), "ButtonFiltDesignLDPLLDone");

    // The record through the file, as the next start reads it.
    ScratchDir dir;
    const std::filesystem::path file = dir.File("PARAMS.TXT").toStdString();
    ASSERT_FALSE(SaveParams(params, file));
    PLLParams back = ZeroParams();
    ASSERT_FALSE(LoadParams(back, true, file).error);
    LoopModel model = LoadLoopModel(back, config);
    const FrequencyParamsResult stored = CalcFrequencyParams(model, back, config, poles);
    ASSERT_TRUE(stored.ok) << stored.error;
    EXPECT_NE(stored.f3dbText, FormatGeneral(unrounded.achievedF3db, 6))
        << "the case must tell the rounded design from the unrounded one";

    EXPECT_EQ(Caption(designDialog.get(), "storedDesignNote").toStdString(),
              "As shown and stored: f3db = " + stored.f3dbText + " Hz");
    EXPECT_TRUE(Shown(designDialog.get(), "storedDesignNote"));
    EXPECT_EQ(Caption(designDialog.get(), "StaticText3").toStdString(),
              stored.figures.phaseMarginText);
    EXPECT_EQ(Caption(designDialog.get(), "StaticText6").toStdString(),
              stored.figures.zetaLoopText);
    EXPECT_EQ(EditText(designDialog.get(), "EditFiltDesignLDPLLf3db"), c.f3db) << "as wanted";

    // A constant typed afterwards is no longer the one the note speaks of.
    QLineEdit* tau2 = Find<QLineEdit>(designDialog.get(), "EditFiltDesignTau2");
    const QString before = tau2->text();
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(tau2, &typed);
    ASSERT_NE(tau2->text(), before);
    EXPECT_FALSE(Shown(designDialog.get(), "storedDesignNote"));
}

INSTANTIATE_TEST_SUITE_P(
    Loops, DesignShowsWhatIsStored,
    ::testing::Values(StoredDesignCase{"PassiveOrder2", 2, LoopFilterType::PassiveLL, "3000.5"},
                      StoredDesignCase{"ActivePIOrder3", 3, LoopFilterType::ActivePI, "4321"},
                      StoredDesignCase{"ActiveLLOrder4", 4, LoopFilterType::ActiveLL, "1234.5"}),
    ::testing::PrintToStringParamName());

// The configuration summary's frequency memo holds the acquisition estimates whole, at the
// default size and at the minimum: no scrolling either way, for the longest texts (order 5 with
// the loop filter's hold range, the ADPLL).
TEST_F(DesignDialog, TheAcquisitionSummaryIsShownWholeAtEverySize) {
    struct Case {
        const char* name;
        LoopCategory category;
        int order;
        LoopFilterType filter;
    };
    const Case cases[] = {{"PassiveOrder2", LoopCategory::LPLL, 2, LoopFilterType::PassiveLL},
                          {"ActivePIOrder5", LoopCategory::LPLL, 5, LoopFilterType::ActivePI},
                          {"ADPLL", LoopCategory::ADPLL, 2, LoopFilterType::PassiveLL}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        config.category = c.category;
        config.order = c.order;
        config.filter = c.filter;
        Create();
        Open();
        designDialog->show();
        auto* memo = Find<QPlainTextEdit>(designDialog.get(), "Memo2");
        ASSERT_GE(memo->blockCount(), 3);
        for (const QSize size : {designDialog->size(), designDialog->minimumSize()}) {
            designDialog->resize(size);
            QApplication::processEvents();
            EXPECT_EQ(memo->verticalScrollBar()->maximum(), 0)
                << memo->blockCount() << " lines at " << size.width() << "x" << size.height();
            EXPECT_EQ(memo->horizontalScrollBar()->maximum(), 0);
        }
        designDialog->hide();
    }
}

// Calc filter params writes each constant into its own entry: an order-5 active PI design with
// the complex pole pair (the default choice) computes Tau1 to Tau3, fs and zeta and keeps the
// gain and Tau4, Tau5 from the record, here made different from each other.
TEST_F(DesignDialog, CalcFilterParamsWritesEachConstantIntoItsEntry) {
    config.order = 5;
    config.filter = LoopFilterType::ActivePI;
    SetSlotText(params, SlotTau4, "0.000002");
    SetSlotText(params, SlotTau5, "0.000003");
    params.Tau4 = 0.000002f;
    params.Tau5 = 0.000003f;
    Create();
    Open();
    Click(designDialog.get(), "ButtonFiltDesignCalcFilterParams");
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    const FilterEntryTexts t = FilterConstantTexts(FilterConstantsOf(params));
    const struct {
        const char* edit;
        const std::string& text;
    } entries[] = {
        {"EditFiltDesignKa", t.Ka},     {"EditFiltDesignTau1", t.Tau1},
        {"EditFiltDesignTau2", t.Tau2}, {"EditFiltDesignTau3", t.Tau3},
        {"EditFiltDesignTau4", t.Tau4}, {"EditFiltDesignTau5", t.Tau5},
        {"EditFiltDesignfs", t.fs},     {"EditFiltDesignzeta", t.zeta},
    };
    std::set<std::string> distinct;
    for (const auto& e : entries) {
        EXPECT_EQ(EditText(designDialog.get(), e.edit).toStdString(), e.text) << e.edit;
        distinct.insert(e.text);
    }
    EXPECT_EQ(distinct.size(), 8u) << "two constants show the same text: a swap would go unseen";
    EXPECT_EQ(t.Tau4, "0.000002000");
    EXPECT_EQ(t.Tau5, "0.000003000");
}

// Opening shows every entry of both panels with its slot's text. Each category recalculates
// one of them (f3db for the LPLL, fH for the ADPLL) and reads only its own panel, so the two
// together see all thirteen as loaded.
TEST_F(DesignDialog, OpeningShowsEachEntryWithItsSlotsText) {
    const struct {
        const char* edit;
        ParamSlot slot;
        const char* text;
    } entries[] = {
        {"EditFiltDesignLDPLLf3db", Slotf3db, "4321"},
        {"EditFiltDesignKa", SlotKa, "1.5"},
        {"EditFiltDesignTau1", SlotTau1, "0.0011"},
        {"EditFiltDesignTau2", SlotTau2, "0.0012"},
        {"EditFiltDesignTau3", SlotTau3, "0.0013"},
        {"EditFiltDesignTau4", SlotTau4, "0.0014"},
        {"EditFiltDesignTau5", SlotTau5, "0.0015"},
        {"EditFiltDesignfs", Slotfs, "20001"},
        {"EditFiltDesignzeta", Slotzeta, "0.71"},
        {"EditFiltDesignADPLLfH", SlotfH, "12345"},
        {"EditFiltDesignM", SlotM, "17"},
        {"EditFiltDesignK", SlotK, "64"},
        {"EditFiltDesignN", SlotADPLLN, "19"},
    };
    for (const LoopCategory category : {LoopCategory::LPLL, LoopCategory::ADPLL}) {
        SCOPED_TRACE(category == LoopCategory::ADPLL ? "ADPLL" : "LPLL");
        for (const auto& e : entries)
            SetSlotText(params, e.slot, e.text);
        config.category = category;
        Create();
        Open();
        const char* recalculated =
            category == LoopCategory::ADPLL ? "EditFiltDesignADPLLfH" : "EditFiltDesignLDPLLf3db";
        for (const auto& e : entries) {
            if (std::strcmp(e.edit, recalculated) != 0) {
                EXPECT_EQ(EditText(designDialog.get(), e.edit), e.text) << e.edit;
            }
        }
    }
}

TEST_F(DesignDialog, PassiveLoopAboveItsMaximumF3dbIsWarnedAndLeftAlone) {
    Create();
    Open();
    const QString tau1 = EditText(designDialog.get(), "EditFiltDesignTau1");
    SetEdit(designDialog.get(), "EditFiltDesignLDPLLf3db", "1000000");
    Click(designDialog.get(), "ButtonFiltDesignCalcFilterParams");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.LastMessage().caption, "Warning");
    EXPECT_TRUE(dialogs.LastMessage().text.startsWith("Maximum f3db frequency with this PLL is "));
    EXPECT_EQ(EditText(designDialog.get(), "EditFiltDesignTau1"), tau1);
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
    EXPECT_TRUE(Shown(designDialog.get(), "Panel3"));
    EXPECT_FALSE(Shown(designDialog.get(), "Panel2"));
    SetEdit(designDialog.get(), "EditFiltDesignK", GetParam().k);
    Click(designDialog.get(), "ButtonFiltDesignCalcADPLLFreqParams");
    if (!GetParam().message) {
        EXPECT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
        EXPECT_EQ(params.K, std::strtoul(GetParam().k, nullptr, 10));
        return;
    }
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.LastMessage().text, GetParam().message);
    EXPECT_EQ(dialogs.LastMessage().caption, "Illegal entry");
    EXPECT_EQ(FocusIn(designDialog.get()), Find<QLineEdit>(designDialog.get(), "EditFiltDesignK"));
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
    EXPECT_EQ(EditText(designDialog.get(), "EditFiltDesignADPLLfH"), "25000.0");
    EXPECT_EQ(Caption(designDialog.get(), "stFiltDesignADPLLf3dbValue"), "15915.5");
    SetEdit(designDialog.get(), "EditFiltDesignADPLLfH", "12000");
    Click(designDialog.get(), "ButtonFiltDesignCalcADPLLParams");
    EXPECT_EQ(EditText(designDialog.get(), "EditFiltDesignM"), "31");
    EXPECT_EQ(EditText(designDialog.get(), "EditFiltDesignK"), "8");
    EXPECT_EQ(EditText(designDialog.get(), "EditFiltDesignN"), "16");
    EXPECT_EQ(Caption(designDialog.get(), "stFiltDesignADPLLf3dbValue"), "7709.1");
    Click(designDialog.get(), "ButtonFiltDesignCalcADPLLFreqParams");
    EXPECT_EQ(EditText(designDialog.get(), "EditFiltDesignADPLLfH"), "12109.4");
}

TEST_F(DesignDialog, ADPLLKeepsItsDesignButtonWhateverOrderIsSelected) {
    config.category = LoopCategory::ADPLL;
    config.order = 1;
    Create();
    Open();
    EXPECT_TRUE(Shown(designDialog.get(), "ButtonFiltDesignCalcADPLLParams"));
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
    ASSERT_FALSE(Shown(designDialog.get(), c.edit));
    bool shownAtMessage = false;
    dialogs.onMessage = [&](const ScriptedDialogs::Message&) {
        shownAtMessage = Shown(designDialog.get(), c.edit) && Shown(designDialog.get(), c.label);
    };
    SetEdit(designDialog.get(), c.edit, "0");
    Click(designDialog.get(), "ButtonFiltDesignCalcFrequencyParams");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.LastMessage().text, c.message);
    EXPECT_TRUE(shownAtMessage);
    EXPECT_EQ(FocusIn(designDialog.get()), Find<QLineEdit>(designDialog.get(), c.edit));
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

// A stored value that breaks a rule while the dialog loads, in an entry this configuration
// hides: the entry is shown before the message and keeps the focus when the dialog appears.
class HiddenEntryAtLoading : public DesignWindows,
                             public ::testing::WithParamInterface<HiddenEntryCase> {};

TEST_P(HiddenEntryAtLoading, IsShownAndFocusedWhenTheDialogAppears) {
    const HiddenEntryCase& c = GetParam();
    config.order = c.order;
    config.filter = c.filter;
    params.FiltDesignRealPoles = !c.complexPoles;
    params.FiltDesignComplexPoles = c.complexPoles;
    const DesignEntry* entry = nullptr;
    for (const DesignEntry& e : DesignEntries(DesignPanel::LDPLL)) {
        if (std::strcmp(e.editName, c.edit) == 0)
            entry = &e;
    }
    ASSERT_NE(entry, nullptr) << c.edit;
    SetSlotText(params, entry->slot, "0");
    ASSERT_FALSE(StoreEntriesFromSlots(params, DesignEntries(DesignPanel::LDPLL)));
    Create();
    // The main window opens the dialog again after creating it, as "PLL Design" does.
    dialogs.Clear();
    bool shownAtMessage = false;
    dialogs.onMessage = [&](const ScriptedDialogs::Message&) {
        shownAtMessage = Shown(designDialog.get(), c.edit) && Shown(designDialog.get(), c.label);
    };
    Open();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.LastMessage().text, c.message);
    EXPECT_TRUE(shownAtMessage);
    EXPECT_TRUE(Shown(designDialog.get(), c.edit));
    EXPECT_TRUE(Shown(designDialog.get(), c.label));
    auto* edit = Find<QLineEdit>(designDialog.get(), c.edit);
    EXPECT_EQ(FocusIn(designDialog.get()), edit);
    designDialog->show();
    QApplication::processEvents();
    EXPECT_TRUE(edit->isVisible());
    EXPECT_EQ(designDialog->focusWidget(), edit);
    designDialog->hide();
}

INSTANTIATE_TEST_SUITE_P(
    Entries, HiddenEntryAtLoading,
    ::testing::Values(HiddenEntryCase{4, LoopFilterType::ActiveLL, true, "EditFiltDesignTau4",
                                      "stFiltDesignTau4", "Tau4 must be positive"},
                      HiddenEntryCase{5, LoopFilterType::ActivePI, false, "EditFiltDesignzeta",
                                      "stFiltDesignzeta", "zeta must be positive"},
                      HiddenEntryCase{3, LoopFilterType::PassiveLL, false, "EditFiltDesignKa",
                                      "stFiltDesignKa", "Ka must be positive"},
                      HiddenEntryCase{2, LoopFilterType::ActivePI, false, "EditFiltDesignTau3",
                                      "stFiltDesignTau3", "Tau3 must be positive"}),
    ::testing::PrintToStringParamName());

TEST_F(DesignDialog, FormatErrorStopsTheCalculation) {
    Create();
    Open();
    const QString phaseMargin = Caption(designDialog.get(), "StaticText3");
    SetEdit(designDialog.get(), "EditFiltDesignTau2", "1,2,3");
    SetEdit(designDialog.get(), "EditFiltDesignLDPLLf3db", "6000");
    Click(designDialog.get(), "ButtonFiltDesignCalcFrequencyParams");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.LastMessage().text, "Invalid floating format");
    EXPECT_EQ(dialogs.LastMessage().caption, "Format error");
    EXPECT_EQ(FocusIn(designDialog.get()),
              Find<QLineEdit>(designDialog.get(), "EditFiltDesignTau2"));
    EXPECT_EQ(Caption(designDialog.get(), "StaticText3"), phaseMargin);
    // Entries before the broken one are already stored.
    EXPECT_EQ(params.f3db, 6000.0f);
    EXPECT_STREQ(params.ParamTexts[Slotf3db], "6000");
}

TEST_F(DesignDialog, DoneAcceptsOnlyCheckedEntriesAndStoresThePoleChoice) {
    config.order = 4;
    Create();
    Open();
    designDialog->setResult(QDialog::Rejected);
    SetEdit(designDialog.get(), "EditFiltDesignTau2", "-1");
    Click(designDialog.get(), "ButtonFiltDesignLDPLLDone");
    EXPECT_EQ(dialogs.LastMessage().text, "Tau2 must be positive");
    EXPECT_EQ(designDialog->result(), QDialog::Rejected);

    SetEdit(designDialog.get(), "EditFiltDesignTau2", "0.0001");
    Click(designDialog.get(), "rbFiltDesignComplexPoles");
    Click(designDialog.get(), "ButtonFiltDesignLDPLLDone");
    EXPECT_EQ(designDialog->result(), QDialog::Accepted);
    EXPECT_EQ(params.FiltDesignComplexPoles, 1u);
    EXPECT_STREQ(params.ParamTexts[SlotTau2], "0.0001");
}

class DesignCloseRequest : public DesignWindows,
                           public ::testing::WithParamInterface<CloseRequest> {};

TEST_P(DesignCloseRequest, LeavesTheDialogOpenAndTheRecordAsItWas) {
    Create();
    Open();
    designDialog->show();
    SetEdit(designDialog.get(), "EditFiltDesignTau1", "-1");
    Find<QLineEdit>(designDialog.get(), "EditFiltDesignTau1")->setFocus();
    Click(designDialog.get(), "rbFiltDesignComplexPoles");
    QApplication::processEvents();
    dialogs.Clear();
    const PLLParams before = params;
    designDialog->setResult(0);

    GetParam().send(*designDialog);
    QApplication::processEvents();

    EXPECT_TRUE(designDialog->isVisible());
    EXPECT_EQ(designDialog->result(), 0);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.LastMessage().text, "Tau1 must be positive");
    EXPECT_EQ(designDialog->focusWidget(),
              Find<QLineEdit>(designDialog.get(), "EditFiltDesignTau1"));
    EXPECT_EQ(std::memcmp(&before, &params, sizeof before), 0)
        << "a refused close request changed the record";

    // Mended, the same request closes the dialog as "Done" would, with the entry and the pole
    // choice stored.
    SetEdit(designDialog.get(), "EditFiltDesignTau1", "0.00123");
    GetParam().send(*designDialog);
    QApplication::processEvents();
    EXPECT_EQ(dialogs.messages.size(), 1u) << dialogs.LastMessage().text.toStdString();
    EXPECT_EQ(designDialog->result(), QDialog::Accepted);
    EXPECT_FALSE(designDialog->isVisible());
    EXPECT_EQ(params.Tau1, 0.00123f);
    EXPECT_STREQ(params.ParamTexts[SlotTau1], "0.00123");
    EXPECT_EQ(params.FiltDesignComplexPoles, 1u);
}

INSTANTIATE_TEST_SUITE_P(Requests, DesignCloseRequest, ::testing::ValuesIn(kCloseRequests),
                         ::testing::PrintToStringParamName());

TEST_F(DesignDialog, SummaryMemosDescribeTheConfiguration) {
    config.category = LoopCategory::DPLL;
    config.detector = DPLLDetector::PFD;
    config.filter = LoopFilterType::ActivePI;
    config.oscillator = OscillatorType::VCOScaler;
    config.order = 3;
    Create();
    Open();
    EXPECT_EQ(Find<QPlainTextEdit>(designDialog.get(), "Memo1")->toPlainText(),
              "PLL type: DPLL\nPD type: PFD\nLF type: active PI\nOscillator with down counter");
    const QString frequencyText = Find<QPlainTextEdit>(designDialog.get(), "Memo2")->toPlainText();
    EXPECT_TRUE(frequencyText.contains("PLL order: 3\n")) << frequencyText.toStdString();
    EXPECT_TRUE(frequencyText.contains("Divide-by-N counter scale factor N = "))
        << frequencyText.toStdString();
}

// The frequency memo keeps its lines and adds the acquisition estimates under them, in the
// lines `design` prints; a new design moves them.
TEST_F(DesignDialog, SummaryAddsTheAcquisitionEstimatesAfterItsLines) {
    Create();
    Open();
    auto memoText = [&] {
        return Find<QPlainTextEdit>(designDialog.get(), "Memo2")->toPlainText().toStdString();
    };
    auto plain = [](std::string s) {
        s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
        return s;
    };
    auto lineStarting = [](const std::string& text, const std::string& start) {
        const std::size_t at = text.find("\n" + start);
        return at == std::string::npos ? std::string()
                                       : text.substr(at + 1, text.find('\n', at + 1) - at - 1);
    };
    const std::string text = memoText();
    std::string before = plain(FrequencySummaryText(params, config));
    if (before.back() != '\n')
        before += '\n';
    ASSERT_EQ(text.substr(0, before.size()), before) << text;
    const std::string rest = text.substr(before.size());
    EXPECT_EQ(rest.rfind("acquisition", 0), 0u) << rest;
    for (const char* start : {"  hold range: -", "  lock-in range: +-", "  lock-in time: ",
                              "  pull-in range: ", "  pull-in time for df = 2000 Hz: "})
        EXPECT_FALSE(lineStarting(text, start).empty()) << start << " in " << text;

    // A loop four times as wide locks in over a wider range.
    const std::string lockIn = lineStarting(text, "  lock-in range: +-");
    SetEdit(designDialog.get(), "EditFiltDesignLDPLLf3db", "8000");
    Click(designDialog.get(), "ButtonFiltDesignCalcFilterParams");
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    const std::string wider = lineStarting(memoText(), "  lock-in range: +-");
    ASSERT_FALSE(wider.empty());
    const double a = std::atof(lockIn.substr(std::strlen("  lock-in range: +-")).c_str());
    const double b = std::atof(wider.substr(std::strlen("  lock-in range: +-")).c_str());
    EXPECT_GT(a, 0.0) << lockIn;
    EXPECT_GT(b, 1.5 * a) << lockIn << " then " << wider;
}

TEST_F(DesignDialog, AcquisitionSummaryLinesOfAnEstimate) {
    AcquisitionEstimate e;
    e.ok = true;
    e.holdUp = 20000.0;
    e.holdDown = 15000.0;
    e.holdLimit = "VCO";
    // Each figure says in brackets on the line under it which approximation it comes from,
    // where it has one (an unbounded figure gives its reason instead).
    e.holdBasis = "static";
    e.lockIn = AcquisitionFigure{true, 1234.5, "", true, "one beat"};
    e.lockInTime = AcquisitionFigure{true, 0.00025, "", true, ""};
    e.pullIn = AcquisitionFigure{false, 0.0, "active PI filter", true, ""};
    e.pullInTime = AcquisitionFigure{false, 0.0, "no pull-in limit", false, ""};
    e.offset = 2000.0;
    e.offsetRegion = "pull-in";
    EXPECT_EQ(AcquisitionSummaryText(e),
              "acquisition:\r\n"
              "  hold range: -15000 Hz .. +20000 Hz (set by the VCO)\r\n"
              "    [static]\r\n"
              "  lock-in range: +-1234.5 Hz\r\n"
              "    [one beat]\r\n"
              "  lock-in time: 0.00025 s\r\n"
              "  pull-in range: unbounded (active PI filter)\r\n"
              "  pull-in time for df = 2000 Hz: not applicable (no pull-in limit) (pull-in)\r\n");
    e.secondOrderApproximation = true;
    EXPECT_EQ(
        AcquisitionSummaryText(e).substr(0, 82),
        "acquisition (dominant second-order approximation from the designed wn and zeta):\r\n");
    // A range that does not apply has no sign in front of its reason (the ADPLL's lock-in
    // range once read "+-not applicable (...)").
    e.lockIn = AcquisitionFigure{false, 0.0, "estimated by the hold range only", false, ""};
    e.pullIn = AcquisitionFigure{true, 5000.0, "", true, ""};
    const std::string text = AcquisitionSummaryText(e);
    EXPECT_NE(text.find("  lock-in range: not applicable (estimated by the hold range only)\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("  pull-in range: +-5000 Hz\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("+-not"), std::string::npos) << text;
    // The ADPLL's own estimate.
    const PLLParams p = DefaultParams();
    const std::string adpll =
        AcquisitionSummaryText(EstimateADPLLAcquisition(p, Config(LoopCategory::ADPLL), 2000.0));
    EXPECT_NE(adpll.find("  lock-in range: not applicable ("), std::string::npos) << adpll;
    EXPECT_EQ(adpll.find("+-not"), std::string::npos) << adpll;
    AcquisitionEstimate bad;
    bad.error = "K0 is zero";
    EXPECT_EQ(AcquisitionSummaryText(bad), "acquisition: not estimated (K0 is zero)\r\n");
}

TEST_F(DesignDialog, SchematicButtonReadsTheEntriesBeforeItOpensTheSchematic) {
    Create();
    Open();
    SetEdit(designDialog.get(), "EditFiltDesignTau1", "nonsense");
    Click(designDialog.get(), "ButtonFiltDesignSchematic");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.LastMessage().caption, "Format error");
    EXPECT_FALSE(schematicWindow->isVisible());

    SetEdit(designDialog.get(), "EditFiltDesignTau1", "0.0005");
    Click(designDialog.get(), "ButtonFiltDesignSchematic");
    EXPECT_EQ(dialogs.messages.size(), 1u) << dialogs.LastMessage().text.toStdString();
    EXPECT_TRUE(schematicWindow->isVisible());
    EXPECT_EQ(schematicWindow->CaptionText(), "First-order passive lead-lag filter");
    EXPECT_EQ(params.Tau1, 0.0005f);
}

// Both buttons that hand the design to another window read the shown entries first, with the
// dialog's rules and messages: a refused entry gets the focus and no window opens; accepted
// entries are what the window takes (the record for the schematic, the loop model for Bode).
struct HandOverCase {
    const char* button;
    const char* tau1;
    const char* tau2;
    const char* message;  // nullptr: accepted
    const char* caption;
    bool takesModel;  // the window evaluates the dialog's loop model, not only the record
};

void PrintTo(const HandOverCase& c, std::ostream* os) {
    *os << names::Join(c.button + std::strlen("ButtonFiltDesign"), c.tau1);
}

class HandOverToWindow : public DesignWindows,
                         public ::testing::WithParamInterface<HandOverCase> {};

TEST_P(HandOverToWindow, TakesOnlyCheckedShownEntries) {
    const HandOverCase& c = GetParam();
    Create();
    Open();
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    int opened = 0;
    designDialog->SetOpenBode([&] { ++opened; });
    designDialog->SetOpenSchematic([&] { ++opened; });
    SetEdit(designDialog.get(), "EditFiltDesignTau1", c.tau1);
    SetEdit(designDialog.get(), "EditFiltDesignTau2", c.tau2);
    Click(designDialog.get(), c.button);
    if (!c.message) {
        EXPECT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
        EXPECT_EQ(opened, 1);
        const float tau1 = std::strtof(c.tau1, nullptr);
        const float tau2 = std::strtof(c.tau2, nullptr);
        EXPECT_EQ(params.Tau1, tau1);
        EXPECT_EQ(params.Tau2, tau2);
        if (c.takesModel) {
            EXPECT_EQ(designDialog->Model().filter.Tau1, tau1);
            EXPECT_EQ(designDialog->Model().filter.Tau2, tau2);
        }
        return;
    }
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.LastMessage().text, c.message);
    EXPECT_EQ(dialogs.LastMessage().caption, c.caption);
    EXPECT_EQ(FocusIn(designDialog.get()),
              Find<QLineEdit>(designDialog.get(), "EditFiltDesignTau1"));
    EXPECT_EQ(opened, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, HandOverToWindow,
    ::testing::Values(
        HandOverCase{"ButtonFiltDesignSchematic", "0.001", "0.0001", nullptr, nullptr, false},
        HandOverCase{"ButtonFiltDesignSchematic", "-1", "0.0001", "Tau1 must be positive",
                     "Illegal entry", false},
        HandOverCase{"ButtonFiltDesignSchematic", "1e-3x", "0.0001", "Invalid floating format",
                     "Format error", false},
        HandOverCase{"ButtonFiltDesignPlotBode", "0.001", "0.0001", nullptr, nullptr, true},
        HandOverCase{"ButtonFiltDesignPlotBode", "-1", "0.0001", "Tau1 must be positive",
                     "Illegal entry", true},
        HandOverCase{"ButtonFiltDesignPlotBode", "1e-3x", "0.0001", "Invalid floating format",
                     "Format error", true}),
    ::testing::PrintToStringParamName());

TEST_F(DesignDialog, PlotBodeOpensThroughItsCallbackOnlyAfterACalculationThatRan) {
    Create();
    Open();
    std::vector<QString> opened;
    designDialog->SetOpenBode([&] {
        opened.push_back("bode " + EditText(designDialog.get(), "EditFiltDesignLDPLLf3db"));
    });
    designDialog->SetOpenSchematic([&] { opened.push_back("schematic"); });

    SetEdit(designDialog.get(), "EditFiltDesignLDPLLf3db", "5000");
    Click(designDialog.get(), "ButtonFiltDesignPlotBode");
    ASSERT_EQ(opened.size(), 1u);
    // The calculation has already rewritten the wanted f3db when the window opens.
    EXPECT_NE(opened[0], "bode 5000");
    EXPECT_TRUE(opened[0].startsWith("bode 40")) << opened[0].toStdString();

    SetEdit(designDialog.get(), "EditFiltDesignTau1", "0");
    Click(designDialog.get(), "ButtonFiltDesignPlotBode");
    EXPECT_EQ(dialogs.LastMessage().text, "Tau1 must be positive");
    EXPECT_EQ(opened.size(), 1u) << "a refused calculation opens nothing";

    // The schematic is refused the same entry.
    Click(designDialog.get(), "ButtonFiltDesignSchematic");
    EXPECT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(opened.size(), 1u);

    SetEdit(designDialog.get(), "EditFiltDesignTau1", "0.0005");
    Click(designDialog.get(), "ButtonFiltDesignSchematic");
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], "schematic");
}

TEST_F(DesignDialog, LayoutFillsTheWorkAreaOfA1024By768Screen) {
    Create();
    EXPECT_EQ(designDialog->geometry(), QRect(5, 20 + 29, 1013, 724 - 29 - 2));
    // The design panel spans the width under the summary, which is as high as its lines need
    // (at least 15 % of the height), and reaches 98 % of the height.
    auto* ldpllPanel = Find<QWidget>(designDialog.get(), "Panel2");
    auto* summary = Find<QWidget>(designDialog.get(), "Panel1");
    EXPECT_EQ(summary->geometry().topLeft(), QPoint(10, int(0.01 * 693)));
    EXPECT_GE(summary->height(), int(0.15 * 693));
    EXPECT_EQ(ldpllPanel->x(), 10);
    EXPECT_EQ(ldpllPanel->width(), int(0.98 * 1013));
    EXPECT_EQ(ldpllPanel->y(), summary->geometry().bottom() + 1 + int(0.02 * 693));
    EXPECT_EQ(ldpllPanel->geometry().bottom() + 1, int(0.98 * 693));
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
        {designDialog.get(), "ButtonFiltDesignLDPLLHelp", "PLLDesign"},
        {designDialog.get(), "ButtonFiltDesignADPLLHelp", "PLLDesign"},
        {bodeWindow, "ButtonBodeHelp", "BodeDiagram"},
        {schematicWindow, "ButtonSchemaHelp", "Schematic"},
    };
    for (const auto& c : cases) {
        help.ShowContents();
        Click(c.window, c.button);
        EXPECT_EQ(help.CurrentTopic(), c.topic) << c.button;
    }
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    if (help.Window())
        help.Window()->close();
}

}  // namespace
}  // namespace pw::test

namespace pw::test {
namespace {

TEST_F(DesignWindows, ADPLLDesignThatCannotBeEnteredIsRefusedWithTheEntriesKept) {
    config.category = LoopCategory::ADPLL;
    Create();
    Open();
    SetEdit(designDialog.get(), "EditFiltDesignADPLLfH", "1e12");
    Click(designDialog.get(), "ButtonFiltDesignCalcADPLLParams");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(EditText(designDialog.get(), "EditFiltDesignM"), "64");
    EXPECT_EQ(EditText(designDialog.get(), "EditFiltDesignADPLLfH"), "1e12");
}

}  // namespace
}  // namespace pw::test
