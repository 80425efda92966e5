/*
 * Parses the bytes of a Windows metafile into a Metafile: an optional placeable header, the
 * standard header, then the records up to the end-of-file record. Data goes from Load or FromBytes
 * into a MetafileReader, whose steps append typed records to out_ and stop at the first reason for
 * refusal. The steps share the object table, the drawn extent and the first window, so records
 * must be read in file order. ReadHeader must run before ReadRecords, because it sizes the object
 * table, and SetFrame comes last, once every candidate for the frame is known.
 */
#include "paint/Metafile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace pw {

namespace {

// Far more than any drawing needs; it bounds the memory a hostile file can make us allocate
// (a record of three words is six bytes, so the size limit alone would allow millions).
constexpr int kMaxRecords = 200000;

// The format counts sizes in 16-bit words while the reader works in bytes, hence the doubling: 11
// words give 22 bytes, 9 give 18 and 3 give 6.
constexpr int kPlaceableBytes = 2 * wmf::kPlaceableWords;
constexpr int kHeaderBytes = 2 * wmf::kHeaderWords;
constexpr int kRecordHeadBytes = 2 * wmf::kRecordHeadWords;
constexpr int kFaceNameBytes = 32;

// Returns null for a function outside this list, which Label turns into a hexadecimal number. A
// name here doesn't mean that the record is parsed: SETMAPMODE is named, but ReadRecord only
// counts it as skipped.
const char* FunctionName(std::uint16_t function) {
    switch (function) {
        case wmf::META_EOF:
            return "EOF";
        case wmf::META_SETBKCOLOR:
            return "SETBKCOLOR";
        case wmf::META_SETBKMODE:
            return "SETBKMODE";
        case wmf::META_SETMAPMODE:
            return "SETMAPMODE";
        case wmf::META_SETTEXTALIGN:
            return "SETTEXTALIGN";
        case wmf::META_SETTEXTCOLOR:
            return "SETTEXTCOLOR";
        case wmf::META_SETWINDOWORG:
            return "SETWINDOWORG";
        case wmf::META_SETWINDOWEXT:
            return "SETWINDOWEXT";
        case wmf::META_CREATEPENINDIRECT:
            return "CREATEPENINDIRECT";
        case wmf::META_CREATEBRUSHINDIRECT:
            return "CREATEBRUSHINDIRECT";
        case wmf::META_CREATEFONTINDIRECT:
            return "CREATEFONTINDIRECT";
        case wmf::META_SELECTOBJECT:
            return "SELECTOBJECT";
        case wmf::META_DELETEOBJECT:
            return "DELETEOBJECT";
        case wmf::META_MOVETO:
            return "MOVETO";
        case wmf::META_LINETO:
            return "LINETO";
        case wmf::META_POLYLINE:
            return "POLYLINE";
        case wmf::META_POLYGON:
            return "POLYGON";
        case wmf::META_RECTANGLE:
            return "RECTANGLE";
        case wmf::META_ELLIPSE:
            return "ELLIPSE";
        case wmf::META_ARC:
            return "ARC";
        case wmf::META_TEXTOUT:
            return "TEXTOUT";
        case wmf::META_CREATEPALETTE:
            return "CREATEPALETTE";
        case wmf::META_CREATEPATTERNBRUSH:
            return "CREATEPATTERNBRUSH";
        case wmf::META_DIBCREATEPATTERNBRUSH:
            return "DIBCREATEPATTERNBRUSH";
        case wmf::META_CREATEREGION:
            return "CREATEREGION";
        default:
            return nullptr;
    }
}

// Which record a reason is about: its number in the file (from 1) and its function.
struct RecordId {
    int number = 0;
    std::uint16_t function = 0;
};

// Gives texts such as "record 7 (LINETO)". An unlisted function is padded to four hexadecimal
// digits, so 0x41 reads "function 0x0041".
QString Label(const RecordId& id) {
    const char* name = FunctionName(id.function);
    if (name == nullptr) {
        return QStringLiteral("record %1 (function 0x%2)")
            .arg(id.number)
            .arg(id.function, 4, 16, QLatin1Char('0'));
    }
    return QStringLiteral("record %1 (%2)").arg(id.number).arg(QLatin1String(name));
}

// Little-endian reads from a byte range whose length the caller has already checked.
std::uint16_t U16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
// Reads the same two bytes as two's complement: the bytes FE FF give 0xFFFE, which becomes -2.
std::int16_t I16(const unsigned char* p) {
    return static_cast<std::int16_t>(U16(p));
}
// Both halves are widened to 32 bits before the shift, so the high word never passes through a
// signed int.
std::uint32_t U32(const unsigned char* p) {
    return static_cast<std::uint32_t>(U16(p)) | (static_cast<std::uint32_t>(U16(p + 2)) << 16);
}

// The parameter bytes of one record. Every read is checked against the record's own length;
// a read past it marks the cursor as short and yields zero, and the caller rejects the record.
class Params {
  public:
    Params(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}

