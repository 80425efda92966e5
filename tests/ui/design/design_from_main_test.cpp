// The design dialog as the main window opens it: reloaded and rearranged from the
// configuration dialog's buttons of this moment, shown again when it was not accepted, and
// its Bode window able to take input while it is modal.

#include <QDialog>
#include <QRadioButton>

#include <memory>
#include <vector>

#include "../TestHelpers.h"
#include "platform/Dialogs.h"
#include "platform/Screen.h"
#include "ui/app/TForm1.h"
#include "ui/bode/TForm4.h"
#include "ui/config/TForm2.h"
#include "ui/design/TForm3.h"
#include "ui/schematic/TForm5.h"

namespace pw::test {
namespace {

class DesignFromMain : public ::testing::Test {
  protected:
    void SetUp() override {
        screen.SetSize(1024, 768);
        form = std::make_unique<TForm1>(dialogs, screen, dir.File("PARAMS.TXT").toStdString());
        form->SetModalRunner([this](QDialog& d) {
            shows.push_back(&d);
            if (onShow)
                onShow(d);
            const int r = results.empty() ? QDialog::Accepted : results.front();
            if (!results.empty())
                results.erase(results.begin());
            return r;
        });
        form3 = form->findChild<TForm3*>();
        ASSERT_NE(form3, nullptr);
    }

    ScratchDir dir;
    ScriptedDialogs dialogs;
    Screen screen;
    std::unique_ptr<TForm1> form;
    TForm3* form3 = nullptr;
    std::vector<QDialog*> shows;
    std::vector<int> results;
    std::function<void(QDialog&)> onShow;
};

TEST_F(DesignFromMain, OpensWithTheConfigurationSelectedNow) {
    form->Form2()->rbConfigADPLL->setChecked(true);
    bool adpllPanel = false;
    onShow = [&](QDialog&) { adpllPanel = Shown(form3, "Panel3") && !Shown(form3, "Panel2"); };
    form->PLLDesign1Click();
    ASSERT_EQ(shows.size(), 1u);
    EXPECT_EQ(shows[0], form3);
    EXPECT_TRUE(adpllPanel);

    form->Form2()->rbConfigLPLL->setChecked(true);
    form->Form2()->rbConfigPLLOrder5->setChecked(true);
    form->SpeedButton2Click();
    EXPECT_TRUE(Shown(form3, "Panel2"));
    EXPECT_TRUE(Shown(form3, "GroupBox4"));
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
}

TEST_F(DesignFromMain, EditsLeftAtAnEarlierOpeningAreReplacedByTheStoredTexts) {
    SetEdit(form3, "EditFiltDesignTau1", "0.123");
    form->PLLDesign1Click();
    EXPECT_EQ(EditText(form3, "EditFiltDesignTau1"),
              QString::fromLatin1(form->Params().ParamTexts[SlotTau1]));
}

TEST_F(DesignFromMain, RejectedDialogIsShownOnceMore) {
    results = {QDialog::Rejected, QDialog::Rejected};
    form->PLLDesign1Click();
    EXPECT_EQ(shows.size(), 2u);
}

TEST_F(DesignFromMain, BodeAndSchematicWindowsAreChildWindowsOfTheDialog) {
    // A window whose parent is the modal dialog is not blocked by it.
    auto* bode = form3->findChild<TForm4*>();
    auto* schematic = form3->findChild<TForm5*>();
    ASSERT_NE(bode, nullptr);
    ASSERT_NE(schematic, nullptr);
    EXPECT_TRUE(bode->isWindow());
    EXPECT_TRUE(schematic->isWindow());
    EXPECT_EQ(bode->parentWidget(), form3);
    EXPECT_EQ(schematic->parentWidget(), form3);
}

}  // namespace
}  // namespace pw::test
