#include "platform/OwnedWindow.h"

#include <QCursor>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace pw {

AboveOwnerKeeper::AboveOwnerKeeper(QWidget& window) : QObject(&window), window_(window) {
    window_.installEventFilter(this);
    Watch(window_.parentWidget());
}

void AboveOwnerKeeper::Watch(QWidget* owner) {
    if (owner_ != owner) {
        if (owner_)
            owner_->removeEventFilter(this);
        owner_ = owner;
        if (owner_)
            owner_->installEventFilter(this);
    }
    WatchOwnerWindow();
}

void AboveOwnerKeeper::WatchOwnerWindow() {
    // The owner's native window sees every press in the owner before its controls do.
    QWindow* handle = owner_ ? owner_->windowHandle() : nullptr;
    if (handle == ownerWindow_)
        return;
    if (ownerWindow_)
        ownerWindow_->removeEventFilter(this);
    ownerWindow_ = handle;
    if (ownerWindow_)
        ownerWindow_->installEventFilter(this);
}

bool AboveOwnerKeeper::ClickedOwnerItself(QPoint cursor) const {
    return owner_ && owner_->frameGeometry().contains(cursor) &&
           !window_.frameGeometry().contains(cursor);
}

void AboveOwnerKeeper::RaiseNow() {
    window_.raise();
    ++raises_;
}

void AboveOwnerKeeper::ActivateLater() {
    // After the owner's activation has been handled.
    QTimer::singleShot(0, &window_, [this] {
        if (!window_.isVisible())
            return;
        window_.raise();
        window_.activateWindow();
        ++raises_;
    });
}

bool AboveOwnerKeeper::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == &window_ && type == QEvent::ParentChange) {
        Watch(window_.parentWidget());
    } else if (watched == owner_ && (type == QEvent::Show || type == QEvent::WinIdChange)) {
        WatchOwnerWindow();
    } else if (watched == owner_ && type == QEvent::WindowActivate && window_.isVisible() &&
               !ClickedOwnerItself(QCursor::pos())) {
        // Activated rather than only raised: openbox ignores a plain raise of a window whose
        // owner it has just put on top at its activation.
        ActivateLater();
    } else if (watched == ownerWindow_ && type == QEvent::MouseButtonPress && window_.isVisible()) {
        // A press into the owner, active or not, is the user working in it: openbox raises the
        // owner's family over the window at every such click, before the press reaches the
        // program. The window comes back over the owner at once, before whatever the click
        // opens (a window opened by it stays on top), and the owner keeps the keyboard.
        RaiseNow();
    }
    return false;
}

AboveOwnerKeeper& KeepAboveOwner(QWidget& window) {
    return *new AboveOwnerKeeper(window);
}

void ShowAboveOwner(QWidget& window) {
    const bool wasOpen = window.isVisible();
    window.show();
    window.raise();
    if (wasOpen)
        window.activateWindow();
}

}  // namespace pw