    // The zero returned for a short read is only a placeholder. Readers can therefore fetch
    // several fields in a row and test Short() once, before they use a value or change any state.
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
    // The offset is tested first so that size_ - offset can't wrap, and the count is compared with
    // the remainder so that no sum can overflow. With 10 bytes, offset 8 and count 2 pass, while
    // offset 8 and count 4 fail. A failure sets shortRead_, which nothing clears.
    bool Has(std::size_t offset, std::size_t count) {
        if (offset > size_ || count > size_ - offset) {
            shortRead_ = true;
            return false;
        }
        return true;
    }
    // Size and Data bypass the checks above: whoever uses the raw pointer must bound the access
    // with Size() or Has() first.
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
    // Until the first point arrives the four edges are meaningless zeros. Without this flag the
    // origin would count as drawn, and a drawing around (500, 500) would get a box reaching back
    // to 0.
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
    // Two opposite corners are enough. As each is added as a point, a rectangle stored with left
    // and right swapped still grows the box correctly.
    void Add(const wmf::Rect& r) {
        Add(r.left, r.top);
        Add(r.right, r.bottom);
    }
};

// Where the records lie and how large the header lets them be.
struct RecordSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::uint32_t maxRecordWords = 0;
};

}  // namespace

// Every step returns the reason a file is refused, or an empty text; the reason becomes the
// error text through Fail.
class MetafileReader {
  public:
    // Keeps a bare pointer into the bytes, so the caller's array must stay alive and unchanged
    // until Read returns. FromBytes meets this by using the reader as a temporary within one
    // statement.
    MetafileReader(const QByteArray& bytes, const QString& name)
        : data_(reinterpret_cast<const unsigned char*>(bytes.constData())),
          size_(static_cast<std::size_t>(bytes.size())),
          name_(name) {}

    MetafileLoadResult Read();

  private:
    // The two-text form of arg() fills both places in one pass, so a percent sign in a file name
    // isn't taken for a place. Reasons are written without a final full stop because it is added
    // here.
    QString Fail(const QString& reason) const {
        if (name_.isEmpty()) {
            return QStringLiteral("Not a usable metafile: %1.").arg(reason);
        }
        return QStringLiteral("%1 is not a usable metafile: %2.").arg(name_, reason);
    }

    QString ReadFile();
    QString ReadPlaceableHeader(std::optional<QRect>& bbox);
    QString ReadHeader(std::size_t pos, RecordSpan& span);
    QString ReadRecords(const RecordSpan& span);
    // The picture's start window: the placeable box, else the first window, else the box
    // around everything drawn.
    void SetFrame(const std::optional<QRect>& bbox);

