#pragma once

// Handlers run inside Qt's event delivery, which must not be unwound by an exception. Every
// handler connected by our windows goes through Guarded(): an escaping exception is shown in
// an error box and the program goes on.

#include <QAbstractButton>
#include <QObject>

class QShortcut;
class QWidget;

#include <functional>
#include <utility>

namespace pw {

class Dialogs;

// Runs the function; an exception is reported through Dialogs ("Error") and swallowed.
// Returns false when one was caught.
bool RunGuarded(Dialogs& dialogs, const std::function<void()>& fn);

// A slot that runs `fn` guarded; arguments of the signal are dropped.
template <class F>
auto Guarded(Dialogs& dialogs, F fn) {
    return [&dialogs, fn = std::move(fn)](auto&&...) { RunGuarded(dialogs, fn); };
}

// Connects a button's click to `fn`, guarded, for as long as `context` lives.
template <class F>
void OnClicked(QAbstractButton* button, QObject* context, Dialogs& dialogs, F fn) {
    QObject::connect(button, &QAbstractButton::clicked, context, Guarded(dialogs, std::move(fn)));
}

// F1 while `window` is the active window runs `fn` (the window's own help topic), guarded. The
// key is the window's alone: a modal dialog does not block it, as it blocks the other windows'
// keys, and two windows' F1 never meet on one key press (Qt fires neither of two that match).
QShortcut* OnHelpKey(QWidget* window, const char* objectName, Dialogs& dialogs,
                     std::function<void()> fn);

}  // namespace pw
