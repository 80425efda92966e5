// The mouse over the plot of the run on screen: readout, wheel zoom, drag and markers. Apart
// from the simulation panel because its state (hover, markers, press, wheel) is its own; the
// panel only says which plot is live and paints Marks().

#include "ui/sim/PlotNavigation.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWheelEvent>

#include <cmath>
#include <string>
#include <utility>

#include "core/sim/SignalAxes.h"
#include "core/sim/SimulRun.h"
#include "ui/sim/PlotCursor.h"

namespace pw {

namespace {

pw::PlotRect PlotRectOf(const QRect& r) {
    return pw::PlotRect{r.left(), r.top(), r.right(), r.bottom()};
}

CursorReading ReadingOf(const SimulEngine& engine, std::optional<std::size_t> record) {
    CursorReading c;
    const FloatVectorType& trace = engine.Trace();
    if (!record || *record >= trace.size())
        return c;
    c.valid = true;
    c.record = *record;
    c.seconds = static_cast<double>(*record) * engine.RecordSpacing();
    c.first = trace[*record].first;
    c.second = trace[*record].second;
    return c;
}

}  // namespace

PlotNavigation::PlotNavigation(QWidget& clientArea, QScrollBar& timeScrollBar, QLineEdit& zoomEntry,
                               std::function<LivePlot()> livePlot, QObject* parent)
    : QObject(parent),
      clientArea_(clientArea),
      timeScrollBar_(timeScrollBar),
      zoomEntry_(zoomEntry),
      livePlot_(std::move(livePlot)) {
    readout_ = new QLabel(&clientArea_);
    readout_->setObjectName("cursorReadout");
    readout_->setAutoFillBackground(true);
    // Room around the text: a glyph's overhang (the first "t") is not cut at the edge.
    readout_->setContentsMargins(3, 1, 3, 1);
    readout_->setAttribute(Qt::WA_TransparentForMouseEvents);
    readout_->hide();
    clientArea_.setMouseTracking(true);
    clientArea_.installEventFilter(this);
}

bool PlotNavigation::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &clientArea_) {
        if (PlotMouseEvent(event))
            return true;
        if (event->type() == QEvent::MouseMove) {
            const auto* move = static_cast<QMouseEvent*>(event);
            const QPoint at = move->position().toPoint();
            ShowCursorReadout(at.x(), at.y());
        } else if (event->type() == QEvent::Leave) {
            if (hoverRecord_) {
                hoverRecord_.reset();
                clientArea_.update();
            }
            RefreshReadout();
        }
    }
    return QObject::eventFilter(watched, event);
}

// ---- The readout and the marks ----

// Over the plot of a result on screen, the readout sits in the plot's top-left corner; anywhere
// else only the markers' line stays.
void PlotNavigation::ShowCursorReadout(int x, int y) {
    const LivePlot plot = livePlot_();
    std::optional<std::size_t> record;
    if (plot.display) {
        const QRect& r = plot.rect;
        const bool over = x >= r.left() && x <= r.right() && y >= r.top() && y <= r.bottom();
        if (over) {
            const SimulEngine& engine = *plot.engine;
            const CursorReading c = ReadAtColumn(plot.display->Axes(), PlotRectOf(r),
                                                 engine.RecordSpacing(), engine.Trace(), x);
            if (c.valid)
                record = c.record;
        }
    }
    if (record != hoverRecord_ || (record && y != hoverY_))
        clientArea_.update();
    hoverRecord_ = record;
    hoverY_ = y;
    RefreshReadout();
}

CursorMarks PlotNavigation::Marks() const {
    CursorMarks m;
    m.crosshair = hoverRecord_;
    m.crosshairY = hoverY_;
    m.markerA = markerA_;
    m.markerB = markerB_;
    return m;
}

void PlotNavigation::RefreshReadout() {
    const LivePlot plot = livePlot_();
    std::string text;
    if (plot.display) {
        const SimulEngine& engine = *plot.engine;
        const bool adpll = engine.Config().category == LoopCategory::ADPLL;
        const SignalAxes& axes = plot.display->Axes();
        text = CursorReadoutText(ReadingOf(engine, hoverRecord_), axes, adpll);
        const std::string marks = MarkerReadoutText(ReadingOf(engine, markerA_),
                                                    ReadingOf(engine, markerB_), axes, adpll);
        if (!marks.empty())
            text += (text.empty() ? "" : "\n") + marks;
    }
    if (text.empty()) {
        readout_->hide();
        return;
    }
    readout_->setText(QString::fromStdString(text));
    readout_->adjustSize();
    readout_->move(ReadoutPlace(plot, readout_->size()));
    readout_->show();
    readout_->raise();
}

QPoint PlotNavigation::ReadoutPlace(const LivePlot& plot, QSize size) const {
    // The plot's top-left corner, right of the value labels of the left axis that stand there
    // (the top one always does): the readout covered the top label.
    const QRect& r = plot.rect;
    QRect box(QPoint(r.left() + 4, r.top() + 4), size);
    const QFontMetrics metrics(plot.axisFont);
    const TextMeasure measure{[&metrics](const std::string& s) {
                                  return metrics.horizontalAdvance(QString::fromStdString(s));
                              },
                              [&metrics](const std::string&) { return metrics.height(); }};
    const bool adpll = plot.engine->Config().category == LoopCategory::ADPLL;
    const PlotFrame frame =
        LayoutPlotFrame(plot.display->Axes(), PlotRectOf(r), adpll, PlotTarget::Screen, measure);
    for (const PlotText& t : frame.leftLabels) {
        const QRect label(t.x, t.y, measure.width(t.text), metrics.height());
        if (label.intersects(box))
            box.moveLeft(label.right() + 5);
    }
    return box.topLeft();
}

