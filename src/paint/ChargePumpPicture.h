#pragma once

// The charge-pump loop's schematic as a picture: the ladder of its order (ChargePump2.wmf ..
// ChargePump4.wmf, drawn by tools/make_schematics like the filter drawings) with the parts'
// values as its caption, for the design report and the charge-pump dialog alike.

#include <optional>
#include <string>

#include <cstdint>

#include "core/bode/BodeData.h"
#include "core/chargepump/ChargePumpBode.h"
#include "core/chargepump/ChargePumpNetwork.h"
#include "paint/Picture.h"

namespace pw {

inline constexpr int kChargePumpSchematicWidth = 600;
inline constexpr int kChargePumpSchematicHeight = 480;

inline constexpr int kChargePumpBodeWidth = 760;
inline constexpr int kChargePumpBodeHeight = 640;

// The charge-pump loop's Bode data in the shape the Bode picture draws, with the axes every
// loop's plot takes (SetBodeAxisLimits). Nothing for a computation that failed.
std::optional<BodeData> ChargePumpBodeData(const ChargePumpBode& b, std::uint32_t pointsPerDecade);

// The Bode picture of the parts' loop over the range; nothing, with `error` set, when it
// cannot be computed.
std::optional<Picture> ChargePumpBodePicture(const ChargePumpParts& parts,
                                             const ChargePumpSettings& s,
                                             const ChargePumpBodeRange& range, std::string& error);

// The drawing's file name for the order ("ChargePump3.wmf").
std::string ChargePumpDrawingFile(int order);

// Nothing, with `error` set, when the drawing cannot be found or read.
std::optional<Picture> ChargePumpSchematicPicture(const ChargePumpParts& parts, std::string& error);

}  // namespace pw
