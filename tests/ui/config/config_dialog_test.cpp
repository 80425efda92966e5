// The configuration dialog: visibility rules, the "Done" sequence and its rule table.

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cmath>

#include "../app/MainWindowFixture.h"
#include "CaseNames.h"
#include "core/params/ParamFile.h"
#include "ui/config/ConfigDialog.h"

namespace pw::test {
namespace {

class ConfigDialogTest : public MainWindowFixture {
  protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        dlg = form->Config();
        dlg->LoadConfigDialog();
        dlg->UpdateConfigControls();
        // Shown (offscreen, not modally) so that focus and visibility are as on screen.
        dlg->show();
    }
    void TearDown() override {
        dlg->hide();
        MainWindowFixture::TearDown();
    }
    // Presses "Done"; true when the dialog accepted.
    bool Done() {
        dlg->setResult(0);
        Click(dlg, "ButtonConfigDone");
        return dlg->result() == QDialog::Accepted;
    }
    QWidget* Focused() const { return dlg->focusWidget(); }
    ConfigDialog* dlg = nullptr;
};

TEST_F(ConfigDialogTest, DefaultsAreLoadedAndAccepted) {
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("PLL Configuration"));
    EXPECT_TRUE(dlg->rbConfigLPLL->isChecked());
    EXPECT_EQ(dlg->EditConfigK0->text(), QStringLiteral("130000"));
    EXPECT_TRUE(Shown(dlg->Panel2));
    EXPECT_FALSE(Shown(dlg->Panel3));
    EXPECT_TRUE(Done());
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
}

TEST_F(ConfigDialogTest, CaptionsAreTheDocumentedOnes) {
    const struct {
        const char* name;
        const char* caption;
        int pixels;  // bold Arial of this height; 0 where the font is not fixed
    } cases[] = {
        {"LabelCategory", "PLL Category", 16},
        {"rbConfigLPLL", "LPLL", 0},
        {"rbConfigDPLL", "DPLL", 0},
        {"rbConfigADPLL", "ADPLL", 0},
        {"LabelOrder", "PLL Order", 16},
        {"rbConfigPLLOrder1", "1", 0},
        {"rbConfigPLLOrder2", "2", 0},
        {"rbConfigPLLOrder3", "3", 0},
        {"rbConfigPLLOrder4", "4", 0},
        {"rbConfigPLLOrder5", "5", 0},
        {"LabelLDPLLCenter", "Center frequency", 16},
        {"stConfigLDPLLf0", "f0", 13},
        {"LabelPDType", "PD Type", 13},
        {"rbConfigDPLLExor", "Exor", 0},
        {"rbConfigDPLLJK", "JK-FF", 0},
        {"rbConfigDPLLPFD", "PFD", 0},
        {"stConfigKd", "Kd", 13},
        {"stConfigPDSatP", "USat+", 13},
        {"stConfigPDSatN", "USat-", 13},
        {"LabelLFType", "LF Type", 13},
        {"rbConfigPassiveLL", "Passive LL", 0},
        {"rbConfigActiveLL", "Active LL", 0},
        {"rbConfigActivePI", "Active PI", 0},
        {"stConfigLFSatP", "USat+", 13},
        {"stConfigLFSatN", "USat-", 13},
        {"LabelOscType", "Oscillator Type", 13},
        {"rbConfigVCO", "VCO", 0},
        {"rbConfigVCOScaler", "VCO + scaler", 0},
        {"stConfigK0", "K0", 13},
        {"stConfigN", "N", 13},
        {"stConfigVCOSatP", "USat+", 13},
        {"stConfigVCOSatN", "USat-", 13},
        {"LabelSupply", "Supply Voltages", 16},
        {"stConfigUSupP", "U+", 13},
        {"stConfigUSupN", "U-", 13},
        {"LabelADPLLCenter", "Center frequency", 16},
        {"stConfigADPLLf0", "f0", 13},
        {"LabelADPLLPDType", "PD Type", 16},
        {"rbConfigADPLLExor", "Exor", 0},
        {"rbConfigADPLLJK", "JK-FF", 0},
        {"ButtonConfigHelp", "Help", 0},
        {"ButtonConfigDone", "Done", 0},
    };
    for (const auto& c : cases) {
        QWidget* w = Find<QWidget>(dlg, QString::fromLatin1(c.name));
        ASSERT_NE(w, nullptr) << c.name;
        QString text;
        if (auto* l = qobject_cast<QLabel*>(w))
            text = l->text();
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            text = b->text();
        EXPECT_EQ(text, QString::fromLatin1(c.caption)) << c.name;
        if (c.pixels != 0) {
            EXPECT_EQ(w->font().pixelSize(), c.pixels) << c.name;
            EXPECT_TRUE(w->font().bold()) << c.name;
        }
    }
    // Each edit sits in the group box of its quantity.
    const struct {
        const char* edit;
        QGroupBox* box;
    } edits[] = {
        {"EditConfigLDPLLf0", dlg->GroupBox2}, {"EditConfigKd", dlg->GroupBox3},
        {"EditConfigPDSatP", dlg->GroupBox3},  {"EditConfigPDSatN", dlg->GroupBox3},
        {"EditConfigLFSatP", dlg->GroupBox4},  {"EditConfigLFSatN", dlg->GroupBox4},
        {"EditConfigK0", dlg->GroupBox5},      {"EditConfigN", dlg->GroupBox5},
        {"EditConfigVCOSatP", dlg->GroupBox5}, {"EditConfigVCOSatN", dlg->GroupBox5},
        {"EditConfigUSupP", dlg->GroupBox6},   {"EditConfigUSupN", dlg->GroupBox6},
        {"EditConfigADPLLf0", dlg->GroupBox7},
    };
    for (const auto& e : edits) {
        QLineEdit* edit = Find<QLineEdit>(dlg, QString::fromLatin1(e.edit));
        ASSERT_NE(edit, nullptr) << e.edit;
        EXPECT_EQ(edit->parentWidget(), e.box) << e.edit;
    }
}