void PlotNavigation::ClearMarks() {
    const bool had = markerA_ || markerB_ || hoverRecord_;
    markerA_.reset();
    markerB_.reset();
    hoverRecord_.reset();
    pressed_ = dragging_ = false;
    wheelRest_ = 0;
    wheelSeconds_.reset();
    if (had)
        clientArea_.update();
}

void PlotNavigation::ForgetHover() {
    readout_->hide();
    hoverRecord_.reset();
    pressed_ = dragging_ = false;
}

void PlotNavigation::FollowScrollBar(int value) {
    windowPos_ = static_cast<float>(value);
    wheelSeconds_.reset();
}

// ---- Zoom, pan and markers with the mouse ----

bool PlotNavigation::PlotMouseEvent(QEvent* event) {
    const LivePlot plot = livePlot_();
    const bool live = plot.display != nullptr;
    const QRect& r = plot.rect;
    switch (event->type()) {
        case QEvent::Wheel: {
            const auto* wheel = static_cast<QWheelEvent*>(event);
            const QPoint at = wheel->position().toPoint();
            if (!live || !r.contains(at))
                return false;
            // One zoom step per notch (120 eighths of a degree); finer wheels add up to one.
            wheelRest_ += wheel->angleDelta().y();
            const int steps = static_cast<int>(wheelRest_ / 120);
            wheelRest_ -= static_cast<long long>(steps) * 120;
            if (steps != 0)
                WheelZoom(plot, at.x(), steps);
            ShowCursorReadout(at.x(), at.y());
            return true;
        }
        case QEvent::MouseButtonPress: {
            const auto* press = static_cast<QMouseEvent*>(event);
            if (press->button() != Qt::LeftButton)
                return false;
            pressed_ = true;
            dragging_ = false;
            pressX_ = press->position().toPoint().x();
            pressY_ = press->position().toPoint().y();
            pressPos_ = windowPos_;
            return false;
        }
        case QEvent::MouseMove: {
            const auto* move = static_cast<QMouseEvent*>(event);
            const QPoint at = move->position().toPoint();
            if (!pressed_ || !(move->buttons() & Qt::LeftButton) || !live)
                return false;
            if (!dragging_ && std::abs(at.x() - pressX_) + std::abs(at.y() - pressY_) >=
                                  QApplication::startDragDistance())
                dragging_ = r.contains(QPoint(pressX_, pressY_));
            if (dragging_)
                DragTo(plot, at.x());
            return false;  // the readout follows the mouse as well
        }
        case QEvent::MouseButtonRelease: {
            const auto* release = static_cast<QMouseEvent*>(event);
            if (release->button() != Qt::LeftButton || !pressed_)
                return false;
            const bool click = !dragging_;
            pressed_ = dragging_ = false;
            if (click && live)
                ClickAt(plot, release->position().toPoint().x(),
                        release->modifiers() & Qt::ShiftModifier);
            else if (click && (markerA_ || markerB_))
                ClearMarks();
            return false;
        }
        default:
            return false;
    }
}

void PlotNavigation::WheelZoom(const LivePlot& plot, int x, int steps) {
    SignalDisplay& d = *plot.display;
    const QRect& r = plot.rect;
    const pw::PlotRect area = PlotRectOf(r);
    const int zoom = d.Zoom();
    const int next = ZoomStep(zoom, steps);
    if (next == zoom)
        return;
    // The record under the mouse stays in its column: its time goes to the middle of the
    // column in the new window. Past the last record the time there stays instead.
    if (!wheelSeconds_ || wheelX_ != x) {
        const SimulEngine& engine = *plot.engine;
        const CursorReading c =
            ReadAtColumn(d.Axes(), area, engine.RecordSpacing(), engine.Trace(), x);
        wheelSeconds_ = c.valid ? c.seconds : SecondsAtColumn(d.Axes(), area, x);
        wheelX_ = x;
    }
    const double seconds = *wheelSeconds_;
    const double fraction = (x - r.left() + 0.5) / static_cast<double>(r.right() - r.left());
    d.SetZoom(next);
    zoomEntry_.setText(QString::number(next));
    {
        const QSignalBlocker block(&timeScrollBar_);
        timeScrollBar_.setMinimum(0);
        timeScrollBar_.setMaximum(100);
        timeScrollBar_.setVisible(next != 1);
    }
    PlaceWindow(d, PositionPlacing(seconds, fraction, d.Duration(), next));
}

void PlotNavigation::DragTo(const LivePlot& plot, int x) {
    SignalDisplay& d = *plot.display;
    wheelSeconds_.reset();
    if (d.Zoom() <= 1)
        return;
    PlaceWindow(
        d, PannedPosition(pressPos_, x - pressX_, plot.rect.right() - plot.rect.left(), d.Zoom()));
}

void PlotNavigation::PlaceWindow(SignalDisplay& display, float pos) {
    windowPos_ = pos;
    display.ScaleXAt(pos);
    {
        const QSignalBlocker block(&timeScrollBar_);
        timeScrollBar_.setValue(static_cast<int>(std::lround(pos)));
    }
    clientArea_.update();
}

void PlotNavigation::ClickAt(const LivePlot& plot, int x, bool shift) {
    const QRect& r = plot.rect;
    const SimulEngine& engine = *plot.engine;
    const CursorReading c = ReadAtColumn(plot.display->Axes(), PlotRectOf(r),
                                         engine.RecordSpacing(), engine.Trace(), x);
    const bool onData =
        c.valid && x >= r.left() && x <= r.right() && pressY_ >= r.top() && pressY_ <= r.bottom();
    if (!onData) {
        ClearMarks();
        RefreshReadout();
        return;
    }
    (shift ? markerB_ : markerA_) = c.record;
    clientArea_.update();
    RefreshReadout();
}

}  // namespace pw