    // Parses one record into out_.
    QString ReadRecord(const RecordId& id, Params p);
    // One reader per record kind, or per group of kinds that share their layout.
    QString ReadWindowOrg(const RecordId& id, Params& p);
    QString ReadWindowExt(const RecordId& id, Params& p);
    QString ReadColor(const RecordId& id, Params& p);  // text and background colour
    QString ReadBkMode(const RecordId& id, Params& p);
    QString ReadTextAlign(const RecordId& id, Params& p);
    QString ReadPen(const RecordId& id, Params& p);
    QString ReadBrush(const RecordId& id, Params& p);
    QString ReadFont(const RecordId& id, Params& p);
    QString ReadUnusedObject(const RecordId& id);
    QString ReadObjectUse(const RecordId& id, Params& p);  // select and delete
    QString ReadPoint(const RecordId& id, Params& p);      // move-to and line-to
    QString ReadPoints(const RecordId& id, Params& p);     // polyline and polygon
    QString ReadBox(const RecordId& id, Params& p);        // rectangle and ellipse
    QString ReadArc(const RecordId& id, Params& p);
    QString ReadText(const RecordId& id, Params& p);

    QString TooShort(const RecordId& id) const {
        return QStringLiteral("%1 is too short for its contents").arg(Label(id));
    }
    // The lowest free place of the object table for a new object.
    QString TakeSlot(const RecordId& id);
    // An object that a record names must exist.
    QString CheckSlot(const RecordId& id, std::uint16_t index) const;
    // A drawing record touched these points.
    template <class T>
    void Drawn(const T& where) {
        extent_.Add(where);
        drawn_ = true;
    }

    const unsigned char* data_;
    std::size_t size_;
    QString name_;
    Metafile out_;
    // One flag per place of the object table, true while an object lives there. ReadHeader sets
    // its size, which then stays fixed.
    std::vector<bool> slots_;
    Extent extent_;
    // Once set, a later window extent no longer becomes window_, since it would not describe what
    // was drawn before it. The frame then comes from extent_ unless there is a placeable box.
    bool drawn_ = false;             // a drawing record came before any window extent
    std::optional<wmf::Point> org_;  // window origin seen before the first extent
    std::optional<QRect> window_;    // first window origin and extent
};

// ---- Object table ----

QString MetafileReader::TakeSlot(const RecordId& id) {
    const auto free = std::find(slots_.begin(), slots_.end(), false);
    if (free == slots_.end()) {
        return QStringLiteral("%1 finds no free place in the object table of %2")
            .arg(Label(id))
            .arg(slots_.size());
    }
    *free = true;
    return {};
}

// The range is tested before the flag is read, since the index comes straight from the file. In a
// table of 4 places only 0 to 3 pass, and of those only the ones holding a live object.
QString MetafileReader::CheckSlot(const RecordId& id, std::uint16_t index) const {
    if (index >= slots_.size()) {
        return QStringLiteral("%1 names object %2, but the object table has %3 places")
            .arg(Label(id))
            .arg(index)
            .arg(slots_.size());
    }
    if (!slots_[index]) {
        return QStringLiteral("%1 names object %2, which does not exist").arg(Label(id)).arg(index);
    }
    return {};
}

// ---- Records ----

