// The metafile reader and player, and the ten schematic drawings in data/.

#include "paint/Metafile.h"
#include "paint/Canvas.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace pw {
namespace {

// ---------------------------------------------------------------------------------------------
// Helpers

QString DataPath(const QString& name) {
    return QStringLiteral(PW_DATA_DIR "/") + name;
}

QByteArray ReadFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool IsInk(QRgb c) {
    return qGray(c) < 160;
}

// Number of dark pixels in the rectangle (clipped to the image).
int InkIn(const QImage& image, QRect r) {
    r = r.intersected(image.rect());
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (IsInk(image.pixel(x, y)))
                ++n;
    return n;
}

QRect InkBounds(const QImage& image) {
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (IsInk(image.pixel(x, y)))
                bounds = bounds.united(QRect(x, y, 1, 1));
    return bounds;
}

QImage Render(const Metafile& mf, QSize size, QRect target) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    Canvas canvas(painter);
    mf.Play(canvas, target);
    painter.end();
    return image;
}

// Builds metafile bytes record by record, for the damage cases.
class WmfBytes {
  public:
    WmfBytes& Record(std::uint16_t function, std::vector<std::int16_t> params) {
        const std::uint32_t size = 3 + static_cast<std::uint32_t>(params.size());
        Put32(body_, size);
        Put16(body_, function);
        for (auto p : params)
            Put16(body_, static_cast<std::uint16_t>(p));
        maxRecord_ = std::max(maxRecord_, size);
        return *this;
    }
    WmfBytes& Objects(int n) {
        objects_ = n;
        return *this;
    }
    // Placeable with the given frame, or a plain metafile when `placeable` is false.
    QByteArray Bytes(bool placeable = true, QRect frame = QRect(0, 0, 100, 100)) const {
        std::vector<unsigned char> out;
        if (placeable) {
            std::vector<std::uint16_t> w = {0xCDD7,
                                            0x9AC6,
                                            0,
                                            std::uint16_t(frame.left()),
                                            std::uint16_t(frame.top()),
                                            std::uint16_t(frame.left() + frame.width()),
                                            std::uint16_t(frame.top() + frame.height()),
                                            96,
                                            0,
                                            0};
            std::uint16_t sum = 0;
            for (auto v : w)
                sum ^= v;
            w.push_back(sum);
            for (auto v : w)
                Put16(out, v);
        }
        std::vector<unsigned char> body = body_;
        Put32(body, 3);  // end-of-file record
        Put16(body, 0);
        const std::uint32_t words = 9 + static_cast<std::uint32_t>(body.size() / 2);
        Put16(out, 1);
        Put16(out, 9);
        Put16(out, 0x0300);
        Put32(out, words);
        Put16(out, static_cast<std::uint16_t>(objects_));
        Put32(out, maxRecord_);
        Put16(out, 0);
        out.insert(out.end(), body.begin(), body.end());
        return QByteArray(reinterpret_cast<const char*>(out.data()),
                          static_cast<qsizetype>(out.size()));
    }

  private:
    static void Put16(std::vector<unsigned char>& v, std::uint16_t x) {
        v.push_back(static_cast<unsigned char>(x & 0xFF));
        v.push_back(static_cast<unsigned char>(x >> 8));
    }
    static void Put32(std::vector<unsigned char>& v, std::uint32_t x) {
        Put16(v, static_cast<std::uint16_t>(x & 0xFFFF));
        Put16(v, static_cast<std::uint16_t>(x >> 16));
    }
    std::vector<unsigned char> body_;
    std::uint32_t maxRecord_ = 3;
    int objects_ = 0;
};

