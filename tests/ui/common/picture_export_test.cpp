// The export mechanism on its own: the kind from the file name, each format written from one
// paint routine and read back by an independent reader (QImage, QSvgRenderer, pdftotext), the
// refusals and the failed writes that must leave no file behind.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include <ostream>

#include "ExportSupport.h"
#include "paint/Canvas.h"
#include "platform/Dialogs.h"
#include "ui/common/PictureExport.h"

namespace pw::test {
namespace {

struct KindCase {
    const char* name;
    std::optional<ExportKind> kind;
};

TEST(ExportKind, ComesFromTheExtensionWhateverItsCase) {
    const KindCase cases[] = {
        {"plot.png", ExportKind::Png},
        {"PLOT.PNG", ExportKind::Png},
        {"a/b.c/plot.svg", ExportKind::Svg},
        {"plot.Pdf", ExportKind::Pdf},
        {"trace.csv", ExportKind::Csv},
        {"plot.jpg", std::nullopt},
        {"plot", std::nullopt},
        {"plot.png.txt", std::nullopt},
        {"png", std::nullopt},
        {"", std::nullopt},
    };
    for (const KindCase& c : cases)
        EXPECT_EQ(ExportKindOf(QString::fromLatin1(c.name)), c.kind) << c.name;
}

// A picture whose content is known: white, a red horizontal line across the middle, a blue
// filled square at the top left, and a text.
constexpr int kW = 200;
constexpr int kH = 120;
Picture KnownPicture() {
    return Picture{QSize(kW, kH), [](Canvas& c) {
                       c.SetPen(QColor(255, 0, 0), 3);
                       c.MoveTo(0, 60);
                       c.LineTo(kW, 60);
                       c.SetPenNone();
                       c.SetBrush(QColor(0, 0, 255));
                       c.FillRect(QRect(10, 10, 20, 20));
                       QFont f("Arial");
                       f.setPointSize(10);
                       c.SetFont(f);
                       c.SetFontColor(Qt::black);
                       c.SetBrushClear();
                       c.TextOut(40, 80, QStringLiteral("Phase margin"));
                   }};
}

TEST(PictureExport, PngDecodesWithThePictureSizeAndItsPixels) {
    QTemporaryDir dir;
    const QString file = dir.filePath("p.png");
    ASSERT_EQ(WritePicture(file, ExportKind::Png, KnownPicture()), QString());
    QImage image(file);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(kW, kH));
    EXPECT_EQ(image.pixelColor(100, 60), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(20, 20), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(150, 20), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(150, 100), QColor(Qt::white));
}

TEST(PictureExport, SvgParsesAndHoldsTheLineAndTheText) {
    QTemporaryDir dir;
    const QString file = dir.filePath("p.svg");
    ASSERT_EQ(WritePicture(file, ExportKind::Svg, KnownPicture()), QString());
    QSvgRenderer renderer(file);
    ASSERT_TRUE(renderer.isValid());
    EXPECT_EQ(renderer.viewBox(), QRect(0, 0, kW, kH));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString svg = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(svg.contains("#ff0000")) << "the red line's stroke";
    EXPECT_TRUE(svg.contains("Phase margin"));
    // Drawn back, the line is where it was painted.
    QImage back(kW, kH, QImage::Format_RGB32);
    back.fill(Qt::white);
    QPainter painter(&back);
    renderer.render(&painter);
    painter.end();
    EXPECT_GT(back.pixelColor(100, 60).red(), 200);
    EXPECT_LT(back.pixelColor(100, 60).green(), 60);
}

TEST(PictureExport, PdfIsOnePageOfThePictureWithItsText) {
    QTemporaryDir dir;
    const QString file = dir.filePath("p.pdf");
    ASSERT_EQ(WritePicture(file, ExportKind::Pdf, KnownPicture()), QString());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(5) == "%PDF-");
    const std::optional<QString> text = PdfText(file);
    if (!text)
        GTEST_SKIP() << "pdftotext is not available";
    EXPECT_TRUE(text->contains("Phase margin")) << text->toStdString();
}

TEST(PictureExport, CsvHoldsWhatTheWriterWrote) {
    QTemporaryDir dir;
    const QString file = dir.filePath("d.csv");
    ASSERT_EQ(WriteCsvFile(file,
                           [](std::ostream& out) {
                               out << "a,b\n1,2\n";
                               return true;
                           }),
              QString());
    EXPECT_EQ(FileLines(file), QStringList({"a,b", "1,2"}));
}

