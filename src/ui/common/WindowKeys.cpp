#include "ui/common/WindowKeys.h"

#include <QDialog>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

#include "ui/common/Guard.h"

namespace pw {

void AddLeaveAndPrintKeys(QWidget& window, Dialogs& dialogs, const char* escapeName,
                          const char* printName, std::function<void()> leave,
                          std::function<void()> print) {
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), &window);
    escape->setObjectName(escapeName);
    QObject::connect(escape, &QShortcut::activated, &window, Guarded(dialogs, std::move(leave)));
    auto* printKey = new QShortcut(QKeySequence::Print, &window);
    printKey->setObjectName(printName);
    QObject::connect(printKey, &QShortcut::activated, &window, Guarded(dialogs, std::move(print)));
}

void SetDefaultButton(QWidget& window, QPushButton& button) {
    button.setDefault(true);
    if (qobject_cast<QDialog*>(&window))
        return;
    for (QLineEdit* edit : window.findChildren<QLineEdit*>())
        PressOnReturn(*edit, button);
}

void PressOnReturn(QLineEdit& edit, QPushButton& button) {
    QPushButton* target = &button;
    // A disabled or hidden button is not pressed (a run going, a page not shown).
    QObject::connect(&edit, &QLineEdit::returnPressed, target, [target] {
        if (target->isEnabled() && target->isVisibleTo(target->window()))
            target->click();
    });
}

}  // namespace pw