QString MetafileReader::ReadRecord(const RecordId& id, Params p) {
    switch (id.function) {
        case wmf::META_SETWINDOWORG:
            return ReadWindowOrg(id, p);
        case wmf::META_SETWINDOWEXT:
            return ReadWindowExt(id, p);
        case wmf::META_SETTEXTCOLOR:
        case wmf::META_SETBKCOLOR:
            return ReadColor(id, p);
        case wmf::META_SETBKMODE:
            return ReadBkMode(id, p);
        case wmf::META_SETTEXTALIGN:
            return ReadTextAlign(id, p);
        case wmf::META_CREATEPENINDIRECT:
            return ReadPen(id, p);
        case wmf::META_CREATEBRUSHINDIRECT:
            return ReadBrush(id, p);
        case wmf::META_CREATEFONTINDIRECT:
            return ReadFont(id, p);
        // These objects aren't interpreted, yet they can't be left to the default case: they take
        // places in the object table, and skipping one would shift the numbers of the objects
        // created after it.
        case wmf::META_CREATEPALETTE:
        case wmf::META_CREATEPATTERNBRUSH:
        case wmf::META_DIBCREATEPATTERNBRUSH:
        case wmf::META_CREATEREGION:
            return ReadUnusedObject(id);
        case wmf::META_SELECTOBJECT:
        case wmf::META_DELETEOBJECT:
            return ReadObjectUse(id, p);
        case wmf::META_MOVETO:
        case wmf::META_LINETO:
            return ReadPoint(id, p);
        case wmf::META_POLYLINE:
        case wmf::META_POLYGON:
            return ReadPoints(id, p);
        case wmf::META_RECTANGLE:
        case wmf::META_ELLIPSE:
            return ReadBox(id, p);
        case wmf::META_ARC:
            return ReadArc(id, p);
        case wmf::META_TEXTOUT:
            return ReadText(id, p);
        default:
            // An unhandled function is no error. Its contents aren't looked at, nothing is
            // appended to records_, and the count is the only trace it leaves.
            ++out_.skipped_;
            return {};
    }
}

QString MetafileReader::ReadWindowOrg(const RecordId& id, Params& p) {
    const wmf::Point org = p.PointYX(0);
    if (p.Short())
        return TooShort(id);
    // Only origins seen before the first window matter for the frame, and the latest of them wins.
    // The record itself is kept in any case, for playback.
    if (!window_)
        org_ = org;
    out_.records_.emplace_back(wmf::SetWindowOrg{org});
    return {};
}

QString MetafileReader::ReadWindowExt(const RecordId& id, Params& p) {
    const wmf::Point ext = p.PointYX(0);
    if (p.Short())
        return TooShort(id);
    // Only zero is refused. Negative extents are valid and stand for a flipped axis, as in 100 x
    // -50, so they must reach the record unchanged.
    if (ext.x == 0 || ext.y == 0) {
        return QStringLiteral("%1 sets an empty window (%2 x %3)")
            .arg(Label(id))
            .arg(ext.x)
            .arg(ext.y);
    }
    // The first extent before any drawing fixes the start window, with the origin (0, 0) if no
    // origin came earlier. An origin of (10, 20) followed by an extent of 300 x 200 gives a window
    // at (10, 20) of that size. Later extents are recorded but leave window_ alone.
    if (!window_ && !drawn_) {
        const wmf::Point org = org_.value_or(wmf::Point{});
        window_ = QRect(org.x, org.y, ext.x, ext.y);
    }
    out_.records_.emplace_back(wmf::SetWindowExt{ext});
    return {};
}

QString MetafileReader::ReadColor(const RecordId& id, Params& p) {
    // Keeps the three colour bytes and clears the top one, so 0x02FF8040 becomes 0x00FF8040. Pens
    // and brushes do the same.
    const std::uint32_t color = p.U32At(0) & 0x00FFFFFFu;
    if (p.Short())
        return TooShort(id);
    if (id.function == wmf::META_SETTEXTCOLOR) {
        out_.records_.emplace_back(wmf::SetTextColor{color});
    } else {
        out_.records_.emplace_back(wmf::SetBkColor{color});
    }
    return {};
}

QString MetafileReader::ReadBkMode(const RecordId& id, Params& p) {
    const std::uint16_t mode = p.U16At(0);
    if (p.Short())
        return TooShort(id);
    out_.records_.emplace_back(wmf::SetBkMode{mode});
    return {};
}

QString MetafileReader::ReadTextAlign(const RecordId& id, Params& p) {
    const std::uint16_t align = p.U16At(0);
    if (p.Short())
        return TooShort(id);
    out_.records_.emplace_back(wmf::SetTextAlign{align});
    return {};
}

