#pragma once

// The charge-pump loop's run as a picture: its four signals (the tuning voltage, the phase
// error, the output frequency's deviation and the pump's mean current) in strips over one time
// axis, the linear theory of the designed loop over the frequency and the phase error, the
// stimulus and the lock time marked, and the run's lines (the run, its measures, the reference
// spurs beside their estimate) beneath. One paint routine for the simulation panel, its export
// and print, and the design report's simulation page.
//
// A run may keep 65536 records while a strip is a few hundred pixels wide: each pixel column
// is drawn as the vertical stroke from its lowest to its highest record joined to the next
// column's, which covers what the lines through every record would.

#include <QFont>
#include <QRect>
#include <QSize>

#include <string>
#include <vector>

#include "core/chargepump/ChargePumpRunOutcome.h"
#include "core/chargepump/ChargePumpRunText.h"
#include "core/chargepump/ChargePumpSim.h"
#include "paint/Picture.h"

namespace pw {

class Canvas;
struct DesignReportContent;

// What a picture of a run shows; the result must outlive it.
struct ChargePumpRunView {
    const ChargePumpRunResult* result = nullptr;
    double outputHz = 0.0;           // N fPFD before the stimulus: the frequency strip's zero
    ChargePumpLinearColumns linear;  // per record; empty: no theory drawn
    bool showLinear = true;
    std::vector<std::string> lines;  // under the strips
};

// The four strips' signals in order, with their titles (unit in brackets, prefixed by the axis).
inline constexpr int kChargePumpRunStrips = 4;

// Paints the view into `r` (white background, frame, axes, curves, text).
void PaintChargePumpRun(Canvas& canvas, const QRect& r, const ChargePumpRunView& view,
                        const QFont& font);

// The picture of the view at `size`, drawn from the origin.
Picture ChargePumpRunPicture(const ChargePumpRunView& view, const QFont& font, QSize size);

// The rows of text the lines take under the strips at `font` (so callers can size a picture).
int ChargePumpRunTextHeight(const ChargePumpRunView& view, const QFont& font);

// The lines a view of a run shows: the run's, its measures', the spurs'; `brief`: the short
// form of the same figures, for the panel's plot area.
std::vector<std::string> ChargePumpRunViewLines(const PreparedChargePumpRun& prepared,
                                                const ChargePumpRunResult& result,
                                                const ChargePumpSpurResult& spurs, bool spursAsked,
                                                bool brief);

// The size of the run's picture on a report page.
inline constexpr int kChargePumpReportPictureWidth = 680;
inline constexpr int kChargePumpReportPictureHeight = 520;

// The design report's simulation section of a charge-pump run, one body for the command's
// report and the window's: the picture of its strips with the linear theory, the measures and
// the spurs as the section's lines, the run's own lines as its protocol. `run` must outlive
// the report's drawing (the picture reads its trace).
void AddChargePumpRunToReport(DesignReportContent& content, const ChargePumpRunOutcome& run,
                              const QFont& font);

}  // namespace pw
