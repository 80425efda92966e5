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

// Converts one entry with GetEditFloat / GetEditUnsigned, as its slot's member type says. On
// failure the routine has reported it and focused the edit; returns true then.
bool ReadEntry(QWidget* window, const DesignEntry& entry, PLLParams& p, Dialogs& dialogs);

// Converts the entries in order and stops at the first that fails. Returns true on failure.
bool ReadEntries(QWidget* window, std::span<const DesignEntry> entries, PLLParams& p,
                 Dialogs& dialogs);

}  // namespace pw