TEST_F(ConfigDialogTest, LayoutCoversTheWorkAreaBelowTheToolBar) {
    const AppServices& s = form->Services();
    EXPECT_EQ(dlg->x(), 5);
    EXPECT_EQ(dlg->width(), 1013);
    EXPECT_EQ(dlg->y(), s.mainMetrics.top + s.mainMetrics.height - s.mainMetrics.clientHeight + 29);
    EXPECT_EQ(dlg->height(), form->ClientHeight() - 29 - 2);
    EXPECT_EQ(dlg->Panel2->geometry(),
              QRect(1013 / 100, dlg->height() * 2 / 10, 1013 * 98 / 100, dlg->height() * 65 / 100));
    EXPECT_EQ(dlg->ButtonConfigDone->x(), 1013 * 89 / 100);
    const QFont bold16 = dlg->LabelCategory->font();
    EXPECT_TRUE(bold16.bold());
    EXPECT_EQ(bold16.pixelSize(), 16);
    EXPECT_EQ(dlg->LabelPDType->font().pixelSize(), 13);
    EXPECT_EQ(dlg->LabelADPLLPDType->font().pixelSize(), 16);
    EXPECT_EQ(dlg->stConfigKd->frameShadow(), QFrame::Sunken);
}

TEST_F(ConfigDialogTest, OrderFourSwitchesToActiveLeadLag) {
    ASSERT_TRUE(dlg->rbConfigPassiveLL->isChecked());
    EXPECT_FALSE(Shown(dlg->EditConfigLFSatP));
    dlg->rbConfigPLLOrder4->click();
    EXPECT_TRUE(dlg->rbConfigActiveLL->isChecked());
    EXPECT_FALSE(dlg->rbConfigPassiveLL->isChecked());
    EXPECT_FALSE(Shown(dlg->rbConfigPassiveLL));
    EXPECT_TRUE(Shown(dlg->EditConfigLFSatP));
    EXPECT_TRUE(Shown(dlg->EditConfigLFSatN));
    EXPECT_TRUE(Shown(dlg->stConfigLFSatP));
    dlg->rbConfigPLLOrder2->click();
    EXPECT_TRUE(Shown(dlg->rbConfigPassiveLL));
    EXPECT_TRUE(dlg->rbConfigActiveLL->isChecked());
}

