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

bool ReadEntry(QWidget* window, const DesignEntry& e, PLLParams& p, Dialogs& dialogs) {
    QLineEdit* edit = FindEntryEdit(window, e.editName);
    if (!edit)
        throw std::logic_error(std::string("no entry named ") + e.editName);
    const ParamSlotRow& row = EntryRow(e);
    char(&slot)[kParamTextSize] = p.ParamTexts[e.slot];
    switch (row.entry) {
        case SlotEntry::Float:
            return GetEditFloat(edit, p.*std::get<float PLLParams::*>(row.member), slot, dialogs);
        case SlotEntry::Unsigned:
            return GetEditUnsigned(edit, p.*std::get<std::uint32_t PLLParams::*>(row.member), slot,
                                   dialogs);
        case SlotEntry::Signed:
        case SlotEntry::None:
            break;
    }
    throw std::logic_error(std::string("no entry routine for ") + e.editName);
}

bool ReadEntries(QWidget* window, std::span<const DesignEntry> entries, PLLParams& p,
                 Dialogs& dialogs) {
    for (const DesignEntry& e : entries) {
        if (ReadEntry(window, e, p, dialogs))
            return true;
    }
    return false;
}

}  // namespace pw
