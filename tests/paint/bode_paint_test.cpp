// The Bode picture at its pixels where the curves meet the frame and the titles: a response
// beyond the axis limits stays inside its own pane, and the titles stand over the curves on
// their white boxes.

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <functional>
#include <string>

#include "core/bode/BodeData.h"
#include "paint/BodePaint.h"
#include "paint/Canvas.h"

namespace pw::test {
namespace {

const QColor kFace(240, 240, 240);

bool IsCurve(const QColor& c) {
    return c == kBodeOpenColor || c == kBodeClosedColor;
}

// Three decades, 40 to -60 dB and 0 to -180 degrees, with the curves left to each case.
BodeData Frame(int points) {
    BodeData d;
    d.DecadeStart = 1000.0f;
    d.DecadeEnd = 1000000.0f;
    d.NumDecades = 3;
    d.LogDecadeStart = 3.0f;
    d.LogDecadeEnd = 6.0f;
    d.MagTop = 1e4f;
    d.MagBottom = 1e-6f;
    d.DbTop = 40.0f;
    d.DbBottom = -60.0f;
    d.PhaseTop = 0.0f;
    d.PhaseBottom = -180.0f;
    d.NumPoints = static_cast<std::uint32_t>(points);
    for (int k = 0; k < points; ++k)
        d.BodeLogFreq.push_back(3.0f +
                                3.0f * static_cast<float>(k) / static_cast<float>(points - 1));
    return d;
}

struct Picture {
    BodePaintSettings settings;
    QImage image;

    explicit Picture(const BodeData& d) {
        settings.rect = BodePlotRectFor(1013, 693);
        settings.face = kFace;
        image = QImage(1013, 693, QImage::Format_RGB32);
        image.fill(kFace);
        QPainter painter(&image);
        Canvas canvas(painter);
        PaintBode(canvas, d, settings);
    }
    const BodePlotRect& R() const { return settings.rect; }
    // The panes from their top to their bottom line, frame lines included.
    QRect MagnitudePane() const {
        return QRect(R().PlotLeft, R().PlotTop, R().PlotRight - R().PlotLeft + 1,
                     R().PlotMiddle - R().PlotTop + 1);
    }
    QRect PhasePane() const {
        return QRect(R().PlotLeft, R().PlotMiddle, R().PlotRight - R().PlotLeft + 1,
                     R().PlotBottom - R().PlotMiddle + 1);
    }
    int CurvePixels(const QRect& area) const {
        int n = 0;
        for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
            for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right());
                 ++x)
                n += IsCurve(image.pixelColor(x, y));
        return n;
    }
};

// ---- Clipping ----

// One pane's pair of curves runs wild (from inside its pane to far beyond the frame on one
// side, or along values the pixel mapping holds at its bound); the other pair lies flat in
// the middle of its pane.
struct WildCase {
    const char* name;
    bool magnitude;                  // which pane runs wild
    std::function<float(int)> wild;  // value at point k of 61
};

void PrintTo(const WildCase& c, std::ostream* os) {
    *os << c.name;
}

class BodeClipping : public ::testing::TestWithParam<WildCase> {};