// A black box over the whole 100 x 100 window.
WmfBytes FilledSquare() {
    WmfBytes w;
    w.Objects(2)
        .Record(wmf::META_SETWINDOWORG, {0, 0})
        .Record(wmf::META_SETWINDOWEXT, {100, 100})
        .Record(wmf::META_CREATEPENINDIRECT, {wmf::kPenNull, 0, 0, 0, 0})
        .Record(wmf::META_CREATEBRUSHINDIRECT, {wmf::kBrushSolid, 0, 0, 0})
        .Record(wmf::META_SELECTOBJECT, {0})
        .Record(wmf::META_SELECTOBJECT, {1})
        .Record(wmf::META_RECTANGLE, {100, 100, 0, 0});
    return w;
}

// ---------------------------------------------------------------------------------------------
// The ten drawings

struct DrawingCase {
    const char* file;
    // The designators of the filter: C1 and the values the schematic window shows for it, plus
    // C4 where a second section follows.
    std::set<std::string> designators;
    // The texts beside the designators: the terminals (and the charge pump's source).
    std::set<std::string> terminals = {"Ud", "Uf"};
};

const DrawingCase kDrawings[] = {
    {"PassiveLL1.wmf", {"R1", "R2", "C1"}},
    {"ActiveLL1.wmf", {"R1", "R2", "C1", "C2"}},
    {"ActivePI1.wmf", {"R1", "R2", "C1"}},
    {"PassiveLL2.wmf", {"R1", "R2", "C1", "C2"}},
    {"ActiveLL2.wmf", {"R1", "R2", "C1", "C2", "C3"}},
    {"ActivePI2.wmf", {"R1", "R2", "C1", "C2"}},
    {"ActiveLL3.wmf", {"R1", "R2", "C1", "C2", "R4", "R5", "C4", "C5"}},
    {"ActivePI3.wmf", {"R1", "R2", "C1", "R4", "R5", "C4", "C5"}},
    {"ActiveLL4.wmf", {"R1", "R2", "C1", "C2", "C3", "R4", "R5", "C4", "C5"}},
    {"ActivePI4.wmf", {"R1", "R2", "C1", "C2", "R4", "R5", "C4", "C5"}},
    {"ChargePump2.wmf", {"C1", "R2", "C2"}, {"Icp", "Vtune"}},
    {"ChargePump3.wmf", {"C1", "R2", "C2", "R3", "C3"}, {"Icp", "Vtune"}},
    {"ChargePump4.wmf", {"C1", "R2", "C2", "R3", "C3", "R4", "C4"}, {"Icp", "Vtune"}},
};

void PrintTo(const DrawingCase& c, std::ostream* os) {
    *os << QFileInfo(QString::fromLatin1(c.file)).completeBaseName().toStdString();
}

class DrawingTest : public testing::TestWithParam<DrawingCase> {
  protected:
    void SetUp() override {
        path_ = DataPath(QString::fromLatin1(GetParam().file));
        MetafileLoadResult r = Metafile::Load(path_);
        ASSERT_TRUE(r.Ok()) << r.error.toStdString();
        mf_ = std::move(r.metafile);
    }
    QString path_;
    Metafile mf_;
};

TEST_P(DrawingTest, IsAPlaceableMetafileInTheDrawingRectanglesAspect) {
    EXPECT_TRUE(mf_.Placeable());
    EXPECT_EQ(mf_.SkippedRecords(), 0);
    const QRect frame = mf_.Frame();
    ASSERT_GT(frame.height(), 0);
    // Stretched into the window's rectangle (about 5 : 4), so it must not come out distorted.
    EXPECT_NEAR(double(frame.width()) / frame.height(), 1.25, 0.01);
}

TEST_P(DrawingTest, NamesExactlyTheFiltersComponentsAndTheTerminals) {
    std::set<std::string> texts;
    for (const auto& rec : mf_.Records()) {
        if (const auto* t = std::get_if<wmf::TextOut>(&rec))
            texts.insert(t->text);
    }
    std::set<std::string> expected = GetParam().designators;
    expected.insert(GetParam().terminals.begin(), GetParam().terminals.end());
    EXPECT_EQ(texts, expected);
}

