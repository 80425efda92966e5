// The Sweep window as the main window opens it from the Simul menu: one window however often
// it is asked for, above its owner, and a sweep that leaves the shared record as it was.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <cstring>

#include "../TestHelpers.h"
#include "../app/MainWindowFixture.h"
#include "core/design/LoopFlags.h"
#include "platform/OwnedWindow.h"
#include "ui/app/MainWindow.h"
#include "ui/sweep/SweepWindow.h"

namespace pw::test {
namespace {

class SweepFromMain : public MainWindowFixture {
  protected:
    SweepWindow* OpenSweep() {
        QAction* item = window->findChild<QAction*>(QStringLiteral("sweepAction"));
        EXPECT_NE(item, nullptr);
        if (item == nullptr) {
            return nullptr;
        }
        item->trigger();
        return window->findChild<SweepWindow*>();
    }
};

TEST_F(SweepFromMain, MenuItemOpensOneOwnedWindow) {
    SweepWindow* sweep = OpenSweep();
    ASSERT_NE(sweep, nullptr);
    EXPECT_TRUE(sweep->isVisible());
    EXPECT_EQ(sweep->parentWidget(), window.get());
    EXPECT_EQ(sweep->windowFlags() & kOwnedWindowFlags, kOwnedWindowFlags);
    EXPECT_EQ(sweep->windowTitle(), QStringLiteral("Sweep"));
    EXPECT_EQ(OpenSweep(), sweep);
    EXPECT_EQ(window->findChildren<SweepWindow*>().size(), 1);
}

// The batch runs on copies: the main window's record is byte for byte what it was, and a
// change to it after Run does not reach the running sweep.
TEST_F(SweepFromMain, SweepLeavesTheSharedRecordAlone) {
    ASSERT_FALSE(SetFlagGroup(window->Params(), "category", "DPLL"));
    const PLLParams before = window->Params();
    SweepWindow* sweep = OpenSweep();
    ASSERT_NE(sweep, nullptr);
    sweep->key1List->setCurrentText(QStringLiteral("df"));
    SetEdit(sweep, "key1FromEdit", "100");
    SetEdit(sweep, "key1ToEdit", "1000");
    SetEdit(sweep, "key1CountEdit", "4");
    Click(sweep, "runButton");
    window->Params().Simuldf = 12345.0f;  // the user goes on working in the main window
    sweep->WaitForEnd();
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    ASSERT_EQ(sweep->Rows().size(), 4u);
    EXPECT_EQ(sweep->Plan()->base.Simuldf, before.Simuldf);
    window->Params().Simuldf = before.Simuldf;
    EXPECT_EQ(std::memcmp(&window->Params(), &before, sizeof before), 0);
}

}  // namespace
}  // namespace pw::test