// Needs ten parameter bytes: style at 0, width at 2, the unused y at 4 and the colour at 6. The
// place in the table is taken only after the length test, and before the record is appended, so
// that creation records and places stay in step.
QString MetafileReader::ReadPen(const RecordId& id, Params& p) {
    wmf::CreatePen pen;
    pen.style = p.U16At(0);
    pen.width = p.I16At(2);  // the x of a point; its y is unused
    pen.color = p.U32At(6) & 0x00FFFFFFu;
    if (p.Short())
        return TooShort(id);
    if (QString e = TakeSlot(id); !e.isEmpty())
        return e;
    out_.records_.emplace_back(pen);
    return {};
}

QString MetafileReader::ReadBrush(const RecordId& id, Params& p) {
    wmf::CreateBrush brush;
    brush.style = p.U16At(0);
    brush.color = p.U32At(2) & 0x00FFFFFFu;
    brush.hatch = p.U16At(6);
    if (p.Short())
        return TooShort(id);
    if (QString e = TakeSlot(id); !e.isEmpty())
        return e;
    out_.records_.emplace_back(brush);
    return {};
}

QString MetafileReader::ReadFont(const RecordId& id, Params& p) {
    wmf::CreateFont font;
    font.height = p.I16At(0);
    font.width = p.I16At(2);
    font.escapement = p.I16At(4);
    // Bytes 6 and 7 are passed over, so the weight is read at 8, not directly after the escapement
    // at 4.
    font.weight = p.I16At(8);
    font.italic = p.U8At(10) != 0;
    font.underline = p.U8At(11) != 0;
    font.strikeOut = p.U8At(12) != 0;
    // The fixed fields read so far need 13 bytes. A record that ends before byte 18 is still
    // accepted and simply has an empty face name.
    if (p.Short())
        return TooShort(id);
    // The face name is up to 32 bytes ending at a zero; writers often store it shorter.
    const std::size_t faceStart = 18;
    if (p.Size() > faceStart) {
        // The name ends at the first zero, at the end of the record or after 32 bytes, whichever
        // comes first. With 24 parameter bytes the room is 6, so a name without a closing zero
        // can't lead the search out of the record.
        const std::size_t room = std::min<std::size_t>(p.Size() - faceStart, kFaceNameBytes);
        const unsigned char* face = p.Data() + faceStart;
        const auto* end = std::find(face, face + room, 0);
        font.faceName.assign(face, end);
    }
    if (QString e = TakeSlot(id); !e.isEmpty())
        return e;
    out_.records_.emplace_back(std::move(font));
    return {};
}

QString MetafileReader::ReadUnusedObject(const RecordId& id) {
    if (QString e = TakeSlot(id); !e.isEmpty())
        return e;
    // The function number is stored so that the record still stands for a created object, and
    // whoever walks records_ can count its place.
    out_.records_.emplace_back(wmf::CreateOther{id.function});
    return {};
}

QString MetafileReader::ReadObjectUse(const RecordId& id, Params& p) {
    const std::uint16_t index = p.U16At(0);
    if (p.Short())
        return TooShort(id);
    if (QString e = CheckSlot(id, index); !e.isEmpty())
        return e;
    if (id.function == wmf::META_SELECTOBJECT) {
        out_.records_.emplace_back(wmf::SelectObject{index});
    } else {
        // Frees the place for reuse: after object 1 is deleted, the next create record may become
        // object 1 again. Selecting changes nothing in the table.
        slots_[index] = false;
        out_.records_.emplace_back(wmf::DeleteObject{index});
    }
    return {};
}

QString MetafileReader::ReadPoint(const RecordId& id, Params& p) {
    const wmf::Point to = p.PointYX(0);
    if (p.Short())
        return TooShort(id);
    // A move counts as drawing too, so its target widens the extent even when no line follows.
    Drawn(to);
    if (id.function == wmf::META_MOVETO) {
        out_.records_.emplace_back(wmf::MoveTo{to});
    } else {
        out_.records_.emplace_back(wmf::LineTo{to});
    }
    return {};
}

