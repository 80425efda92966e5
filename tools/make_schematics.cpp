// Writes the ten loop-filter drawings and the charge-pump loop's three ladders (placeable Windows
// metafiles) that the schematic window shows. Run it as `make_schematics <folder>`; the files it
// writes are committed in data/.
//
// Every drawing is a plain circuit diagram in the textbook manner: the detector output Ud enters
// on the left, the filter output Uf leaves on the right, resistors are boxes, capacitors a pair of
// plates, the active filters use an inverting operational amplifier, and the second section of
// the third- and fourth-order filters is a unity-gain Sallen-Key low-pass. The designators are
// the names the component calculation uses:
//
//   passive lead-lag      R1 in series, R2 + C1 to ground          tau1 = R1 C1, tau2 = R2 C1
//     second order        C2 across R2                             tau3 = R2 C2
//   active lead-lag       input R1 + C1, feedback R2 + C2          tau1 = R1 C1, tau2 = R2 C2,
//                                                                  Ka = C1 / C2
//     second order        feedback C2 + (R2 || C3)                 tau3 = R2 C3
//   active PI             input R1, feedback R2 + C1               tau1 = R1 C1, tau2 = R2 C1
//     second order        feedback C1 + (R2 || C2)                 tau3 = R2 C2
//   second section        R4, R5 in series, C5 from their junction to the output,
//                         C4 from the amplifier input to ground    omega^2 = 1 / (R4 R5 C4 C5)
//
// With the calculation's ratios R5 = R4 / 2 and C5 = 2 C4 / zeta^2 the Sallen-Key section has
// the wanted omega, but its damping is C4 (R4 + R5) omega / 2 = 0.75 zeta; no unity-gain section
// of two resistors and two capacitors has both with those ratios. C4 is the capacitor to ground,
// the only choice that gives complex poles at all.
//
// The program needs nothing but the standard library and the format's numbers, which it shares
// with our reader (paint/MetafileRecords.h): the records are written byte by byte,
// little-endian, as the format lays them down.

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "paint/MetafileRecords.h"

namespace {

namespace wmf = pw::wmf;

// ---------------------------------------------------------------------------------------------
// The metafile writer: records as 16-bit words, an object table, and the two headers.

class WmfWriter {
  public:
    using Word = std::uint16_t;

