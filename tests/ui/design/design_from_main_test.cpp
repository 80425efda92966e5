// The design dialog as the main window opens it: reloaded and rearranged from the
// configuration dialog's buttons of this moment, shown again when it was not accepted, and
// its Bode window able to take input while it is modal.

#include <QDialog>
#include <QRadioButton>
#include <QStatusBar>

#include <memory>
#include <vector>

#include "../TestHelpers.h"
#include "core/design/FilterDesign.h"
#include "core/design/LoopModel.h"
#include "core/params/ParamFile.h"
#include "platform/Dialogs.h"
#include "platform/Screen.h"
#include "ui/app/MainWindow.h"
#include "ui/bode/BodeWindow.h"
#include "ui/config/ConfigDialog.h"
#include "ui/design/FilterDesignDialog.h"
#include "ui/schematic/SchematicWindow.h"

namespace pw::test {
namespace {

class DesignFromMain : public ::testing::Test {
  protected:
    void SetUp() override {
        screen.SetSize(1024, 768);
        mainWindow =
            std::make_unique<MainWindow>(dialogs, screen, dir.File("PARAMS.TXT").toStdString());
        mainWindow->SetModalRunner([this](QDialog& d) {
            shows.push_back(&d);
            if (onShow)
                onShow(d);
            const int r = results.empty() ? QDialog::Accepted : results.front();
            if (!results.empty())
                results.erase(results.begin());
            return r;
        });
        designDialog = mainWindow->findChild<FilterDesignDialog*>();
        ASSERT_NE(designDialog, nullptr);
    }

    ScratchDir dir;
    ScriptedDialogs dialogs;
    Screen screen;
    std::unique_ptr<MainWindow> mainWindow;
    FilterDesignDialog* designDialog = nullptr;
    std::vector<QDialog*> shows;
    std::vector<int> results;
    std::function<void(QDialog&)> onShow;
};

TEST_F(DesignFromMain, OpensWithTheConfigurationSelectedNow) {
    mainWindow->Config()->rbConfigADPLL->setChecked(true);
    bool adpllPanel = false;
    onShow = [&](QDialog&) {
        adpllPanel = Shown(designDialog, "Panel3") && !Shown(designDialog, "Panel2");
    };
    mainWindow->PLLDesign1Click();
    ASSERT_EQ(shows.size(), 1u);
    EXPECT_EQ(shows[0], designDialog);
    EXPECT_TRUE(adpllPanel);

    mainWindow->Config()->rbConfigLPLL->setChecked(true);
    mainWindow->Config()->rbConfigPLLOrder5->setChecked(true);
    mainWindow->SpeedButton2Click();
    EXPECT_TRUE(Shown(designDialog, "Panel2"));
    EXPECT_TRUE(Shown(designDialog, "GroupBox4"));
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
}

TEST_F(DesignFromMain, EditsLeftAtAnEarlierOpeningAreReplacedByTheStoredTexts) {
    SetEdit(designDialog, "EditFiltDesignTau1", "0.123");
    mainWindow->PLLDesign1Click();
    EXPECT_EQ(EditText(designDialog, "EditFiltDesignTau1"),
              QString::fromLatin1(mainWindow->Params().ParamTexts[SlotTau1]));
}

// The status line after the dialog says the f3db of the design as stored: the constants as
// Done stored them, read back from the file as the next start and the command line read them,
// also when a constant was typed by hand after the design.
TEST_F(DesignFromMain, TheStatusLineGivesTheF3dbOfTheStoredDesign) {
    for (const char* typedTau2 : {static_cast<const char*>(nullptr), "0.0003"}) {
        SCOPED_TRACE(typedTau2 ? typedTau2 : "as designed");
        onShow = [&](QDialog&) {
            SetEdit(designDialog, "EditFiltDesignLDPLLf3db", "3000.5");
            Click(designDialog, "ButtonFiltDesignCalcFilterParams");
            if (typedTau2)
                SetEdit(designDialog, "EditFiltDesignTau2", typedTau2);
            Click(designDialog, "ButtonFiltDesignLDPLLDone");
        };
        mainWindow->PLLDesign1Click();
        ASSERT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
        const std::filesystem::path file = dir.File("stored.txt").toStdString();
        ASSERT_FALSE(SaveParams(mainWindow->Params(), file));
        PLLParams back = ZeroParams();
        ASSERT_FALSE(LoadParams(back, true, file).error);
        const LoopConfig config = LoopConfigFromFlags(back);
        LoopModel model = LoadLoopModel(back, config);
        const FrequencyParamsResult stored =
            CalcFrequencyParams(model, back, config, PoleChoiceFromFlags(back));
        ASSERT_TRUE(stored.ok);
        EXPECT_EQ(mainWindow->statusLine->currentMessage().toStdString(),
                  "Design: f3db = " + stored.f3dbText + " Hz");
    }
}

TEST_F(DesignFromMain, RejectedDialogIsShownOnceMore) {
    results = {QDialog::Rejected, QDialog::Rejected};
    mainWindow->PLLDesign1Click();
    EXPECT_EQ(shows.size(), 2u);
}

TEST_F(DesignFromMain, BodeAndSchematicWindowsAreChildWindowsOfTheDialog) {
    // A window whose parent is the modal dialog is not blocked by it.
    auto* bode = designDialog->findChild<BodeWindow*>();
    auto* schematic = designDialog->findChild<SchematicWindow*>();
    ASSERT_NE(bode, nullptr);
    ASSERT_NE(schematic, nullptr);
    EXPECT_TRUE(bode->isWindow());
    EXPECT_TRUE(schematic->isWindow());
    EXPECT_EQ(bode->parentWidget(), designDialog);
    EXPECT_EQ(schematic->parentWidget(), designDialog);
}

}  // namespace
}  // namespace pw::test
