#pragma once

// The pictures of the design report drawn from a record, by the windows' own paint routines
// but without the windows: the Bode plot computed as the Bode window computes it with the
// record's entries, the schematic drawing of the configured filter, and a signal display.
// The command line draws all of them; the window takes the Bode plot and the drawing from
// here and the signal display of its last run.

#include <QFont>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/design/LoopConfig.h"
#include "core/params/PLLParams.h"
#include "core/schematic/Components.h"
#include "paint/Picture.h"

namespace pw {

class SignalDisplay;

// The sizes the pictures are drawn at before the page scales them to its width.
inline constexpr int kReportBodeWidth = 760;
inline constexpr int kReportBodeHeight = 640;
inline constexpr int kReportSchematicWidth = 640;
inline constexpr int kReportSchematicHeight = 300;

// The design values and loop figures as the design dialog shows them after "Calc frequency
// params" (f3db, phase margin, damping, natural frequency; fH and f3db for the ADPLL). Nothing,
// with `error` set, when the design is refused.
std::optional<std::vector<std::string>> DesignFigureLines(PLLParams p, const LoopConfig& c,
                                                          PoleChoice poles, std::string& error);

// The Bode plot of the record's design; nothing, with `error` set, when the design's
// frequency parameters or the Bode entries are refused.
std::optional<Picture> BodeReportPicture(PLLParams p, const LoopConfig& c, PoleChoice poles,
                                         std::string& error);

// The drawing of the filter with its caption; nothing for a loop without one (`error` stays
// empty) or a drawing that cannot be found or read (`error` says why).
std::optional<Picture> SchematicReportPicture(const SchematicLayout& layout, std::string& error);

// The display as the screen shows it, in the tick-label font given.
Picture SignalReportPicture(std::shared_ptr<const SignalDisplay> display, const QFont& axisFont);

}  // namespace pw