TEST_P(DrawingTest, DrawsEveryComponentWhereTheFilePutsIt) {
    const QSize size(620, 500);
    const QRect target(10, 10, 600, 480);
    const QImage image = Render(mf_, size, target);
    if (const QByteArray dir = qgetenv("PW_METAFILE_RENDER_DIR"); !dir.isEmpty()) {
        image.save(QString::fromLocal8Bit(dir) + "/" + QFileInfo(path_).completeBaseName() +
                   ".png");
    }
    // Nothing outside the target, and the drawing spans it.
    const QRect ink = InkBounds(image);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_TRUE(target.contains(ink))
        << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
    // The drawing is centred in its frame and takes a good part of it.
    EXPECT_GT(ink.width(), target.width() * 4 / 10);
    EXPECT_GT(ink.height(), target.height() * 3 / 10);
    EXPECT_NEAR(ink.center().x(), target.center().x(), target.width() / 10);
    EXPECT_NEAR(ink.center().y(), target.center().y(), target.height() / 10);

    // Each designator, each resistor box and each terminal leaves ink at its mapped place.
    const QRect frame = mf_.Frame();
    const auto map = [&](int x, int y) {
        return QPoint(target.left() + (x - frame.left()) * target.width() / frame.width(),
                      target.top() + (y - frame.top()) * target.height() / frame.height());
    };
    int checked = 0;
    for (const auto& rec : mf_.Records()) {
        if (const auto* t = std::get_if<wmf::TextOut>(&rec)) {
            // Centred or left-aligned at the top; the glyphs lie within a text height of it.
            const QPoint p = map(t->at.x, t->at.y);
            EXPECT_GT(InkIn(image, QRect(p.x() - 20, p.y(), 40, 22)), 8) << t->text;
            ++checked;
        } else if (const auto* r = std::get_if<wmf::Rectangle>(&rec)) {
            const QPoint a = map(r->rect.left, r->rect.top);
            const QPoint b = map(r->rect.right, r->rect.bottom);
            const QPoint mid = (a + b) / 2;
            EXPECT_GT(InkIn(image, QRect(a.x() - 1, mid.y() - 1, 3, 3)), 0);
            EXPECT_GT(InkIn(image, QRect(mid.x() - 1, a.y() - 1, 3, 3)), 0);
            ++checked;
        }
    }
    EXPECT_GE(checked, int(GetParam().designators.size()) + 2);
}

// libwmf's converter is an independent reader; its error output marks a file it cannot read.
TEST_P(DrawingTest, OpensInLibwmf) {
    const QString wmf2svg = QStandardPaths::findExecutable(QStringLiteral("wmf2svg"));
    if (wmf2svg.isEmpty())
        GTEST_SKIP() << "wmf2svg is not installed";
    // libwmf finds fonts through a Ghostscript font map; give it one that points at TrueType
    // faces of this machine so that its font errors do not hide the file's. It wants its
    // default serif face as well as the face the drawing names (Arial, read as Helvetica),
    // each from a file of its own.
    QString sans, serif;
    for (const QString& root :
         {QStringLiteral("/usr/share/fonts"), QStringLiteral("/usr/local/share/fonts")}) {
        QDirIterator it(root, {QStringLiteral("*.ttf")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            const QString base = QFileInfo(f).fileName();
            if (base == QLatin1String("LiberationSans-Regular.ttf") ||
                (sans.isEmpty() && base == QLatin1String("DejaVuSans.ttf"))) {
                sans = f;
            }
            if (base == QLatin1String("LiberationSerif-Regular.ttf") ||
                (serif.isEmpty() && base == QLatin1String("DejaVuSerif.ttf"))) {
                serif = f;
            }
        }
    }
    if (sans.isEmpty() || serif.isEmpty())
        GTEST_SKIP() << "no TrueType faces for libwmf";
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    QFile fontmap(tmp.filePath(QStringLiteral("Fontmap")));
    ASSERT_TRUE(fontmap.open(QIODevice::WriteOnly));
    fontmap.write(
        QStringLiteral("/Helvetica (%1) ;\n/Times-Roman (%2) ;\n").arg(sans, serif).toUtf8());
    fontmap.close();
    const QString svg = tmp.filePath(QStringLiteral("out.svg"));
    QProcess p;
    p.start(wmf2svg, {QStringLiteral("--wmf-gs-fontmap=") + fontmap.fileName(),
                      QStringLiteral("-o"), svg, path_});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("ERROR"), Qt::CaseInsensitive)) << err.toStdString();
    const QByteArray out = ReadFile(svg);
    for (const std::string& d : GetParam().designators) {
        EXPECT_TRUE(out.contains(">" + QByteArray::fromStdString(d) + "</text>")) << d;
    }
}

