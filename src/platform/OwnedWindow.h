#pragma once

// How a non-modal window that belongs to another one is made and kept in sight: the Bode and
// schematic windows of the filter design dialog, the help viewer over the window it was asked
// for from.

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <Qt>

class QWidget;
class QWindow;

namespace pw {

// A dialog-type window, so that the window system keeps it above the window it belongs to (its
// parent): on X11 Qt writes WM_TRANSIENT_FOR only for dialog-like types, and without it a window
// manager lets the full-screen dialog cover it at the next click, message box or print dialog.
// It keeps the minimise and maximise buttons of a main window, as it is a large window.
inline constexpr Qt::WindowFlags kOwnedWindowFlags =
    Qt::Dialog | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;

// Brings its window back to the front, while it is shown, whenever the window manager may have
// put the window's parent (its owner) over it. A window manager may restack a modal dialog above
// its own transient windows when it raises the dialog's family: openbox does at every click into
// the dialog (active or not), after a print dialog and at a click on the main window. So:
// - a press into the owner raises the window, and the owner keeps the keyboard (the user clicked
//   it to work in it);
// - the owner's activation, with the pointer elsewhere than on the part of the owner the window
//   leaves in sight, raises and activates the window (a dialog over it has closed).
// The keeper follows the window to a new parent. Created as a child of the window by
// KeepAboveOwner(window).
class AboveOwnerKeeper : public QObject {
    Q_OBJECT

  public:
    explicit AboveOwnerKeeper(QWidget& window);

    // How often the window was brought back over its owner.
    int Raises() const { return raises_; }
    // Whether a pointer at `cursor` (screen coordinates) is on the owner and not on the window.
    bool ClickedOwnerItself(QPoint cursor) const;

    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Watch(QWidget* owner);
    void WatchOwnerWindow();
    void RaiseNow();
    void ActivateLater();

    QWidget& window_;
    QPointer<QWidget> owner_;
    QPointer<QWindow> ownerWindow_;  // the owner's native window, once it has one
    int raises_ = 0;
};

AboveOwnerKeeper& KeepAboveOwner(QWidget& window);

// Shows an owned window over its owner. Asked for again while it is open (perhaps behind
// another window), it comes to the front and takes the keyboard; a window shown anew is
// focused by the window manager, if any.
void ShowAboveOwner(QWidget& window);

}  // namespace pw
