// The phase-noise picture's key keeps off the curves: the reference noise that is highest at
// the lowest offsets runs through the top-left corner, and every pixel of its first decade is
// drawn, the key standing in a free corner.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>

#include "paint/Canvas.h"
#include "paint/NoisePaint.h"

namespace pw::test {
namespace {

TEST(NoiseKey, KeepsOffTheLowOffsetEndOfTheCurves) {
    NoiseAnalysis a;
    a.ok = true;
    a.total.name = "total";
    NoiseCurve ref{"Reference", {}};
    NoiseCurve vco{"VCO", {}};
    // 10 Hz .. 1 MHz: the reference falls from -65 to -165 dBc/Hz, a little under the top of
    // the level axis (-60) where the key would stand, the VCO lies low and flat.
    for (int i = 0; i <= 100; ++i) {
        const double f = std::pow(10.0, 1.0 + 5.0 * i / 100.0);
        a.offsetsHz.push_back(f);
        const double r = -65.0 - 20.0 * std::log10(f / 10.0);
        ref.dbcHz.push_back(r);
        vco.dbcHz.push_back(-150.0);
        a.total.dbcHz.push_back(10.0 * std::log10(std::pow(10.0, r / 10) + 1e-15));
    }
    a.contributors = {ref, vco};
    const QRect plot(60, 20, 600, 400);
    QImage image(720, 460, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        Canvas canvas(painter);
        PaintNoise(canvas, a, plot, Qt::white);
    }
    // The total's first decade: its black pixels are there, column by column.
    int hidden = 0;
    for (int x = plot.left() + 3; x < plot.left() + plot.width() / 5; x += 4) {
        bool black = false;
        for (int y = plot.top() + 1; y < plot.bottom() && !black; ++y)
            black = image.pixelColor(x, y) == QColor(Qt::black);
        hidden += black ? 0 : 1;
    }
    EXPECT_EQ(hidden, 0) << "the key covers the curves' start";
    // The key is written in the upper right, which the falling curves leave free.
    int darkTopRight = 0;
    for (int y = plot.top() + 3; y < plot.top() + 70; ++y)
        for (int x = plot.right() - 120; x < plot.right() - 2; ++x)
            darkTopRight += image.pixelColor(x, y).lightness() < 100 ? 1 : 0;
    EXPECT_GT(darkTopRight, 30) << "the key stands in the upper right, which the curves leave";
}

}  // namespace
}  // namespace pw::test
