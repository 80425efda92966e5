#include "ui/common/Guard.h"

#include <QString>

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

}  // namespace pw
