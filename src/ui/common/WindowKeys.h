#pragma once

// The keys every window of ours answers the same way, so that keyboard-only work needs no
// mouse: Escape leaves the window as its Done button does (its checks included), Ctrl+P prints
// as its Print button does, and Return in one of its entries presses the window's default
// button (the one that computes with what was typed).

#include <functional>

class QLineEdit;
class QPushButton;
class QWidget;

namespace pw {

class Dialogs;

// Escape and Ctrl+P on `window`, as shortcuts named `escapeName` and `printName` (tests and
// the names list find them), running `leave` and `print` through the error guard.
void AddLeaveAndPrintKeys(QWidget& window, Dialogs& dialogs, const char* escapeName,
                          const char* printName, std::function<void()> leave,
                          std::function<void()> print);

// Makes `button` the default of `window`: drawn as such, and pressed by Return or Enter in
// any line edit of the window (a dialog presses its default button itself; a plain window is
// told to here).
void SetDefaultButton(QWidget& window, QPushButton& button);

// Return or Enter in `edit` presses `button` (while it is enabled and not hidden): for a
// window whose entries go with different buttons.
void PressOnReturn(QLineEdit& edit, QPushButton& button);

}  // namespace pw