    // Objects are created once at the start and live in these table places.
    int CreatePen(int width, std::uint32_t color, bool null = false) {
        Record(wmf::META_CREATEPENINDIRECT,
               {Word(null ? wmf::kPenNull : wmf::kPenSolid), Word(width), 0, Lo(color), Hi(color)});
        return objects_++;
    }
    int CreateBrush(std::uint32_t color, bool null = false) {
        Record(wmf::META_CREATEBRUSHINDIRECT,
               {Word(null ? wmf::kBrushNull : wmf::kBrushSolid), Lo(color), Hi(color), 0});
        return objects_++;
    }
    int CreateFont(int height, int weight, const std::string& face, bool italic = false) {
        std::vector<Word> p = {Word(-height), 0, 0, 0, Word(weight)};
        // italic, underline, strike-out, character set (ANSI)
        p.push_back(Word((italic ? 1 : 0) | (0 << 8)));
        p.push_back(Word(0 | (0 << 8)));
        // out precision (TT), clip precision, quality (proof), pitch and family (variable, swiss)
        p.push_back(Word(4 | (0 << 8)));
        p.push_back(Word(2 | (0x22 << 8)));
        std::string name = face;
        name.resize(32, '\0');  // the face name field is always 32 bytes
        for (std::size_t i = 0; i < name.size(); i += 2) {
            p.push_back(Word(static_cast<unsigned char>(name[i]) |
                             (static_cast<unsigned char>(name[i + 1]) << 8)));
        }
        Record(wmf::META_CREATEFONTINDIRECT, p);
        return objects_++;
    }
    void Select(int object) { Record(wmf::META_SELECTOBJECT, {Word(object)}); }
    void Delete(int object) { Record(wmf::META_DELETEOBJECT, {Word(object)}); }
    void SetWindowOrg(int x, int y) { Record(wmf::META_SETWINDOWORG, {Word(y), Word(x)}); }
    void SetWindowExt(int x, int y) { Record(wmf::META_SETWINDOWEXT, {Word(y), Word(x)}); }
    void SetBkModeTransparent() { Record(wmf::META_SETBKMODE, {wmf::kTransparent}); }
    void SetTextColor(std::uint32_t color) {
        Record(wmf::META_SETTEXTCOLOR, {Lo(color), Hi(color)});
    }
    void SetTextAlign(int align) {
        if (align == align_)
            return;
        align_ = align;
        Record(wmf::META_SETTEXTALIGN, {Word(align)});
    }
    void MoveTo(int x, int y) {
        Record(wmf::META_MOVETO, {Word(y), Word(x)});
        Touch(x, y);
    }
    void LineTo(int x, int y) {
        Record(wmf::META_LINETO, {Word(y), Word(x)});
        Touch(x, y);
    }
    void Polyline(const std::vector<std::pair<int, int>>& points, bool closed = false) {
        std::vector<Word> p = {Word(points.size())};
        for (const auto& [x, y] : points) {
            p.push_back(Word(x));
            p.push_back(Word(y));
            Touch(x, y);
        }
        Record(closed ? wmf::META_POLYGON : wmf::META_POLYLINE, p);
    }
    void Rectangle(int left, int top, int right, int bottom) {
        Record(wmf::META_RECTANGLE, {Word(bottom), Word(right), Word(top), Word(left)});
        Touch(left, top);
        Touch(right, bottom);
    }
    void Ellipse(int left, int top, int right, int bottom) {
        Record(wmf::META_ELLIPSE, {Word(bottom), Word(right), Word(top), Word(left)});
        Touch(left, top);
        Touch(right, bottom);
    }
    // `left` ... `bottom` estimate the text's box, for the picture's frame.
    void TextOut(int x, int y, const std::string& text, int left, int top, int right, int bottom) {
        std::vector<Word> p = {Word(text.size())};
        for (std::size_t i = 0; i < text.size(); i += 2) {
            const unsigned char a = static_cast<unsigned char>(text[i]);
            const unsigned char b =
                i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
            p.push_back(Word(a | (b << 8)));
        }
        p.push_back(Word(y));
        p.push_back(Word(x));
        Record(wmf::META_TEXTOUT, p);
        Touch(left, top);
        Touch(right, bottom);
    }

    int MinX() const { return minX_; }
    int MinY() const { return minY_; }
    int MaxX() const { return maxX_; }
    int MaxY() const { return maxY_; }

    // The whole file: placeable header, metafile header, the frame's window, the drawing
    // records, the deletion of every object and the end record.
    std::vector<unsigned char> File(int left, int top, int right, int bottom,
                                    int unitsPerInch) const {
        std::vector<Word> body;
        const auto put = [&](Word function, const std::vector<Word>& params) {
            const std::uint32_t size =
                wmf::kRecordHeadWords + static_cast<std::uint32_t>(params.size());
            body.push_back(Lo(size));
            body.push_back(Hi(size));
            body.push_back(function);
            body.insert(body.end(), params.begin(), params.end());
        };
        std::uint32_t maxRecord = wmf::kRecordHeadWords;
        const auto track = [&](std::size_t params) {
            maxRecord = std::max<std::uint32_t>(
                maxRecord, wmf::kRecordHeadWords + static_cast<std::uint32_t>(params));
        };
        // The window comes first, so every reader maps the same frame.
        put(wmf::META_SETWINDOWORG, {Word(top), Word(left)});
        put(wmf::META_SETWINDOWEXT, {Word(bottom - top), Word(right - left)});
        track(2);
        body.insert(body.end(), records_.begin(), records_.end());
        maxRecord = std::max(maxRecord, maxRecord_);
        for (int i = 0; i < objects_; ++i)
            put(wmf::META_DELETEOBJECT, {Word(i)});
        put(wmf::META_EOF, {});

        const std::uint32_t fileWords = wmf::kHeaderWords + static_cast<std::uint32_t>(body.size());
        std::vector<Word> header = {wmf::kMemoryMetafile, wmf::kHeaderWords, wmf::kVersion300,
                                    Lo(fileWords),        Hi(fileWords),     Word(objects_),
                                    Lo(maxRecord),        Hi(maxRecord),     0};

        std::vector<Word> placeable = {
            Lo(wmf::kPlaceableKey), Hi(wmf::kPlaceableKey), 0, Word(left), Word(top), Word(right),
            Word(bottom),           Word(unitsPerInch),     0, 0};
        Word sum = 0;
        for (Word w : placeable)
            sum ^= w;
        placeable.push_back(sum);

        std::vector<unsigned char> bytes;
        const auto emit = [&](const std::vector<Word>& words) {
            for (Word w : words) {
                bytes.push_back(static_cast<unsigned char>(w & 0xFF));
                bytes.push_back(static_cast<unsigned char>(w >> 8));
            }
        };
        emit(placeable);
        emit(header);
        emit(body);
        return bytes;
    }

