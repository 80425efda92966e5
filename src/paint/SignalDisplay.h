#pragma once

// The signal display of the last run: rounded, prefixed axes, a horizontal zoom window chosen
// by the time scroll bar, and one paint routine for the screen, the printed protocol and images
// alike.
//
// A run may hold millions of records while the plot is a few hundred pixels wide, and the
// display is repainted with every paint of the main window. The curves are therefore drawn
// with at most five short lines per pixel column (from its first point over its highest and
// lowest to its last), chosen so that they cover exactly the pixels the lines through every
// record of the column would cover: the picture is the same.

#include <QColor>
#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <iosfwd>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/params/PLLParams.h"
#include "core/sim/Protocol.h"
#include "core/sim/SignalAxes.h"
#include "core/sim/SimulRun.h"

namespace pw {

class Canvas;
class Dialogs;
class Printer;

// How a picture is drawn: the tick-label font and whether the curves are thinned to what each
// pixel column can show (off only to compare against the plain drawing).
struct DisplayStyle {
    QFont axisFont;
    bool decimate = true;
};

// The printed protocol's fonts and the moment it is printed at.
struct ProtocolStyle {
    QFont axisFont;
    QFont printerFont;
    ProtocolDateTime when;
    bool fStep = true;
    bool addNoise = false;
};

// What the mouse has put over the plot: the crosshair at a hovered record (and the mouse's
// height) and the two markers' records. Painted over the picture; nothing here is stored.
struct CursorMarks {
    std::optional<std::size_t> crosshair;
    int crosshairY = 0;
    std::optional<std::size_t> markerA;
    std::optional<std::size_t> markerB;
};

// Colours of the marks: fixed, and apart from the default curves', grid and background.
inline const QColor kCrosshairColor{0, 0, 0};
inline const QColor kMarkerColor{255, 0, 255};

class SignalDisplay {
  public:
    // `trace` must outlive the display (the simulation state keeps it until the next run, which
    // replaces the display first). `setup` is what the engine tells of the run (its loop,
    // steps and reference frequency); `recordSpacing` the time between two records in seconds.
    SignalDisplay(PLLParams* params, const RunSetup& setup, float trace1Min, float trace1Max,
                  float trace2Min, float trace2Max, int left, int top, int right, int bottom,
                  const FloatVectorType* trace, double recordSpacing, Printer& printer);
    // A display that is only painted (a report's picture): it has no printer to print on.
    SignalDisplay(PLLParams* params, const RunSetup& setup, float trace1Min, float trace1Max,
                  float trace2Min, float trace2Max, int left, int top, int right, int bottom,
                  const FloatVectorType* trace, double recordSpacing);

    void ScaleX(int scrollPos);
    void ScaleY();
    // The wheel and the drag: the zoom factor the time axis is divided by (1..16) and a window
    // position between the scroll bar's whole steps.
    void SetZoom(int zoom);
    int Zoom() const;
    void ScaleXAt(float scrollPos);
    // The seconds the unzoomed time axis spans.
    float Duration() const;

    // Moves the screen rectangle (the window was resized); the axes do not depend on it.
    void SetScreenRect(int left, int top, int right, int bottom) {
        screenRect_ = PlotRect{left, top, right, bottom};
    }
    // Draws into the screen rectangle given at construction or by SetScreenRect.
    void Paint(Canvas& canvas, const DisplayStyle& style) const;
    // Draws into any rectangle; the printed version puts the value labels and titles on white.
    void PaintInto(Canvas& canvas, const PlotRect& r, PlotTarget target,
                   const DisplayStyle& style) const;

    // Draws the crosshair and the markers over the screen picture, clipped to the plot.
    void PaintMarks(Canvas& canvas, const CursorMarks& marks) const;

    // Prints the protocol page: print dialog (cancel prints nothing), the plot square and the
    // text lines. Returns false with `error` set when the printer could not be opened (or the
    // display was made without one). Defined with the UI (ui/sim/SignalDisplayPrint.cpp): the
    // printer and the dialogs are not the paint library's.
    bool PrintProtocol(Dialogs& dialogs, const ProtocolStyle& style, QString* error = nullptr);

