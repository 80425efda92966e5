#pragma once

// The ways a user can ask a dialog to go away without pressing one of its buttons: Escape in
// the focused entry, the window manager's close request (a close event), and the calls Qt
// makes for them.

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QWidget>

#include <functional>
#include <ostream>

namespace pw::test {

struct CloseRequest {
    const char* name;
    std::function<void(QDialog&)> send;
};

inline void PrintTo(const CloseRequest& r, std::ostream* os) {
    *os << r.name;
}

inline const CloseRequest kCloseRequests[] = {
    {"Escape",
     [](QDialog& d) {
         // Sent to the focused entry, which leaves the key to its dialog, as typed.
         QWidget* target = d.focusWidget() ? d.focusWidget() : &d;
         QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
         QApplication::sendEvent(target, &press);
         QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
         QApplication::sendEvent(target, &release);
     }},
    {"CloseEvent",
     [](QDialog& d) {
         QCloseEvent close;
         QApplication::sendEvent(&d, &close);
     }},
    {"Close", [](QDialog& d) { d.close(); }},
    {"Reject", [](QDialog& d) { d.reject(); }},
};

}  // namespace pw::test
