// Reading values off the signal display: the record under a pixel column, the readout's text,
// and the readout over the panel's plot following the mouse.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>

#include <cmath>
#include <limits>

#include "SimulFixture.h"
#include "core/params/NumberFormat.h"
#include "core/sim/SignalAxes.h"
#include "ui/sim/PlotCursor.h"

namespace pw::test {
namespace {

// A plot 400 pixels wide over 0..2 ms (axis in ms), records every 10 us: 201 records; each
// pixel column is 5 us, so the column at left + 2k is record k.
TEST(PlotCursorTest, ColumnToRecord) {
    SignalAxes a;
    a.XLo = 0.0f;
    a.XHi = 2.0f;
    a.XExp = 3;
    const PlotRect r{50, 10, 450, 300};
    FloatVectorType trace(201);
    for (std::size_t i = 0; i < trace.size(); ++i)
        trace[i] = {static_cast<float>(i), -static_cast<float>(i)};
    struct Case {
        int x;
        bool valid;
        std::size_t record;
    };
    const Case cases[] = {{50, true, 0},  {52, true, 1},   {150, true, 50},  {450, true, 200},
                          {49, false, 0}, {451, false, 0}, {250, true, 100}, {448, true, 199}};
    for (const Case& c : cases) {
        const CursorReading got = ReadAtColumn(a, r, 1e-5, trace, c.x);
        EXPECT_EQ(got.valid, c.valid) << c.x;
        if (!c.valid)
            continue;
        EXPECT_EQ(got.record, c.record) << c.x;
        EXPECT_DOUBLE_EQ(got.seconds, static_cast<double>(c.record) * 1e-5) << c.x;
        EXPECT_EQ(got.first, static_cast<float>(c.record));
        EXPECT_EQ(got.second, -static_cast<float>(c.record));
    }
    // A zoomed window (0.5..1 ms) puts record 50 at the left edge.
    a.XLo = 0.5f;
    a.XHi = 1.0f;
    EXPECT_EQ(ReadAtColumn(a, r, 1e-5, trace, 50).record, 50u);
    EXPECT_EQ(ReadAtColumn(a, r, 1e-5, trace, 450).record, 100u);
    // Past the last record, without records, or without a spacing there is nothing to read.
    a.XLo = 0.0f;
    a.XHi = 4.0f;
    EXPECT_FALSE(ReadAtColumn(a, r, 1e-5, trace, 449).valid);
    EXPECT_FALSE(ReadAtColumn(a, r, 1e-5, FloatVectorType{}, 100).valid);
    EXPECT_FALSE(ReadAtColumn(a, r, 0.0, trace, 100).valid);
    EXPECT_FALSE(ReadAtColumn(a, PlotRect{50, 10, 50, 300}, 1e-5, trace, 50).valid);
}

// The readout's values are in the units of the axes' titles: over a "Ud [mV]" axis it once read
// volts.
TEST(PlotCursorTest, ReadoutTextIsInTheAxesUnitsWithDashesForNonNumbers) {
    CursorReading c;
    c.valid = true;
    c.seconds = 0.00123456;
    c.first = 2.5f;
    c.second = 2.4987f;
    SignalAxes plain;  // s, V
    EXPECT_EQ(CursorReadoutText(c, plain, false),
              "t = " + FormatGeneral(0.00123456, 4) + " s   Ud = " + FormatGeneral(2.5, 4) +
                  " V   Uf = " + FormatGeneral(static_cast<double>(2.4987f), 4) + " V");
    SignalAxes milli;  // t [ms], Ud [mV], Uf [mV]
    milli.XExp = 3;
    milli.Y1Exp = 3;
    milli.Y2Exp = 3;
    EXPECT_EQ(CursorReadoutText(c, milli, false),
              "t = " + FormatGeneral(1.23456, 4) + " ms   Ud = " + FormatGeneral(2500.0, 4) +
                  " mV   Uf = " + FormatGeneral(static_cast<double>(2.4987f) * 1000.0, 4) + " mV");
    // The ADPLL: the phase in degrees as its axis, the frequency as its axis (kHz here).
    SignalAxes adpllAxes;
    adpllAxes.XExp = 6;
    adpllAxes.Y2Exp = -3;
    c.second = 1500.0f;
    EXPECT_EQ(CursorReadoutText(c, adpllAxes, true),
              "t = " + FormatGeneral(1234.56, 4) + " us   Theta_E = " + FormatGeneral(2.5, 4) +
                  " deg   delta_f2 = " + FormatGeneral(1.5, 4) + " kHz");
    c.first = std::numeric_limits<float>::quiet_NaN();
    c.second = std::numeric_limits<float>::infinity();
    const std::string adpll = CursorReadoutText(c, plain, true);
    EXPECT_NE(adpll.find("Theta_E = - deg"), std::string::npos) << adpll;
    EXPECT_NE(adpll.find("delta_f2 = - Hz"), std::string::npos) << adpll;
    EXPECT_EQ(adpll.find("nan"), std::string::npos);
    EXPECT_EQ(adpll.find("inf"), std::string::npos);
    c.valid = false;
    EXPECT_EQ(CursorReadoutText(c, plain, false), "");
}

class SimulCursorTest : public SimulFixture {
  protected:
    QLabel* Readout() { return Find<QLabel>(window->clientArea, "cursorReadout"); }
    void MoveTo(int x, int y) {
        QMouseEvent move(QEvent::MouseMove, QPointF(x, y), QPointF(x, y), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(window->clientArea, &move);
    }
};

// Over the plot the readout shows the record under the mouse: at the left edge the run's
// start, at the right edge the end of the simulated time.
TEST_F(SimulCursorTest, HoverShowsTheRecordUnderTheMouse) {
    Configure(Loop::LPLL);
    Open();
    const QRect r = panel->PlotRect();
    MoveTo(r.center().x(), r.center().y());
    EXPECT_FALSE(Readout()->isVisibleTo(window.get())) << "no result, no readout";

    Set("EditSimulT", "0.002");
    ASSERT_TRUE(Run().empty());
    const FloatVectorType& trace = panel->Engine().Trace();
    ASSERT_GT(trace.size(), 100u);

    // The units of the axes' titles ("t [ms]", "Ud [mV]", "Uf [mV]" for this run), and each
    // value scaled to them.
    const SignalAxes& a = panel->Display()->Axes();
    ASSERT_EQ(a.Y1Exp, 3) << "a run on a millivolt axis";
    const auto units = [&](int exp) { return std::pow(10.0, exp); };
    const std::string tUnit = " " + UnitPrefix(a.XExp) + "s";
    const std::string udUnit = " " + UnitPrefix(a.Y1Exp) + "V";
    const std::string ufUnit = " " + UnitPrefix(a.Y2Exp) + "V";
    MoveTo(r.left(), r.center().y());
    ASSERT_TRUE(Readout()->isVisibleTo(window.get()));
    EXPECT_EQ(Readout()->text().toStdString(),
              "t = " + FormatGeneral(0.0, 4) + tUnit + "   Ud = " +
                  FormatGeneral(static_cast<double>(trace[0].first) * units(a.Y1Exp), 4) + udUnit +
                  "   Uf = " +
                  FormatGeneral(static_cast<double>(trace[0].second) * units(a.Y2Exp), 4) + ufUnit);
    EXPECT_TRUE(Readout()->text().contains(" mV")) << Readout()->text().toStdString();
    // It stands clear of the left axis's top value label, over which it once stood.
    const QRect readout = Readout()->geometry();
    const QFontMetrics metrics(*window->Services().axisFont);
    const std::string top = TickLabelText(a.Y1Hi);
    const QRect topLabel(r.left() + 2, r.top() + 2,
                         metrics.horizontalAdvance(QString::fromStdString(top)), metrics.height());
    EXPECT_FALSE(readout.intersects(topLabel)) << top;

    // The middle of the plot; the values are the
    // record's at the time shown (four digits of it: the record or a neighbour).
    MoveTo(r.center().x(), r.center().y());
    const std::string text = Readout()->text().toStdString();
    ASSERT_EQ(text.rfind("t = ", 0), 0u) << text;
    const double t = std::stod(text.substr(4)) / units(a.XExp);
    const double spacing = panel->Engine().RecordSpacing();
    // The tick labels' scale: the plot's middle column is the middle of the time axis, to a
    // pixel column and a record.
    const double middle = 0.5 * (a.XLo + a.XHi) * std::pow(10.0, -a.XExp);
    const double column = (a.XHi - a.XLo) * std::pow(10.0, -a.XExp) / (r.right() - r.left());
    EXPECT_NEAR(t, middle, column + spacing) << text;
    EXPECT_GT(t, 0.0);
    const std::size_t k = static_cast<std::size_t>(std::llround(t / spacing));
    ASSERT_LT(k + 1, trace.size());
    bool found = false;
    for (std::size_t i = k - 1; i <= k + 1; ++i)
        found = found ||
                text.find("Uf = " +
                          FormatGeneral(static_cast<double>(trace[i].second) * units(a.Y2Exp), 4) +
                          ufUnit) != std::string::npos;
    EXPECT_TRUE(found) << text;

    // Past the last record (the axis runs to a round time) nothing is read.
    MoveTo(r.right(), r.center().y());
    if (Readout()->isVisibleTo(window.get())) {
        const double tEnd = std::stod(Readout()->text().toStdString().substr(4)) / units(a.XExp);
        EXPECT_LE(tEnd, static_cast<double>(trace.size() - 1) * spacing * 1.0001);
    }

    // Off the plot it goes away.
    MoveTo(r.right() + 20, r.center().y());
    EXPECT_FALSE(Readout()->isVisibleTo(window.get()));
}

TEST_F(SimulCursorTest, AdpllReadoutNamesPhaseErrorAndFrequency) {
    Configure(Loop::ADPLLJK);
    Open();
    Set("EditSimulT", "0.002");
    ASSERT_TRUE(Run().empty());
    const QRect r = panel->PlotRect();
    MoveTo(r.center().x(), r.center().y());
    ASSERT_TRUE(Readout()->isVisibleTo(window.get()));
    EXPECT_TRUE(Readout()->text().contains("Theta_E = ")) << Readout()->text().toStdString();
    // In the frequency axis's unit.
    const std::string unit = " " + UnitPrefix(panel->Display()->Axes().Y2Exp) + "Hz";
    EXPECT_TRUE(Readout()->text().contains(QString::fromStdString(unit)))
        << Readout()->text().toStdString() << " without" << unit;
}

}  // namespace
}  // namespace pw::test
