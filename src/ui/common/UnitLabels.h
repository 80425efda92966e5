#pragma once

// A small label with the unit beside each entry whose caption does not already name it, the
// unit taken from SlotUnit so that the label, the tooltip and the reading of the value agree.
// The label is named after its entry: "EditConfigKd" gets "stConfigKdUnit". It stands right of
// whichever of the entry and its caption ("stConfigKd") lies further right, centred on the
// entry's row, as wide as its text.

#include <span>

#include "core/design/DesignChecks.h"

class QWidget;

namespace pw {

// Creates the unit labels of `entries` found in `window` (caption "st…" beside "Edit…").
void AddUnitLabels(QWidget* window, std::span<const DesignEntry> entries);

// Places every unit label of `window` beside its entry; called after the window's own layout.
void PlaceUnitLabels(QWidget* window);

}  // namespace pw