  private:
    static Word Lo(std::uint32_t v) { return Word(v & 0xFFFF); }
    static Word Hi(std::uint32_t v) { return Word(v >> 16); }

    void Record(Word function, const std::vector<Word>& params) {
        const std::uint32_t size =
            wmf::kRecordHeadWords + static_cast<std::uint32_t>(params.size());
        records_.push_back(Lo(size));
        records_.push_back(Hi(size));
        records_.push_back(function);
        records_.insert(records_.end(), params.begin(), params.end());
        maxRecord_ = std::max(maxRecord_, size);
    }
    void Touch(int x, int y) {
        minX_ = std::min(minX_, x);
        minY_ = std::min(minY_, y);
        maxX_ = std::max(maxX_, x);
        maxY_ = std::max(maxY_, y);
    }

    std::vector<Word> records_;
    std::uint32_t maxRecord_ = wmf::kRecordHeadWords;
    int objects_ = 0;
    int align_ = -1;
    int minX_ = 1 << 30, minY_ = 1 << 30, maxX_ = -(1 << 30), maxY_ = -(1 << 30);
};

// ---------------------------------------------------------------------------------------------
// Circuit symbols in logical units (y grows downwards).

constexpr int kWire = 11;        // wire and outline width
constexpr int kTextHeight = 92;  // designators
constexpr int kResLength = 240;  // resistor box
constexpr int kResWidth = 84;
constexpr int kCapGap = 44;     // between the plates
constexpr int kCapPlate = 170;  // plate length
constexpr int kCapThick = 18;   // plate thickness
constexpr int kDot = 20;        // junction dot radius
constexpr int kTerminal = 30;   // terminal circle radius
constexpr int kSlot = 340;      // room for one component along a wire

constexpr int kTaLeft = wmf::kAlignLeft, kTaRight = wmf::kAlignRight, kTaCenter = wmf::kAlignCenter,
              kTaTop = wmf::kAlignTop;

class Schematic {
  public:
    Schematic() {
        wirePen_ = w_.CreatePen(kWire, 0x000000);
        nullPen_ = w_.CreatePen(0, 0, true);
        blackBrush_ = w_.CreateBrush(0x000000);
        whiteBrush_ = w_.CreateBrush(0xFFFFFF);
        hollowBrush_ = w_.CreateBrush(0, true);
        font_ = w_.CreateFont(kTextHeight, 400, "Arial");
        w_.Select(wirePen_);
        w_.Select(hollowBrush_);
        w_.Select(font_);
        w_.SetBkModeTransparent();
        w_.SetTextColor(0x000000);
    }

    // A straight wire is one polyline; a wire with corners is drawn as move-to and line-to,
    // since some readers fill an open polyline with corners.
    void Wire(std::vector<std::pair<int, int>> points) {
        if (points.size() == 2) {
            w_.Polyline(points);
            return;
        }
        w_.MoveTo(points[0].first, points[0].second);
        for (std::size_t i = 1; i < points.size(); ++i)
            w_.LineTo(points[i].first, points[i].second);
    }

    void Dot(int x, int y) {
        w_.Select(nullPen_);
        w_.Select(blackBrush_);
        w_.Ellipse(x - kDot, y - kDot, x + kDot + 1, y + kDot + 1);
        w_.Select(wirePen_);
        w_.Select(hollowBrush_);
    }