QString MetafileReader::ReadPoints(const RecordId& id, Params& p) {
    const std::int16_t count = p.I16At(0);
    if (p.Short())
        return TooShort(id);
    // Must come before the cast to size_t below, which would turn -1 into an enormous count.
    if (count < 0) {
        return QStringLiteral("%1 has a negative number of points").arg(Label(id));
    }
    // Checks all the points at once, at four bytes each after the two-byte count: 3 points need 14
    // parameter bytes. As this comes before reserve, memory is only set aside for points that are
    // really in the record.
    if (!p.Has(2, static_cast<std::size_t>(count) * 4)) {
        return QStringLiteral("%1 holds fewer than its %2 points").arg(Label(id)).arg(count);
    }
    std::vector<wmf::Point> points;
    points.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Point lists store x before y, unlike the single points of the other records, hence
        // PointXY. For i = 2 the read starts at byte 10.
        points.push_back(p.PointXY(2 + static_cast<std::size_t>(i) * 4));
        extent_.Add(points.back());
    }
    drawn_ = true;
    if (id.function == wmf::META_POLYLINE) {
        out_.records_.emplace_back(wmf::Polyline{std::move(points)});
    } else {
        out_.records_.emplace_back(wmf::Polygon{std::move(points)});
    }
    return {};
}

QString MetafileReader::ReadBox(const RecordId& id, Params& p) {
    const wmf::Rect r = p.RectBRTL(0);
    if (p.Short())
        return TooShort(id);
    Drawn(r);
    if (id.function == wmf::META_RECTANGLE) {
        out_.records_.emplace_back(wmf::Rectangle{r});
    } else {
        out_.records_.emplace_back(wmf::Ellipse{r});
    }
    return {};
}

QString MetafileReader::ReadArc(const RecordId& id, Params& p) {
    wmf::Arc arc;
    // The end point is stored before the start point, and both come before the rectangle at byte
    // 8, for 16 bytes in all.
    arc.end = p.PointYX(0);
    arc.start = p.PointYX(4);
    arc.bounds = p.RectBRTL(8);
    if (p.Short())
        return TooShort(id);
    // Adds the full bounds rather than the piece of the curve that shows, so the frame may be
    // larger than the visible arc.
    Drawn(arc.bounds);
    out_.records_.emplace_back(arc);
    return {};
}

QString MetafileReader::ReadText(const RecordId& id, Params& p) {
    const std::int16_t length = p.I16At(0);
    if (p.Short())
        return TooShort(id);
    if (length < 0) {
        return QStringLiteral("%1 has a negative text length").arg(Label(id));
    }
    // The text is padded to a whole number of words; the position follows it.
    const std::size_t padded = (static_cast<std::size_t>(length) + 1) & ~std::size_t{1};
    if (!p.Has(2, padded + 4)) {
        return QStringLiteral("%1 is shorter than its text of %2 characters")
            .arg(Label(id))
            .arg(length);
    }
    wmf::TextOut text;
    // Copies only the announced length, so the padding byte of an odd text doesn't become a
    // character. The bytes are kept as stored, without decoding.
    text.text.assign(p.Data() + 2, p.Data() + 2 + length);
    text.at = p.PointYX(2 + padded);
    Drawn(text.at);
    out_.records_.emplace_back(std::move(text));
    return {};
}

// ---- The file ----

MetafileLoadResult MetafileReader::Read() {
    MetafileLoadResult result;
    if (QString reason = ReadFile(); !reason.isEmpty()) {
        result.error = Fail(reason);
        return result;
    }
    result.metafile = std::move(out_);
    return result;
}

