// The mouse over the signal display: the wheel zooms the time axis around the mouse, a drag
// pans it, clicks set two markers whose differences the readout shows, and the crosshair
// marks the hovered record. The arithmetic first, then the panel driven by mouse events.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>
#include <limits>

#include "SimulFixture.h"
#include "core/params/NumberFormat.h"
#include "core/sim/LoopState.h"
#include "core/sim/SignalAxes.h"
#include "paint/Canvas.h"
#include "ui/sim/PlotCursor.h"

namespace pw::test {
namespace {

TEST(PlotZoomTest, WheelStepsStayWithinTheEntrysRange) {
    struct Case {
        int zoom, steps, expected;
    };
    const Case cases[] = {{1, 1, 2},
                          {2, -1, 1},
                          {1, -1, 1},
                          {16, 1, 16},
                          {15, 3, 16},
                          {4, -10, 1},
                          {0, 1, 2},
                          {99, -1, 15},
                          {8, 0, 8},
                          {3, std::numeric_limits<int>::max(), 16},
                          {3, std::numeric_limits<int>::min(), 1}};
    for (const Case& c : cases)
        EXPECT_EQ(ZoomStep(c.zoom, c.steps), c.expected) << c.zoom << " " << c.steps;
}

// A run of 2 ms: 200 records at 100 kHz (LPLL, one sample per reference period), as the
// engine tells it, and the record with the zoom.
struct TwoMs {
    PLLParams p{};
    RunSetup r;
};
TwoMs TwoMsRun(int zoom) {
    TwoMs run;
    run.r.types.loop = LoopCategory::LPLL;
    run.r.f1 = 100000.0f;
    run.r.nSamp = 1;
    run.r.steps = 200;
    run.p.SimulZoomFact = static_cast<std::uint32_t>(zoom);
    return run;
}
void ScaleX(SignalAxes& a, const TwoMs& run, int pos) {
    pw::ScaleX(a, run.p, run.r, pos);
}
void ScaleXAt(SignalAxes& a, const TwoMs& run, float pos) {
    pw::ScaleXAt(a, run.p, run.r, pos);
}

double StartSeconds(const SignalAxes& a) {
    return a.XLo * std::pow(10.0, -a.XExp);
}
double SpanSeconds(const SignalAxes& a) {
    return (a.XHi - a.XLo) * std::pow(10.0, -a.XExp);
}

// The window a position gives starts `fraction` of a window before the time placed there,
// unless the run's ends hold it: the window never leaves the run.
TEST(PlotZoomTest, PositionPlacesTheTimeAtTheFraction) {
    struct Case {
        int zoom;
        double seconds, fraction;
        double start;  // the window's start in seconds: seconds - fraction * 2 ms / zoom
    };
    const Case cases[] = {
        {2, 1.0e-3, 0.5, 0.5e-3},     {4, 1.0e-3, 0.25, 0.875e-3}, {8, 0.3e-3, 0.1, 0.275e-3},
        {16, 1.9e-3, 0.9, 1.7875e-3}, {4, 0.1e-3, 0.9, 0.0},  // held at the run's start
        {4, 1.99e-3, 0.01, 1.5e-3},  // held at its end: the last window is 1.5..2 ms
    };
    for (const Case& c : cases) {
        const float pos = PositionPlacing(c.seconds, c.fraction, 2.0e-3f, c.zoom);
        SignalAxes a;
        ScaleXAt(a, TwoMsRun(c.zoom), pos);
        EXPECT_NEAR(StartSeconds(a), c.start, 1e-9) << c.zoom << " " << c.seconds;
        EXPECT_NEAR(SpanSeconds(a), 2.0e-3 / c.zoom, 1e-9);
    }
    EXPECT_EQ(PositionPlacing(1.0e-3, 0.5, 2.0e-3f, 1), 0.0f);
    EXPECT_EQ(PositionPlacing(std::nan(""), 0.5, 2.0e-3f, 4), 0.0f);
    EXPECT_EQ(PositionPlacing(1.0e-3, 0.5, 0.0f, 4), 0.0f);
}

// Whole positions give the scroll bar's windows exactly; a position between them lies between.
TEST(PlotZoomTest, FractionalPositionsAgreeWithTheScrollBarsSteps) {
    for (int zoom : {2, 5, 16})
        for (int pos : {0, 1, 37, 100}) {
            SignalAxes whole;
            SignalAxes at;
            ScaleX(whole, TwoMsRun(zoom), pos);
            ScaleXAt(at, TwoMsRun(zoom), static_cast<float>(pos));
            EXPECT_EQ(whole.XLo, at.XLo);
            EXPECT_EQ(whole.XHi, at.XHi);
            EXPECT_EQ(whole.XExp, at.XExp);
        }
    SignalAxes a37, a375, a38;
    ScaleXAt(a37, TwoMsRun(4), 37.0f);
    ScaleXAt(a375, TwoMsRun(4), 37.5f);
    ScaleXAt(a38, TwoMsRun(4), 38.0f);
    EXPECT_NEAR(StartSeconds(a375), 0.5 * (StartSeconds(a37) + StartSeconds(a38)), 1e-10);
    SignalAxes held;
    ScaleXAt(held, TwoMsRun(4), 250.0f);
    EXPECT_NEAR(StartSeconds(held), 1.5e-3, 1e-9);
    ScaleXAt(held, TwoMsRun(4), std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(held.XLo, 0.0f);
}

// Dragging by a window's width moves the window by its width, the other way.
TEST(PlotZoomTest, DragMovesTheWindowByTheDraggedPixels) {
    const int width = 400;
    struct Case {
        int zoom;
        float start;
        int dx;
    };
    const Case cases[] = {{2, 50.0f, 40}, {4, 20.0f, -100}, {16, 60.0f, 7}, {8, 0.0f, -399}};
    for (const Case& c : cases) {
        SignalAxes before, after;
        ScaleXAt(before, TwoMsRun(c.zoom), c.start);
        ScaleXAt(after, TwoMsRun(c.zoom), PannedPosition(c.start, c.dx, width, c.zoom));
        const double expected = StartSeconds(before) - c.dx * SpanSeconds(before) / width;
        EXPECT_NEAR(StartSeconds(after), expected, 1e-9) << c.zoom << " " << c.dx;
    }
    // Held at the ends; a single window does not move.
    EXPECT_EQ(PannedPosition(10.0f, 4000, width, 4), 0.0f);
    EXPECT_EQ(PannedPosition(90.0f, -4000, width, 4), 100.0f);
    EXPECT_EQ(PannedPosition(30.0f, 50, width, 1), 0.0f);
    EXPECT_EQ(PannedPosition(std::numeric_limits<float>::infinity(), 0, width, 4), 0.0f);
}

TEST(PlotMarkerTest, ReadoutShowsOneMarkerOrTheDifferenceBetweenBoth) {
    CursorReading a;
    a.valid = true;
    a.seconds = 1.0e-4;
    a.first = 1.25f;
    a.second = 2.5f;
    CursorReading b = a;
    b.seconds = 3.5e-4;
    b.first = 0.75f;
    b.second = 2.625f;
    CursorReading none;
    // The units of the axes: t [ms], Ud [mV], Uf [mV]; the ADPLL's delta_f2 in Hz.
    SignalAxes axes;
    axes.XExp = 3;
    axes.Y1Exp = 3;
    axes.Y2Exp = 3;
    SignalAxes adpllAxes;
    adpllAxes.XExp = 3;
    EXPECT_EQ(MarkerReadoutText(none, none, axes, false), "");
    EXPECT_EQ(MarkerReadoutText(a, none, axes, false), "A: " + CursorReadoutText(a, axes, false));
    EXPECT_EQ(MarkerReadoutText(none, b, adpllAxes, true),
              "B: " + CursorReadoutText(b, adpllAxes, true));
    const std::string d = "\xCE\x94";
    EXPECT_EQ(MarkerReadoutText(a, b, axes, false), d + "t = " + FormatGeneral(0.25, 4) + " ms   " +
                                                        d + "Ud = " + FormatGeneral(-500.0, 4) +
                                                        " mV   " + d +
                                                        "Uf = " + FormatGeneral(125.0, 4) + " mV");
    EXPECT_EQ(MarkerReadoutText(a, b, adpllAxes, true),
              d + "t = " + FormatGeneral(0.25, 4) + " ms   " + d +
                  "Theta_E = " + FormatGeneral(-0.5, 4) + " deg   " + d +
                  "delta_f2 = " + FormatGeneral(0.125, 4) + " Hz");
    b.first = std::numeric_limits<float>::quiet_NaN();
    b.second = std::numeric_limits<float>::infinity();
    const std::string broken = MarkerReadoutText(a, b, axes, false);
    EXPECT_NE(broken.find(d + "Ud = - mV"), std::string::npos) << broken;
    EXPECT_NE(broken.find(d + "Uf = - mV"), std::string::npos) << broken;
    EXPECT_EQ(broken.find("nan"), std::string::npos);
    EXPECT_EQ(broken.find("inf"), std::string::npos);
}

class PlotMouseTest : public SimulFixture {
  protected:
    QWidget* Area() { return window->clientArea; }
    QLabel* Readout() { return Find<QLabel>(window->clientArea, "cursorReadout"); }
    void Send(QEvent& e) { QApplication::sendEvent(Area(), &e); }
    void Move(int x, int y, Qt::MouseButtons buttons = Qt::NoButton) {
        QMouseEvent e(QEvent::MouseMove, QPointF(x, y), QPointF(x, y), Qt::NoButton, buttons,
                      Qt::NoModifier);
        Send(e);
    }
    void Press(int x, int y, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(x, y), QPointF(x, y), Qt::LeftButton,
                      Qt::LeftButton, mods);
        Send(e);
    }
    void Release(int x, int y, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QMouseEvent e(QEvent::MouseButtonRelease, QPointF(x, y), QPointF(x, y), Qt::LeftButton,
                      Qt::NoButton, mods);
        Send(e);
    }
    void ClickAt(int x, int y, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        Press(x, y, mods);
        Release(x, y, mods);
    }
    void Wheel(int x, int y, int delta) {
        QWheelEvent e(QPointF(x, y), QPointF(x, y), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        Send(e);
    }
    PlotRect Plot() {
        const QRect& r = panel->PlotRect();
        return PlotRect{r.left(), r.top(), r.right(), r.bottom()};
    }
    // The pixel column record k is drawn at.
    int ColumnOf(std::size_t k) {
        const SignalAxes& a = panel->Display()->Axes();
        const double sdt = panel->Engine().RecordSpacing() * std::pow(10.0, a.XExp);
        return PlotMapping{Plot(), a}.X(static_cast<float>(static_cast<double>(k) * sdt));
    }
    CursorReading At(int x) {
        return ReadAtColumn(panel->Display()->Axes(), Plot(), panel->Engine().RecordSpacing(),
                            panel->Engine().Trace(), x);
    }
    QImage Paint() {
        QImage image(Area()->size(), QImage::Format_RGB32);
        image.fill(Qt::gray);
        QPainter painter(&image);
        Canvas canvas(painter);
        window->FormPaint(canvas);
        return image;
    }
    // The window position the display's axes stand at, from the window's start.
    double PositionShown() {
        const SignalDisplay& d = *panel->Display();
        const int z = d.Zoom();
        return StartSeconds(d.Axes()) * z * 100.0 / ((z - 1) * static_cast<double>(d.Duration()));
    }
    void RunLpll(const char* zoom = "1") {
        Configure(Loop::LPLL);
        Open();
        Set("EditSimulT", "0.02");
        Set("EditSimulZoomFact", zoom);
        ASSERT_TRUE(Run().empty());
        ASSERT_GT(panel->Engine().Trace().size(), 1000u);
    }
};

// Each notch zooms in by one ZoomFact step around the mouse: the record under the mouse stays
// in its column to a pixel, the entry shows the factor a run would read, and the scroll bar
// shows the window's position; zooming out to 1 hides the bar again.
TEST_F(PlotMouseTest, WheelZoomsAroundTheMouseAndTheEntryAndScrollBarFollow) {
    RunLpll();
    const PlotRect r = Plot();
    const int y = (r.top + r.bottom) / 2;
    // Away from the run's ends, which hold the window (the unzoomed axis may run a quarter
    // past the run's end).
    for (const double fraction : {0.25, 0.55}) {
        const int x = r.left + static_cast<int>(fraction * (r.right - r.left));
        const CursorReading under = At(x);
        ASSERT_TRUE(under.valid);
        for (int zoom = 2; zoom <= 5; ++zoom) {
            Wheel(x, y, 120);
            EXPECT_EQ(panel->Display()->Zoom(), zoom);
            EXPECT_EQ(Edit("EditSimulZoomFact")->text(), QString::number(zoom));
            EXPECT_TRUE(Shown(window->timeScrollBar));
            EXPECT_LE(std::abs(ColumnOf(under.record) - x), 1) << zoom << " at " << fraction;
            EXPECT_EQ(window->timeScrollBar->value(), std::lround(PositionShown()));
        }
        // Half notches add up to one step.
        Wheel(x, y, -60);
        EXPECT_EQ(panel->Display()->Zoom(), 5);
        Wheel(x, y, -60);
        EXPECT_EQ(panel->Display()->Zoom(), 4);
        EXPECT_LE(std::abs(ColumnOf(under.record) - x), 1);
        Wheel(x, y, -3 * 120);
        EXPECT_EQ(panel->Display()->Zoom(), 1);
        EXPECT_EQ(Edit("EditSimulZoomFact")->text(), "1");
        EXPECT_FALSE(Shown(window->timeScrollBar));
    }
    // The entry accepts what the wheel left: the next run reads it.
    Wheel(r.left + 10, y, 3 * 120);
    ASSERT_TRUE(Run().empty());
    EXPECT_EQ(P().SimulZoomFact, 4u);
    EXPECT_EQ(panel->Display()->Zoom(), 4);
    // Beyond 16 and off the plot nothing changes.
    for (int i = 0; i < 20; ++i)
        Wheel(r.left + 10, y, 120);
    EXPECT_EQ(panel->Display()->Zoom(), 16);
    EXPECT_EQ(Edit("EditSimulZoomFact")->text(), "16");
    Wheel(r.right + 30, y, -120);
    EXPECT_EQ(panel->Display()->Zoom(), 16);
}

// The scroll bar goes on choosing the window after the wheel has placed it.
TEST_F(PlotMouseTest, ScrollBarStillChoosesTheWindowAfterTheWheel) {
    RunLpll();
    const PlotRect r = Plot();
    Wheel((r.left + r.right) / 2, (r.top + r.bottom) / 2, 2 * 120);
    ASSERT_EQ(panel->Display()->Zoom(), 3);
    window->timeScrollBar->setValue(100);
    EXPECT_NEAR(StartSeconds(panel->Display()->Axes()), 2.0 / 3.0 * panel->Display()->Duration(),
                1e-3 * panel->Display()->Duration());
    window->timeScrollBar->setValue(0);
    EXPECT_NEAR(StartSeconds(panel->Display()->Axes()), 0.0, 1e-12);
}

// A drag moves the curves with the mouse: the window's start moves by the dragged pixels'
// time, and a drag sets no marker.
TEST_F(PlotMouseTest, DragPansByTheDraggedPixels) {
    RunLpll("4");
    const PlotRect r = Plot();
    const int y = (r.top + r.bottom) / 2;
    const double pixel = SpanSeconds(panel->Display()->Axes()) / (r.right - r.left);
    window->timeScrollBar->setValue(50);
    const double start = StartSeconds(panel->Display()->Axes());
    const int x0 = r.left + 300;
    Press(x0, y);
    Move(x0 - 40, y, Qt::LeftButton);
    EXPECT_NEAR(StartSeconds(panel->Display()->Axes()), start + 40 * pixel, 1e-3 * pixel);
    Move(x0 + 25, y, Qt::LeftButton);
    EXPECT_NEAR(StartSeconds(panel->Display()->Axes()), start - 25 * pixel, 1e-3 * pixel);
    Release(x0 + 25, y);
    EXPECT_EQ(window->timeScrollBar->value(), std::lround(PositionShown()));
    EXPECT_FALSE(Readout()->text().contains("A: ")) << Readout()->text().toStdString();
    // Dragging far past the run's start stops there.
    Press(x0, y);
    Move(x0 + 5000, y, Qt::LeftButton);
    Release(x0 + 5000, y);
    EXPECT_NEAR(StartSeconds(panel->Display()->Axes()), 0.0, 1e-12);
    EXPECT_EQ(window->timeScrollBar->value(), 0);
}

// Click sets A, shift-click B; the readout's second line is B - A of the records under the
// clicks; a click off the records clears both, and so does a new run.
TEST_F(PlotMouseTest, MarkersShowTheDifferenceOfTheRecordsClicked) {
    RunLpll();
    const PlotRect r = Plot();
    const int y = (r.top + r.bottom) / 2;
    const int xa = r.left + 60;
    const int xb = r.left + 250;
    const CursorReading a = At(xa);
    const CursorReading b = At(xb);
    ASSERT_TRUE(a.valid && b.valid);
    ASSERT_LT(a.record, b.record);
    const FloatVectorType& trace = panel->Engine().Trace();

    const SignalAxes& axes = panel->Display()->Axes();
    ClickAt(xa, y);
    ASSERT_TRUE(Readout()->isVisibleTo(window.get()));
    EXPECT_EQ(Readout()->text().toStdString(), "A: " + CursorReadoutText(a, axes, false));
    ClickAt(xb, y, Qt::ShiftModifier);
    // In the axes' units: t [ms], Ud [mV], Uf [mV] for this run.
    const auto in = [](double v, int exp) { return FormatGeneral(v * std::pow(10.0, exp), 4); };
    const double dt = static_cast<double>(b.record - a.record) * panel->Engine().RecordSpacing();
    const std::string d = "\xCE\x94";
    const std::string expected =
        d + "t = " + in(dt, axes.XExp) + " " + UnitPrefix(axes.XExp) + "s   " + d + "Ud = " +
        in(static_cast<double>(trace[b.record].first) - trace[a.record].first, axes.Y1Exp) + " " +
        UnitPrefix(axes.Y1Exp) + "V   " + d + "Uf = " +
        in(static_cast<double>(trace[b.record].second) - trace[a.record].second, axes.Y2Exp) + " " +
        UnitPrefix(axes.Y2Exp) + "V";
    EXPECT_EQ(Readout()->text().toStdString(), expected);
    // Hovering adds the hovered record's line above the markers' line.
    Move(xb, y);
    EXPECT_EQ(Readout()->text().toStdString(), CursorReadoutText(b, axes, false) + "\n" + expected);
    // Off the plot the markers' line stays.
    Move(r.right + 30, y);
    EXPECT_EQ(Readout()->text().toStdString(), expected);

    // The markers are painted in their own colour at their records' columns.
    const QImage marked = Paint();
    EXPECT_EQ(marked.pixelColor(ColumnOf(a.record), r.top + 3), kMarkerColor);
    EXPECT_EQ(marked.pixelColor(ColumnOf(b.record), r.top + 3), kMarkerColor);

    // A click off the plot clears them.
    ClickAt(r.right + 30, y);
    EXPECT_FALSE(Readout()->isVisibleTo(window.get()));
    EXPECT_NE(Paint().pixelColor(ColumnOf(a.record), r.top + 3), kMarkerColor);

    // A new run clears them too.
    ClickAt(xa, y);
    ClickAt(xb, y, Qt::ShiftModifier);
    ASSERT_TRUE(Readout()->isVisibleTo(window.get()));
    ASSERT_TRUE(Run().empty());
    EXPECT_FALSE(Readout()->isVisibleTo(window.get()));
    EXPECT_NE(Paint().pixelColor(ColumnOf(a.record), r.top + 3), kMarkerColor);
}

// Past the last record (the axis ends on a round time) a click clears the markers.
TEST_F(PlotMouseTest, ClickPastTheRecordsClearsTheMarkers) {
    Configure(Loop::LPLL);
    Open();
    Set("EditSimulT", "0.0013");  // the axis runs on to a round time past the run's end
    ASSERT_TRUE(Run().empty());
    const PlotRect r = Plot();
    const int y = (r.top + r.bottom) / 2;
    ASSERT_FALSE(At(r.right).valid) << "the axis should run past the last record";
    ClickAt(r.left + 20, y);
    ASSERT_TRUE(Readout()->text().startsWith("A: "));
    ClickAt(r.right - 1, y);
    EXPECT_FALSE(Readout()->isVisibleTo(window.get()));
}

// The crosshair marks the hovered record's column and the mouse's height; without hover the
// picture is the one without marks, pixel for pixel.
TEST_F(PlotMouseTest, CrosshairFollowsTheHoveredRecordAndLeavesNoTrace) {
    RunLpll();
    const PlotRect r = Plot();
    const QImage rest = Paint();
    const int x = r.left + 123;
    const int y = r.top + 40;
    Move(x, y);
    const CursorReading c = At(x);
    ASSERT_TRUE(c.valid);
    const QImage hovered = Paint();
    const int column = ColumnOf(c.record);
    EXPECT_EQ(hovered.pixelColor(column, r.bottom - 5), kCrosshairColor);
    EXPECT_EQ(hovered.pixelColor(r.left + 5, y), kCrosshairColor);
    EXPECT_NE(rest.pixelColor(column, r.bottom - 5), kCrosshairColor);
    QEvent leave(QEvent::Leave);
    Send(leave);
    EXPECT_EQ(Paint(), rest);
    // During a run there is no crosshair: the run starts with the mouse still over the plot.
    Move(x, y);
    panel->ButtonSimulRunClick();
    EXPECT_FALSE(Readout()->isVisibleTo(window.get()));
    panel->WaitForRunEnd();
    EXPECT_EQ(Paint(), rest);
}

// The ADPLL's markers name its quantities; the wheel does nothing while a run computes.
TEST_F(PlotMouseTest, AdpllMarkersAndNoZoomDuringARun) {
    Configure(Loop::ADPLLJK);
    Open();
    Set("EditSimulT", "0.002");
    ASSERT_TRUE(Run().empty());
    const PlotRect r = Plot();
    const int y = (r.top + r.bottom) / 2;
    const CursorReading a = At(r.left + 40);
    const CursorReading b = At(r.left + 200);
    ASSERT_TRUE(a.valid && b.valid);
    ClickAt(r.left + 40, y);
    ClickAt(r.left + 200, y, Qt::ShiftModifier);
    EXPECT_EQ(Readout()->text().toStdString(),
              MarkerReadoutText(a, b, panel->Display()->Axes(), true));
    EXPECT_TRUE(Readout()->text().contains("\xCE\x94Theta_E = "));

    panel->ButtonSimulRunClick();
    Wheel(r.left + 100, y, 120);
    EXPECT_EQ(panel->Display()->Zoom(), 1);
    EXPECT_EQ(Edit("EditSimulZoomFact")->text(), "1");
    panel->WaitForRunEnd();
    EXPECT_EQ(panel->Display()->Zoom(), 1);
}

}  // namespace
}  // namespace pw::test
