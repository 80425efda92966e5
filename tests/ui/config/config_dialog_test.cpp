// The configuration dialog: visibility rules and the "Done" sequence: flags stored, entries
// read, the rules of ConfigChecks.h applied and reported.

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "../app/MainWindowFixture.h"
#include "ui/config/ConfigDialog.h"

namespace pw::test {
namespace {

class ConfigDialogTest : public MainWindowFixture {
  protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        configDialog = window->Config();
        configDialog->LoadConfigDialog();
        configDialog->UpdateConfigControls();
        // Shown (offscreen, not modally) so that focus and visibility are as on screen.
        configDialog->show();
    }
    void TearDown() override {
        configDialog->hide();
        MainWindowFixture::TearDown();
    }
    // Presses "Done"; true when the dialog accepted.
    bool Done() {
        configDialog->setResult(0);
        Click(configDialog, "ButtonConfigDone");
        return configDialog->result() == QDialog::Accepted;
    }
    QWidget* Focused() const { return configDialog->focusWidget(); }
    ConfigDialog* configDialog = nullptr;
};

TEST_F(ConfigDialogTest, DefaultsAreLoadedAndAccepted) {
    EXPECT_EQ(configDialog->windowTitle(), QStringLiteral("PLL Configuration"));
    EXPECT_TRUE(configDialog->rbConfigLPLL->isChecked());
    EXPECT_EQ(configDialog->EditConfigK0->text(), QStringLiteral("130000"));
    EXPECT_TRUE(Shown(configDialog->ldpllPanel));
    EXPECT_FALSE(Shown(configDialog->adpllPanel));
    EXPECT_TRUE(Done());
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
}

TEST_F(ConfigDialogTest, EveryControlHasItsCaptionFontAndGroupBox) {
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
        QWidget* w = Find<QWidget>(configDialog, QString::fromLatin1(c.name));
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
        {"EditConfigLDPLLf0", configDialog->ldpllCenterBox},
        {"EditConfigKd", configDialog->detectorBox},
        {"EditConfigPDSatP", configDialog->detectorBox},
        {"EditConfigPDSatN", configDialog->detectorBox},
        {"EditConfigLFSatP", configDialog->filterBox},
        {"EditConfigLFSatN", configDialog->filterBox},
        {"EditConfigK0", configDialog->oscillatorBox},
        {"EditConfigN", configDialog->oscillatorBox},
        {"EditConfigVCOSatP", configDialog->oscillatorBox},
        {"EditConfigVCOSatN", configDialog->oscillatorBox},
        {"EditConfigUSupP", configDialog->supplyBox},
        {"EditConfigUSupN", configDialog->supplyBox},
        {"EditConfigADPLLf0", configDialog->adpllCenterBox},
    };
    for (const auto& e : edits) {
        QLineEdit* edit = Find<QLineEdit>(configDialog, QString::fromLatin1(e.edit));
        ASSERT_NE(edit, nullptr) << e.edit;
        EXPECT_EQ(edit->parentWidget(), e.box) << e.edit;
    }
}

TEST_F(ConfigDialogTest, LayoutCoversTheWorkAreaBelowTheToolBar) {
    const AppServices& s = window->Services();
    EXPECT_EQ(configDialog->x(), 5);
    EXPECT_EQ(configDialog->width(), 1013);
    EXPECT_EQ(configDialog->y(),
              s.mainMetrics.top + s.mainMetrics.height - s.mainMetrics.clientHeight + 29);
    EXPECT_EQ(configDialog->height(), window->ClientHeight() - 29 - 2);
    EXPECT_EQ(configDialog->ldpllPanel->geometry(),
              QRect(1013 / 100, configDialog->height() * 2 / 10, 1013 * 98 / 100,
                    configDialog->height() * 65 / 100));
    EXPECT_EQ(configDialog->ButtonConfigDone->x(), 1013 * 89 / 100);
    const QFont bold16 = configDialog->categoryTitle->font();
    EXPECT_TRUE(bold16.bold());
    EXPECT_EQ(bold16.pixelSize(), 16);
    EXPECT_EQ(configDialog->detectorTitle->font().pixelSize(), 13);
    EXPECT_EQ(configDialog->adpllDetectorTitle->font().pixelSize(), 16);
    EXPECT_EQ(configDialog->stConfigKd->frameShadow(), QFrame::Sunken);
}