    // The picture that is exported and put in the report: the display as the screen shows it,
    // its screen rectangle with the rows above and below it that hold the axis titles
    // (TitleBand each), drawn with its top-left corner at the origin.
    QSize PictureSize(const DisplayStyle& style) const;
    void PaintPicture(Canvas& canvas, const DisplayStyle& style) const;
    // The rows an axis title takes beside the plot in a picture, in `axisFont` at the picture
    // resolution: the left and right titles stand above the plot, the time title below it.
    static int TitleBand(const QFont& axisFont);
    // The trace as recorded: the time of each record and both signals, under a header with
    // their names and units.
    void WriteCsv(std::ostream& out) const;

    // Whether the run recorded nothing past its start (shorter than one reference period).
    bool EmptyRun() const;
    static constexpr const char* kEmptyRunNote =
        "The run is shorter than one reference period: nothing to plot.";

    // What the run measured of its acquisition: the lock time in seconds (not a finite number:
    // no marker) is marked on the time axis, and the figures (lines separated by '\n') are shown
    // under the plot on the screen. Painting only reads them.
    void SetAcquisition(double lockTime, const std::string& figures) {
        lockTime_ = lockTime;
        acquisitionText_ = figures;
    }
    // The same figures as the printed protocol's lines (a second column beside its own).
    void SetProtocolMeasures(std::vector<std::string> lines) { measureLines_ = std::move(lines); }
    double LockTime() const { return lockTime_; }
    const std::string& AcquisitionText() const { return acquisitionText_; }

    // The linear-theory curve of the run over the second signal (Uf, or the ADPLL's delta_f2):
    // one value per record, computed once by the caller; `failure` (values empty) is shown as a
    // short note instead. Drawn in a colour of its own with a legend entry while shown.
    void SetLinearTheory(std::vector<float> values, std::string failure) {
        linearValues_ = std::move(values);
        linearFailure_ = std::move(failure);
        linearSet_ = true;
    }
    bool HasLinearTheory() const { return linearSet_; }
    void ShowLinearTheory(bool on) { linearShown_ = on; }
    bool LinearTheoryShown() const { return linearShown_ && linearSet_; }
    static QColor LinearTheoryColour() { return QColor(160, 0, 200); }
    static constexpr const char* kLinearTheoryLegend = "linear theory";

    const SignalAxes& Axes() const { return axes_; }
    const PlotRect& PrintRect() const { return printRect_; }
    const TraceExtremes& Extremes() const { return extremes_; }

  private:
    struct CurveColumn;
    struct Column;
    // What each pixel column of the visible records needs drawn, for both curves at once so
    // that the records are read only once.
    std::vector<Column> SummariseColumns(const PlotMapping& map, const VisibleRecords& vr) const;
    void PaintCurves(Canvas& canvas, const PlotMapping& map, bool decimate) const;
    // The lock time's marker: a short upright stroke on the time axis with "lock" beside it,
    // when the lock time lies in the visible time window; the word is moved off the value
    // labels `frame` puts at the plot's sides.
    void PaintLockMarker(Canvas& canvas, const PlotRect& r, const PlotFrame& frame) const;
    // The linear-theory curve over the second signal and its legend entry, or the note why
    // there is none.
    void PaintLinearTheory(Canvas& canvas, const PlotRect& r) const;
    void PrintMeasureColumn(Canvas& canvas, const std::vector<std::string>& firstColumn,
                            const std::vector<int>& tops) const;

    PLLParams* params_;  // live: colours and pen widths as the options panel leaves them
    PLLParams run_;      // the record's values the axes are scaled from (zoom, supply)
    RunSetup setup_;     // the run's
    const FloatVectorType* trace_;
    double recordSpacing_;
    TraceExtremes extremes_;
    SignalAxes axes_;
    PlotRect screenRect_;
    PlotRect printRect_;
    Printer* printer_ = nullptr;
    double lockTime_ = std::numeric_limits<double>::quiet_NaN();
    std::string acquisitionText_;
    std::vector<std::string> measureLines_;
    std::vector<float> linearValues_;
    std::string linearFailure_;
    bool linearSet_ = false;
    bool linearShown_ = false;
};

// The lowest and highest value of each signal over the records [begin, end), begin < end.
struct ValueRange {
    float low;
    float high;
};
struct ColumnRanges {
    ValueRange first;
    ValueRange second;
};
ColumnRanges ColumnValueRanges(const FloatVectorType& trace, std::int64_t begin, std::int64_t end);

// Whether two consecutive records of [begin, end) both have their (second) value within
// lo..hi.
bool TwoInARowWithin(const FloatVectorType& trace, std::int64_t begin, std::int64_t end,
                     bool second, float lo, float hi);

}  // namespace pw
