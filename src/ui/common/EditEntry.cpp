#include "ui/common/EditEntry.h"

#include <QLabel>
#include <QLineEdit>

#include <string>

#include "core/params/Convert.h"
#include "platform/Dialogs.h"

namespace pw {

namespace {

// One routine for both types: the value's type picks the conversion and the message.
template <class T>
bool GetEdit(QLineEdit* edit, T& value, char (&slot)[kParamTextSize], Dialogs& dialogs) {
    // Cut by characters before the bytes are handed on, so that a non-ASCII character is
    // never split.
    const std::string text = edit->text().left(kParamTextMax).toStdString();
    if (!StoreEntry(text, value, slot))
        return false;
    RevealEntry(edit);
    dialogs.MessageBox(QString::fromLatin1(InvalidFormatMessage(value)),
                       QString::fromLatin1(kFormatErrorCaption));
    FocusAndSelectAll(edit);
    return true;
}

}  // namespace

void LimitEditToSlot(QLineEdit* edit) {
    edit->setMaxLength(kParamTextMax);
}

void FocusAndSelectAll(QLineEdit* edit) {
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
}

void RevealEntry(QLineEdit* edit) {
    QWidget* window = edit->window();
    for (QWidget* w = edit; w && w != window; w = w->parentWidget())
        if (w->isHidden())
            w->show();
    const QString name = edit->objectName();
    QString caption;
    if (name.startsWith(QLatin1String("Edit")))
        caption = QStringLiteral("st") + name.mid(4);
    else if (name.endsWith(QLatin1String("Edit")))
        caption = name.left(name.size() - 4) + QStringLiteral("Label");
    if (caption.isEmpty())
        return;
    if (auto* label = window->findChild<QLabel*>(caption); label && label->isHidden())
        label->show();
}

bool GetEditFloat(QLineEdit* edit, float& value, char (&slot)[kParamTextSize], Dialogs& dialogs) {
    return GetEdit(edit, value, slot, dialogs);
}

bool GetEditUnsigned(QLineEdit* edit, std::uint32_t& value, char (&slot)[kParamTextSize],
                     Dialogs& dialogs) {
    return GetEdit(edit, value, slot, dialogs);
}

}  // namespace pw
