#include "ui/common/EntryReading.h"

#include <QLineEdit>
#include <QWidget>

#include <stdexcept>
#include <string>
#include <variant>

#include "ui/common/EditEntry.h"

namespace pw {

QLineEdit* FindEntryEdit(QWidget* window, const char* editName) {
    return window->findChild<QLineEdit*>(QString::fromLatin1(editName));
}

bool ReadEntries(QWidget* window, std::span<const DesignEntry> entries, PLLParams& p,
                 Dialogs& dialogs) {
    for (const DesignEntry& e : entries) {
        QLineEdit* edit = FindEntryEdit(window, e.editName);
        if (!edit)
            throw std::logic_error(std::string("no entry named ") + e.editName);
        const bool failed = std::visit(
            [&](auto member) {
                using T = std::remove_reference_t<decltype(p.*member)>;
                if constexpr (std::is_same_v<T, float>) {
                    return GetEditFloat(edit, p.*member, p.ParamTexts[e.slot], dialogs);
                } else {
                    return GetEditUnsigned(edit, p.*member, p.ParamTexts[e.slot], dialogs);
                }
            },
            e.value);
        if (failed)
            return true;
    }
    return false;
}

}  // namespace pw
