#include "platform/Metafile.h"

#include "platform/Canvas.h"

#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

namespace pw {

namespace {

// Far more than any drawing needs; it bounds the memory a hostile file can make us allocate
// (a record of three words is six bytes, so the size limit alone would allow millions).
constexpr int kMaxRecords = 200000;

constexpr int kPlaceableBytes = 22;
constexpr int kHeaderBytes = 18;
constexpr int kRecordHeadBytes = 6;
constexpr int kFaceNameBytes = 32;

const char* FunctionName(std::uint16_t function) {
    switch (function) {
        case wmf::kEof:
            return "EOF";
        case wmf::kSetBkColor:
            return "SETBKCOLOR";
        case wmf::kSetBkMode:
            return "SETBKMODE";
        case wmf::kSetMapMode:
            return "SETMAPMODE";
        case wmf::kSetTextAlign:
            return "SETTEXTALIGN";
        case wmf::kSetTextColor:
            return "SETTEXTCOLOR";
        case wmf::kSetWindowOrg:
            return "SETWINDOWORG";
        case wmf::kSetWindowExt:
            return "SETWINDOWEXT";
        case wmf::kCreatePenIndirect:
            return "CREATEPENINDIRECT";
        case wmf::kCreateBrushIndirect:
            return "CREATEBRUSHINDIRECT";
        case wmf::kCreateFontIndirect:
            return "CREATEFONTINDIRECT";
        case wmf::kSelectObject:
            return "SELECTOBJECT";
        case wmf::kDeleteObject:
            return "DELETEOBJECT";
        case wmf::kMoveTo:
            return "MOVETO";
        case wmf::kLineTo:
            return "LINETO";
        case wmf::kPolyline:
            return "POLYLINE";
        case wmf::kPolygon:
            return "POLYGON";
        case wmf::kRectangle:
            return "RECTANGLE";
        case wmf::kEllipse:
            return "ELLIPSE";
        case wmf::kArc:
            return "ARC";
        case wmf::kTextOut:
            return "TEXTOUT";
        case wmf::kCreatePalette:
            return "CREATEPALETTE";
        case wmf::kCreatePatternBrush:
            return "CREATEPATTERNBRUSH";
        case wmf::kDibCreatePatternBrush:
            return "DIBCREATEPATTERNBRUSH";
        case wmf::kCreateRegion:
            return "CREATEREGION";
        default:
            return nullptr;
    }
}

QString RecordLabel(int number, std::uint16_t function) {
    const char* name = FunctionName(function);
    if (name == nullptr) {
        return QStringLiteral("record %1 (function 0x%2)")
            .arg(number)
            .arg(function, 4, 16, QLatin1Char('0'));
    }
    return QStringLiteral("record %1 (%2)").arg(number).arg(QLatin1String(name));
}

// Little-endian reads from a byte range whose length the caller has already checked.
std::uint16_t U16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::int16_t I16(const unsigned char* p) {
    return static_cast<std::int16_t>(U16(p));
}
std::uint32_t U32(const unsigned char* p) {
    return static_cast<std::uint32_t>(U16(p)) | (static_cast<std::uint32_t>(U16(p + 2)) << 16);
}

// The parameter bytes of one record. Every read is checked against the record's own length;
// a read past it marks the cursor as short and yields zero, and the caller rejects the record.
class Params {
  public:
    Params(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}

    std::uint16_t U16At(std::size_t offset) {
        if (!Has(offset, 2))
            return 0;
        return pw::U16(data_ + offset);
    }
    std::int16_t I16At(std::size_t offset) { return static_cast<std::int16_t>(U16At(offset)); }
    std::uint32_t U32At(std::size_t offset) {
        if (!Has(offset, 4))
            return 0;
        return pw::U32(data_ + offset);
    }
    std::uint8_t U8At(std::size_t offset) {
        if (!Has(offset, 1))
            return 0;
        return data_[offset];
    }
    wmf::Point PointYX(std::size_t offset) {  // most records store y before x
        const std::int16_t y = I16At(offset);
        const std::int16_t x = I16At(offset + 2);
        return {x, y};
    }
    wmf::Point PointXY(std::size_t offset) {
        const std::int16_t x = I16At(offset);
        const std::int16_t y = I16At(offset + 2);
        return {x, y};
    }
    // Rectangles are stored bottom, right, top, left.
    wmf::Rect RectBRTL(std::size_t offset) {
        wmf::Rect r;
        r.bottom = I16At(offset);
        r.right = I16At(offset + 2);
        r.top = I16At(offset + 4);
        r.left = I16At(offset + 6);
        return r;
    }
    bool Has(std::size_t offset, std::size_t count) {
        if (offset > size_ || count > size_ - offset) {
            shortRead_ = true;
            return false;
        }
        return true;
    }
    std::size_t Size() const { return size_; }
    const unsigned char* Data() const { return data_; }
    bool Short() const { return shortRead_; }