// Every shorter prefix of a drawing is rejected with a reason, never read beyond its end.
TEST_P(DrawingTest, EveryTruncationIsRejected) {
    const QByteArray bytes = ReadFile(path_);
    ASSERT_FALSE(bytes.isEmpty());
    for (qsizetype n = 0; n < bytes.size(); ++n) {
        // A detached copy, so that a read past the prefix is a read past the allocation.
        const QByteArray prefix(bytes.constData(), n);
        const MetafileLoadResult r = Metafile::FromBytes(prefix, QStringLiteral("x.wmf"));
        ASSERT_FALSE(r.Ok()) << "prefix of " << n << " bytes accepted";
        EXPECT_TRUE(r.error.startsWith(QStringLiteral("x.wmf is not a usable metafile: ")))
            << r.error.toStdString();
        EXPECT_TRUE(r.metafile.IsEmpty());
    }
}

// Flipping any byte either leaves a readable file, which then also plays, or is rejected.
TEST_P(DrawingTest, CorruptedBytesNeverCrashReaderOrPlayer) {
    const QByteArray bytes = ReadFile(path_);
    int rejected = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        for (unsigned char mask : {0xFFu, 0x80u, 0x01u}) {
            QByteArray damaged = bytes;
            damaged[i] = static_cast<char>(damaged[i] ^ mask);
            const MetafileLoadResult r = Metafile::FromBytes(damaged);
            if (!r.Ok()) {
                ++rejected;
                EXPECT_FALSE(r.error.isEmpty());
                continue;
            }
            // Only play a sample of the survivors: playing every one is slow under ASan.
            if (i % 7 == 0)
                Render(r.metafile, QSize(60, 50), QRect(2, 2, 56, 46));
        }
    }
    // Headers, sizes and object indices are everywhere; a good part of the flips must show.
    EXPECT_GT(rejected, bytes.size() / 4);
}

INSTANTIATE_TEST_SUITE_P(Schematics, DrawingTest, testing::ValuesIn(kDrawings),
                         testing::PrintToStringParamName());

// ---------------------------------------------------------------------------------------------
// Damaged files: each is refused with the reason it names.

struct DamageCase {
    const char* name;
    QByteArray bytes;
    const char* reason;  // a part of the error text
};

QByteArray WithByte(QByteArray b, int at, char value) {
    b[at] = value;
    return b;
}

