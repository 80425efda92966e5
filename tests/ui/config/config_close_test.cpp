// The configuration dialog is left only through "Done": Escape and the window manager's close
// requests leave it open with the record untouched, so that a refused value never reaches
// PARAMS.TXT.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cstring>
#include <deque>
#include <functional>

#include "../CloseRequests.h"
#include "../app/MainWindowFixture.h"
#include "core/design/ConfigChecks.h"
#include "core/params/ParamFile.h"
#include "ui/config/ConfigDialog.h"

namespace pw::test {
namespace {

class ConfigCloseRequest : public MainWindowFixture,
                           public ::testing::WithParamInterface<CloseRequest> {};

TEST_P(ConfigCloseRequest, LeavesTheDialogOpenAndTheRecordAsItWas) {
    ConfigDialog* config = window->Config();
    config->LoadConfigDialog();
    config->UpdateConfigControls();
    config->show();
    config->EditConfigLDPLLf0->setText("-100000");
    config->EditConfigLDPLLf0->setFocus();
    config->rbConfigDPLL->click();
    QApplication::processEvents();
    const PLLParams before = window->Params();
    config->setResult(0);

    GetParam().send(*config);
    QApplication::processEvents();

    EXPECT_TRUE(config->isVisible());
    EXPECT_EQ(config->result(), 0);
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    EXPECT_EQ(std::memcmp(&before, &window->Params(), sizeof before), 0)
        << "a close request changed the record";

    // "Done" still refuses the value, and lets the dialog go once it is mended.
    Click(config, "ButtonConfigDone");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.LastMessage().text, "f0 must be positive");
    EXPECT_TRUE(config->isVisible());
    config->EditConfigLDPLLf0->setText("100000");
    Click(config, "ButtonConfigDone");
    EXPECT_EQ(config->result(), QDialog::Accepted);
    EXPECT_FALSE(config->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Requests, ConfigCloseRequest, ::testing::ValuesIn(kCloseRequests),
                         ::testing::PrintToStringParamName());

using ConfigFromMain = MainWindowFixture;

// "Setup PLL" as the main window runs it: each showing of the dialog lasts until the dialog is
// hidden, as a modal loop would, while the user types a bad centre frequency, is refused by
// "Done", tries every close request twice and finally mends the entry.
TEST_F(ConfigFromMain, RefusedCentreFrequencyNeverReachesTheSavedFile) {
    std::deque<std::function<void(ConfigDialog&)>> user = {
        [](ConfigDialog& d) { d.EditConfigLDPLLf0->setText("-100000"); },
        [](ConfigDialog& d) { d.ButtonConfigDone->click(); },
    };
    for (int twice = 0; twice < 2; ++twice) {
        for (const CloseRequest& r : kCloseRequests)
            user.push_back([&r](ConfigDialog& d) { r.send(d); });
    }
    user.push_back([](ConfigDialog& d) { d.EditConfigLDPLLf0->setText("77000"); });
    user.push_back([](ConfigDialog& d) { d.ButtonConfigDone->click(); });

    int showings = 0;
    window->SetModalRunner([&](QDialog& d) {
        ++showings;
        auto& config = static_cast<ConfigDialog&>(d);
        config.setResult(0);
        config.show();
        while (config.isVisible() && !user.empty()) {
            user.front()(config);
            user.pop_front();
            QApplication::processEvents();
        }
        const int result = config.result();
        config.hide();
        return result;
    });
    window->SetupPLL1Click();
    EXPECT_EQ(showings, 1);
    EXPECT_TRUE(user.empty());
    window.reset();

    PLLParams saved = ZeroParams();
    const LoadResult loaded = LoadParams(saved, true, ParamsPath());
    ASSERT_TRUE(loaded.readFile);
    EXPECT_STREQ(saved.ParamTexts[SlotLDPLLf0], "77000");
    EXPECT_EQ(saved.LDPLLf0, 77000.0f);
    const auto broken =
        CheckRecordRules(saved, LoopConfigFromFlags(saved), RecordRules::Configuration);
    EXPECT_FALSE(broken) << RuleBreakText(saved, *broken);
}

}  // namespace
}  // namespace pw::test