    // An open terminal circle at (x, y) with its name beside it; `left` puts the name on the
    // left of the circle (the input), otherwise on the right (the output).
    void Terminal(int x, int y, const std::string& name, bool left) {
        w_.Select(whiteBrush_);
        w_.Ellipse(x - kTerminal, y - kTerminal, x + kTerminal + 1, y + kTerminal + 1);
        w_.Select(hollowBrush_);
        // Centred text is what every reader aligns alike, so the name is centred on a point
        // half its estimated width away from the circle.
        const int half = static_cast<int>(name.size()) * kTextHeight * 3 / 10;
        const int tx = left ? x - kTerminal - 30 - half : x + kTerminal + 30 + half;
        Text(tx, y - kTextHeight / 2 - 8, name, kTaCenter);
    }

    // Ground below (x, y): a short lead and three bars of falling length.
    void Ground(int x, int y) {
        Wire({{x, y}, {x, y + 70}});
        const int bars[3] = {110, 72, 34};
        for (int i = 0; i < 3; ++i) {
            Wire({{x - bars[i], y + 70 + 34 * i}, {x + bars[i], y + 70 + 34 * i}});
        }
    }

    // An ideal current source on the vertical wire from y1 (top) to y2 at x: a circle with an
    // arrow pointing up (the current it drives into the top node), named on its left.
    static constexpr int kSourceRadius = 120;
    void CurrentSourceV(int x, int y1, int y2, const std::string& name) {
        const int m = (y1 + y2) / 2;
        Wire({{x, y1}, {x, m - kSourceRadius}});
        Wire({{x, m + kSourceRadius}, {x, y2}});
        w_.Select(whiteBrush_);
        w_.Ellipse(x - kSourceRadius, m - kSourceRadius, x + kSourceRadius + 1,
                   m + kSourceRadius + 1);
        w_.Select(hollowBrush_);
        Wire({{x, m + 70}, {x, m - 70}});
        Wire({{x - 36, m - 26}, {x, m - 70}});
        Wire({{x + 36, m - 26}, {x, m - 70}});
        const int half = static_cast<int>(name.size()) * kTextHeight * 3 / 10;
        Text(x - kSourceRadius - 30 - half, m - kTextHeight / 2 - 8, name, kTaCenter);
    }

    // A resistor on the horizontal wire from x1 to x2 at height y, named above its box.
    void ResistorH(int x1, int x2, int y, const std::string& name) {
        const int m = (x1 + x2) / 2;
        Wire({{x1, y}, {m - kResLength / 2, y}});
        Wire({{m + kResLength / 2, y}, {x2, y}});
        w_.Rectangle(m - kResLength / 2, y - kResWidth / 2, m + kResLength / 2, y + kResWidth / 2);
        Text(m, y - kResWidth / 2 - 24 - kTextHeight, name, kTaCenter);
    }

    // A resistor on the vertical wire from y1 to y2 at x, named on its right.
    void ResistorV(int x, int y1, int y2, const std::string& name) {
        const int m = (y1 + y2) / 2;
        Wire({{x, y1}, {x, m - kResLength / 2}});
        Wire({{x, m + kResLength / 2}, {x, y2}});
        w_.Rectangle(x - kResWidth / 2, m - kResLength / 2, x + kResWidth / 2, m + kResLength / 2);
        Text(x + kResWidth / 2 + 34, m - kTextHeight / 2 - 8, name, kTaLeft);
    }

    // A capacitor on a horizontal wire (upright plates), named above it.
    void CapacitorH(int x1, int x2, int y, const std::string& name) {
        const int m = (x1 + x2) / 2;
        // The leads end inside the plates, so that their round ends do not show in the gap.
        const int lead = kCapGap / 2 + kCapThick / 2;
        Wire({{x1, y}, {m - lead, y}});
        Wire({{m + lead, y}, {x2, y}});
        Plate(m - kCapGap / 2 - kCapThick, y - kCapPlate / 2, m - kCapGap / 2, y + kCapPlate / 2);
        Plate(m + kCapGap / 2, y - kCapPlate / 2, m + kCapGap / 2 + kCapThick, y + kCapPlate / 2);
        Text(m, y - kCapPlate / 2 - 24 - kTextHeight, name, kTaCenter);
    }