std::vector<DamageCase> DamageCases() {
    const QByteArray good = FilledSquare().Bytes();
    const int header = 22;      // the metafile header follows the placeable header
    const int first = 22 + 18;  // the first record
    std::vector<DamageCase> cases = {
        {"Empty", QByteArray(), "ends inside its header"},
        {"NotAMetafile", QByteArray("GIF89a this is not a metafile at all"),
         "not a metafile header"},
        {"PlaceableHeaderCut", good.left(20), "ends inside its placeable header"},
        {"BadChecksum", WithByte(good, 20, char(good[20] ^ 0x10)), "checksum"},
        {"EmptyBoundingBox",
         [] {
             QByteArray b = FilledSquare().Bytes(true, QRect(0, 0, 0, 100));
             return b;
         }(),
         "bounding box is empty"},
        {"HeaderSizeTooLarge", WithByte(good, header + 7, 0x10), "announces"},
        {"RecordSizeZero",
         [&] {
             QByteArray b = good;
             b[first] = 0;
             return b;
         }(),
         "impossible size"},
        {"RecordPastEnd", WithByte(good, first + 2, 0x01), "runs past the end"},
        {"RecordLargerThanHeaderSays",
         [] {
             // The header's largest record is computed from the records; shrink it.
             QByteArray b = FilledSquare().Bytes();
             b[22 + 12] = 3;
             b[22 + 13] = 0;
             return b;
         }(),
         "larger than the largest record"},
        {"NoEndRecord",
         [] {
             QByteArray b = FilledSquare().Bytes();
             b.chop(6);
             // Make the header announce what is left, so only the missing end record shows.
             const std::uint32_t words = static_cast<std::uint32_t>((b.size() - 22) / 2);
             b[22 + 6] = char(words & 0xFF);
             b[22 + 7] = char((words >> 8) & 0xFF);
             return b;
         }(),
         "without its end-of-file record"},
        {"ZeroWindow", WmfBytes().Record(wmf::META_SETWINDOWEXT, {0, 100}).Bytes(), "empty window"},
        {"PolylineCountBeyondRecord",
         WmfBytes().Record(wmf::META_POLYLINE, {5, 0, 0, 10, 10}).Bytes(),
         "fewer than its 5 points"},
        {"PolygonNegativeCount", WmfBytes().Record(wmf::META_POLYGON, {-1}).Bytes(),
         "negative number of points"},
        {"TextLongerThanRecord", WmfBytes().Record(wmf::META_TEXTOUT, {40, 0x4241, 0, 0}).Bytes(),
         "shorter than its text of 40"},
        {"TextNegativeLength", WmfBytes().Record(wmf::META_TEXTOUT, {-2, 0, 0}).Bytes(),
         "negative text length"},
        {"LineToWithoutPoint", WmfBytes().Record(wmf::META_LINETO, {5}).Bytes(), "too short"},
        {"PenTooShort", WmfBytes().Objects(1).Record(wmf::META_CREATEPENINDIRECT, {0, 1}).Bytes(),
         "too short"},
        {"ObjectTableFull",
         WmfBytes()
             .Objects(1)
             .Record(wmf::META_CREATEBRUSHINDIRECT, {0, 0, 0, 0})
             .Record(wmf::META_CREATEBRUSHINDIRECT, {0, 0, 0, 0})
             .Bytes(),
         "no free place in the object table of 1"},
        {"SelectBeyondTable", WmfBytes().Objects(2).Record(wmf::META_SELECTOBJECT, {7}).Bytes(),
         "names object 7, but the object table has 2 places"},
        {"SelectDeletedObject",
         WmfBytes()
             .Objects(1)
             .Record(wmf::META_CREATEBRUSHINDIRECT, {0, 0, 0, 0})
             .Record(wmf::META_DELETEOBJECT, {0})
             .Record(wmf::META_SELECTOBJECT, {0})
             .Bytes(),
         "names object 0, which does not exist"},
    };
    return cases;
}

void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.name;
}

class DamageTest : public testing::TestWithParam<DamageCase> {};