TEST_F(ConfigDialogTest, OrderFourSwitchesToActiveLeadLag) {
    ASSERT_TRUE(configDialog->rbConfigPassiveLL->isChecked());
    EXPECT_FALSE(Shown(configDialog->EditConfigLFSatP));
    configDialog->rbConfigPLLOrder4->click();
    EXPECT_TRUE(configDialog->rbConfigActiveLL->isChecked());
    EXPECT_FALSE(configDialog->rbConfigPassiveLL->isChecked());
    EXPECT_FALSE(Shown(configDialog->rbConfigPassiveLL));
    EXPECT_TRUE(Shown(configDialog->EditConfigLFSatP));
    EXPECT_TRUE(Shown(configDialog->EditConfigLFSatN));
    EXPECT_TRUE(Shown(configDialog->stConfigLFSatP));
    configDialog->rbConfigPLLOrder2->click();
    EXPECT_TRUE(Shown(configDialog->rbConfigPassiveLL));
    EXPECT_TRUE(configDialog->rbConfigActiveLL->isChecked());
}

TEST_F(ConfigDialogTest, CheckingFromCodeRunsTheHandlers) {
    configDialog->rbConfigPLLOrder5->setChecked(true);
    EXPECT_TRUE(configDialog->rbConfigActiveLL->isChecked());
    configDialog->rbConfigADPLL->setChecked(true);
    EXPECT_FALSE(Shown(configDialog->ldpllPanel));
    EXPECT_TRUE(Shown(configDialog->adpllPanel));
    configDialog->rbConfigVCOScaler->setChecked(true);
    EXPECT_FALSE(configDialog->EditConfigN->isHidden())
        << "on the hidden page, but no longer hidden itself";
}

TEST_F(ConfigDialogTest, CategoryDecidesDetectorControls) {
    configDialog->rbConfigDPLL->click();
    EXPECT_TRUE(Shown(configDialog->rbConfigDPLLJK));
    EXPECT_FALSE(Shown(configDialog->EditConfigKd));
    EXPECT_FALSE(Shown(configDialog->stConfigKd));
    configDialog->rbConfigLPLL->click();
    EXPECT_FALSE(Shown(configDialog->rbConfigDPLLJK));
    EXPECT_TRUE(Shown(configDialog->EditConfigKd));
    EXPECT_FALSE(Shown(configDialog->EditConfigN)) << "VCO without scaler asks for no N";
}

TEST_F(ConfigDialogTest, OrderOneHidesTheLoopFilterGroupButItsValuesAreStillChecked) {
    configDialog->rbConfigActivePI->click();
    configDialog->rbConfigPLLOrder1->click();
    EXPECT_FALSE(Shown(configDialog->filterBox));
    configDialog->EditConfigLFSatP->setText("9");  // above U+ = 5
    EXPECT_FALSE(Done());
    EXPECT_FLOAT_EQ(window->Params().LFSatP, 9.0f);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("USat+ must be smaller than U+"));
    EXPECT_EQ(dialogs.messages[0].caption, QStringLiteral("Illegal entry"));
    // Our choice: the hidden group comes into view with its edit, which gets the focus.
    EXPECT_TRUE(Shown(configDialog->filterBox));
    EXPECT_TRUE(Shown(configDialog->EditConfigLFSatP));
    EXPECT_EQ(Focused(), configDialog->EditConfigLFSatP);
}

TEST_F(ConfigDialogTest, HiddenKdEditIsShownForDPLLWithKdZero) {
    configDialog->EditConfigKd->setText("0");
    configDialog->rbConfigDPLL->click();
    ASSERT_FALSE(Shown(configDialog->EditConfigKd));
    EXPECT_FALSE(Done());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("Kd must be positive"));
    EXPECT_TRUE(Shown(configDialog->EditConfigKd));
    EXPECT_TRUE(Shown(configDialog->stConfigKd));
    EXPECT_EQ(Focused(), configDialog->EditConfigKd);
    EXPECT_EQ(window->Params().ConfigDPLL, 1u) << "flags are stored before the check";
}

// Kd's range rule shows the hidden edit as its positive rule does.
TEST_F(ConfigDialogTest, HiddenKdEditIsShownForDPLLWithAHugeKd) {
    configDialog->EditConfigKd->setText("1e20");
    configDialog->rbConfigDPLL->click();
    ASSERT_FALSE(Shown(configDialog->EditConfigKd));
    EXPECT_FALSE(Done());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("Kd must be in range 1e-15..1e15"));
    EXPECT_TRUE(Shown(configDialog->EditConfigKd));
    EXPECT_EQ(Focused(), configDialog->EditConfigKd);
}

