#pragma once

// The entry routines every dialog uses to turn an edit's text into a number of PLLParams. On
// success the value and the (cut) text are stored and false is returned. On failure an edit the
// window hides is shown first (RevealEntry), then the "Format error" box, then the edit gets the
// focus with its whole text selected; nothing is stored and true is returned.

#include <cstdint>

#include "core/params/PLLParams.h"

class QLineEdit;

namespace pw {

class Dialogs;

bool GetEditFloat(QLineEdit* edit, float& value, char (&slot)[kParamTextSize], Dialogs& dialogs);
bool GetEditUnsigned(QLineEdit* edit, std::uint32_t& value, char (&slot)[kParamTextSize],
                     Dialogs& dialogs);

// Lets an entry field take no more characters than its slot stores, so that what is shown is
// what is read (a longer text would be cut without a word). Every entry field is made with it.
void LimitEditToSlot(QLineEdit* edit);

// Gives an edit the focus and selects all of its text (also used by the rule reports).
void FocusAndSelectAll(QLineEdit* edit);

// Shows an entry a window hides for its configuration, so that it can be corrected where it is
// and take the focus: the edit, its caption (and so its unit label) and every hidden group
// around it up to its window. The caption is found by the names the windows give it: "stX"
// beside "EditX", "xLabel" beside "xEdit". An entry in sight stays as it is.
void RevealEntry(QLineEdit* edit);

}  // namespace pw
