/*
 * Keeps pen, brush, font and position as its own state and turns each drawing call into QPainter
 * calls. Pen changes reach the painter at once through ApplyPen, while brush, font and text colour
 * are only recorded and take effect in the call that uses them. Lines and outlined shapes apply
 * the pen again before drawing, because Painter() lets callers change the painter directly. ClipTo
 * works on the same painter, narrowing its clip for a scope and then restoring it.
 */
#include "paint/Canvas.h"

#include <QFontMetrics>
#include <QtMath>

#include <cmath>

namespace pw {

QColor ColorFromRef(std::int32_t ref) {
    // The top byte is ignored: 0x00FF8000 gives red 0, green 128, blue 255.
    const auto v = static_cast<std::uint32_t>(ref);
    return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                  static_cast<int>((v >> 16) & 0xFF));
}

std::int32_t RefFromColor(const QColor& color) {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(color.blue()) << 16) |
                                     (static_cast<std::uint32_t>(color.green()) << 8) |
                                     static_cast<std::uint32_t>(color.red()));
}

Canvas::Canvas(QPainter& painter) : painter_(painter), font_(painter.font()) {
    ApplyPen();
}

void Canvas::ApplyPen() {
    if (penNone_) {
        painter_.setPen(Qt::NoPen);
        return;
    }
    QPen pen(penColor_);
    // Qt treats width 0 as a cosmetic pen that ignores the painter's scaling, so the width is held
    // at 1 or more.
    pen.setWidth(penWidth_ < 1 ? 1 : penWidth_);
    pen.setCapStyle(penRound_ ? Qt::RoundCap : Qt::FlatCap);
    pen.setJoinStyle(penRound_ ? Qt::RoundJoin : Qt::MiterJoin);
    if (penDashed_)
        pen.setStyle(Qt::DashLine);
    painter_.setPen(pen);
}

void Canvas::SetPen(const QColor& color, int width) {
    penColor_ = color;
    penWidth_ = width;
    // Choosing a colour or width also brings the outline back after SetPenNone, since SetPenColor
    // and SetPenWidth pass through here.
    penNone_ = false;
    ApplyPen();
}

void Canvas::SetPenColor(const QColor& color) {
    SetPen(color, penWidth_);
}
void Canvas::SetPenWidth(int width) {
    SetPen(penColor_, width);
}

void Canvas::SetPenRoundCaps(bool round) {
    penRound_ = round;
    ApplyPen();
}

void Canvas::SetPenDashed(bool dashed) {
    penDashed_ = dashed;
    ApplyPen();
}

void Canvas::SetPenNone() {
    penNone_ = true;
    ApplyPen();
}

void Canvas::SetBrush(const QColor& color) {
    brushColor_ = color;
    brushClear_ = false;
}

void Canvas::SetBrushClear() {
    brushClear_ = true;
}

void Canvas::SetFont(const QFont& font) {
    font_ = font;
}
void Canvas::SetFontColor(const QColor& color) {
    fontColor_ = color;
}

void Canvas::MoveTo(int x, int y) {
    pos_ = QPoint(x, y);
}

void Canvas::LineTo(int x, int y) {
    ApplyPen();
    painter_.drawLine(pos_, QPoint(x, y));
    pos_ = QPoint(x, y);
}

void Canvas::TextOut(int x, int y, const QString& text) {
    painter_.setFont(font_);
    // Measured for the painter's device, as in TextWidth and TextHeight, so the filled box matches
    // what callers measured.
    const QFontMetrics fm(font_, painter_.device());
    const int w = fm.horizontalAdvance(text);
    const int h = fm.height();
    if (!brushClear_) {
        painter_.fillRect(QRect(x, y, w, h), brushColor_);
    }
    // QPainter draws text in its pen colour, so the canvas pen is replaced here and put back
    // afterwards.
    painter_.setPen(fontColor_);
    // drawText takes a baseline; the canvas model takes the top-left corner.
    painter_.drawText(QPoint(x, y + fm.ascent()), text);
    ApplyPen();
}

int Canvas::TextWidth(const QString& text) const {
    return QFontMetrics(font_, painter_.device()).horizontalAdvance(text);
}

int Canvas::TextHeight(const QString&) const {
    return QFontMetrics(font_, painter_.device()).height();
}

void Canvas::FillRect(const QRect& rect) {
    if (!brushClear_) {
        painter_.fillRect(rect, brushColor_);
    }
}

namespace {
// Sets the painter's brush for one shape and resets it to none on leaving, so no fill carries over
// to later drawing.
class BrushScope {
  public:
    BrushScope(QPainter& p, bool clear, const QColor& color) : p_(p) {
        p_.setBrush(clear ? QBrush(Qt::NoBrush) : QBrush(color));
    }
    ~BrushScope() { p_.setBrush(Qt::NoBrush); }

  private:
    QPainter& p_;
};
}  // namespace

void Canvas::Polyline(const QPolygon& points) {
    ApplyPen();
    painter_.drawPolyline(points);
}

void Canvas::Polygon(const QPolygon& points) {
    ApplyPen();
    BrushScope b(painter_, brushClear_, brushColor_);
    painter_.drawPolygon(points);
}

void Canvas::Rectangle(const QRect& rect) {
    ApplyPen();
    BrushScope b(painter_, brushClear_, brushColor_);
    // The Windows rectangle excludes its right and bottom edge.
    painter_.drawRect(QRect(rect.left(), rect.top(), rect.width() - 1, rect.height() - 1));
}

void Canvas::Ellipse(const QRect& bounds) {
    ApplyPen();
    BrushScope b(painter_, brushClear_, brushColor_);
    painter_.drawEllipse(
        QRect(bounds.left(), bounds.top(), bounds.width() - 1, bounds.height() - 1));
}

void Canvas::Arc(const QRect& bounds, QPoint start, QPoint end) {
    ApplyPen();
    const QPointF c = QRectF(bounds).center();
    // Screen y grows downwards; Qt angles grow counter-clockwise on screen, as Windows arcs do.
    const double a0 = std::atan2(-(start.y() - c.y()), start.x() - c.x());
    const double a1 = std::atan2(-(end.y() - c.y()), end.x() - c.x());
    double span = a1 - a0;
    // From the top (90 degrees) to the right (0) the difference is -90, which becomes a 270 degree
    // sweep; equal angles give the full ellipse.
    if (span <= 0) {
        span += 2 * M_PI;
    }
    // drawArc takes sixteenths of a degree, so 90 degrees is passed as 1440.
    painter_.drawArc(QRectF(bounds), qRound(qRadiansToDegrees(a0) * 16),
                     qRound(qRadiansToDegrees(span) * 16));
}

void Canvas::StretchDraw(const QRect& rect, const QImage& image) {
    painter_.drawImage(rect, image);
}

// The old clip is read in the initialisers, before the body changes it. Nested scopes must end in
// reverse order.
ClipTo::ClipTo(Canvas& canvas, const QRect& rect)
    : painter_(canvas.Painter()),
      hadClip_(painter_.hasClipping()),
      oldClip_(painter_.clipRegion()) {
    painter_.setClipRect(rect, hadClip_ ? Qt::IntersectClip : Qt::ReplaceClip);
}

ClipTo::~ClipTo() {
    // Without a previous clip the saved region is empty, and setting it would hide all later
    // drawing, so clipping is switched off instead.
    if (hadClip_)
        painter_.setClipRegion(oldClip_);
    else
        painter_.setClipping(false);
}

}  // namespace pw
