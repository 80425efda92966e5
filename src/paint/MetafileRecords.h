#pragma once

// The numbers of the Windows metafile format that our reader checks and the tool that draws the
// schematics writes: the record functions by their Windows names, the object styles and modes
// we use, and the header fields. Plain C++ without Qt, so that the tools can include it.

#include <cstdint>

namespace pw::wmf {

// Record functions: the low byte is the function, the high byte the number of parameter words
// of the classic records.
inline constexpr std::uint16_t META_EOF = 0x0000;
inline constexpr std::uint16_t META_SETBKCOLOR = 0x0201;
inline constexpr std::uint16_t META_SETBKMODE = 0x0102;
inline constexpr std::uint16_t META_SETMAPMODE = 0x0103;
inline constexpr std::uint16_t META_SETTEXTALIGN = 0x012E;
inline constexpr std::uint16_t META_SETTEXTCOLOR = 0x0209;
inline constexpr std::uint16_t META_SETWINDOWORG = 0x020B;
inline constexpr std::uint16_t META_SETWINDOWEXT = 0x020C;
inline constexpr std::uint16_t META_CREATEPENINDIRECT = 0x02FA;
inline constexpr std::uint16_t META_CREATEBRUSHINDIRECT = 0x02FC;
inline constexpr std::uint16_t META_CREATEFONTINDIRECT = 0x02FB;
inline constexpr std::uint16_t META_SELECTOBJECT = 0x012D;
inline constexpr std::uint16_t META_DELETEOBJECT = 0x01F0;
inline constexpr std::uint16_t META_MOVETO = 0x0214;
inline constexpr std::uint16_t META_LINETO = 0x0213;
inline constexpr std::uint16_t META_POLYLINE = 0x0325;
inline constexpr std::uint16_t META_POLYGON = 0x0324;
inline constexpr std::uint16_t META_RECTANGLE = 0x041B;
inline constexpr std::uint16_t META_ELLIPSE = 0x0418;
inline constexpr std::uint16_t META_ARC = 0x0817;
inline constexpr std::uint16_t META_TEXTOUT = 0x0521;
// Objects we do not use but that still take a place in the object table.
inline constexpr std::uint16_t META_CREATEPALETTE = 0x00F7;
inline constexpr std::uint16_t META_CREATEPATTERNBRUSH = 0x01F9;
inline constexpr std::uint16_t META_DIBCREATEPATTERNBRUSH = 0x0142;
inline constexpr std::uint16_t META_CREATEREGION = 0x06FF;

// Pen styles, brush styles, background modes and text alignment flags.
inline constexpr std::uint16_t kPenSolid = 0;
inline constexpr std::uint16_t kPenNull = 5;
inline constexpr std::uint16_t kBrushSolid = 0;
inline constexpr std::uint16_t kBrushNull = 1;
inline constexpr std::uint16_t kTransparent = 1;
inline constexpr std::uint16_t kOpaque = 2;
inline constexpr std::uint16_t kAlignLeft = 0x0000;
inline constexpr std::uint16_t kAlignRight = 0x0002;
inline constexpr std::uint16_t kAlignCenter = 0x0006;
inline constexpr std::uint16_t kAlignTop = 0x0000;
inline constexpr std::uint16_t kAlignBottom = 0x0008;
inline constexpr std::uint16_t kAlignBaseline = 0x0018;

// The metafile header: its type, its own size, the two versions of the format; and the head
// of every record (its size in words, two words, and its function, one).
inline constexpr std::uint16_t kMemoryMetafile = 1;
inline constexpr std::uint16_t kDiskMetafile = 2;
inline constexpr std::uint16_t kHeaderWords = 9;
inline constexpr std::uint16_t kVersion100 = 0x0100;
inline constexpr std::uint16_t kVersion300 = 0x0300;
inline constexpr std::uint16_t kRecordHeadWords = 3;

// The key that starts a placeable metafile, and that header's size in words with its checksum.
inline constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
inline constexpr std::uint16_t kPlaceableWords = 11;

}  // namespace pw::wmf
