#include "paint/Canvas.h"
#include "paint/Metafile.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <variant>

namespace pw {

namespace {

// One entry of the object table while playing.
using PlayObject = std::variant<std::monostate, wmf::CreatePen, wmf::CreateBrush, wmf::CreateFont,
                                wmf::CreateOther>;

template <class... F>
struct Overload : F... {
    using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;

QRect NormalRect(const wmf::Rect& r) {
    const int left = std::min<int>(r.left, r.right);
    const int right = std::max<int>(r.left, r.right);
    const int top = std::min<int>(r.top, r.bottom);
    const int bottom = std::max<int>(r.top, r.bottom);
    return QRect(QPoint(left, top), QSize(right - left, bottom - top));
}

QPolygon ToPolygon(const std::vector<wmf::Point>& points) {
    QPolygon poly;
    poly.reserve(static_cast<int>(points.size()));
    for (const auto& pt : points)
        poly.append(QPoint(pt.x, pt.y));
    return poly;
}

class Player {
  public:
    Player(Canvas& canvas, const QRect& target, QPoint org, QSize ext, int tableSize)
        : canvas_(canvas),
          painter_(canvas.Painter()),
          target_(target),
          base_(painter_.worldTransform()),
          org_(org),
          ext_(ext),
          table_(static_cast<std::size_t>(tableSize)) {
        Map();
        // The device's defaults at the start of a picture.
        canvas_.SetBrush(Qt::white);
        canvas_.SetFontColor(Qt::black);
        canvas_.MoveTo(0, 0);
        SelectPen(wmf::CreatePen{});
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(DefaultFontHeight());
        canvas_.SetFont(font);
    }