  private:
    const unsigned char* data_;
    std::size_t size_;
    bool shortRead_ = false;
};

// Grows a box around the points a drawing touches (the frame of a file without a window).
struct Extent {
    bool any = false;
    int left = 0, top = 0, right = 0, bottom = 0;
    void Add(int x, int y) {
        if (!any) {
            left = right = x;
            top = bottom = y;
            any = true;
            return;
        }
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    void Add(const wmf::Point& p) { Add(p.x, p.y); }
    void Add(const wmf::Rect& r) {
        Add(r.left, r.top);
        Add(r.right, r.bottom);
    }
};

}  // namespace

class MetafileReader {
  public:
    MetafileReader(const QByteArray& bytes, const QString& name)
        : data_(reinterpret_cast<const unsigned char*>(bytes.constData())),
          size_(static_cast<std::size_t>(bytes.size())),
          name_(name) {}

    MetafileLoadResult Read();

  private:
    QString Fail(const QString& reason) const {
        if (name_.isEmpty()) {
            return QStringLiteral("Not a usable metafile: %1.").arg(reason);
        }
        return QStringLiteral("%1 is not a usable metafile: %2.").arg(name_, reason);
    }
    // Parses one record into `out`; returns an error reason, or an empty text.
    QString ReadRecord(int number, std::uint16_t function, Params params);
    QString TakeSlot(int number, std::uint16_t function);
    QString CheckSlot(int number, std::uint16_t function, std::uint16_t index) const;