TEST_F(ConfigDialogTest, CheckingFromCodeRunsTheHandlers) {
    dlg->rbConfigPLLOrder5->setChecked(true);
    EXPECT_TRUE(dlg->rbConfigActiveLL->isChecked());
    dlg->rbConfigADPLL->setChecked(true);
    EXPECT_FALSE(Shown(dlg->Panel2));
    EXPECT_TRUE(Shown(dlg->Panel3));
    dlg->rbConfigVCOScaler->setChecked(true);
    EXPECT_FALSE(dlg->EditConfigN->isHidden()) << "on the hidden page, but no longer hidden itself";
}

TEST_F(ConfigDialogTest, CategoryDecidesDetectorControls) {
    dlg->rbConfigDPLL->click();
    EXPECT_TRUE(Shown(dlg->rbConfigDPLLJK));
    EXPECT_FALSE(Shown(dlg->EditConfigKd));
    EXPECT_FALSE(Shown(dlg->stConfigKd));
    dlg->rbConfigLPLL->click();
    EXPECT_FALSE(Shown(dlg->rbConfigDPLLJK));
    EXPECT_TRUE(Shown(dlg->EditConfigKd));
    EXPECT_FALSE(Shown(dlg->EditConfigN)) << "VCO without scaler asks for no N";
}

TEST_F(ConfigDialogTest, OrderOneHidesTheLoopFilterGroupButItsValuesAreStillChecked) {
    dlg->rbConfigActivePI->click();
    dlg->rbConfigPLLOrder1->click();
    EXPECT_FALSE(Shown(dlg->GroupBox4));
    dlg->EditConfigLFSatP->setText("9");  // above U+ = 5
    EXPECT_FALSE(Done());
    EXPECT_FLOAT_EQ(form->Params().LFSatP, 9.0f);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("USat+ must be smaller than U+"));
    EXPECT_EQ(dialogs.messages[0].caption, QStringLiteral("Illegal entry"));
    // Our choice: the hidden group comes into view with its edit, which gets the focus.
    EXPECT_TRUE(Shown(dlg->GroupBox4));
    EXPECT_TRUE(Shown(dlg->EditConfigLFSatP));
    EXPECT_EQ(Focused(), dlg->EditConfigLFSatP);
}

TEST_F(ConfigDialogTest, HiddenKdEditIsShownForDPLLWithKdZero) {
    dlg->EditConfigKd->setText("0");
    dlg->rbConfigDPLL->click();
    ASSERT_FALSE(Shown(dlg->EditConfigKd));
    EXPECT_FALSE(Done());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("Kd must be positive"));
    EXPECT_TRUE(Shown(dlg->EditConfigKd));
    EXPECT_TRUE(Shown(dlg->stConfigKd));
    EXPECT_EQ(Focused(), dlg->EditConfigKd);
    EXPECT_EQ(form->Params().ConfigDPLL, 1u) << "flags are stored before the check";
}

TEST_F(ConfigDialogTest, SupplyRuleComesBeforeEveryOther) {
    dlg->EditConfigUSupP->setText("4");
    dlg->EditConfigUSupN->setText("5");
    dlg->EditConfigLDPLLf0->setText("0");
    dlg->EditConfigK0->setText("-1");
    EXPECT_FALSE(Done());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("U+ must be larger than U-"));
    EXPECT_EQ(dlg->ConfigError, 15);
    EXPECT_EQ(Focused(), dlg->EditConfigUSupP);
}

TEST_F(ConfigDialogTest, LimitsAreInclusive) {
    // U+ = U- and every saturation limit on the supply: all rules hold.
    for (QLineEdit* e : {dlg->EditConfigUSupP, dlg->EditConfigUSupN, dlg->EditConfigPDSatP,
                         dlg->EditConfigPDSatN, dlg->EditConfigLFSatP, dlg->EditConfigLFSatN,
                         dlg->EditConfigVCOSatP, dlg->EditConfigVCOSatN})
        e->setText("5");
    EXPECT_TRUE(Done()) << dialogs.LastMessage().text.toStdString();
}

