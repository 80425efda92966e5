#pragma once

// The drawing surface every picture is painted on: the screen, a QImage and the printer alike.
// It keeps the canvas model the paint routines are written for: a current pen, a current brush
// that is also the background of text, a current font and a pen position for move-to/line-to.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QRegion>
#include <QString>

#include <cstdint>

namespace pw {

// Converts a colour value in the 0x00BBGGRR layout to QColor and back.
QColor ColorFromRef(std::int32_t ref);
std::int32_t RefFromColor(const QColor& color);

class Canvas {
  public:
    explicit Canvas(QPainter& painter);

    QPainter& Painter() { return painter_; }

    // Pen: colour and width in device pixels (0 and 1 both give a one-pixel line).
    void SetPen(const QColor& color, int width = 1);
    void SetPenColor(const QColor& color);
    void SetPenWidth(int width);
    QColor PenColor() const { return penColor_; }
    int PenWidth() const { return penWidth_; }
    // No outline at all (for filled shapes).
    void SetPenNone();
    bool PenNone() const { return penNone_; }
    // Round line ends and joins, as wide pens of metafiles have them (off by default).
    void SetPenRoundCaps(bool round);
    bool PenRoundCaps() const { return penRound_; }
    // Dashes instead of a solid line (off by default). The pattern runs on along a polyline, so
    // a curve is dashed when drawn as one; short segments drawn one by one would look solid.
    void SetPenDashed(bool dashed);
    bool PenDashed() const { return penDashed_; }

    // Brush: fills rectangles and shapes and is the background of text. A clear brush leaves
    // the background of text and shapes untouched.
    void SetBrush(const QColor& color);
    void SetBrushClear();
    bool BrushClear() const { return brushClear_; }
    QColor BrushColor() const { return brushColor_; }

    // Font and the colour text is drawn in.
    void SetFont(const QFont& font);
    const QFont& Font() const { return font_; }
    void SetFontColor(const QColor& color);
    QColor FontColor() const { return fontColor_; }

    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    QPoint PenPos() const { return pos_; }

    // Text with its top-left corner at (x, y); its box is filled with the brush first unless
    // the brush is clear.
    void TextOut(int x, int y, const QString& text);
    int TextWidth(const QString& text) const;
    int TextHeight(const QString& text) const;

    // Fills the rectangle (left/top inclusive, right/bottom exclusive) with the brush.
    void FillRect(const QRect& rect);

    // Shapes in the current pen, filled with the current brush unless it is clear.
    void Polyline(const QPolygon& points);
    void Polygon(const QPolygon& points);
    void Rectangle(const QRect& rect);
    void Ellipse(const QRect& bounds);
    // An elliptical arc in the bounding rectangle, counter-clockwise from the radial through
    // `start` to the radial through `end` (the Windows Arc convention).
    void Arc(const QRect& bounds, QPoint start, QPoint end);

    // Draws the image scaled into the rectangle.
    void StretchDraw(const QRect& rect, const QImage& image);

  private:
    void ApplyPen();
    QPainter& painter_;
    QColor penColor_{Qt::black};
    int penWidth_ = 1;
    bool penNone_ = false;
    bool penRound_ = false;
    bool penDashed_ = false;
    QColor brushColor_{Qt::white};
    bool brushClear_ = false;
    QFont font_;
    QColor fontColor_{Qt::black};
    QPoint pos_{0, 0};
};

// Keeps what is drawn on the canvas inside `rect` (the rectangle as QPainter takes it) while it
// lives, then gives the painter back the clipping it had; a clip already set (the print path
// has one) is intersected, never widened.
class ClipTo {
  public:
    ClipTo(Canvas& canvas, const QRect& rect);
    ~ClipTo();
    ClipTo(const ClipTo&) = delete;
    ClipTo& operator=(const ClipTo&) = delete;

  private:
    QPainter& painter_;
    bool hadClip_;
    QRegion oldClip_;
};

}  // namespace pw
