// The charge-pump PLL's dialog: opened from the Config menu, it shows the stored settings,
// designs from what is typed, keeps the settings beside the parameter file only when every
// entry rule holds, and reports and keeps aside a damaged file.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../app/MainWindowFixture.h"
#include "core/chargepump/ChargePumpFile.h"
#include "ui/chargepump/ChargePumpDialog.h"

namespace pw::test {
namespace {

class ChargePumpDialogTest : public MainWindowFixture {
  protected:
    std::filesystem::path SideFile() const { return ChargePumpFileOf(ParamsPath()); }
    std::string SideText() const {
        std::ifstream in(SideFile(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Whether the menu item shows the charge-pump dialog (checked while it is up: the dialog
    // lives only as long as it is shown).
    bool ShowsChargePumpDialog(const char* item) {
        bool shown = false;
        onModal = [&](QDialog& d) { shown = shown || qobject_cast<ChargePumpDialog*>(&d); };
        window->findChild<QAction*>(item)->trigger();
        onModal = nullptr;
        return shown;
    }
    // Opens the dialog from the menu and runs `script` on it while it is "shown".
    void OpenFromMenu(const std::function<void(ChargePumpDialog&)>& script) {
        onModal = [&](QDialog& d) {
            auto* cp = qobject_cast<ChargePumpDialog*>(&d);
            ASSERT_NE(cp, nullptr);
            script(*cp);
        };
        QAction* item = window->findChild<QAction*>("ChargePump1");
        ASSERT_NE(item, nullptr);
        item->trigger();
        onModal = nullptr;
    }
};

TEST_F(ChargePumpDialogTest, DoneKeepsWhatWasTypedAndTheMenuOpensItAgainWithIt) {
    OpenFromMenu([](ChargePumpDialog& d) {
        // Without a file: the worked design's plant, the voltage loop selected.
        EXPECT_FALSE(d.selectedCheck->isChecked());
        EXPECT_EQ(d.Edit("CPIcp")->text(), "0.005");
        EXPECT_EQ(d.orderList->currentText(), "3");
        EXPECT_FALSE(d.Edit("CPIcp")->toolTip().isEmpty());
        d.selectedCheck->setChecked(true);
        d.Edit("CPN")->setText("400");
        d.orderList->setCurrentText("4");
        d.resistorSeriesList->setCurrentText("E24");
        d.doneButton->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    });
    EXPECT_TRUE(dialogs.messages.empty());
    const ChargePumpLoad load = LoadChargePumpFile(ParamsPath());
    ASSERT_TRUE(load.exists);
    ASSERT_FALSE(load.problem);
    EXPECT_TRUE(load.record.selected);
    EXPECT_EQ(load.record.settings.n, 400.0);
    EXPECT_EQ(load.record.settings.order, 4);
    EXPECT_EQ(load.record.resistors, ESeries::E24);
    EXPECT_EQ(load.record.settings.icpA, 5e-3);

    // Selected, it is what "PLL Design" opens.
    EXPECT_TRUE(ShowsChargePumpDialog("PLLDesign1"));

    OpenFromMenu([](ChargePumpDialog& d) {
        EXPECT_TRUE(d.selectedCheck->isChecked());
        EXPECT_EQ(d.Edit("CPN")->text(), "400");
        EXPECT_EQ(d.orderList->currentText(), "4");
    });
}

TEST_F(ChargePumpDialogTest, PllDesignOpensTheFilterDesignWhileTheVoltageLoopIsSelected) {
    modalShows.clear();
    EXPECT_FALSE(ShowsChargePumpDialog("PLLDesign1"));
    EXPECT_FALSE(modalShows.empty());  // the filter design dialog was shown
    ASSERT_FALSE(SaveChargePumpFile(DefaultChargePumpRecord(), ParamsPath()));  // kind=voltage
    EXPECT_FALSE(ShowsChargePumpDialog("PLLDesign1"));
}

TEST_F(ChargePumpDialogTest, BrokenRulesAreRefusedWithTheEntryFocusedAndNothingKept) {
    ChargePumpDialog d(dialogs, ParamsPath());
    d.show();
    struct Case {
        const char* key;
        const char* text;
        const char* says;
    };
    for (const Case& c : {Case{"CPIcp", "0.5", "Icp must be positive and at most 100 mA"},
                          Case{"CPfc", "2e5", "fc must be positive and at most a tenth of fPFD"},
                          Case{"CPN", "12.5", "N must be a whole number from 1 to 16777216"},
                          Case{"CPKvco", "20M", "Kvco: expected a number"}}) {
        d.LoadSettings();
        const std::size_t before = dialogs.messages.size();
        d.Edit(c.key)->setText(QString::fromLatin1(c.text));
        d.doneButton->click();
        ASSERT_EQ(dialogs.messages.size(), before + 1) << c.key;
        EXPECT_TRUE(dialogs.LastMessage().text.startsWith(QString::fromLatin1(c.says)))
            << dialogs.LastMessage().text.toStdString();
        EXPECT_EQ(d.focusWidget(), d.Edit(c.key)) << c.key;
        EXPECT_NE(d.result(), QDialog::Accepted);
        EXPECT_FALSE(std::filesystem::exists(SideFile())) << c.key;
    }
}

TEST_F(ChargePumpDialogTest, DesignShowsThePartsOfTheOrderAndTheFiguresAsBuilt) {
    ChargePumpDialog d(dialogs, ParamsPath());
    for (const char* order : {"2", "3", "4"}) {
        d.orderList->setCurrentText(QString::fromLatin1(order));
        d.designButton->click();
        const QString text = d.designText->toPlainText();
        EXPECT_TRUE(text.contains("phase margin: 50 deg")) << text.toStdString();
        EXPECT_TRUE(text.contains("built from resistors E96, capacitors E12"));
        EXPECT_EQ(text.contains("C3: "), std::string(order) >= "3") << order;
        EXPECT_EQ(text.contains("C4: "), std::string(order) == "4") << order;
        // The ladder of the order is drawn with the built values.
        EXPECT_FALSE(d.schematicView->pixmap().isNull()) << order;
        EXPECT_FALSE(d.bodeView->pixmap().isNull()) << order;
    }
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_FALSE(std::filesystem::exists(SideFile()));  // designing keeps nothing
}

TEST_F(ChargePumpDialogTest, DamagedFileIsReportedWithItsLineAndKeptAside) {
    { std::ofstream(SideFile(), std::ios::binary) << "kind=chargepump\nCPOrder=7\n"; }
    ChargePumpDialog d(dialogs, ParamsPath());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    const QString text = dialogs.LastMessage().text;
    EXPECT_TRUE(text.contains("PARAMS.TXT.chargepump, line 2")) << text.toStdString();
    EXPECT_TRUE(text.contains("PARAMS.TXT.chargepump.damaged")) << text.toStdString();
    std::ifstream kept(SideFile().string() + ".damaged");
    std::stringstream s;
    s << kept.rdbuf();
    EXPECT_EQ(s.str(), "kind=chargepump\nCPOrder=7\n");
    EXPECT_FALSE(d.selectedCheck->isChecked());  // the defaults are shown
}

}  // namespace
}  // namespace pw::test