TEST_F(ConfigDialogTest, DetectorLimitEqualToSupplyPasses) {
    dlg->EditConfigPDSatP->setText("5.0");
    EXPECT_TRUE(Done()) << dialogs.LastMessage().text.toStdString();
}

TEST_F(ConfigDialogTest, NegativeOrZeroNIsRefusedAndItsEditShown) {
    for (const char* text : {"-1", "0"}) {
        dialogs.Clear();
        dlg->rbConfigVCO->click();
        dlg->UpdateConfigControls();  // the error of the previous round showed the edit
        ASSERT_FALSE(Shown(dlg->EditConfigN));
        dlg->EditConfigN->setText(text);
        EXPECT_FALSE(Done()) << text;
        EXPECT_EQ(form->Params().N, text[0] == '-' ? 4294967295u : 0u);
        ASSERT_EQ(dialogs.messages.size(), 1u) << text;
        EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("N must be positive"));
        EXPECT_TRUE(Shown(dlg->EditConfigN));
        EXPECT_TRUE(Shown(dlg->stConfigN));
        EXPECT_EQ(Focused(), dlg->EditConfigN);
    }
}

TEST_F(ConfigDialogTest, ADPLLReadsAndChecksOnlyItsCentreFrequency) {
    dlg->rbConfigADPLL->click();
    dlg->rbConfigPLLOrder3->click();
    dlg->EditConfigK0->setText("abc");
    dlg->EditConfigUSupP->setText("-9");
    dlg->EditConfigADPLLf0->setText("25000");
    EXPECT_TRUE(Done());
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    EXPECT_FLOAT_EQ(form->Params().ADPLLf0, 25000.0f);
    EXPECT_STREQ(form->Params().ParamTexts[SlotK0], "130000");
    EXPECT_EQ(form->Params().ConfigADPLL, 1u);
    EXPECT_EQ(form->Params().ConfigPLLOrder3, 1u) << "the other page's flags are stored too";
    dlg->EditConfigADPLLf0->setText("0");
    EXPECT_FALSE(Done());
    EXPECT_EQ(dialogs.LastMessage().text, QStringLiteral("f0 must be positive"));
    EXPECT_EQ(Focused(), dlg->EditConfigADPLLf0);
}

TEST_F(ConfigDialogTest, FormatErrorStopsReadingButFlagsAndEarlierEntriesAreStored) {
    dlg->rbConfigPLLOrder3->click();
    dlg->EditConfigLDPLLf0->setText("1234");
    dlg->EditConfigK0->setText("fast");
    dlg->EditConfigUSupP->setText("7");
    EXPECT_FALSE(Done());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].caption, QStringLiteral("Format error"));
    EXPECT_EQ(form->Params().ConfigPLLOrder3, 1u);
    EXPECT_FLOAT_EQ(form->Params().LDPLLf0, 1234.0f);
    EXPECT_FLOAT_EQ(form->Params().USupP, 5.0f) << "entries after the failure are not read";
    EXPECT_EQ(Focused(), dlg->EditConfigK0);
}

TEST_F(ConfigDialogTest, ButtonsAreTheConfigurationAndInitDefaultsWaitForTheNextOpening) {
    dlg->rbConfigDPLL->click();
    dlg->rbConfigDPLLPFD->click();
    dlg->rbConfigPLLOrder4->click();
    const LoopConfig c = form->CurrentLoopConfig();
    EXPECT_EQ(c.category, LoopCategory::DPLL);
    EXPECT_EQ(c.detector, DPLLDetector::PFD);
    EXPECT_EQ(c.order, 4);
    EXPECT_EQ(c.filter, LoopFilterType::ActiveLL);
    ASSERT_TRUE(Done());
    form->SetInitDefaults1Click();
    EXPECT_EQ(form->CurrentLoopConfig().category, LoopCategory::DPLL);
    form->SetupPLL1Click();
    EXPECT_EQ(form->CurrentLoopConfig().category, LoopCategory::LPLL);
}

