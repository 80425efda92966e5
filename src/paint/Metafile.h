#pragma once

// Windows metafiles (WMF, with or without the placeable header): a reader that turns the bytes
// into a list of checked records, and a player that stretch-draws them into a rectangle of a
// Canvas. The schematic drawings are such files.
//
// Reading never trusts the file: every size and count is checked against the bytes that are
// really there before anything is used, and the object table is followed record by record, so
// a damaged or truncated file is rejected with a readable reason instead of being half drawn.
// Records we do not draw are skipped by their size.
//
// The reader (MetafileReader.cpp) and the record list use no painting; only Play()
// (MetafilePlayer.cpp) touches the Canvas. The format's numbers are in MetafileRecords.h.

#include <QByteArray>
#include <QRect>
#include <QString>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "paint/MetafileRecords.h"

namespace pw {

class Canvas;

// The records as read: one type per record kind, in the file's order.
namespace wmf {

struct Point {
    std::int16_t x = 0;
    std::int16_t y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// Rectangles keep the file's corner order; the player normalises them.
struct Rect {
    std::int16_t left = 0;
    std::int16_t top = 0;
    std::int16_t right = 0;
    std::int16_t bottom = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct SetWindowOrg {
    Point org;
};
struct SetWindowExt {
    Point ext;
};
struct SetTextColor {
    std::uint32_t color = 0;  // 0x00BBGGRR
};
struct SetBkColor {
    std::uint32_t color = 0;
};
struct SetBkMode {
    std::uint16_t mode = kOpaque;
};
struct SetTextAlign {
    std::uint16_t align = 0;
};
struct CreatePen {
    std::uint16_t style = kPenSolid;
    std::int16_t width = 0;  // logical units; 0 is one device pixel
    std::uint32_t color = 0;
};
struct CreateBrush {
    std::uint16_t style = kBrushSolid;
    std::uint32_t color = 0;
    std::uint16_t hatch = 0;
};
struct CreateFont {
    std::int16_t height = 0;  // logical units; negative: character height, positive: cell
    std::int16_t width = 0;
    std::int16_t escapement = 0;
    std::int16_t weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    std::string faceName;  // ANSI, without the terminating zero
};
// An object we do not use (palette, region, pattern brush); it only holds its table slot.
struct CreateOther {
    std::uint16_t function = 0;
};
struct SelectObject {
    std::uint16_t index = 0;
};
struct DeleteObject {
    std::uint16_t index = 0;
};
struct MoveTo {
    Point to;
};
struct LineTo {
    Point to;
};
struct Polyline {
    std::vector<Point> points;
};
struct Polygon {
    std::vector<Point> points;
};
struct Rectangle {
    Rect rect;
};
struct Ellipse {
    Rect bounds;
};
struct Arc {
    Rect bounds;
    Point start;
    Point end;
};
struct TextOut {
    Point at;
    std::string text;  // ANSI bytes as stored
};

using Record =
    std::variant<SetWindowOrg, SetWindowExt, SetTextColor, SetBkColor, SetBkMode, SetTextAlign,
                 CreatePen, CreateBrush, CreateFont, CreateOther, SelectObject, DeleteObject,
                 MoveTo, LineTo, Polyline, Polygon, Rectangle, Ellipse, Arc, TextOut>;

}  // namespace wmf

struct MetafileLoadResult;

class Metafile {
  public:
    // The largest file we read; the drawings are a few kilobytes.
    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

    // An empty drawing: plays nothing.
    Metafile() = default;

    // Reads a file. The error text names the file.
    static MetafileLoadResult Load(const QString& path);
    // Reads metafile bytes; `name` (may be empty) is used in the error text.
    static MetafileLoadResult FromBytes(const QByteArray& bytes, const QString& name = {});

    bool IsEmpty() const { return records_.empty(); }
    bool Placeable() const { return placeable_; }
    // The picture's frame in logical units: the placeable bounding box, else the first window
    // origin and extent, else the box around everything drawn.
    QRect Frame() const { return frame_; }
    // Logical units per inch from the placeable header (0 without one).
    int UnitsPerInch() const { return unitsPerInch_; }
    int ObjectTableSize() const { return objectTableSize_; }
    const std::vector<wmf::Record>& Records() const { return records_; }
    // Records that were read by their size and left out (functions we do not draw).
    int SkippedRecords() const { return skipped_; }

    // Stretch-draws the picture into `target` (device pixels of the canvas): the current window
    // origin and extent are mapped onto the rectangle, so the drawing fills it whatever its
    // aspect. Drawing is clipped to the rectangle; the canvas's pen, brush, font and pen
    // position are as before afterwards.
    void Play(Canvas& canvas, const QRect& target) const;

  private:
    friend class MetafileReader;
    std::vector<wmf::Record> records_;
    QRect frame_;
    // The window the picture starts with; its extent may be negative (a mirrored picture).
    QPoint startOrg_;
    QSize startExt_;
    bool placeable_ = false;
    int unitsPerInch_ = 0;
    int objectTableSize_ = 0;
    int skipped_ = 0;
};

struct MetafileLoadResult {
    Metafile metafile;  // empty on failure
    QString error;      // empty on success
    bool Ok() const { return error.isEmpty(); }
    explicit operator bool() const { return Ok(); }
};

}  // namespace pw