TEST_P(BodeClipping, CurvesStayInsideTheirPane) {
    const WildCase& c = GetParam();
    constexpr int kPoints = 61;
    BodeData d = Frame(kPoints);
    for (int k = 0; k < kPoints; ++k) {
        const float wild = c.wild(k);
        d.BodeOpenDb.push_back(c.magnitude ? wild : -10.0f);
        d.BodeClosedDb.push_back(c.magnitude ? wild * 0.5f : -10.0f);
        d.BodeOpenPhase.push_back(c.magnitude ? -90.0f : wild);
        d.BodeClosedPhase.push_back(c.magnitude ? -90.0f : wild * 0.5f);
    }
    const Picture pic(d);
    const BodeMapping m = MapBodeAxes(d, pic.R());
    const QRect wildPane = c.magnitude ? pic.MagnitudePane() : pic.PhasePane();
    const QRect tamePane = c.magnitude ? pic.PhasePane() : pic.MagnitudePane();
    const int tameY = c.magnitude ? BodePixel(m.DegOffset, m.DegSlope, -90.0f)
                                  : BodePixel(m.DbOffset, m.DbSlope, -10.0f);
    const QRect tameBand(tamePane.left(), tameY - 2, tamePane.width(), 5);

    // The wild pair is drawn, inside its pane.
    EXPECT_GT(pic.CurvePixels(wildPane), 100);
    EXPECT_GT(pic.CurvePixels(tameBand), tamePane.width());
    int stray = 0;
    for (int y = 0; y < pic.image.height(); ++y)
        for (int x = 0; x < pic.image.width(); ++x) {
            const QPoint at(x, y);
            if (!IsCurve(pic.image.pixelColor(at)) || wildPane.contains(at) ||
                tameBand.contains(at))
                continue;
            ++stray;
        }
    EXPECT_EQ(stray, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Curves, BodeClipping,
    ::testing::Values(
        // A resonance far above the top line and a notch far below the pane border.
        WildCase{"MagnitudeFarAbove", true, [](int k) { return k < 30 ? 0.0f : 400.0f; }},
        WildCase{"MagnitudeFarBelow", true, [](int k) { return k < 30 ? 0.0f : -400.0f; }},
        WildCase{"MagnitudeAcrossBothEdges", true, [](int k) { return k % 2 ? 90.0f : -150.0f; }},
        // Values the mapping holds at its bound (beyond any window).
        WildCase{"MagnitudeAtThePixelBound", true,
                 [](int k) { return k % 10 == 5 ? 1.0e30f : -20.0f; }},
        WildCase{"PhaseFarAbove", false, [](int k) { return k < 30 ? -90.0f : 720.0f; }},
        WildCase{"PhaseFarBelow", false, [](int k) { return k < 30 ? -90.0f : -900.0f; }},
        WildCase{"PhaseAcrossBothEdges", false, [](int k) { return k % 3 ? 60.0f : -250.0f; }},
        WildCase{"PhaseAtThePixelBound", false,
                 [](int k) { return k % 10 == 5 ? -1.0e30f : -45.0f; }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Titles over the curves ----

struct TitleCase {
    const char* name;
    const char* text;
    int pointSize;
    // Top-left corner of the title's box in the plot rectangle.
    std::function<QPoint(const BodePlotRect&, int lineHeight)> at;
    bool magnitude;  // the pane the title stands in
};

void PrintTo(const TitleCase& c, std::ostream* os) {
    *os << c.name;
}

class BodeTitles : public ::testing::TestWithParam<TitleCase> {};

TEST_P(BodeTitles, StandOverACurveThatRunsThroughThem) {
    const TitleCase& c = GetParam();
    constexpr int kPoints = 151;
    BodeData d = Frame(kPoints);
    const BodePlotRect r = BodePlotRectFor(1013, 693);
    QImage probe(1, 1, QImage::Format_RGB32);
    QFont font("Arial");
    font.setPointSize(c.pointSize);
    const QFontMetrics fm(font, &probe);
    QFont legend("Arial");
    legend.setPointSize(10);
    const int lineHeight = QFontMetrics(legend, &probe).height();
    const QPoint corner = c.at(r, lineHeight);
    const QRect box(corner, QSize(fm.horizontalAdvance(c.text), fm.height()));
    // The open loop runs flat through the middle of the title's box, the closed loop as flat
    // through the same place at the other end of the pane: every corner of the pane is crossed,
    // so the key takes its first corner, over the curve, on white.
    const BodeMapping m = MapBodeAxes(d, r);
    const float offset = c.magnitude ? m.DbOffset : m.DegOffset;
    const float slope = c.magnitude ? m.DbSlope : m.DegSlope;
    const float through = (static_cast<float>(box.center().y()) + 0.5f - offset) / slope;
    const int paneTop = c.magnitude ? r.PlotTop : r.PlotMiddle;
    const int paneBottom = c.magnitude ? r.PlotMiddle : r.PlotBottom;
    const float mirror =
        (static_cast<float>(paneBottom - (box.center().y() - paneTop)) + 0.5f - offset) / slope;
    for (int k = 0; k < kPoints; ++k) {
        d.BodeOpenDb.push_back(c.magnitude ? through : -10.0f);
        d.BodeClosedDb.push_back(c.magnitude ? mirror : -10.0f);
        d.BodeOpenPhase.push_back(c.magnitude ? -90.0f : through);
        d.BodeClosedPhase.push_back(c.magnitude ? -90.0f : mirror);
    }
    const Picture pic(d);
    const int y = BodePixel(offset, slope, through);
    ASSERT_TRUE(box.contains(box.left() + 1, y)) << "the curve runs through the box";
    // Beside the box the curve is there; inside it, the box's white and the text only.
    const int beside =
        box.right() < (r.PlotLeft + r.PlotRight) / 2 ? box.right() + 40 : box.left() - 40;
    EXPECT_GT(pic.CurvePixels(QRect(beside, y - 2, 1, 5)), 0);
    EXPECT_EQ(pic.CurvePixels(box), 0);
    int white = 0;
    for (int yy = box.top(); yy <= box.bottom(); ++yy)
        for (int xx = box.left(); xx <= box.right(); ++xx)
            white += pic.image.pixelColor(xx, yy) == QColor(Qt::white);
    EXPECT_GT(white, box.width() * box.height() / 2);
}

// The key goes where no curve runs: a magnitude that starts high at low frequencies (a type-2
// loop's open loop) leaves the top-left corner to its curve, every pixel of which is drawn, and
// the key stands in a free corner.
TEST(BodeKey, KeepsOffTheLowFrequencyEndOfTheCurves) {
    constexpr int kPoints = 151;
    BodeData d = Frame(kPoints);
    for (int k = 0; k < kPoints; ++k) {
        // 40 dB falling to -60 dB across the three decades; the phase flat at -135.
        const float db = 40.0f - 100.0f * static_cast<float>(k) / (kPoints - 1);
        d.BodeOpenDb.push_back(db);
        d.BodeClosedDb.push_back(std::min(0.0f, db));
        d.BodeOpenPhase.push_back(-135.0f);
        d.BodeClosedPhase.push_back(-135.0f);
    }
    const Picture pic(d);
    const BodePlotRect& r = pic.R();
    const BodeMapping m = MapBodeAxes(d, r);
    // Every column of the open loop's first fifth shows the curve near its value.
    int hidden = 0;
    for (int k = 1; k < kPoints / 5; ++k) {
        const int x = BodePixel(m.LogFreqOffset, m.LogFreqSlope, d.BodeLogFreq[k]);
        const int y = BodePixel(m.DbOffset, m.DbSlope, d.BodeOpenDb[k]);
        if (pic.CurvePixels(QRect(x - 1, y - 3, 3, 7)) == 0)
            ++hidden;
    }
    EXPECT_EQ(hidden, 0) << "the key covers the curve's start";
    // The key is still drawn: dark text on white in the magnitude pane's upper right, the
    // first corner the falling curve leaves free.
    int dark = 0;
    for (int y = r.PlotTop + 2; y < r.PlotTop + 60; ++y)
        for (int x = r.PlotRight - 140; x < r.PlotRight - 2; ++x)
            dark += pic.image.pixelColor(x, y).lightness() < 60 ? 1 : 0;
    EXPECT_GT(dark, 50);
}

INSTANTIATE_TEST_SUITE_P(
    Titles, BodeTitles,
    ::testing::Values(
        TitleCase{"MagnitudeTitle", "Magnitude [db]", 10,
                  [](const BodePlotRect& r, int) { return QPoint(r.PlotLeft + 2, r.PlotTop + 2); },
                  true},
        TitleCase{
            "RedKey", "Red: open loop", 10,
            [](const BodePlotRect& r, int h) { return QPoint(r.PlotLeft + 2, r.PlotTop + h + 2); },
            true},
        TitleCase{"GreenKey", "Green: closed loop", 10,
                  [](const BodePlotRect& r, int h) {
                      return QPoint(r.PlotLeft + 2, r.PlotTop + 2 * h + 2);
                  },
                  true},
        TitleCase{
            "PhaseTitle", "Phase [deg]", 10,
            [](const BodePlotRect& r, int) { return QPoint(r.PlotLeft + 2, r.PlotMiddle + 2); },
            false},
        TitleCase{"FrequencyAxis", "f [Hz]", 8,
                  [](const BodePlotRect& r, int) {
                      QImage probe(1, 1, QImage::Format_RGB32);
                      QFont f("Arial");
                      f.setPointSize(8);
                      const QFontMetrics fm(f, &probe);
                      return QPoint(r.PlotRight - (fm.horizontalAdvance("f [Hz]") + 2),
                                    r.PlotBottom - (fm.height() + 2));
                  },
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pw::test