QString MetafileReader::ReadFile() {
    if (size_ > static_cast<std::size_t>(Metafile::kMaxFileBytes)) {
        return QStringLiteral("it is larger than %1 bytes").arg(Metafile::kMaxFileBytes);
    }
    std::size_t pos = 0;
    std::optional<QRect> bbox;
    // The length test comes first because the key itself takes four bytes. Without the key, the
    // standard header is expected at byte 0.
    if (size_ >= 4 && U32(data_) == wmf::kPlaceableKey) {
        if (QString e = ReadPlaceableHeader(bbox); !e.isEmpty())
            return e;
        pos = kPlaceableBytes;
    }
    RecordSpan span;
    if (QString e = ReadHeader(pos, span); !e.isEmpty())
        return e;
    if (QString e = ReadRecords(span); !e.isEmpty())
        return e;
    SetFrame(bbox);
    return {};
}

QString MetafileReader::ReadPlaceableHeader(std::optional<QRect>& bbox) {
    if (size_ < kPlaceableBytes) {
        return QStringLiteral("the file ends inside its placeable header");
    }
    std::uint16_t sum = 0;
    // The checksum is the exclusive or of the ten words before it, bytes 0 to 19, and is stored as
    // the eleventh word at byte 20.
    for (int i = 0; i < 10; ++i)
        sum ^= U16(data_ + 2 * i);
    if (sum != U16(data_ + 20)) {
        return QStringLiteral("the checksum of its placeable header is wrong");
    }
    const int left = I16(data_ + 6);
    const int top = I16(data_ + 8);
    const int right = I16(data_ + 10);
    const int bottom = I16(data_ + 12);
    if (left == right || top == bottom) {
        return QStringLiteral("its bounding box is empty");
    }
    // Corners may come in either order, so the smaller coordinate becomes the origin: left 300 and
    // right 100 give x = 100 and width 200. The differences are taken in int, where two 16-bit
    // values can't overflow.
    bbox = QRect(QPoint(std::min(left, right), std::min(top, bottom)),
                 QSize(std::abs(right - left), std::abs(bottom - top)));
    out_.placeable_ = true;
    out_.unitsPerInch_ = U16(data_ + 14);
    return {};
}

QString MetafileReader::ReadHeader(std::size_t pos, RecordSpan& span) {
    // The subtraction relies on pos not exceeding size_. It holds because pos is either 0 or the
    // length of the placeable header, which has been checked by then.
    if (size_ - pos < static_cast<std::size_t>(kHeaderBytes)) {
        return QStringLiteral("the file ends inside its header");
    }
    const unsigned char* h = data_ + pos;
    const std::uint16_t type = U16(h);
    const std::uint16_t headerWords = U16(h + 2);
    const std::uint16_t version = U16(h + 4);
    const std::uint32_t fileWords = U32(h + 6);
    const std::uint16_t objects = U16(h + 10);
    const std::uint32_t maxRecordWords = U32(h + 12);
    if ((type != wmf::kMemoryMetafile && type != wmf::kDiskMetafile) ||
        headerWords != wmf::kHeaderWords ||
        (version != wmf::kVersion100 && version != wmf::kVersion300)) {
        return QStringLiteral("its header is not a metafile header");
    }
    const std::size_t available = size_ - pos;
    // The announced size counts from this header and leaves out the placeable one, so it is
    // compared with what follows pos. Doubling in 64 bits keeps a huge word count from wrapping
    // round to a small one that would pass.
    if (fileWords < static_cast<std::uint32_t>(wmf::kHeaderWords) ||
        static_cast<std::uint64_t>(fileWords) * 2 > available) {
        return QStringLiteral("the file holds %1 bytes but its header announces %2")
            .arg(available)
            .arg(static_cast<std::uint64_t>(fileWords) * 2);
    }
    slots_.assign(objects, false);
    out_.objectTableSize_ = objects;

    // Trailing bytes beyond the announced size are padding and are ignored.
    span.begin = pos + kHeaderBytes;
    // With a placeable header and an announced size of 50 words, records run from byte 40 to byte
    // 122: 22 + 18 and 22 + 100.
    span.end = pos + static_cast<std::size_t>(fileWords) * 2;
    span.maxRecordWords = maxRecordWords;
    return {};
}

