#include "ui/common/Guard.h"

#include <QKeySequence>
#include <QShortcut>
#include <QString>
#include <QWidget>

#include <exception>

#include "platform/Dialogs.h"

namespace pw {

bool RunGuarded(Dialogs& dialogs, const std::function<void()>& fn) {
    try {
        fn();
        return true;
    } catch (const std::exception& e) {
        dialogs.MessageBox(QString::fromUtf8(e.what()), QStringLiteral("Error"));
    } catch (...) {
        dialogs.MessageBox(QStringLiteral("An unexpected error occurred."),
                           QStringLiteral("Error"));
    }
    return false;
}

QShortcut* OnHelpKey(QWidget* window, const char* objectName, Dialogs& dialogs,
                     std::function<void()> fn) {
    auto* key = new QShortcut(QKeySequence::HelpContents, window);
    key->setObjectName(QString::fromLatin1(objectName));
    key->setContext(Qt::WindowShortcut);
    QObject::connect(key, &QShortcut::activated, window, Guarded(dialogs, std::move(fn)));
    return key;
}

}  // namespace pw
