#pragma once

// Small helpers shared by the UI tests: find a control by its object name, click it, type
// into an edit, look at visibility without showing windows; and the scratch directory
// (ScratchDir.h) every test that touches files runs in.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QString>
#include <QWidget>

#include <string>

#include "ScratchDir.h"

namespace pw::test {

// The child of `root` with that object name and type; fails the test when there is none.
template <class T = QWidget>
T* Find(QObject* root, const QString& name) {
    T* found = root->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << "no control named " << name.toStdString();
    return found;
}

// Clicks a button as a user would: radio buttons become checked, clicked() is emitted.
inline void Click(QObject* root, const QString& name) {
    if (auto* b = Find<QAbstractButton>(root, name))
        b->click();
}

inline void SetEdit(QObject* root, const QString& name, const QString& text) {
    if (auto* e = Find<QLineEdit>(root, name))
        e->setText(text);
}

inline QString EditText(QObject* root, const QString& name) {
    auto* e = Find<QLineEdit>(root, name);
    return e ? e->text() : QString();
}

// Whether the control would be on screen when its window is shown (tests rarely show
// windows, so isVisible() alone says nothing).
inline bool Shown(const QWidget* w) {
    return w && w->isVisibleTo(w->window());
}
inline bool Shown(QObject* root, const QString& name) {
    return Shown(Find<QWidget>(root, name));
}

inline bool Checked(QObject* root, const QString& name) {
    auto* b = Find<QAbstractButton>(root, name);
    return b && b->isChecked();
}

// The widget that has the keyboard focus within the control's window. Without a shown window
// Qt keeps no application focus, so this asks the window.
inline QWidget* FocusIn(QWidget* window) {
    return window ? window->focusWidget() : nullptr;
}

}  // namespace pw::test
