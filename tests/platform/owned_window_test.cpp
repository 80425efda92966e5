// Windows that belong to another one: dialog-type, and brought back over their owner when the
// owner is activated (unless the user clicked the part of the owner left in sight) and at every
// press into the owner.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QEventLoop>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <memory>

#include "platform/OwnedWindow.h"

namespace pw {
namespace {

// Lets the activations the window system has queued arrive.
void Settle() {
    QEventLoop loop;
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
}

// An owner on the left of the screen and a smaller owned window over its left half.
struct OwnedPair {
    OwnedPair() {
        owner.setGeometry(0, 0, 600, 400);
        owned = new QWidget(&owner, kOwnedWindowFlags);
        owned->setGeometry(0, 0, 300, 400);
        keeper = &KeepAboveOwner(*owned);
        owner.show();
        owned->show();
        Settle();
    }
    // What the window system does when it activates the owner.
    void ActivateOwner(QWidget* target = nullptr) {
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(target ? target : &owner, &activate);
        Settle();
    }
    QWidget owner;
    QWidget* owned = nullptr;
    AboveOwnerKeeper* keeper = nullptr;
};

TEST(OwnedWindow, IsADialogWhoseTransientParentIsItsOwner) {
    OwnedPair pair;
    EXPECT_EQ(pair.owned->windowType(), Qt::Dialog);
    ASSERT_NE(pair.owned->windowHandle(), nullptr);
    EXPECT_EQ(pair.owned->windowHandle()->transientParent(), pair.owner.windowHandle());
}

struct ActivationCase {
    const char* name;
    bool ownedShown;
    QPoint cursor;  // relative to the owner's frame
    int raises;
};

void PrintTo(const ActivationCase& c, std::ostream* os) {
    *os << c.name;
}

class OwnerActivation : public ::testing::TestWithParam<ActivationCase> {};

TEST_P(OwnerActivation, BringsTheOwnedWindowBackUnlessTheOwnerItselfWasClicked) {
    const ActivationCase& c = GetParam();
    OwnedPair pair;
    if (!c.ownedShown)
        pair.owned->hide();
    const QPoint cursor = pair.owner.frameGeometry().topLeft() + c.cursor;
    QCursor::setPos(cursor);
    ASSERT_EQ(QCursor::pos(), cursor);
    const int before = pair.keeper->Raises();
    pair.ActivateOwner();
    EXPECT_EQ(pair.keeper->Raises() - before, c.raises);
    if (c.raises > 0) {
        EXPECT_EQ(QApplication::activeWindow(), pair.owned);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OwnerActivation,
    ::testing::Values(ActivationCase{"PointerOnTheOwnedWindow", true, {100, 200}, 1},
                      ActivationCase{"PointerOutsideBoth", true, {900, 200}, 1},
                      ActivationCase{"PointerOnTheOwnerBesideTheWindow", false, {450, 200}, 0},
                      ActivationCase{"PointerOnTheOwnerBesideAShownWindow", true, {450, 200}, 0},
                      ActivationCase{"WindowHidden", false, {100, 200}, 0}),
    ::testing::PrintToStringParamName());

// A press into the owner, where the window manager raises the owner over its windows at every
// click (even into an owner that is already active), brings the window back at once; the owner
// keeps the keyboard.
TEST(OwnedWindow, APressIntoTheOwnerRaisesTheWindowAndLeavesTheOwnerActive) {
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown);
        OwnedPair pair;
        if (!shown)
            pair.owned->hide();
        // The pointer on the owner beside the window, where the user clicks.
        QCursor::setPos(pair.owner.frameGeometry().topLeft() + QPoint(450, 200));
        pair.owner.activateWindow();
        Settle();
        ASSERT_EQ(QApplication::activeWindow(), &pair.owner);
        ASSERT_NE(pair.owner.windowHandle(), nullptr);
        for (int click = 1; click <= 2; ++click) {
            const int before = pair.keeper->Raises();
            const QPointF at(450, 200);
            QMouseEvent press(QEvent::MouseButtonPress, at, at,
                              pair.owner.mapToGlobal(at.toPoint()), Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            QApplication::sendEvent(pair.owner.windowHandle(), &press);
            EXPECT_EQ(pair.keeper->Raises() - before, shown ? 1 : 0) << "at once, click " << click;
            QMouseEvent release(QEvent::MouseButtonRelease, at, at,
                                pair.owner.mapToGlobal(at.toPoint()), Qt::LeftButton, Qt::NoButton,
                                Qt::NoModifier);
            QApplication::sendEvent(pair.owner.windowHandle(), &release);
            Settle();
            EXPECT_EQ(QApplication::activeWindow(), &pair.owner);
        }
    }
}

TEST(OwnedWindow, FollowsItsWindowToANewOwner) {
    OwnedPair pair;
    QWidget second;
    second.setGeometry(0, 0, 600, 400);
    second.show();
    const QRect geometry = pair.owned->geometry();
    pair.owned->setParent(&second, kOwnedWindowFlags);
    pair.owned->setGeometry(geometry);
    pair.owned->show();
    Settle();
    QCursor::setPos(pair.owned->frameGeometry().center());
    const int before = pair.keeper->Raises();
    pair.ActivateOwner();
    EXPECT_EQ(pair.keeper->Raises(), before);
    pair.ActivateOwner(&second);
    EXPECT_EQ(pair.keeper->Raises(), before + 1);
    pair.owned->setParent(&pair.owner, kOwnedWindowFlags);
}

}  // namespace
}  // namespace pw