QString MetafileReader::ReadRecords(const RecordSpan& span) {
    const std::size_t end = span.end;
    std::size_t p = span.begin;
    int number = 0;
    // p never passes end, because every record is measured against end - p before the step. That
    // also keeps the unsigned subtractions in this loop from wrapping.
    while (p < end) {
        ++number;
        if (number > kMaxRecords) {
            return QStringLiteral("it has more than %1 records").arg(kMaxRecords);
        }
        if (end - p < static_cast<std::size_t>(kRecordHeadBytes)) {
            return QStringLiteral("the file ends inside record %1").arg(number);
        }
        const std::uint32_t words = U32(data_ + p);
        const RecordId id{number, U16(data_ + p + 4)};
        // A record can't be smaller than its own head. This also guarantees progress, since a size
        // of 0 would leave p in place, and it keeps the parameter length below from going
        // negative.
        if (words < wmf::kRecordHeadWords) {
            return QStringLiteral("%1 has the impossible size of %2 words")
                .arg(Label(id))
                .arg(words);
        }
        if (static_cast<std::uint64_t>(words) * 2 > end - p) {
            return QStringLiteral("%1 runs past the end of the file").arg(Label(id));
        }
        if (words > span.maxRecordWords) {
            return QStringLiteral("%1 is larger than the largest record the header announces")
                .arg(Label(id));
        }
        // Comes after the size checks, so the closing record must be well formed too. Anything
        // between it and the end of the span is ignored.
        if (id.function == wmf::META_EOF) {
            return {};
        }
        const std::size_t bytes = static_cast<std::size_t>(words) * 2;
        if (QString e =
                ReadRecord(id, Params(data_ + p + kRecordHeadBytes, bytes - kRecordHeadBytes));
            !e.isEmpty())
            return e;
        p += bytes;
    }
    // Reaching the announced end without the closing record is an error, even if every record
    // before it was good.
    return QStringLiteral("it ends without its end-of-file record");
}

// If there is no box, no window and nothing drawn, startOrg_ and startExt_ keep the values that
// Metafile gives them.
void MetafileReader::SetFrame(const std::optional<QRect>& bbox) {
    if (bbox) {
        out_.startOrg_ = bbox->topLeft();
        out_.startExt_ = bbox->size();
    } else if (window_) {
        out_.startOrg_ = window_->topLeft();
        out_.startExt_ = window_->size();
    } else if (extent_.any) {
        out_.startOrg_ = QPoint(extent_.left, extent_.top);
        // A purely vertical or horizontal drawing has no extent in one direction. Points (10, 5)
        // and (10, 40) would give a width of 0, which is raised to 1 while the height stays 35.
        out_.startExt_ = QSize(std::max(1, extent_.right - extent_.left),
                               std::max(1, extent_.bottom - extent_.top));
    }
    // startExt_ keeps the signs of the file, which carry the direction of the axes, while frame_
    // is the same area with non-negative sizes.
    out_.frame_ = QRect(out_.startOrg_, out_.startExt_).normalized();
}

MetafileLoadResult Metafile::FromBytes(const QByteArray& bytes, const QString& name) {
    return MetafileReader(bytes, name).Read();
}

MetafileLoadResult Metafile::Load(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    MetafileLoadResult result;
    if (!file.open(QIODevice::ReadOnly)) {
        // A path that ends in a slash has no file name, so the whole path is shown instead.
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
    // Reads at most one byte beyond the limit. A file that grew after the size check is then still
    // too long for ReadFile and is refused, instead of being cut to a length that passes.
    const QByteArray bytes = file.read(kMaxFileBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        result.error = QStringLiteral("Cannot read %1: %2.").arg(name, file.errorString());
        return result;
    }
    return FromBytes(bytes, name);
}

}  // namespace pw
