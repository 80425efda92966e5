#pragma once

// The charge-pump loop's schematic as a picture: the ladder of its order (ChargePump2.wmf ..
// ChargePump4.wmf, drawn by tools/make_schematics like the filter drawings) with the parts'
// values as its caption, for the design report and the charge-pump dialog alike.

#include <optional>
#include <string>

#include "core/chargepump/ChargePumpNetwork.h"
#include "paint/Picture.h"

namespace pw {

inline constexpr int kChargePumpSchematicWidth = 600;
inline constexpr int kChargePumpSchematicHeight = 480;

// The drawing's file name for the order ("ChargePump3.wmf").
std::string ChargePumpDrawingFile(int order);

// Nothing, with `error` set, when the drawing cannot be found or read.
std::optional<Picture> ChargePumpSchematicPicture(const ChargePumpParts& parts, std::string& error);

}  // namespace pw
