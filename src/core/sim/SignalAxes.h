#pragma once

// The signal display's arithmetic without pixels: the axis rule (rounded ranges, tick steps,
// engineering exponents), the unit prefixes, the scaling of the time and value axes, and the
// positions of grid lines, tick labels, axis titles and curve points in a plot rectangle.
// The painter (screen or printer) only draws what this hands it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/params/PLLParams.h"
#include "core/sim/LoopState.h"
#include "core/sim/SimulRun.h"

namespace pw {

// Result of the axis rule. A value v is shown as v * 10^exp.
struct NiceAxisResult {
    float lo = 0.0f;
    float hi = 0.0f;
    float tick = 0.0f;
    int exp = 0;
};

// lo..hi in nDiv windows, window `pos` (0..100, the scroll position) when nDiv > 1. A single
// window (nDiv <= 1) is rounded outward to whole ticks; an end closer to zero than a thousandth
// of the span counts as zero there.
NiceAxisResult NiceAxis(float lo, float hi, int nDiv, int pos);
// The same with a position between the scroll bar's whole steps (the wheel and the drag place
// the window to a pixel, finer than a hundredth of the run).
NiceAxisResult NiceAxisAt(float lo, float hi, int nDiv, float pos);

// "T", "G", "M", "k" for -12, -9, -6, -3; "m", "u", "n", "p" for 3, 6, 9, 12; "" otherwise.
std::string UnitPrefix(int exp);

// All axes of the display, in scaled units.
struct SignalAxes {
    float XLo = 0.0f, XHi = 1.0f, XTick = 0.2f;
    int XExp = 0;
    float Y1Lo = 0.0f, Y1Hi = 1.0f, Y1Tick = 0.2f;
    int Y1Exp = 0;
    float Y2Lo = 0.0f, Y2Hi = 1.0f, Y2Tick = 0.2f;
    int Y2Exp = 0;
};

// The time axis from the run's steps, reference frequency, samples per period and loop (r)
// and the record's SimulZoomFact, the window chosen by the scroll position (0..100). A run
// without steps (shorter than one reference period) gets the time axis of one reference
// period so that the display can still be drawn.
void ScaleX(SignalAxes& a, const PLLParams& p, const RunSetup& r, int scrollPos);
// The same at a position between whole steps, 0..100 (held there; NaN is 0).
void ScaleXAt(SignalAxes& a, const PLLParams& p, const RunSetup& r, float scrollPos);
// The seconds the time axis spans unzoomed, before rounding to whole ticks: the run's
// recorded time (one reference period for a run without steps).
float TimeAxisDuration(const RunSetup& r);
// The value axes from the extremes (ADPLL: fixed phase axis and a frequency axis, one common
// voltage axis otherwise, limited to the record's supply).
void ScaleY(SignalAxes& a, const PLLParams& p, const RunSetup& r, const TraceExtremes& e);

// ---- Positions in a plot rectangle ----

struct PlotRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// Text measurement of the font the labels are drawn with.
struct TextMeasure {
    std::function<int(const std::string&)> width;
    std::function<int(const std::string&)> height;
};

struct PlotLine {
    int x0, y0, x1, y1;
};

// A text at its top-left point.
struct PlotText {
    std::string text;
    int x, y;
};

// An axis title as it is drawn: first `blanks` (as many blanks as the title has characters,
// erasing an older title), then `text`, both at (x, y), in the colour of `colorItem`.
struct PlotTitle {
    std::string text;
    std::string blanks;
    int x, y;
    ItemColorIndex colorItem;
};

enum class PlotTarget { Screen, Printer };

// Maps scaled values to pixels (truncated toward zero).
struct PlotMapping {
    PlotRect r;
    SignalAxes a;
    int X(float v) const;
    int Y1(float v) const;
    int Y2(float v) const;
};

// The static parts of the picture: grid lines, tick labels and titles.
struct PlotFrame {
    std::vector<PlotLine> grid;        // vertical lines first, then left-axis, then right-axis
    std::vector<PlotText> timeLabels;  // inside the frame above its bottom edge
    std::vector<PlotText> leftLabels;
    std::vector<PlotText> rightLabels;  // ADPLL only, right-aligned
    PlotTitle timeTitle;
    PlotTitle leftTitle;
    PlotTitle rightTitle;
};

// Label texts: the general format with 4 significant digits.
std::string TickLabelText(float value);

PlotFrame LayoutPlotFrame(const SignalAxes& a, const PlotRect& r, bool isADPLL, PlotTarget target,
                          const TextMeasure& measure);

// The records a curve shows in the visible time window: i0..i1 inclusive (empty when
// i1 < i0), with the record just beyond an edge that falls between two records, so that the
// curve reaches both edges; the painter clips it to the plot. `spacing` is seconds per record.
struct VisibleRecords {
    std::int64_t i0 = 0;
    std::int64_t i1 = -1;
    double sdt = 0.0;  // record spacing in scaled time units
    bool empty() const { return i1 < i0; }
};
VisibleRecords VisibleRange(const SignalAxes& a, double spacing, std::size_t recordCount);

// Pixel points of both curves over the visible records (curve 1 on the left axis, curve 2 on
// the right axis, values scaled by 10^Y1Exp and 10^Y2Exp); the records beyond the edges map
// outside the rectangle.
struct PlotCurves {
    std::vector<int> x;
    std::vector<int> y1;
    std::vector<int> y2;
};
PlotCurves LayoutCurves(const SignalAxes& a, const PlotRect& r, const FloatVectorType& trace,
                        double spacing);

}  // namespace pw
