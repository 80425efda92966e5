#include "ui/common/EditEntry.h"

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

bool GetEditFloat(QLineEdit* edit, float& value, char (&slot)[kParamTextSize], Dialogs& dialogs) {
    return GetEdit(edit, value, slot, dialogs);
}

bool GetEditUnsigned(QLineEdit* edit, std::uint32_t& value, char (&slot)[kParamTextSize],
                     Dialogs& dialogs) {
    return GetEdit(edit, value, slot, dialogs);
}

}  // namespace pw