// A K0 whose oscillator the simulation could not follow is refused at Done.
TEST_F(ConfigDialogTest, AHugeK0IsRefusedAtDone) {
    configDialog->EditConfigK0->setText("1e16");
    EXPECT_FALSE(Done());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("K0 must be in range 1e-15..1e15"));
    EXPECT_EQ(Focused(), configDialog->EditConfigK0);
}

TEST_F(ConfigDialogTest, SupplyRuleComesBeforeEveryOther) {
    configDialog->EditConfigUSupP->setText("4");
    configDialog->EditConfigUSupN->setText("5");
    configDialog->EditConfigLDPLLf0->setText("0");
    configDialog->EditConfigK0->setText("-1");
    EXPECT_FALSE(Done());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("U+ must be larger than U-"));
    EXPECT_EQ(configDialog->ConfigError, 15);
    EXPECT_EQ(Focused(), configDialog->EditConfigUSupP);
}

TEST_F(ConfigDialogTest, LimitsAreInclusive) {
    // U+ = U- and every saturation limit on the supply: all rules hold.
    for (QLineEdit* e : {configDialog->EditConfigUSupP, configDialog->EditConfigUSupN,
                         configDialog->EditConfigPDSatP, configDialog->EditConfigPDSatN,
                         configDialog->EditConfigLFSatP, configDialog->EditConfigLFSatN,
                         configDialog->EditConfigVCOSatP, configDialog->EditConfigVCOSatN})
        e->setText("5");
    EXPECT_TRUE(Done()) << dialogs.LastMessage().text.toStdString();
}

TEST_F(ConfigDialogTest, DetectorLimitEqualToSupplyPasses) {
    configDialog->EditConfigPDSatP->setText("5.0");
    EXPECT_TRUE(Done()) << dialogs.LastMessage().text.toStdString();
}

TEST_F(ConfigDialogTest, NegativeOrZeroNIsRefusedAndItsEditShown) {
    for (const char* text : {"-1", "0"}) {
        dialogs.Clear();
        configDialog->rbConfigVCO->click();
        configDialog->UpdateConfigControls();  // the error of the previous round showed the edit
        ASSERT_FALSE(Shown(configDialog->EditConfigN));
        configDialog->EditConfigN->setText(text);
        EXPECT_FALSE(Done()) << text;
        EXPECT_EQ(window->Params().N, text[0] == '-' ? 4294967295u : 0u);
        ASSERT_EQ(dialogs.messages.size(), 1u) << text;
        EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("N must be positive"));
        EXPECT_TRUE(Shown(configDialog->EditConfigN));
        EXPECT_TRUE(Shown(configDialog->stConfigN));
        EXPECT_EQ(Focused(), configDialog->EditConfigN);
    }
}

TEST_F(ConfigDialogTest, ADPLLReadsAndChecksOnlyItsCentreFrequency) {
    configDialog->rbConfigADPLL->click();
    configDialog->rbConfigPLLOrder3->click();
    configDialog->EditConfigK0->setText("abc");
    configDialog->EditConfigUSupP->setText("-9");
    configDialog->EditConfigADPLLf0->setText("25000");
    EXPECT_TRUE(Done());
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    EXPECT_FLOAT_EQ(window->Params().ADPLLf0, 25000.0f);
    EXPECT_STREQ(window->Params().ParamTexts[SlotK0], "130000");
    EXPECT_EQ(window->Params().ConfigADPLL, 1u);
    EXPECT_EQ(window->Params().ConfigPLLOrder3, 1u) << "the other page's flags are stored too";
    configDialog->EditConfigADPLLf0->setText("0");
    EXPECT_FALSE(Done());
    EXPECT_EQ(dialogs.LastMessage().text, QStringLiteral("f0 must be positive"));
    EXPECT_EQ(Focused(), configDialog->EditConfigADPLLf0);
}

