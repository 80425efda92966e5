// The schematic window's export and printing: the drawing with its caption and the parts'
// values as PNG, SVG and PDF, the component table as CSV as the fields show it, and the
// printed page as vectors with the sections' right border whole.

#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include <sstream>

#include "../TestHelpers.h"
#include "../common/ExportSupport.h"
#include "../design/DesignWindowsFixture.h"
#include "core/schematic/ComponentTable.h"
#include "ui/common/PictureExport.h"

namespace pw::test {
namespace {

class SchematicExport : public DesignWindows {
  protected:
    // Opens the schematic of the configuration and calculates its parts.
    void Calculate() {
        Create();
        Open();
        Click(designDialog.get(), "ButtonFiltDesignSchematic");
        Click(schematicWindow, "ButtonSchemaCalculate");
        ASSERT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    }
    QString Export(const QString& name) {
        const QString file = dir.filePath(name);
        dialogs.saveAnswers = {file};
        Click(schematicWindow, "exportButton");
        return file;
    }
    QString FieldText(const char* field) {
        return Find<QLabel>(schematicWindow, field)->text().trimmed();
    }
    QTemporaryDir dir;
};

// Order 5 with an active lead-lag filter shows both sections: C1, C2, R1, R2 then C4, C5,
// R4, R5 (C3 belongs to other filters).
TEST_F(SchematicExport, CsvIsTheTableAsTheFieldsShowIt) {
    config.order = 5;
    config.filter = LoopFilterType::ActiveLL;
    Calculate();
    const QStringList lines = FileLines(Export("parts.csv"));
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0], "designator,value,unit");
    QStringList designators;
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList cols = lines[i].split(',');
        ASSERT_EQ(cols.size(), 3) << lines[i].toStdString();
        designators << cols[0];
        if (cols[0] == "C1") {
            EXPECT_EQ(cols[1], EditText(schematicWindow, "EditSchemaC1Val").trimmed());
            EXPECT_EQ(cols[2], schematicWindow->lbSchemaC1Unit->currentItem()->text());
        } else if (cols[0] != "C4") {
            // The field's text is the value, a blank and the unit.
            const QString field = FieldText(("stSchema" + cols[0] + "Val").toLatin1().constData());
            EXPECT_EQ(cols[1] + " " + cols[2], field);
            EXPECT_FALSE(cols[1].isEmpty()) << cols[0].toStdString();
        }
    }
    QStringList expected;
    for (const char* name : {"C1", "C2", "C3", "R1", "R2", "C4", "C5", "R4", "R5"})
        if (Shown(schematicWindow, QStringLiteral("stSchema") + name))
            expected << name;
    EXPECT_EQ(designators, expected);
    EXPECT_TRUE(designators.contains("R5"));
}

TEST_F(SchematicExport, PngShowsTheDrawingAndTheWholeRightBorder) {
    config.order = 5;
    config.filter = LoopFilterType::ActiveLL;
    Calculate();
    const QImage image(Export("schematic.png"));
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    ASSERT_FALSE(image.isNull());
    const QRect source = schematicWindow->PictureSource();
    EXPECT_EQ(image.size(), source.size());
    // The sections' frames: their right edge lies inside the picture, drawn black.
    const QRect box = schematicWindow->section1Box->geometry().translated(-source.topLeft());
    ASSERT_LT(box.right(), image.width());
    EXPECT_EQ(image.pixelColor(box.right(), box.center().y()), QColor(Qt::black));
    // The drawing has ink; the window's grey is nowhere.
    const QRect draw = schematicWindow->DrawingRect().translated(-source.topLeft());
    EXPECT_GT(CountColour(image.copy(draw), QColor(Qt::white)), 0);
    EXPECT_LT(CountColour(image.copy(draw), QColor(Qt::white)), draw.width() * draw.height());
    // (Anti-aliased text edges may pass through it: a few pixels, not an area.)
    EXPECT_LT(CountColour(image, schematicWindow->palette().color(QPalette::Button), 2),
              image.width() * image.height() / 100);
}

TEST_F(SchematicExport, SvgAndPdfCarryTheValuesAsText) {
    Calculate();
    const QString r1 = FieldText("stSchemaR1Val");
    ASSERT_FALSE(r1.isEmpty());
    const QString svg = Export("schematic.svg");
    ASSERT_TRUE(QSvgRenderer(svg).isValid());
    QFile f(svg);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains(r1));
    const std::optional<QString> text = PdfText(Export("schematic.pdf"));
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    if (!text)
        GTEST_SKIP() << "pdftotext is not available";
    EXPECT_TRUE(text->contains(r1)) << text->toStdString();
    EXPECT_TRUE(text->simplified().contains(schematicWindow->CaptionText().simplified()))
        << schematicWindow->CaptionText().toStdString();
}

TEST_F(SchematicExport, PrintKeepsTheRightBorderAndLeavesTheControlsOut) {
    config.order = 5;
    config.filter = LoopFilterType::ActiveLL;
    Calculate();
    const QString pdf = dir.filePath("print.pdf");
    printer.SetOutputPdf(pdf);
    dialogs.printAnswers = {true};
    Click(schematicWindow, "ButtonSchemaPrint");
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    const QRect source = schematicWindow->PictureSource();
    EXPECT_GT(source.right(), schematicWindow->section1Box->geometry().right());
    const std::optional<QString> text = PdfText(pdf);
    if (!text)
        GTEST_SKIP() << "pdftotext is not available";
    EXPECT_TRUE(text->contains(FieldText("stSchemaR5Val")));
    EXPECT_FALSE(text->contains("Calculate")) << "a button of the window";
    const QImage page = RasterizePdf(pdf, dir);
    ASSERT_FALSE(page.isNull());
    EXPECT_TRUE(InsideCentral80(InkBox(page), page.size()));
}

TEST(ComponentTable, SplitsTheFieldTextAtItsLastBlank) {
    struct Case {
        const char* text;
        const char* value;
        const char* unit;
    };
    const Case cases[] = {
        {"10.0 kOhm", "10.0", "kOhm"},
        {"  1.5 nF  ", "1.5", "nF"},
        {"1.234e-20 Ohm", "1.234e-20", "Ohm"},
        {"                ", "", ""},
        {"", "", ""},
        {"47", "47", ""},
    };
    for (const Case& c : cases) {
        const ComponentRow r = SplitComponentText("R1", c.text);
        EXPECT_EQ(r.designator, "R1");
        EXPECT_EQ(r.value, c.value) << c.text;
        EXPECT_EQ(r.unit, c.unit) << c.text;
    }
}

TEST(ComponentTable, AValueWithADecimalCommaStaysOneField) {
    std::ostringstream out;
    const ComponentRow rows[] = {{"C1", "4,7", "nF"}, {"R1", "say \"x\"", "Ohm"}};
    WriteComponentCsv(out, rows);
    EXPECT_EQ(out.str(), "designator,value,unit\nC1,\"4,7\",nF\nR1,\"say \"\"x\"\"\",Ohm\n");
}

}  // namespace
}  // namespace pw::test
