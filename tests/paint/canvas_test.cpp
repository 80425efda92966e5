// The canvas model over QPainter: text at its top-left corner on the brush, lines in the pen,
// fills and stretch-drawing, checked on a few pixels that matter.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "paint/Canvas.h"

namespace pw {
namespace {

// Gives each test a fresh white image of 200 by 100 and reads single pixels back. The tests paint
// in an inner block, so the canvas and then the painter are destroyed, which ends the painting,
// before At looks at the image.
class CanvasTest : public ::testing::Test {
  protected:
    CanvasTest() : image(200, 100, QImage::Format_RGB32) { image.fill(Qt::white); }
    QColor At(int x, int y) const { return image.pixelColor(x, y); }
    QImage image;
};

TEST(ColorRef, IsBlueGreenRedFromTheHighByteDown) {
    EXPECT_EQ(ColorFromRef(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(ColorFromRef(0xFF0000), QColor(0, 0, 255));
    // Red 0x12 lands in the lowest byte and blue 0x56 in the highest, giving 0x563412.
    EXPECT_EQ(RefFromColor(QColor(0x12, 0x34, 0x56)), 0x563412);
    EXPECT_EQ(RefFromColor(ColorFromRef(0x00A0B0C0)), 0x00A0B0C0);
}

TEST_F(CanvasTest, TextIsPlacedByItsTopLeftCornerOnTheBrush) {
    int width = 0, height = 0;
    {
        QPainter p(&image);
        Canvas c(p);
        QFont f("Arial");
        f.setPixelSize(20);
        c.SetFont(f);
        c.SetBrush(Qt::yellow);
        c.SetFontColor(Qt::black);
        c.TextOut(10, 30, "Hg");
        // Measured while the canvas still holds the 20-pixel font; the checks after the block find
        // the box's far corner from these.
        width = c.TextWidth("Hg");
        height = c.TextHeight("Hg");
    }
    ASSERT_GT(width, 10);
    ASSERT_GT(height, 15);
    // The box starts exactly at (10, 30) and is filled with the brush.
    EXPECT_EQ(At(10, 30), QColor(Qt::yellow));
    EXPECT_EQ(At(9, 30), QColor(Qt::white));
    EXPECT_EQ(At(10, 29), QColor(Qt::white));
    // The last pixel inside is at width - 1 and height - 1; the next one diagonally is already
    // outside.
    EXPECT_EQ(At(10 + width - 1, 30 + height - 1), QColor(Qt::yellow));
    EXPECT_EQ(At(10 + width, 30 + height), QColor(Qt::white));
    // Some ink of the glyphs lies inside the box.
    int dark = 0;
    // Pure yellow has a lightness of about 127, so the brush stays above the limit of 100 and only
    // dark glyph pixels count.
    for (int y = 30; y < 30 + height; ++y)
        for (int x = 10; x < 10 + width; ++x)
            dark += At(x, y).lightness() < 100;
    EXPECT_GT(dark, 10);
}

TEST_F(CanvasTest, ClearBrushLeavesTheBackgroundOfText) {
    {
        QPainter p(&image);
        Canvas c(p);
        c.SetBrushClear();
        c.TextOut(10, 10, "Hg");
    }
    // With a brush set, this corner pixel would take its colour, as the test above shows.
    EXPECT_EQ(At(10, 10), QColor(Qt::white));
}

TEST_F(CanvasTest, LinesUseThePenAndFillsTheBrush) {
    {
        QPainter p(&image);
        Canvas c(p);
        c.SetBrush(Qt::blue);
        c.FillRect(QRect(100, 50, 20, 10));
        c.SetPen(Qt::red, 3);
        c.MoveTo(0, 20);
        c.LineTo(80, 20);
        EXPECT_EQ(c.PenPos(), QPoint(80, 20));
    }
    EXPECT_EQ(At(40, 20), QColor(Qt::red));
    // A pen 3 wide centred on row 20 covers rows 19 to 21, so row 24 stays white.
    EXPECT_EQ(At(40, 21), QColor(Qt::red)) << "width 3";
    EXPECT_EQ(At(40, 24), QColor(Qt::white));
    EXPECT_EQ(At(100, 50), QColor(Qt::blue));
    EXPECT_EQ(At(119, 59), QColor(Qt::blue));
    EXPECT_EQ(At(120, 60), QColor(Qt::white)) << "right and bottom edges are excluded";
}

TEST_F(CanvasTest, StretchDrawFillsTheTargetRectangle) {
    QImage src(2, 2, QImage::Format_RGB32);
    src.fill(Qt::green);
    {
        QPainter p(&image);
        Canvas c(p);
        c.StretchDraw(QRect(50, 10, 100, 80), src);
    }
    EXPECT_EQ(At(50, 10), QColor(Qt::green));
    // 50 + 100 - 1 = 149 and 10 + 80 - 1 = 89 is the last pixel covered.
    EXPECT_EQ(At(149, 89), QColor(Qt::green));
    EXPECT_EQ(At(150, 90), QColor(Qt::white));
    EXPECT_EQ(At(49, 10), QColor(Qt::white));
}

}  // namespace
}  // namespace pw
