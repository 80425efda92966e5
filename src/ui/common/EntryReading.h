#pragma once

// Reads a window's entries, described as data by the core, through the entry routines.

#include <span>

#include "core/design/DesignChecks.h"

class QLineEdit;
class QWidget;

namespace pw {

class Dialogs;

// The edit of an entry among the window's children (nullptr when the window has none).
QLineEdit* FindEntryEdit(QWidget* window, const char* editName);

// Converts the entries in order with GetEditFloat / GetEditUnsigned and stops at the first that
// fails (its routine has reported it and focused the edit). Returns true on failure.
bool ReadEntries(QWidget* window, std::span<const DesignEntry> entries, PLLParams& p,
                 Dialogs& dialogs);

}  // namespace pw