    // A capacitor on a vertical wire (flat plates), named on its right (or its left).
    void CapacitorV(int x, int y1, int y2, const std::string& name, bool nameLeft = false) {
        const int m = (y1 + y2) / 2;
        const int lead = kCapGap / 2 + kCapThick / 2;
        Wire({{x, y1}, {x, m - lead}});
        Wire({{x, m + lead}, {x, y2}});
        Plate(x - kCapPlate / 2, m - kCapGap / 2 - kCapThick, x + kCapPlate / 2, m - kCapGap / 2);
        Plate(x - kCapPlate / 2, m + kCapGap / 2, x + kCapPlate / 2, m + kCapGap / 2 + kCapThick);
        if (nameLeft) {
            const int half = static_cast<int>(name.size()) * kTextHeight * 3 / 10;
            Text(x - kCapPlate / 2 - 30 - half, m - kTextHeight / 2 - 8, name, kTaCenter);
        } else {
            Text(x + kCapPlate / 2 + 30, m - kTextHeight / 2 - 8, name, kTaLeft);
        }
    }

    // An operational amplifier whose input side is at x0, centred on yc, pointing right.
    // `invertingOnTop` puts the minus input above. Inputs at yc -/+ kOpInput, output at
    // (x0 + kOpLength, yc).
    static constexpr int kOpLength = 380;
    static constexpr int kOpHalf = 210;
    static constexpr int kOpInput = 100;
    void OpAmp(int x0, int yc, bool invertingOnTop) {
        w_.Select(whiteBrush_);
        w_.Polyline({{x0, yc - kOpHalf}, {x0 + kOpLength, yc}, {x0, yc + kOpHalf}}, true);
        w_.Select(hollowBrush_);
        const int minusY = invertingOnTop ? yc - kOpInput : yc + kOpInput;
        const int plusY = invertingOnTop ? yc + kOpInput : yc - kOpInput;
        const int sx = x0 + 40;
        const int s = 30;  // half the sign's size
        Wire({{sx, minusY}, {sx + 2 * s, minusY}});
        Wire({{sx, plusY}, {sx + 2 * s, plusY}});
        Wire({{sx + s, plusY - s}, {sx + s, plusY + s}});
    }

    void Text(int x, int y, const std::string& text, int align) {
        w_.SetTextAlign(align | kTaTop);
        const int width = static_cast<int>(text.size()) * kTextHeight * 6 / 10;
        int left = x;
        if (align == kTaCenter)
            left = x - width / 2;
        if (align == kTaRight)
            left = x - width;
        w_.TextOut(x, y, text, left, y, left + width, y + kTextHeight);
    }

    // Writes the file with a frame around the drawing in the aspect of the schematic window's
    // drawing rectangle, so that stretching it there distorts nothing.
    bool Save(const std::string& path) const {
        constexpr double kAspect = 1.25;  // width / height
        constexpr int kMargin = 90;
        int left = w_.MinX() - kMargin, right = w_.MaxX() + kMargin;
        int top = w_.MinY() - kMargin, bottom = w_.MaxY() + kMargin;
        // The simple filters get room around them, so that their parts come out about as
        // large as those of the two-section filters.
        constexpr int kMinWidth = 2500;
        if (right - left < kMinWidth) {
            const int grow = kMinWidth - (right - left);
            left -= grow / 2;
            right += grow - grow / 2;
        }
        const int width = right - left, height = bottom - top;
        if (width > kAspect * height) {
            const int grow = static_cast<int>(width / kAspect) - height;
            top -= grow / 2;
            bottom += grow - grow / 2;
        } else {
            const int grow = static_cast<int>(height * kAspect) - width;
            left -= grow / 2;
            right += grow - grow / 2;
        }
        // About seven inches wide on paper.
        const int unitsPerInch = std::max(1, (right - left) / 7);
        const std::vector<unsigned char> bytes = w_.File(left, top, right, bottom, unitsPerInch);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        out.close();
        return static_cast<bool>(out);
    }