// A folder that does not exist, a name that is a folder: the reason comes back and nothing is
// left under the name or beside it.
TEST(PictureExport, FailedWritesLeaveNoFile) {
    QTemporaryDir dir;
    const QString missing = dir.filePath("no-such-folder/p.png");
    for (ExportKind kind : {ExportKind::Png, ExportKind::Svg, ExportKind::Pdf}) {
        EXPECT_NE(WritePicture(missing, kind, KnownPicture()), QString());
        EXPECT_FALSE(QFileInfo::exists(missing));
    }
    EXPECT_NE(WriteCsvFile(dir.filePath("no-such-folder/d.csv"),
                           [](std::ostream& out) {
                               out << "x\n";
                               return true;
                           }),
              QString());
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.png"));
    EXPECT_NE(WritePicture(dir.filePath("taken.png"), ExportKind::Png, KnownPicture()), QString());
    EXPECT_TRUE(QFileInfo(dir.filePath("taken.png")).isDir());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// A writer that gives up keeps the file that was there as it was.
TEST(PictureExport, AnAbandonedCsvKeepsTheOldFile) {
    QTemporaryDir dir;
    const QString file = dir.filePath("d.csv");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old\n");
    }
    EXPECT_NE(WriteCsvFile(file,
                           [](std::ostream& out) {
                               out << "half";
                               return false;
                           }),
              QString());
    EXPECT_EQ(FileLines(file), QStringList({"old"}));
}

TEST(PictureExport, AnEmptyPictureIsNotWritten) {
    QTemporaryDir dir;
    const QString file = dir.filePath("p.png");
    EXPECT_NE(WritePicture(file, ExportKind::Png, Picture{QSize(0, 10), [](Canvas&) {}}),
              QString());
    EXPECT_FALSE(QFileInfo::exists(file));
}

class RunExportTest : public ::testing::Test {
  protected:
    ExportSources Sources() {
        ExportSources s;
        s.dialogCaption = "Export Test";
        s.presetName = "test.png";
        s.picture = KnownPicture();
        s.csv = [](std::ostream& out) {
            out << "x\n";
            return true;
        };
        return s;
    }
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
};

TEST_F(RunExportTest, CancelWritesNothingAndSaysNothing) {
    EXPECT_EQ(RunExport(dialogs, Sources()), QString());
    ASSERT_EQ(dialogs.saveCalls.size(), 1u);
    EXPECT_EQ(dialogs.saveCalls[0].caption, "Export Test");
    EXPECT_EQ(dialogs.saveCalls[0].preset, "test.png");
    EXPECT_TRUE(dialogs.saveCalls[0].filter.contains("*.svg"));
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(RunExportTest, AnUnknownExtensionIsRefusedWithAMessage) {
    const QString file = dir.filePath("plot.jpg");
    dialogs.saveAnswers = {file};
    EXPECT_EQ(RunExport(dialogs, Sources()), QString());
    EXPECT_FALSE(QFileInfo::exists(file));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, UnknownExportTypeText(file));
    EXPECT_TRUE(dialogs.messages[0].text.contains(".png, .svg, .pdf or .csv"));
}

TEST_F(RunExportTest, EachKindGoesToItsWriter) {
    for (const char* name : {"a.png", "a.svg", "a.pdf", "a.csv"}) {
        const QString file = dir.filePath(name);
        dialogs.saveAnswers = {file};
        EXPECT_EQ(RunExport(dialogs, Sources()), file);
        ASSERT_TRUE(QFileInfo::exists(file)) << name;
    }
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_FALSE(QImage(dir.filePath("a.png")).isNull());
    EXPECT_TRUE(QSvgRenderer(dir.filePath("a.svg")).isValid());
    EXPECT_EQ(FileLines(dir.filePath("a.csv")), QStringList({"x"}));
}

TEST_F(RunExportTest, AFailedWriteIsReported) {
    const QString file = dir.filePath("gone/a.pdf");
    dialogs.saveAnswers = {file};
    EXPECT_EQ(RunExport(dialogs, Sources()), QString());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith(QDir::toNativeSeparators(file)));
    EXPECT_TRUE(dialogs.messages[0].text.contains("could not be written"));
}

TEST_F(RunExportTest, TheParameterFileIsNeverWrittenOver) {
    // A parameter file with a name the export takes (.csv), chosen through another spelling.
    const QString params = dir.filePath("settings.csv");
    {
        QFile f(params);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kept\n");
    }
    QDir(dir.path()).mkdir("sub");
    ExportSources s = Sources();
    s.paramsFile = params.toStdString();
    const QString chosen = dir.filePath("sub/../settings.csv");
    dialogs.saveAnswers = {chosen};
    EXPECT_EQ(RunExport(dialogs, s), QString());
    EXPECT_EQ(FileLines(params), QStringList({"kept"}));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, ParamsFileTargetText(chosen));
    EXPECT_TRUE(dialogs.messages[0].text.contains("is the parameter file"));
}

TEST_F(RunExportTest, NoDataMeansNoCsv) {
    ExportSources s = Sources();
    s.csv = nullptr;
    const QString file = dir.filePath("a.csv");
    dialogs.saveAnswers = {file};
    EXPECT_EQ(RunExport(dialogs, s), QString());
    EXPECT_FALSE(QFileInfo::exists(file));
    ASSERT_EQ(dialogs.messages.size(), 1u);
}

}  // namespace
}  // namespace pw::test
