// Reading values off the Bode panes: the frequency under a column and both curves'
// interpolated values, the readout's text, and the readout and hairline over the window
// following the mouse, checked against the loop model at the frequency read.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <limits>

#include "../TestHelpers.h"
#include "../design/DesignWindowsFixture.h"
#include "core/bode/BodeData.h"
#include "core/params/NumberFormat.h"
#include "paint/BodePaint.h"
#include "paint/Canvas.h"
#include "ui/bode/BodeCursor.h"

namespace pw::test {
namespace {

// Two decades 100 Hz .. 10 kHz on columns 100 .. 500, points every half decade up to 10^3.5:
// the open loop's dB is 10 log f and its phase -20 deg per decade from -90, the closed loop's
// dB -3 per decade and its phase -45 throughout: straight lines in log f, which the
// interpolation reproduces exactly.
BodeData HalfDecades() {
    BodeData d;
    d.LogDecadeStart = 2.0f;
    d.LogDecadeEnd = 4.0f;
    for (int k = 0; k < 4; ++k) {
        const float lf = 2.0f + 0.5f * static_cast<float>(k);
        d.BodeLogFreq.push_back(lf);
        d.BodeOpenDb.push_back(10.0f * lf);
        d.BodeOpenPhase.push_back(-90.0f - 20.0f * (lf - 2.0f));
        d.BodeClosedDb.push_back(-3.0f * (lf - 2.0f));
        d.BodeClosedPhase.push_back(-45.0f);
    }
    d.NumPoints = 4;
    return d;
}

const BodePlotRect kRect{100, 500, 20, 420, 220};

TEST(BodeCursorTest, ColumnsReadTheInterpolatedCurves) {
    const BodeData d = HalfDecades();
    struct Case {
        int x;
        bool valid;
        double logF;
    };
    // Column x is log f = 2 + (x - 100) / 200.
    const Case cases[] = {{100, true, 2.0},   {150, true, 2.25}, {210, true, 2.55},
                          {399, true, 3.495}, {400, true, 3.5},  {401, false, 0.0},
                          {99, false, 0.0},   {500, false, 0.0}, {333, true, 3.165}};
    for (const Case& c : cases) {
        const BodeReading b = ReadBodeAtColumn(d, kRect, c.x);
        EXPECT_EQ(b.valid, c.valid) << c.x;
        if (!c.valid)
            continue;
        EXPECT_NEAR(b.frequency, std::pow(10.0, c.logF), 1e-6 * b.frequency) << c.x;
        EXPECT_NEAR(b.openDb, 10.0 * c.logF, 1e-4) << c.x;
        EXPECT_NEAR(b.openDeg, -90.0 - 20.0 * (c.logF - 2.0), 1e-4) << c.x;
        EXPECT_NEAR(b.closedDb, -3.0 * (c.logF - 2.0), 1e-4) << c.x;
        EXPECT_NEAR(b.closedDeg, -45.0, 1e-4) << c.x;
    }
    // Nothing to read without points or without an axis.
    EXPECT_FALSE(ReadBodeAtColumn(BodeData{}, kRect, 200).valid);
    BodeData flat = d;
    flat.LogDecadeEnd = flat.LogDecadeStart;
    EXPECT_FALSE(ReadBodeAtColumn(flat, kRect, 200).valid);
    BodeData one = d;
    for (auto* v : {&one.BodeLogFreq, &one.BodeOpenDb, &one.BodeOpenPhase, &one.BodeClosedDb,
                    &one.BodeClosedPhase})
        v->resize(1);
    const BodeReading single = ReadBodeAtColumn(one, kRect, 100);
    ASSERT_TRUE(single.valid);
    EXPECT_NEAR(single.openDb, 20.0, 1e-6);
}

TEST(BodeCursorTest, ReadoutTextUsesTheGeneralFormatAndDashesForNonNumbers) {
    BodeReading b;
    EXPECT_EQ(BodeReadoutText(b), "");
    b.valid = true;
    b.frequency = 1234.5;
    b.openDb = 12.25;
    b.openDeg = -95.125;
    b.closedDb = -0.5;
    b.closedDeg = -20.0;
    EXPECT_EQ(BodeReadoutText(b),
              "f = " + FormatGeneral(1234.5, 4) + " Hz   open: " + FormatGeneral(12.25, 4) +
                  " dB  " + FormatGeneral(-95.125, 4) + " deg   closed: " + FormatGeneral(-0.5, 4) +
                  " dB  " + FormatGeneral(-20.0, 4) + " deg");
    b.openDb = std::numeric_limits<double>::quiet_NaN();
    b.closedDeg = -std::numeric_limits<double>::infinity();
    const std::string t = BodeReadoutText(b);
    EXPECT_NE(t.find("open: - dB"), std::string::npos) << t;
    EXPECT_NE(t.find("closed: " + FormatGeneral(-0.5, 4) + " dB  - deg"), std::string::npos) << t;
    EXPECT_EQ(t.find("nan"), std::string::npos);
    EXPECT_EQ(t.find("inf"), std::string::npos);
}

class BodeHover : public DesignWindows {
  protected:
    void PlotBode(const char* points) {
        Create();
        Open();
        SetEdit(bodeWindow, "EditBodefMin", "1000");
        SetEdit(bodeWindow, "EditBodefMax", "1000000");
        SetEdit(bodeWindow, "EditBodeNumPoints", points);
        Click(designDialog.get(), "ButtonFiltDesignPlotBode");
        ASSERT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
        ASSERT_NE(bodeWindow->Data(), nullptr);
    }
    QLabel* Readout() { return Find<QLabel>(bodeWindow, "cursorReadout"); }
    void Move(int x, int y) {
        QMouseEvent e(QEvent::MouseMove, QPointF(x, y), QPointF(x, y), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
        QApplication::sendEvent(bodeWindow, &e);
    }
    QImage Paint() {
        QImage image(bodeWindow->size(), QImage::Format_RGB32);
        image.fill(Qt::gray);
        QPainter painter(&image);
        Canvas canvas(painter);
        bodeWindow->FormPaint(canvas);
        return image;
    }
    int HairlinePixels(const QImage& image, int x) {
        const BodePlotRect& r = bodeWindow->PlotRect();
        int n = 0;
        for (int y = r.PlotTop; y <= r.PlotBottom; ++y)
            n += image.pixelColor(x, y) == kBodeHairlineColor;
        return n;
    }
};

// Over either pane the readout shows the frequency of the column (three decades across the
// plot) and the loop model's open- and closed-loop response there, to what the interpolation
// between 200 points a decade leaves.
TEST_F(BodeHover, HoverReadsTheLoopModelAtTheColumnsFrequency) {
    PlotBode("200");
    const BodePlotRect& r = bodeWindow->PlotRect();
    const LoopModel model = designDialog->Model();
    const LoopConfig c = designDialog->CurrentLoopConfig();
    const PoleChoice poles = designDialog->CurrentPoleChoice();
    for (const double fraction : {0.0, 0.13, 0.5, 0.77, 1.0}) {
        const int x =
            r.PlotLeft + static_cast<int>(std::lround(fraction * (r.PlotRight - r.PlotLeft)));
        for (const int y : {r.PlotTop + 30, r.PlotBottom - 30}) {
            Move(x, y);
            ASSERT_TRUE(Readout()->isVisibleTo(bodeWindow)) << x << "," << y;
            const BodeReading b = ReadBodeAtColumn(*bodeWindow->Data(), r, x);
            ASSERT_TRUE(b.valid);
            EXPECT_EQ(Readout()->text().toStdString(), BodeReadoutText(b));
            const double logF =
                3.0 + 3.0 * (x - r.PlotLeft) / static_cast<double>(r.PlotRight - r.PlotLeft);
            EXPECT_NEAR(std::log10(b.frequency), logF, 1e-5);
            const LoopResponse m =
                CalcTransferFunctions(model, c, poles, static_cast<float>(b.frequency));
            const double deg = 180.0 / std::acos(-1.0);
            EXPECT_NEAR(b.openDb, 10.0 * std::log10(m.OpenLoopMag2), 0.02) << b.frequency;
            EXPECT_NEAR(b.openDeg, m.OpenLoopPhase * deg, 0.05) << b.frequency;
            EXPECT_NEAR(b.closedDb, 10.0 * std::log10(m.ClosedLoopMag2), 0.02) << b.frequency;
            EXPECT_NEAR(b.closedDeg, m.ClosedLoopPhase * deg, 0.05) << b.frequency;
        }
    }
    // Off the panes it goes.
    Move(r.PlotRight + 10, r.PlotTop + 30);
    EXPECT_FALSE(Readout()->isVisibleTo(bodeWindow));
    Move(r.PlotLeft + 50, r.PlotBottom + 10);
    EXPECT_FALSE(Readout()->isVisibleTo(bodeWindow));
}

// The hairline runs over both panes at the hovered column and leaves the picture as it was.
TEST_F(BodeHover, HairlineFollowsTheMouseOverBothPanes) {
    PlotBode("50");
    const BodePlotRect& r = bodeWindow->PlotRect();
    const QImage rest = Paint();
    const int x = r.PlotLeft + 237;
    EXPECT_EQ(HairlinePixels(rest, x), 0);
    Move(x, r.PlotMiddle + 40);
    const QImage hovered = Paint();
    // All of the column but the frame, the pane border and where a curve crosses it.
    EXPECT_GT(HairlinePixels(hovered, x), (r.PlotBottom - r.PlotTop) * 8 / 10);
    EXPECT_EQ(HairlinePixels(Paint(), x + 1), 0) << "one pixel wide";
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(bodeWindow, &leave);
    EXPECT_FALSE(Readout()->isVisibleTo(bodeWindow));
    EXPECT_EQ(Paint(), rest);
}

// Before the first computation there is nothing to read.
TEST_F(BodeHover, NoReadoutWithoutAComputation) {
    Create();
    const BodePlotRect& r = bodeWindow->PlotRect();
    Move((r.PlotLeft + r.PlotRight) / 2, r.PlotTop + 30);
    EXPECT_FALSE(Readout()->isVisibleTo(bodeWindow));
}

}  // namespace
}  // namespace pw::test