TEST_P(DamageTest, IsRejectedWithItsReason) {
    const MetafileLoadResult r = Metafile::FromBytes(GetParam().bytes, QStringLiteral("d.wmf"));
    ASSERT_FALSE(r.Ok());
    EXPECT_TRUE(r.error.contains(QLatin1String(GetParam().reason))) << r.error.toStdString();
    EXPECT_TRUE(r.error.startsWith(QStringLiteral("d.wmf "))) << r.error.toStdString();
    EXPECT_TRUE(r.metafile.IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Metafile, DamageTest, testing::ValuesIn(DamageCases()),
                         [](const testing::TestParamInfo<DamageCase>& info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------------------------
// Reading and playing

TEST(MetafileTest, MissingFileNamesIt) {
    const MetafileLoadResult r = Metafile::Load(QStringLiteral("/nonexistent/ActivePI9.wmf"));
    ASSERT_FALSE(r.Ok());
    EXPECT_TRUE(r.error.contains(QStringLiteral("ActivePI9.wmf"))) << r.error.toStdString();
}

TEST(MetafileTest, UnknownRecordsAreSkippedByTheirSize) {
    WmfBytes w = FilledSquare();
    w.Record(0x0626, {1, 2, 3, 4, 5})  // a record we never draw, with parameters
        .Record(wmf::META_LINETO, {10, 10});
    const MetafileLoadResult r = Metafile::FromBytes(w.Bytes());
    ASSERT_TRUE(r.Ok()) << r.error.toStdString();
    EXPECT_EQ(r.metafile.SkippedRecords(), 1);
    ASSERT_FALSE(r.metafile.Records().empty());
    EXPECT_TRUE(std::holds_alternative<wmf::LineTo>(r.metafile.Records().back()));
}

// The window is stretched onto the target whatever its aspect, and nothing spills over.
TEST(MetafileTest, WindowIsStretchedOntoTheTarget) {
    for (bool placeable : {true, false}) {
        SCOPED_TRACE(placeable ? "placeable" : "plain");
        const MetafileLoadResult r = Metafile::FromBytes(FilledSquare().Bytes(placeable));
        ASSERT_TRUE(r.Ok()) << r.error.toStdString();
        EXPECT_EQ(r.metafile.Placeable(), placeable);
        EXPECT_EQ(r.metafile.Frame(), QRect(0, 0, 100, 100));
        const QRect target(20, 10, 60, 30);
        const QImage image = Render(r.metafile, QSize(100, 60), target);
        EXPECT_EQ(InkBounds(image), target);
        EXPECT_EQ(InkIn(image, target), target.width() * target.height());
    }
}

// A plain metafile without any window is framed by what it draws.
TEST(MetafileTest, PlainFileWithoutWindowIsFramedByItsDrawing) {
    WmfBytes w;
    w.Record(wmf::META_MOVETO, {-50, 200}).Record(wmf::META_LINETO, {150, 600});
    const MetafileLoadResult r = Metafile::FromBytes(w.Bytes(false));
    ASSERT_TRUE(r.Ok()) << r.error.toStdString();
    EXPECT_EQ(r.metafile.Frame(), QRect(200, -50, 400, 200));
}

TEST(MetafileTest, RecordsAreDecodedInTheFilesOrder) {
    WmfBytes w;
    w.Objects(1)
        .Record(wmf::META_CREATEPENINDIRECT, {wmf::kPenSolid, 7, 0, 0x00FF, 0x0000})
        .Record(wmf::META_SELECTOBJECT, {0})
        .Record(wmf::META_RECTANGLE, {40, 30, 20, 10})
        .Record(wmf::META_ARC, {1, 2, 3, 4, 40, 30, 20, 10})
        .Record(wmf::META_TEXTOUT, {3, 0x4241, 0x0043, 9, 8})
        .Record(wmf::META_POLYLINE, {2, 1, 2, 3, 4});
    const MetafileLoadResult r = Metafile::FromBytes(w.Bytes());
    ASSERT_TRUE(r.Ok()) << r.error.toStdString();
    const auto& recs = r.metafile.Records();
    ASSERT_EQ(recs.size(), 6u);
    const auto& pen = std::get<wmf::CreatePen>(recs[0]);
    EXPECT_EQ(pen.width, 7);
    EXPECT_EQ(pen.color, 0x0000FFu);
    EXPECT_EQ(std::get<wmf::Rectangle>(recs[2]).rect, (wmf::Rect{10, 20, 30, 40}));
    const auto& arc = std::get<wmf::Arc>(recs[3]);
    EXPECT_EQ(arc.bounds, (wmf::Rect{10, 20, 30, 40}));
    EXPECT_EQ(arc.start, (wmf::Point{4, 3}));
    EXPECT_EQ(arc.end, (wmf::Point{2, 1}));
    const auto& text = std::get<wmf::TextOut>(recs[4]);
    EXPECT_EQ(text.text, "ABC");
    EXPECT_EQ(text.at, (wmf::Point{8, 9}));
    EXPECT_EQ(std::get<wmf::Polyline>(recs[5]).points, (std::vector<wmf::Point>{{1, 2}, {3, 4}}));
}

// The caller draws its caption right after the picture with its own pen, brush and font.
TEST(MetafileTest, PlayLeavesTheCanvasAsItWas) {
    const MetafileLoadResult r = Metafile::Load(DataPath(QStringLiteral("ActiveLL4.wmf")));
    ASSERT_TRUE(r.Ok()) << r.error.toStdString();
    QImage image(200, 160, QImage::Format_RGB32);
    QPainter painter(&image);
    Canvas canvas(painter);
    QFont font(QStringLiteral("Arial Black"));
    font.setPointSize(12);
    canvas.SetPen(Qt::red, 3);
    canvas.SetBrush(Qt::blue);
    canvas.SetFont(font);
    canvas.SetFontColor(Qt::green);
    canvas.MoveTo(7, 9);
    const QTransform before = painter.worldTransform();
    r.metafile.Play(canvas, QRect(10, 10, 180, 140));
    EXPECT_EQ(canvas.PenColor(), QColor(Qt::red));
    EXPECT_EQ(canvas.PenWidth(), 3);
    EXPECT_FALSE(canvas.PenNone());
    EXPECT_FALSE(canvas.PenRoundCaps());
    EXPECT_FALSE(canvas.BrushClear());
    EXPECT_EQ(canvas.BrushColor(), QColor(Qt::blue));
    EXPECT_EQ(canvas.Font(), font);
    EXPECT_EQ(canvas.FontColor(), QColor(Qt::green));
    EXPECT_EQ(canvas.PenPos(), QPoint(7, 9));
    EXPECT_EQ(painter.worldTransform(), before);
    EXPECT_FALSE(painter.hasClipping());
}

// Found by fuzzing: text in a window mapped 18 times wider and 80 times flatter made Qt's glyph
// cache read through a null pointer. Text stretched that unevenly is drawn as outlines.
TEST(MetafileTest, UnevenlyStretchedTextIsDrawnSafely) {
    struct Case {
        std::int16_t extX, extY, height;
        bool visible;  // whether a glyph of that shape can show inside the 56 x 42 target
    };
    for (const Case c : {Case{3, 3392, -92, false}, Case{56, 168, -40, true}}) {
        SCOPED_TRACE(c.extX);
        WmfBytes w;
        w.Objects(1)
            .Record(wmf::META_SETWINDOWORG, {0, 0})
            .Record(wmf::META_SETWINDOWEXT, {c.extY, c.extX})
            .Record(wmf::META_CREATEFONTINDIRECT,
                    {c.height, 0, 0, 0, 400, 0, 0, 0, 0, 0x7241, 0x6169, 0x006C})  // "Arial"
            .Record(wmf::META_SELECTOBJECT, {0})
            .Record(wmf::META_TEXTOUT, {2, 0x6455, 0, 0});  // "Ud" at the origin
        const MetafileLoadResult r = Metafile::FromBytes(w.Bytes(false));
        ASSERT_TRUE(r.Ok()) << r.error.toStdString();
        const QImage image = Render(r.metafile, QSize(64, 48), QRect(4, 3, 56, 42));
        if (c.visible) {
            EXPECT_GT(InkIn(image, QRect(4, 3, 56, 42)), 10);
        }
        EXPECT_EQ(InkIn(image, QRect(0, 45, 64, 3)), 0);  // clipped to the target
    }
}

TEST(MetafileTest, EmptyDrawingPlaysNothing) {
    const Metafile empty;
    EXPECT_TRUE(empty.IsEmpty());
    const QImage image = Render(empty, QSize(40, 40), QRect(0, 0, 40, 40));
    EXPECT_TRUE(InkBounds(image).isEmpty());
}

}  // namespace
}  // namespace pw
