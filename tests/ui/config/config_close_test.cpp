// The configuration dialog closes only with checked entries: Escape and the window manager's
// close requests run the checks of "Done" and close only when they pass; a refused request
// leaves the dialog open and the record untouched, so that a refused value never reaches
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
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.LastMessage().text, "f0 must be positive");
    EXPECT_EQ(config->focusWidget(), config->EditConfigLDPLLf0);
    EXPECT_EQ(std::memcmp(&before, &window->Params(), sizeof before), 0)
        << "a refused close request changed the record";

    // Mended, the same request closes the dialog as "Done" would, with the entry and the
    // buttons stored.
    config->EditConfigLDPLLf0->setText("123000");
    GetParam().send(*config);
    QApplication::processEvents();
    EXPECT_EQ(dialogs.messages.size(), 1u) << dialogs.LastMessage().text.toStdString();
    EXPECT_EQ(config->result(), QDialog::Accepted);
    EXPECT_FALSE(config->isVisible());
    EXPECT_EQ(window->Params().LDPLLf0, 123000.0f);
    EXPECT_STREQ(window->Params().ParamTexts[SlotLDPLLf0], "123000");
    EXPECT_EQ(window->Params().ConfigDPLL, 1u);
}

INSTANTIATE_TEST_SUITE_P(Requests, ConfigCloseRequest, ::testing::ValuesIn(kCloseRequests),
                         ::testing::PrintToStringParamName());

using ConfigFromMain = MainWindowFixture;

// "Setup PLL" as the main window runs it: each showing of the dialog lasts until the dialog is
// hidden, as a modal loop would, while the user types a bad centre frequency, is refused by
// "Done", tries every close request twice, mends the entry and presses Escape.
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
    user.push_back([](ConfigDialog& d) { kCloseRequests[0].send(d); });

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
    // Done and each of the eight close requests said what was wrong.
    EXPECT_EQ(dialogs.messages.size(), 9u);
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