struct RuleCase {
    const char* what;
    void (*change)(PLLParams&);
    bool adpll;
    std::optional<int> rule;
};

void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << names::Word(c.what);
}

class ConfigRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(ConfigRules, FirstBrokenRuleIsFound) {
    PLLParams p = ZeroParams();
    ApplyDefaults(p);
    ASSERT_FALSE(DeriveValues(p));
    GetParam().change(p);
    EXPECT_EQ(CheckConfigRules(p, GetParam().adpll), GetParam().rule) << GetParam().what;
    if (GetParam().rule) {
        ASSERT_NE(FindConfigRule(*GetParam().rule), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConfigRules,
    ::testing::Values(
        RuleCase{"defaults", [](PLLParams&) {}, false, std::nullopt},
        RuleCase{"defaults, ADPLL", [](PLLParams&) {}, true, std::nullopt},
        RuleCase{"ADPLL f0 0", [](PLLParams& p) { p.ADPLLf0 = 0; }, true, 16},
        RuleCase{"ADPLL ignores the rest",
                 [](PLLParams& p) {
                     p.USupP = -9;
                     p.K0 = 0;
                 },
                 true, std::nullopt},
        RuleCase{"f0 0", [](PLLParams& p) { p.LDPLLf0 = 0; }, false, 1},
        RuleCase{"Kd 0", [](PLLParams& p) { p.Kd = 0; }, false, 3},
        RuleCase{"PD sat order", [](PLLParams& p) { p.PDSatN = 4.6f; }, false, 4},
        RuleCase{"PD sat above U+", [](PLLParams& p) { p.PDSatP = 5.5f; }, false, 5},
        RuleCase{"PD sat below U-", [](PLLParams& p) { p.PDSatN = -1; }, false, 6},
        RuleCase{"LF sat order", [](PLLParams& p) { p.LFSatN = 4.6f; }, false, 7},
        RuleCase{"LF sat above U+", [](PLLParams& p) { p.LFSatP = 5.5f; }, false, 8},
        RuleCase{"LF sat below U-", [](PLLParams& p) { p.LFSatN = -1; }, false, 9},
        RuleCase{"VCO sat order", [](PLLParams& p) { p.VCOSatN = 4.6f; }, false, 10},
        RuleCase{"VCO sat above U+", [](PLLParams& p) { p.VCOSatP = 5.5f; }, false, 11},
        RuleCase{"VCO sat below U-", [](PLLParams& p) { p.VCOSatN = -1; }, false, 12},
        RuleCase{"K0 0", [](PLLParams& p) { p.K0 = 0; }, false, 13},
        RuleCase{"N 0", [](PLLParams& p) { p.N = 0; }, false, 14},
        RuleCase{"N -1", [](PLLParams& p) { p.N = 4294967295u; }, false, 14},
        RuleCase{"N 2^31", [](PLLParams& p) { p.N = 2147483648u; }, false, 14},
        RuleCase{"N 2^31-1", [](PLLParams& p) { p.N = 2147483647u; }, false, std::nullopt},
        RuleCase{"NaN K0", [](PLLParams& p) { p.K0 = std::nanf(""); }, false, 13},
        RuleCase{"supply first",
                 [](PLLParams& p) {
                     p.USupP = 4;
                     p.USupN = 5;
                     p.LDPLLf0 = 0;
                 },
                 false, 15}),
    ::testing::PrintToStringParamName());

}  // namespace
}  // namespace pw::test

namespace pw::test {
namespace {

using ConfigDialogHelpTest = MainWindowFixture;

TEST_F(ConfigDialogHelpTest, HelpButtonOpensItsTopic) {
    Click(form->Config(), "ButtonConfigHelp");
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    EXPECT_EQ(form->HelpViewer().CurrentTopic(), QStringLiteral("PLLConfiguration"));
    ASSERT_NE(form->HelpViewer().Window(), nullptr);
    form->HelpViewer().Window()->close();
}

TEST_F(ConfigDialogHelpTest, DialogHasNoCloseButton) {
    const Qt::WindowFlags flags = form->Config()->windowFlags();
    EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
}

}  // namespace
}  // namespace pw::test
