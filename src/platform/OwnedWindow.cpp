#include "platform/OwnedWindow.h"

#include <QCursor>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace pw {

AboveOwnerKeeper::AboveOwnerKeeper(QWidget& window) : QObject(&window), window_(window) {
    window_.installEventFilter(this);
    Watch(window_.parentWidget());
}

void AboveOwnerKeeper::Watch(QWidget* owner) {
    if (owner_ == owner)
        return;
    if (owner_)
        owner_->removeEventFilter(this);
    owner_ = owner;
    if (owner_)
        owner_->installEventFilter(this);
}

bool AboveOwnerKeeper::ClickedOwnerItself(QPoint cursor) const {
    return owner_ && owner_->frameGeometry().contains(cursor) &&
           !window_.frameGeometry().contains(cursor);
}

bool AboveOwnerKeeper::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_ && event->type() == QEvent::ParentChange) {
        Watch(window_.parentWidget());
    } else if (watched == owner_ && event->type() == QEvent::WindowActivate &&
               window_.isVisible() && !ClickedOwnerItself(QCursor::pos())) {
        // Activated rather than only raised: openbox ignores a plain raise of a window whose
        // owner it has just put on top. After the owner's activation has been handled.
        QTimer::singleShot(0, &window_, [this] {
            if (!window_.isVisible())
                return;
            window_.raise();
            window_.activateWindow();
            ++raises_;
        });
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