    const unsigned char* data_;
    std::size_t size_;
    QString name_;
    Metafile out_;
    std::vector<bool> slots_;
    Extent extent_;
    bool drawn_ = false;             // a drawing record came before any window extent
    std::optional<wmf::Point> org_;  // window origin seen before the first extent
    std::optional<QRect> window_;    // first window origin and extent
};

QString MetafileReader::TakeSlot(int number, std::uint16_t function) {
    const auto free = std::find(slots_.begin(), slots_.end(), false);
    if (free == slots_.end()) {
        return QStringLiteral("%1 finds no free place in the object table of %2")
            .arg(RecordLabel(number, function))
            .arg(slots_.size());
    }
    *free = true;
    return {};
}

QString MetafileReader::CheckSlot(int number, std::uint16_t function, std::uint16_t index) const {
    if (index >= slots_.size()) {
        return QStringLiteral("%1 names object %2, but the object table has %3 places")
            .arg(RecordLabel(number, function))
            .arg(index)
            .arg(slots_.size());
    }
    if (!slots_[index]) {
        return QStringLiteral("%1 names object %2, which does not exist")
            .arg(RecordLabel(number, function))
            .arg(index);
    }
    return {};
}

QString MetafileReader::ReadRecord(int number, std::uint16_t function, Params p) {
    auto& records = out_.records_;
    const auto tooShort = [&] {
        return QStringLiteral("%1 is too short for its contents")
            .arg(RecordLabel(number, function));
    };
    switch (function) {
        case wmf::kSetWindowOrg: {
            const wmf::Point org = p.PointYX(0);
            if (p.Short())
                return tooShort();
            if (!window_)
                org_ = org;
            records.emplace_back(wmf::SetWindowOrg{org});
            return {};
        }
        case wmf::kSetWindowExt: {
            const wmf::Point ext = p.PointYX(0);
            if (p.Short())
                return tooShort();
            if (ext.x == 0 || ext.y == 0) {
                return QStringLiteral("%1 sets an empty window (%2 x %3)")
                    .arg(RecordLabel(number, function))
                    .arg(ext.x)
                    .arg(ext.y);
            }
            if (!window_ && !drawn_) {
                const wmf::Point org = org_.value_or(wmf::Point{});
                window_ = QRect(org.x, org.y, ext.x, ext.y);
            }
            records.emplace_back(wmf::SetWindowExt{ext});
            return {};
        }
        case wmf::kSetTextColor:
        case wmf::kSetBkColor: {
            const std::uint32_t color = p.U32At(0) & 0x00FFFFFFu;
            if (p.Short())
                return tooShort();
            if (function == wmf::kSetTextColor) {
                records.emplace_back(wmf::SetTextColor{color});
            } else {
                records.emplace_back(wmf::SetBkColor{color});
            }
            return {};
        }
        case wmf::kSetBkMode: {
            const std::uint16_t mode = p.U16At(0);
            if (p.Short())
                return tooShort();
            records.emplace_back(wmf::SetBkMode{mode});
            return {};
        }
        case wmf::kSetTextAlign: {
            const std::uint16_t align = p.U16At(0);
            if (p.Short())
                return tooShort();
            records.emplace_back(wmf::SetTextAlign{align});
            return {};
        }
        case wmf::kCreatePenIndirect: {
            wmf::CreatePen pen;
            pen.style = p.U16At(0);
            pen.width = p.I16At(2);  // the x of a point; its y is unused
            pen.color = p.U32At(6) & 0x00FFFFFFu;
            if (p.Short())
                return tooShort();
            if (QString e = TakeSlot(number, function); !e.isEmpty())
                return e;
            records.emplace_back(pen);
            return {};
        }
        case wmf::kCreateBrushIndirect: {
            wmf::CreateBrush brush;
            brush.style = p.U16At(0);
            brush.color = p.U32At(2) & 0x00FFFFFFu;
            brush.hatch = p.U16At(6);
            if (p.Short())
                return tooShort();
            if (QString e = TakeSlot(number, function); !e.isEmpty())
                return e;
            records.emplace_back(brush);
            return {};
        }
        case wmf::kCreateFontIndirect: {
            wmf::CreateFont font;
            font.height = p.I16At(0);
            font.width = p.I16At(2);
            font.escapement = p.I16At(4);
            font.weight = p.I16At(8);
            font.italic = p.U8At(10) != 0;
            font.underline = p.U8At(11) != 0;
            font.strikeOut = p.U8At(12) != 0;
            if (p.Short())
                return tooShort();
            // The face name is up to 32 bytes ending at a zero; writers often store it shorter.
            const std::size_t faceStart = 18;
            if (p.Size() > faceStart) {
                const std::size_t room =
                    std::min<std::size_t>(p.Size() - faceStart, kFaceNameBytes);
                const unsigned char* face = p.Data() + faceStart;
                const auto* end = std::find(face, face + room, 0);
                font.faceName.assign(face, end);
            }
            if (QString e = TakeSlot(number, function); !e.isEmpty())
                return e;
            records.emplace_back(std::move(font));
            return {};
        }
        case wmf::kCreatePalette:
        case wmf::kCreatePatternBrush:
        case wmf::kDibCreatePatternBrush:
        case wmf::kCreateRegion: {
            if (QString e = TakeSlot(number, function); !e.isEmpty())
                return e;
            records.emplace_back(wmf::CreateOther{function});
            return {};
        }
        case wmf::kSelectObject:
        case wmf::kDeleteObject: {
            const std::uint16_t index = p.U16At(0);
            if (p.Short())
                return tooShort();
            if (QString e = CheckSlot(number, function, index); !e.isEmpty())
                return e;
            if (function == wmf::kSelectObject) {
                records.emplace_back(wmf::SelectObject{index});
            } else {
                slots_[index] = false;
                records.emplace_back(wmf::DeleteObject{index});
            }
            return {};
        }
        case wmf::kMoveTo:
        case wmf::kLineTo: {
            const wmf::Point to = p.PointYX(0);
            if (p.Short())
                return tooShort();
            extent_.Add(to);
            drawn_ = true;
            if (function == wmf::kMoveTo) {
                records.emplace_back(wmf::MoveTo{to});
            } else {
                records.emplace_back(wmf::LineTo{to});
            }
            return {};
        }
        case wmf::kPolyline:
        case wmf::kPolygon: {
            const std::int16_t count = p.I16At(0);
            if (p.Short())
                return tooShort();
            if (count < 0) {
                return QStringLiteral("%1 has a negative number of points")
                    .arg(RecordLabel(number, function));
            }
            if (!p.Has(2, static_cast<std::size_t>(count) * 4)) {
                return QStringLiteral("%1 holds fewer than its %2 points")
                    .arg(RecordLabel(number, function))
                    .arg(count);
            }
            std::vector<wmf::Point> points;
            points.reserve(static_cast<std::size_t>(count));
            for (int i = 0; i < count; ++i) {
                points.push_back(p.PointXY(2 + static_cast<std::size_t>(i) * 4));
                extent_.Add(points.back());
            }
            drawn_ = true;
            if (function == wmf::kPolyline) {
                records.emplace_back(wmf::Polyline{std::move(points)});
            } else {
                records.emplace_back(wmf::Polygon{std::move(points)});
            }
            return {};
        }
        case wmf::kRectangle:
        case wmf::kEllipse: {
            const wmf::Rect r = p.RectBRTL(0);
            if (p.Short())
                return tooShort();
            extent_.Add(r);
            drawn_ = true;
            if (function == wmf::kRectangle) {
                records.emplace_back(wmf::Rectangle{r});
            } else {
                records.emplace_back(wmf::Ellipse{r});
            }
            return {};
        }
        case wmf::kArc: {
            wmf::Arc arc;
            arc.end = p.PointYX(0);
            arc.start = p.PointYX(4);
            arc.bounds = p.RectBRTL(8);
            if (p.Short())
                return tooShort();
            extent_.Add(arc.bounds);
            drawn_ = true;
            records.emplace_back(arc);
            return {};
        }
        case wmf::kTextOut: {
            const std::int16_t length = p.I16At(0);
            if (p.Short())
                return tooShort();
            if (length < 0) {
                return QStringLiteral("%1 has a negative text length")
                    .arg(RecordLabel(number, function));
            }
            // The text is padded to a whole number of words; the position follows it.
            const std::size_t padded = (static_cast<std::size_t>(length) + 1) & ~std::size_t{1};
            if (!p.Has(2, padded + 4)) {
                return QStringLiteral("%1 is shorter than its text of %2 characters")
                    .arg(RecordLabel(number, function))
                    .arg(length);
            }
            wmf::TextOut text;
            text.text.assign(p.Data() + 2, p.Data() + 2 + length);
            text.at = p.PointYX(2 + padded);
            extent_.Add(text.at);
            drawn_ = true;
            records.emplace_back(std::move(text));
            return {};
        }
        default:
            ++out_.skipped_;
            return {};
    }
}

MetafileLoadResult MetafileReader::Read() {
    MetafileLoadResult result;
    const auto fail = [&](const QString& reason) {
        result.error = Fail(reason);
        return result;
    };
    if (size_ > static_cast<std::size_t>(Metafile::kMaxFileBytes)) {
        return fail(QStringLiteral("it is larger than %1 bytes").arg(Metafile::kMaxFileBytes));
    }
    std::size_t pos = 0;
    std::optional<QRect> bbox;
    if (size_ >= 4 && U32(data_) == wmf::kPlaceableKey) {
        if (size_ < kPlaceableBytes) {
            return fail(QStringLiteral("the file ends inside its placeable header"));
        }
        std::uint16_t sum = 0;
        for (int i = 0; i < 10; ++i)
            sum ^= U16(data_ + 2 * i);
        if (sum != U16(data_ + 20)) {
            return fail(QStringLiteral("the checksum of its placeable header is wrong"));
        }
        const int left = I16(data_ + 6);
        const int top = I16(data_ + 8);
        const int right = I16(data_ + 10);
        const int bottom = I16(data_ + 12);
        if (left == right || top == bottom) {
            return fail(QStringLiteral("its bounding box is empty"));
        }
        bbox = QRect(QPoint(std::min(left, right), std::min(top, bottom)),
                     QSize(std::abs(right - left), std::abs(bottom - top)));
        out_.placeable_ = true;
        out_.unitsPerInch_ = U16(data_ + 14);
        pos = kPlaceableBytes;
    }

    if (size_ - pos < static_cast<std::size_t>(kHeaderBytes)) {
        return fail(QStringLiteral("the file ends inside its header"));
    }
    const unsigned char* h = data_ + pos;
    const std::uint16_t type = U16(h);
    const std::uint16_t headerWords = U16(h + 2);
    const std::uint16_t version = U16(h + 4);
    const std::uint32_t fileWords = U32(h + 6);
    const std::uint16_t objects = U16(h + 10);
    const std::uint32_t maxRecordWords = U32(h + 12);
    if ((type != 1 && type != 2) || headerWords != kHeaderBytes / 2 ||
        (version != 0x0100 && version != 0x0300)) {
        return fail(QStringLiteral("its header is not a metafile header"));
    }
    const std::size_t available = size_ - pos;
    if (fileWords < static_cast<std::uint32_t>(kHeaderBytes / 2) ||
        static_cast<std::uint64_t>(fileWords) * 2 > available) {
        return fail(QStringLiteral("the file holds %1 bytes but its header announces %2")
                        .arg(available)
                        .arg(static_cast<std::uint64_t>(fileWords) * 2));
    }
    slots_.assign(objects, false);
    out_.objectTableSize_ = objects;

    // Trailing bytes beyond the announced size are padding and are ignored.
    const std::size_t end = pos + static_cast<std::size_t>(fileWords) * 2;
    std::size_t p = pos + kHeaderBytes;
    int number = 0;
    bool sawEof = false;
    while (p < end) {
        ++number;
        if (number > kMaxRecords) {
            return fail(QStringLiteral("it has more than %1 records").arg(kMaxRecords));
        }
        if (end - p < static_cast<std::size_t>(kRecordHeadBytes)) {
            return fail(QStringLiteral("the file ends inside record %1").arg(number));
        }
        const std::uint32_t words = U32(data_ + p);
        const std::uint16_t function = U16(data_ + p + 4);
        if (words < kRecordHeadBytes / 2) {
            return fail(QStringLiteral("%1 has the impossible size of %2 words")
                            .arg(RecordLabel(number, function))
                            .arg(words));
        }
        if (static_cast<std::uint64_t>(words) * 2 > end - p) {
            return fail(QStringLiteral("%1 runs past the end of the file")
                            .arg(RecordLabel(number, function)));
        }
        if (words > maxRecordWords) {
            return fail(QStringLiteral("%1 is larger than the largest record the header "
                                       "announces")
                            .arg(RecordLabel(number, function)));
        }
        if (function == wmf::kEof) {
            sawEof = true;
            break;
        }
        const std::size_t bytes = static_cast<std::size_t>(words) * 2;
        const QString error = ReadRecord(
            number, function, Params(data_ + p + kRecordHeadBytes, bytes - kRecordHeadBytes));
        if (!error.isEmpty())
            return fail(error);
        p += bytes;
    }
    if (!sawEof) {
        return fail(QStringLiteral("it ends without its end-of-file record"));
    }

    if (bbox) {
        out_.startOrg_ = bbox->topLeft();
        out_.startExt_ = bbox->size();
    } else if (window_) {
        out_.startOrg_ = window_->topLeft();
        out_.startExt_ = window_->size();
    } else if (extent_.any) {
        out_.startOrg_ = QPoint(extent_.left, extent_.top);
        out_.startExt_ = QSize(std::max(1, extent_.right - extent_.left),
                               std::max(1, extent_.bottom - extent_.top));
    }
    out_.frame_ = QRect(out_.startOrg_, out_.startExt_).normalized();
    result.metafile = std::move(out_);
    return result;
}

MetafileLoadResult Metafile::FromBytes(const QByteArray& bytes, const QString& name) {
    return MetafileReader(bytes, name).Read();
}

MetafileLoadResult Metafile::Load(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    MetafileLoadResult result;
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = QStringLiteral("Cannot open %1: %2.")
                           .arg(name.isEmpty() ? path : name, file.errorString());
        return result;
    }
    if (file.size() > kMaxFileBytes) {
        result.error = QStringLiteral("%1 is not a usable metafile: it is larger than %2 bytes.")
                           .arg(name)
                           .arg(kMaxFileBytes);
        return result;
    }
    const QByteArray bytes = file.read(kMaxFileBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        result.error = QStringLiteral("Cannot read %1: %2.").arg(name, file.errorString());
        return result;
    }
    return FromBytes(bytes, name);
}

// ---------------------------------------------------------------------------------------------
// Playing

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