    void operator()(const wmf::SetWindowOrg& r) {
        org_ = QPoint(r.org.x, r.org.y);
        Map();
    }
    void operator()(const wmf::SetWindowExt& r) {
        ext_ = QSize(r.ext.x, r.ext.y);
        Map();
    }
    void operator()(const wmf::SetTextColor& r) { canvas_.SetFontColor(ColorFromRef(r.color)); }
    void operator()(const wmf::SetBkColor& r) { bkColor_ = ColorFromRef(r.color); }
    void operator()(const wmf::SetBkMode& r) { bkOpaque_ = r.mode != wmf::kTransparent; }
    void operator()(const wmf::SetTextAlign& r) { align_ = r.align; }
    void operator()(const wmf::CreatePen& r) { Store(r); }
    void operator()(const wmf::CreateBrush& r) { Store(r); }
    void operator()(const wmf::CreateFont& r) { Store(r); }
    void operator()(const wmf::CreateOther& r) { Store(r); }
    void operator()(const wmf::SelectObject& r) {
        // The reader has checked the index against the table; stay safe all the same.
        if (r.index >= table_.size())
            return;
        std::visit(Overload{[](const std::monostate&) {},
                            [this](const wmf::CreatePen& pen) { SelectPen(pen); },
                            [this](const wmf::CreateBrush& brush) { SelectBrush(brush); },
                            [this](const wmf::CreateFont& font) { SelectFont(font); },
                            [](const wmf::CreateOther&) {}},
                   table_[r.index]);
    }
    void operator()(const wmf::DeleteObject& r) {
        if (r.index < table_.size())
            table_[r.index] = std::monostate{};
    }
    void operator()(const wmf::MoveTo& r) { canvas_.MoveTo(r.to.x, r.to.y); }
    void operator()(const wmf::LineTo& r) { canvas_.LineTo(r.to.x, r.to.y); }
    void operator()(const wmf::Polyline& r) {
        if (r.points.size() >= 2)
            canvas_.Polyline(ToPolygon(r.points));
    }
    void operator()(const wmf::Polygon& r) {
        if (r.points.size() >= 2)
            canvas_.Polygon(ToPolygon(r.points));
    }
    // The canvas leaves out the last device pixel of a box, as the device did; here the box is
    // in logical units, and the device's exclusive edge comes from the mapping instead, so the
    // canvas gets one unit more to take off.
    void operator()(const wmf::Rectangle& r) {
        const QRect rect = NormalRect(r.rect);
        if (!rect.isEmpty())
            canvas_.Rectangle(rect.adjusted(0, 0, 1, 1));
    }
    void operator()(const wmf::Ellipse& r) {
        const QRect rect = NormalRect(r.bounds);
        if (!rect.isEmpty())
            canvas_.Ellipse(rect.adjusted(0, 0, 1, 1));
    }
    void operator()(const wmf::Arc& r) {
        const QRect rect = NormalRect(r.bounds);
        if (rect.isEmpty())
            return;
        QPoint start(r.start.x, r.start.y);
        QPoint end(r.end.x, r.end.y);
        // The arc runs counter-clockwise on the device; a mirrored window turns it round.
        if ((ext_.width() < 0) != (ext_.height() < 0))
            std::swap(start, end);
        canvas_.Arc(rect, start, end);
    }
    void operator()(const wmf::TextOut& r) {
        const QString text =
            QString::fromLatin1(r.text.data(), static_cast<qsizetype>(r.text.size()));
        if (text.isEmpty())
            return;
        const QFontMetrics metrics(canvas_.Font(), painter_.device());
        int x = r.at.x;
        int y = r.at.y;
        switch (align_ & wmf::kAlignCenter) {
            case wmf::kAlignCenter:
                x -= canvas_.TextWidth(text) / 2;
                break;
            case wmf::kAlignRight:
                x -= canvas_.TextWidth(text);
                break;
            default:
                break;
        }
        switch (align_ & wmf::kAlignBaseline) {
            case wmf::kAlignBaseline:
                y -= metrics.ascent();
                break;
            case wmf::kAlignBottom:
                y -= metrics.height();
                break;
            default:
                break;
        }
        // Text is drawn on the background colour unless the mode is transparent; the canvas
        // takes its text background from the brush.
        const bool brushClear = canvas_.BrushClear();
        const QColor brushColor = canvas_.BrushColor();
        if (bkOpaque_) {
            canvas_.SetBrush(bkColor_);
        } else {
            canvas_.SetBrushClear();
        }
        if (OutlineText()) {
            // Drawn as outlines, which any transform can take, on the same background.
            if (!canvas_.BrushClear()) {
                painter_.fillRect(QRect(x, y, canvas_.TextWidth(text), metrics.height()),
                                  canvas_.BrushColor());
            }
            QPainterPath path;
            path.addText(QPointF(x, y + metrics.ascent()), canvas_.Font(), text);
            painter_.fillPath(path, canvas_.FontColor());
        } else {
            canvas_.TextOut(x, y, text);
        }
        if (brushClear) {
            canvas_.SetBrushClear();
        } else {
            canvas_.SetBrush(brushColor);
        }
    }

  private:
    template <class T>
    void Store(const T& object) {
        // The lowest free place, as the reader counted them.
        for (auto& slot : table_) {
            if (std::holds_alternative<std::monostate>(slot)) {
                slot = object;
                return;
            }
        }
    }

    // Maps the current window onto the target rectangle, on top of the painter's own
    // transform (a printer's, for instance).
    void Map() {
        if (ext_.width() == 0 || ext_.height() == 0)
            return;
        sx_ = static_cast<double>(target_.width()) / ext_.width();
        sy_ = static_cast<double>(target_.height()) / ext_.height();
        const QTransform map(sx_, 0, 0, sy_, target_.left() - org_.x() * sx_,
                             target_.top() - org_.y() * sy_);
        painter_.setWorldTransform(map * base_);
    }

    // Qt's glyph cache fails on glyphs stretched far more in one direction than in the other
    // (it has crashed on a picture mapped 18 times wider and 80 times flatter); such text is
    // drawn as outlines instead.
    bool OutlineText() const {
        const double ratio = std::abs(sx_) / std::max(std::abs(sy_), 1e-12);
        return ratio > 2.0 || ratio < 0.5;
    }

    // Logical units that come out as about `pixels` device pixels.
    int LogicalFor(double pixels) const {
        const double scale = std::min(std::abs(sx_), std::abs(sy_));
        if (scale <= 0)
            return 1;
        return static_cast<int>(std::clamp(std::ceil(pixels / scale), 1.0, 32767.0));
    }