TEST_F(ConfigDialogTest, FormatErrorStopsReadingButFlagsAndEarlierEntriesAreStored) {
    configDialog->rbConfigPLLOrder3->click();
    configDialog->EditConfigLDPLLf0->setText("1234");
    configDialog->EditConfigK0->setText("fast");
    configDialog->EditConfigUSupP->setText("7");
    EXPECT_FALSE(Done());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].caption, QStringLiteral("Format error"));
    EXPECT_EQ(window->Params().ConfigPLLOrder3, 1u);
    EXPECT_FLOAT_EQ(window->Params().LDPLLf0, 1234.0f);
    EXPECT_FLOAT_EQ(window->Params().USupP, 5.0f) << "entries after the failure are not read";
    EXPECT_EQ(Focused(), configDialog->EditConfigK0);
}

TEST_F(ConfigDialogTest, ButtonsAreTheConfigurationAndInitDefaultsWaitForTheNextOpening) {
    configDialog->rbConfigDPLL->click();
    configDialog->rbConfigDPLLPFD->click();
    configDialog->rbConfigPLLOrder4->click();
    const LoopConfig c = window->CurrentLoopConfig();
    EXPECT_EQ(c.category, LoopCategory::DPLL);
    EXPECT_EQ(c.detector, DPLLDetector::PFD);
    EXPECT_EQ(c.order, 4);
    EXPECT_EQ(c.filter, LoopFilterType::ActiveLL);
    ASSERT_TRUE(Done());
    dialogs.questionAnswers.push_back(true);
    window->SetInitDefaults1Click();
    EXPECT_EQ(window->CurrentLoopConfig().category, LoopCategory::DPLL);
    window->SetupPLL1Click();
    EXPECT_EQ(window->CurrentLoopConfig().category, LoopCategory::LPLL);
}

TEST_F(ConfigDialogTest, DoneReportsEachBrokenRuleWithItsMessageNumberAndFocus) {
    const struct {
        bool adpll;
        const char* edit;
        const char* text;
        int code;
        const char* message;
        const char* focus;
    } cases[] = {
        {true, "EditConfigADPLLf0", "0", 16, "f0 must be positive", "EditConfigADPLLf0"},
        {false, "EditConfigUSupN", "6", 15, "U+ must be larger than U-", "EditConfigUSupP"},
        {false, "EditConfigLDPLLf0", "-5", 1, "f0 must be positive", "EditConfigLDPLLf0"},
        {false, "EditConfigPDSatN", "4.6", 4, "USat+ must be larger than USat-",
         "EditConfigPDSatP"},
        {false, "EditConfigPDSatN", "-1", 6, "USat- must be larger than U-", "EditConfigPDSatN"},
        {false, "EditConfigLFSatN", "-1", 9, "USat- must be larger than U-", "EditConfigLFSatN"},
        {false, "EditConfigVCOSatP", "5.5", 11, "USat+ must be smaller than U+",
         "EditConfigVCOSatP"},
        {false, "EditConfigK0", "0", 13, "K0 must be positive", "EditConfigK0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit);
        dialogs.Clear();
        QLineEdit* edit = Find<QLineEdit>(configDialog, QString::fromLatin1(c.edit));
        ASSERT_NE(edit, nullptr);
        const QString before = edit->text();
        (c.adpll ? configDialog->rbConfigADPLL : configDialog->rbConfigLPLL)->click();
        edit->setText(QString::fromLatin1(c.text));
        EXPECT_FALSE(Done());
        EXPECT_EQ(configDialog->ConfigError, c.code);
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].text, QString::fromLatin1(c.message));
        EXPECT_EQ(dialogs.messages[0].caption, QStringLiteral("Illegal entry"));
        EXPECT_EQ(Focused(), Find<QLineEdit>(configDialog, QString::fromLatin1(c.focus)));
        edit->setText(before);
    }
    configDialog->rbConfigLPLL->click();
    dialogs.Clear();
    EXPECT_TRUE(Done()) << dialogs.LastMessage().text.toStdString();
}

}  // namespace
}  // namespace pw::test

namespace pw::test {
namespace {

using ConfigDialogHelpTest = MainWindowFixture;

TEST_F(ConfigDialogHelpTest, HelpButtonOpensItsTopic) {
    Click(window->Config(), "ButtonConfigHelp");
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    EXPECT_EQ(window->HelpViewer().CurrentTopic(), QStringLiteral("PLLConfiguration"));
    ASSERT_NE(window->HelpViewer().Window(), nullptr);
    window->HelpViewer().Window()->close();
}

TEST_F(ConfigDialogHelpTest, DialogHasNoCloseButton) {
    const Qt::WindowFlags flags = window->Config()->windowFlags();
    EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
}

}  // namespace
}  // namespace pw::test
