#pragma once

// The mouse over the plot of the run on screen: the readout of the record under it, the wheel
// that zooms the time axis around it, the drag that pans the axis and the markers A and B a
// click sets. It is a class of its own because it keeps state nothing else of the simulation
// panel reads (the hovered record, the markers, a press or drag going on, the wheel's part
// steps and the time it zooms around); the panel says which plot it works on and paints the
// marks it hands out. The arithmetic of columns, zoom steps and window positions is in
// ui/sim/PlotCursor.h.

#include <QFont>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstddef>
#include <functional>
#include <optional>

#include "paint/SignalDisplay.h"

class QEvent;
class QLabel;
class QLineEdit;
class QScrollBar;
class QWidget;

namespace pw {

class SimulEngine;

class PlotNavigation : public QObject {
    Q_OBJECT

  public:
    // What the mouse works on: the display of the run on screen, that run's engine and where
    // the display stands on the client area. Empty (no display) while no result is on screen
    // or a run is going: the mouse then only clears what it had set.
    struct LivePlot {
        SignalDisplay* display = nullptr;
        const SimulEngine* engine = nullptr;
        QRect rect;
        QFont axisFont;  // what the display's value labels are drawn in
    };

    // Makes the readout on `clientArea` and follows the mouse over it. The wheel writes the
    // factor it zooms to into `zoomEntry` and moves `timeScrollBar` without its handler.
    PlotNavigation(QWidget& clientArea, QScrollBar& timeScrollBar, QLineEdit& zoomEntry,
                   std::function<LivePlot()> livePlot, QObject* parent);

    // The label over the plot's top-left corner (object name cursorReadout).
    QLabel* Readout() const { return readout_; }
    // The crosshair and the markers, for the paint routine.
    CursorMarks Marks() const;
    // Forgets the markers, the hovered record, a press and the wheel's zoom point.
    void ClearMarks();
    // A run starts or ends: the readout goes and the hovered record and a press are forgotten;
    // the markers stay.
    void ForgetHover();
    // The time axis now stands on the scroll bar's whole step `value` (moved by hand, or a new
    // display): a drag starts from there and the wheel finds its zoom point again.
    void FollowScrollBar(int value);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ShowCursorReadout(int x, int y);
    // The wheel zooms the time axis around the mouse, a drag pans it, a click sets marker A
    // (with Shift marker B) or, off the records, clears both. True when the event is used up.
    bool PlotMouseEvent(QEvent* event);
    void WheelZoom(const LivePlot& plot, int x, int steps);
    void DragTo(const LivePlot& plot, int x);
    void ClickAt(const LivePlot& plot, int x, bool shift);
    // Puts the display's window at `pos` and lets the scroll bar follow without its handler.
    void PlaceWindow(SignalDisplay& display, float pos);
    // The readout's text from the hovered record and the markers; hidden when it is empty.
    void RefreshReadout();
    // Where a readout of `size` goes over the plot: clear of the left axis's value labels.
    QPoint ReadoutPlace(const LivePlot& plot, QSize size) const;

    QWidget& clientArea_;
    QScrollBar& timeScrollBar_;
    QLineEdit& zoomEntry_;
    std::function<LivePlot()> livePlot_;
    QLabel* readout_ = nullptr;
    // The mouse's marks over the plot, read by the paint routine.
    std::optional<std::size_t> hoverRecord_;
    int hoverY_ = 0;
    std::optional<std::size_t> markerA_;
    std::optional<std::size_t> markerB_;
    // The window position to a fraction of the scroll bar's steps, the wheel's part step, and
    // the press a drag starts from.
    float windowPos_ = 0.0f;
    long long wheelRest_ = 0;
    bool pressed_ = false;
    bool dragging_ = false;
    int pressX_ = 0;
    int pressY_ = 0;
    float pressPos_ = 0.0f;
    // The time the wheel zooms around while the mouse stays in its column, so that notches in
    // and back out return to the same window instead of drifting a record at a time.
    std::optional<double> wheelSeconds_;
    int wheelX_ = 0;
};

}  // namespace pw