    int DefaultFontHeight() const {
        return static_cast<int>(
            std::clamp(std::round(12.0 / std::max(std::abs(sy_), 1e-6)), 1.0, 32767.0));
    }

    void SelectPen(const wmf::CreatePen& pen) {
        if (pen.style == wmf::kPenNull) {
            canvas_.SetPenNone();
            return;
        }
        // Width 0 means one device pixel whatever the scale; thinner lines would vanish.
        int width = std::max<int>(std::abs(static_cast<int>(pen.width)), LogicalFor(1.0));
        // A pen wider than the whole picture is damage; stroking it would only cost time.
        width = std::min(width, LogicalFor(std::max(target_.width(), target_.height())));
        canvas_.SetPen(ColorFromRef(static_cast<std::int32_t>(pen.color)), width);
    }

    void SelectBrush(const wmf::CreateBrush& brush) {
        if (brush.style == wmf::kBrushNull) {
            canvas_.SetBrushClear();
        } else {
            // Hatches and patterns are drawn as their solid colour.
            canvas_.SetBrush(ColorFromRef(static_cast<std::int32_t>(brush.color)));
        }
    }

    void SelectFont(const wmf::CreateFont& f) {
        QFont font(f.faceName.empty()
                       ? QStringLiteral("Arial")
                       : QString::fromLatin1(f.faceName.data(),
                                             static_cast<qsizetype>(f.faceName.size())));
        int height = std::abs(static_cast<int>(f.height));
        // A positive height is the cell height, which includes the internal leading.
        if (f.height > 0)
            height = static_cast<int>(std::lround(height * 0.85));
        if (height == 0)
            height = DefaultFontHeight();
        // A glyph far taller than the picture is damage, not a drawing; keep rendering cheap.
        const int maxHeight = LogicalFor(4.0 * std::max(1, target_.height()));
        font.setPixelSize(std::clamp(height, 1, std::max(1, maxHeight)));
        const int weight = f.weight <= 0 ? 400 : std::clamp<int>(f.weight, 1, 1000);
        font.setWeight(static_cast<QFont::Weight>(weight));
        font.setItalic(f.italic);
        font.setUnderline(f.underline);
        font.setStrikeOut(f.strikeOut);
        canvas_.SetFont(font);
    }

    Canvas& canvas_;
    QPainter& painter_;
    QRect target_;
    QTransform base_;
    QPoint org_;
    QSize ext_;
    double sx_ = 1;
    double sy_ = 1;
    std::vector<PlayObject> table_;
    QColor bkColor_{Qt::white};
    bool bkOpaque_ = true;
    std::uint16_t align_ = 0;
};

}  // namespace

void Metafile::Play(Canvas& canvas, const QRect& target) const {
    if (records_.empty() || target.width() <= 0 || target.height() <= 0 || startExt_.width() == 0 ||
        startExt_.height() == 0) {
        return;
    }
    // What the caller had set on the canvas comes back afterwards.
    const QColor penColor = canvas.PenColor();
    const int penWidth = canvas.PenWidth();
    const bool penNone = canvas.PenNone();
    const bool penRound = canvas.PenRoundCaps();
    const bool brushClear = canvas.BrushClear();
    const QColor brushColor = canvas.BrushColor();
    const QFont font = canvas.Font();
    const QColor fontColor = canvas.FontColor();
    const QPoint pos = canvas.PenPos();

    QPainter& painter = canvas.Painter();
    painter.save();
    painter.setClipRect(target, Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // The device draws wide lines with round ends and joins, so wires that meet close up.
    canvas.SetPenRoundCaps(true);
    {
        Player player(canvas, target, startOrg_, startExt_, objectTableSize_);
        for (const auto& record : records_)
            std::visit(player, record);
    }
    painter.restore();

    canvas.SetPenRoundCaps(penRound);
    canvas.SetPen(penColor, penWidth);
    if (penNone)
        canvas.SetPenNone();
    if (brushClear) {
        canvas.SetBrushClear();
    } else {
        canvas.SetBrush(brushColor);
    }
    canvas.SetFont(font);
    canvas.SetFontColor(fontColor);
    canvas.MoveTo(pos.x(), pos.y());
}

}  // namespace pw
