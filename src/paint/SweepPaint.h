#pragma once

// The sweep plot: a measure against the first key, one curve per value of the second key,
// with the mean as a line and, when a point has several runs, the band from its 5th to its
// 95th percentile. Laid out by the signal display's axis code (NiceAxis, LayoutPlotFrame,
// PlotMapping), so its grid, ticks and labels follow the same rules; drawn through a Canvas
// on the screen, a printer or an export picture alike.

#include <QColor>
#include <QFont>
#include <QSize>
#include <QString>

#include <functional>
#include <string>
#include <vector>

#include "core/batch/SweepCurves.h"
#include "core/sim/SignalAxes.h"

namespace pw {

class Canvas;

struct SweepPlotInput {
    std::vector<SweepCurve> curves;
    std::string key1;         // the x axis's key
    std::string key2;         // empty with one key
    std::string measure;      // the y axis's measure
    std::string key1Unit;     // "Hz", "s", ... or "" (SlotUnit of the key)
    std::string measureUnit;  // BatchMeasureUnit of the measure
    bool band = false;        // runs per point > 1
    // The colour key's text of each curve; empty: the second key's values.
    std::vector<std::string> names;
};

struct SweepPlotLayout {
    PlotRect rect;
    SignalAxes axes;    // XLo.. and Y1Lo.. scaled by 10^XExp and 10^Y1Exp
    bool empty = true;  // nothing finite to show

    // The pixel of a value pair (unscaled).
    int X(double v) const;
    int Y(double v) const;
};

// The colour of curve k (cycling through a fixed set that stays apart on white).
QColor SweepCurveColor(std::size_t k);
inline const QColor kSweepFrameColor{0, 0, 0};

SweepPlotLayout LayoutSweepPlot(const SweepPlotInput& in, QSize size);
void PaintSweepPlot(Canvas& canvas, const SweepPlotInput& in, QSize size, const QFont& font);

// The note of an empty plot.
inline constexpr const char* kSweepNoValues = "No measured values to show";

// An axis title with its unit and the scale of its labels, as the signal display writes them:
// "df [kHz]", "lock-time [us]", "phase-rms [x 1e3 deg]", "slips [x 1e-3]", "slips".
std::string SweepAxisTitle(const std::string& name, const std::string& unit, int exp);

// The axes' titles of a laid-out plot (the y title says when the band is drawn).
struct SweepTitles {
    std::string x;
    std::string y;
};
SweepTitles SweepPlotTitles(const SweepPlotInput& in, const SweepPlotLayout& l);

// The x axis's labels that are drawn: from the first, each that starts a gap's width past the
// end of the last one drawn, so that a narrow plot never runs its labels together (the grid
// keeps every tick).
std::vector<PlotText> SweepTickLabels(const std::vector<PlotText>& labels,
                                      const std::function<int(const std::string&)>& width);

// The line under the plot for points without a value of the measure, marked "x" on the x
// axis: "x: 25 of 30 points without a lock-time"; empty when every point has one.
std::string SweepMissingNote(const SweepPlotInput& in);

}  // namespace pw