  private:
    void Plate(int left, int top, int right, int bottom) {
        w_.Select(nullPen_);
        w_.Select(blackBrush_);
        w_.Rectangle(left, top, right + 1, bottom + 1);
        w_.Select(wirePen_);
        w_.Select(hollowBrush_);
    }

    WmfWriter w_;
    int wirePen_ = 0, nullPen_ = 0, blackBrush_ = 0, whiteBrush_ = 0, hollowBrush_ = 0, font_ = 0;
};

// ---------------------------------------------------------------------------------------------
// The circuits.

// A component of a two-terminal chain: a resistor, a capacitor, or a resistor with a capacitor
// across it (the parallel pair of the second-order filters).
struct Part {
    enum Kind { R, C, RParallelC } kind;
    std::string name;
    std::string parallelName;  // the capacitor of RParallelC
    int Width() const { return kind == RParallelC ? kSlot + 120 : kSlot; }
};

constexpr int kParallelRise = 330;  // the capacitor of a parallel pair runs this far above

// Draws the chain of parts on the horizontal wire from x1 at height y; returns where it ends.
int HorizontalChain(Schematic& s, int x1, int y, const std::vector<Part>& parts) {
    int x = x1;
    for (const Part& p : parts) {
        const int x2 = x + p.Width();
        switch (p.kind) {
            case Part::R:
                s.ResistorH(x, x2, y, p.name);
                break;
            case Part::C:
                s.CapacitorH(x, x2, y, p.name);
                break;
            case Part::RParallelC: {
                const int a = x + 60, b = x2 - 60;
                s.Wire({{x, y}, {a, y}});
                s.ResistorH(a, b, y, p.name);
                s.Wire({{b, y}, {x2, y}});
                s.Wire({{a, y}, {a, y - kParallelRise}});
                s.CapacitorH(a, b, y - kParallelRise, p.parallelName);
                s.Wire({{b, y - kParallelRise}, {b, y}});
                s.Dot(a, y);
                s.Dot(b, y);
                break;
            }
        }
        x = x2;
    }
    return x;
}

// Where the first section of an active filter hands its output on.
struct Stage {
    int outX;  // the output junction
    int outY;
};

// The inverting amplifier of the active filters: Ud through the input parts to the summing
// junction, the feedback parts from the output back to it, the plus input grounded.
Stage InvertingStage(Schematic& s, const std::vector<Part>& input,
                     const std::vector<Part>& feedback) {
    const int yc = 1000;                       // amplifier centre
    const int yIn = yc - Schematic::kOpInput;  // minus input and the input wire
    const int yFb = yIn - 520;                 // feedback wire, above the amplifier
    const int xTerm = 0;

    s.Terminal(xTerm, yIn, "Ud", true);
    const int xChainEnd = HorizontalChain(s, xTerm + kTerminal, yIn, input);
    const int xSum = xChainEnd + 80;  // summing junction
    s.Wire({{xChainEnd, yIn}, {xSum, yIn}});

    int feedbackWidth = 0;
    for (const Part& p : feedback)
        feedbackWidth += p.Width();
    const int xOut = std::max(xSum + 150 + Schematic::kOpLength + 120, xSum + 80 + feedbackWidth);
    const int x0 = xOut - 120 - Schematic::kOpLength;

    s.OpAmp(x0, yc, true);
    s.Wire({{xSum, yIn}, {x0, yIn}});
    s.Dot(xSum, yIn);
    // Feedback: up from the summing junction, across, down to the output junction.
    const int xFbStart = xSum + (xOut - xSum - feedbackWidth) / 2;
    s.Wire({{xSum, yIn}, {xSum, yFb}, {xFbStart, yFb}});
    const int xFbEnd = HorizontalChain(s, xFbStart, yFb, feedback);
    s.Wire({{xFbEnd, yFb}, {xOut, yFb}, {xOut, yc}});
    s.Wire({{x0 + Schematic::kOpLength, yc}, {xOut, yc}});
    s.Dot(xOut, yc);
    // The plus input goes to ground.
    const int xPlus = x0 - 110;
    s.Wire({{x0, yc + Schematic::kOpInput},
            {xPlus, yc + Schematic::kOpInput},
            {xPlus, yc + Schematic::kOpInput + 90}});
    s.Ground(xPlus, yc + Schematic::kOpInput + 90);
    return {xOut, yc};
}

// The unity-gain Sallen-Key low-pass of the third- and fourth-order filters, fed from `in`:
// R4 and R5 in series to the plus input, C5 from their junction back to the output, C4 from
// the plus input to ground, the minus input tied to the output.
Stage SallenKey(Schematic& s, Stage in) {
    const int y = in.outY;
    const int xM = HorizontalChain(s, in.outX, y, {{Part::R, "R4", ""}});
    const int xP = HorizontalChain(s, xM, y, {{Part::R, "R5", ""}});
    const int x0 = xP + 250;
    const int yc = y + Schematic::kOpInput;  // the plus input is on top
    s.OpAmp(x0, yc, false);
    s.Wire({{xP, y}, {x0, y}});
    const int xOut = x0 + Schematic::kOpLength + 120;
    s.Wire({{x0 + Schematic::kOpLength, yc}, {xOut, yc}});
    s.Dot(xOut, yc);
    // C5: up from the junction of R4 and R5, across, down to the output.
    const int yTop = y - 560;
    s.CapacitorV(xM, yTop, y, "C5");
    s.Wire({{xM, yTop}, {xOut, yTop}, {xOut, yc}});
    s.Dot(xM, y);
    // C4: from the plus input down to ground, named on its left, away from the amplifier.
    s.Dot(xP, y);
    s.CapacitorV(xP, y, y + 520, "C4", true);
    s.Ground(xP, y + 520);
    // The follower's minus input takes the output.
    const int yLoop = yc + Schematic::kOpHalf + 90;
    const int xMinus = x0 - 70;
    s.Wire({{x0, yc + Schematic::kOpInput},
            {xMinus, yc + Schematic::kOpInput},
            {xMinus, yLoop},
            {xOut, yLoop},
            {xOut, yc}});
    return {xOut, yc};
}

void OutputTerminal(Schematic& s, Stage st) {
    const int xTerm = st.outX + 260;
    s.Wire({{st.outX, st.outY}, {xTerm - kTerminal, st.outY}});
    s.Terminal(xTerm, st.outY, "Uf", false);
}

// Passive lead-lag: R1 in series; R2, C1 (and C2 across R2) from the output to ground.
void PassiveLeadLag(Schematic& s, bool secondOrder) {
    const int y = 300;
    s.Terminal(0, y, "Ud", true);
    const int xR1End = HorizontalChain(s, kTerminal, y, {{Part::R, "R1", ""}});
    const int xA = xR1End + 200;  // the output junction with the shunt branch
    s.Wire({{xR1End, y}, {xA, y}});
    s.Dot(xA, y);
    const int xTerm = xA + 500;
    s.Wire({{xA, y}, {xTerm - kTerminal, y}});
    s.Terminal(xTerm, y, "Uf", false);

    int yNext = y;
    if (secondOrder) {
        const int yB = y + 160, yC = yB + 420;
        const int xC2 = xA + 300;
        s.Wire({{xA, yNext}, {xA, yB}});
        s.ResistorV(xA, yB, yC, "R2");
        s.Wire({{xA, yB}, {xC2, yB}});
        s.CapacitorV(xC2, yB, yC, "C2");
        s.Wire({{xC2, yC}, {xA, yC}});
        s.Dot(xA, yB);
        s.Dot(xA, yC);
        yNext = yC;
    } else {
        s.ResistorV(xA, yNext, yNext + 460, "R2");
        yNext += 460;
    }
    s.CapacitorV(xA, yNext, yNext + 360, "C1");
    s.Ground(xA, yNext + 360);
}

// The charge-pump loop's passive ladder of order 2, 3 or 4: the pump as a current source Icp
// into the pump node; C1 and R2 + C2 from there to ground; then R3 in series with C3 to ground,
// and R4 with C4, to the tuning input Vtune.
void ChargePumpLadder(Schematic& s, int order) {
    const int y = 300;
    const int yGround = y + 860;
    s.CurrentSourceV(0, y, yGround, "Icp");
    s.Ground(0, yGround);
    const int xC1 = 420, xR2 = 820;
    s.Wire({{0, y}, {xR2, y}});
    s.Dot(xC1, y);
    s.CapacitorV(xC1, y, yGround, "C1");
    s.Ground(xC1, yGround);
    s.ResistorV(xR2, y, y + 470, "R2");
    s.CapacitorV(xR2, y + 470, yGround, "C2");
    s.Ground(xR2, yGround);
    int xNode = xR2;
    const char* series[] = {"R3", "R4"};
    const char* shunt[] = {"C3", "C4"};
    for (int k = 0; k + 2 < order; ++k) {
        s.Dot(xNode, y);
        const int xNext = xNode + 620;
        s.ResistorH(xNode, xNext, y, series[k]);
        s.CapacitorV(xNext, y, yGround, shunt[k]);
        s.Ground(xNext, yGround);
        xNode = xNext;
    }
    s.Dot(xNode, y);
    const int xTerm = xNode + 420;
    s.Wire({{xNode, y}, {xTerm - kTerminal, y}});
    s.Terminal(xTerm, y, "Vtune", false);
}

std::vector<Part> ActiveInput(bool leadLag) {
    if (leadLag)
        return {{Part::R, "R1", ""}, {Part::C, "C1", ""}};
    return {{Part::R, "R1", ""}};
}

// The feedback of the first section: lead-lag R2 + C2 or C2 + (R2 || C3); PI R2 + C1 or
// C1 + (R2 || C2).
std::vector<Part> ActiveFeedback(bool leadLag, bool secondOrder) {
    const std::string c = leadLag ? "C2" : "C1";
    if (!secondOrder)
        return {{Part::R, "R2", ""}, {Part::C, c, ""}};
    return {{Part::C, c, ""}, {Part::RParallelC, "R2", leadLag ? "C3" : "C2"}};
}

void Active(Schematic& s, bool leadLag, bool secondOrder, bool secondSection) {
    Stage st = InvertingStage(s, ActiveInput(leadLag), ActiveFeedback(leadLag, secondOrder));
    if (secondSection)
        st = SallenKey(s, st);
    OutputTerminal(s, st);
}

struct Drawing {
    const char* file;
    enum { Passive, ActiveLL, ActivePI, ChargePump } type;
    bool secondOrder;    // R2 with a capacitor across it
    bool secondSection;  // followed by the Sallen-Key section
};

constexpr Drawing kDrawings[] = {
    {"PassiveLL1.wmf", Drawing::Passive, false, false},
    {"ActiveLL1.wmf", Drawing::ActiveLL, false, false},
    {"ActivePI1.wmf", Drawing::ActivePI, false, false},
    {"PassiveLL2.wmf", Drawing::Passive, true, false},
    {"ActiveLL2.wmf", Drawing::ActiveLL, true, false},
    {"ActivePI2.wmf", Drawing::ActivePI, true, false},
    {"ActiveLL3.wmf", Drawing::ActiveLL, false, true},
    {"ActivePI3.wmf", Drawing::ActivePI, false, true},
    {"ActiveLL4.wmf", Drawing::ActiveLL, true, true},
    {"ActivePI4.wmf", Drawing::ActivePI, true, true},
    // The charge-pump loop's ladders: the order is 2 + secondOrder + secondSection.
    {"ChargePump2.wmf", Drawing::ChargePump, false, false},
    {"ChargePump3.wmf", Drawing::ChargePump, true, false},
    {"ChargePump4.wmf", Drawing::ChargePump, true, true},
};

}  // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : "data";
    int failures = 0;
    for (const Drawing& d : kDrawings) {
        Schematic s;
        if (d.type == Drawing::ChargePump) {
            ChargePumpLadder(s, 2 + int(d.secondOrder) + int(d.secondSection));
        } else if (d.type == Drawing::Passive) {
            PassiveLeadLag(s, d.secondOrder);
        } else {
            Active(s, d.type == Drawing::ActiveLL, d.secondOrder, d.secondSection);
        }
        const std::string path = folder + "/" + d.file;
        if (!s.Save(path)) {
            std::cerr << "make_schematics: cannot write " << path << "\n";
            ++failures;
            continue;
        }
        std::cout << path << "\n";
    }
    return failures == 0 ? 0 : 1;
}
