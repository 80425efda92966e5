// The Bode window's export and printing: the picture as PNG, SVG and PDF from the window's
// paint routine, the points as CSV against the computation, and the printed page as vectors
// without the window's controls or grey background.

#include <QFile>
#include <QPlainTextEdit>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include "../TestHelpers.h"
#include "../common/ExportSupport.h"
#include "../design/DesignWindowsFixture.h"
#include "core/bode/BodeData.h"
#include "core/design/DesignSummary.h"
#include "paint/BodePaint.h"
#include "ui/common/PictureExport.h"

namespace pw::test {
namespace {

class BodeExport : public DesignWindows {
  protected:
    void SetUp() override {
        DesignWindows::SetUp();
        Create();
        Open();
        SetEdit(bodeWindow, "EditBodefMin", "1000");
        SetEdit(bodeWindow, "EditBodefMax", "1000000");
        SetEdit(bodeWindow, "EditBodeNumPoints", "20");
        Click(designDialog.get(), "ButtonFiltDesignPlotBode");
        ASSERT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
        ASSERT_NE(bodeWindow->Data(), nullptr);
    }
    // "Export..." answered with the file name.
    QString Export(const QString& name) {
        const QString file = dir.filePath(name);
        dialogs.saveAnswers = {file};
        Click(bodeWindow, "exportButton");
        return file;
    }
    QTemporaryDir dir;
};

TEST_F(BodeExport, PngIsThePlotWithBothCurvesOnWhite) {
    const QImage image(Export("bode.png"));
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), bodeWindow->PictureSize());
    EXPECT_EQ(image.width(), bodeWindow->PrintSource().width());
    EXPECT_GT(image.height(), bodeWindow->frequencyMemo->geometry().bottom());
    const BodePlotRect& r = bodeWindow->PlotRect();
    // The frame's top line, the white inside, the curves in their colours.
    EXPECT_EQ(image.pixelColor((r.PlotLeft + r.PlotRight) / 2, r.PlotTop), kBodeFrameColor);
    EXPECT_GT(CountColour(image, kBodeOpenColor), 50);
    EXPECT_GT(CountColour(image, kBodeClosedColor), 50);
    // Left of the plot, where the window shows its grey face, the picture is white.
    EXPECT_EQ(image.pixelColor(2, r.PlotMiddle), QColor(Qt::white));
    // (Anti-aliased text edges may pass through it: a few pixels, not an area.)
    EXPECT_LT(CountColour(image, bodeWindow->palette().color(QPalette::Button), 2),
              image.width() * image.height() / 100);
}

TEST_F(BodeExport, SvgParsesAndHoldsTheCurvesPaths) {
    const QString file = Export("bode.svg");
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    QSvgRenderer renderer(file);
    ASSERT_TRUE(renderer.isValid());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString svg = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(svg.contains("stroke=\"#ff0000\"")) << "open loop";
    EXPECT_TRUE(svg.contains("stroke=\"#008000\"")) << "closed loop";
    EXPECT_TRUE(svg.contains("<polyline") || svg.contains("<path"));
    EXPECT_TRUE(svg.contains("Magnitude [db]"));
}

TEST_F(BodeExport, PdfHoldsTheAxisTitlesAndTheSummaries) {
    const QString file = Export("bode.pdf");
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    const std::optional<QString> text = PdfText(file);
    if (!text)
        GTEST_SKIP() << "pdftotext is not available";
    EXPECT_TRUE(text->contains("Magnitude [db]"));
    EXPECT_TRUE(text->contains("Phase [deg]"));
    EXPECT_TRUE(text->contains("Red: open loop"));
    // The first line of the configuration memo is in the picture as text.
    const QString memo =
        QString::fromStdString(ConfigSummaryText(params, designDialog->CurrentLoopConfig()))
            .section('\n', 0, 0)
            .trimmed();
    ASSERT_FALSE(memo.isEmpty());
    EXPECT_TRUE(text->simplified().contains(memo.simplified())) << memo.toStdString();
}

TEST_F(BodeExport, CsvHasAHeaderAndOneRowPerPointOfTheComputation) {
    const QStringList lines = FileLines(Export("bode.csv"));
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    const BodeData& d = *bodeWindow->Data();
    QStringList rows;
    for (const QString& l : lines)
        if (!l.startsWith('#'))
            rows << l;
    ASSERT_EQ(rows.size(), static_cast<int>(d.NumPoints) + 1);
    EXPECT_EQ(rows[0], "f_Hz,open_loop_dB,open_loop_deg,closed_loop_dB,closed_loop_deg");
    // Three decades of 20 points from 1 kHz: the frequencies are 10^(3 + k/20).
    for (int k : {0, static_cast<int>(d.NumPoints) - 1}) {
        const QStringList cols = rows[k + 1].split(',');
        ASSERT_EQ(cols.size(), 5);
        EXPECT_NEAR(cols[0].toDouble(), std::pow(10.0, 3.0 + k / 20.0),
                    1e-4 * std::pow(10.0, 3.0 + k / 20.0));
        const float values[] = {d.BodeOpenDb[k], d.BodeOpenPhase[k], d.BodeClosedDb[k],
                                d.BodeClosedPhase[k]};
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(cols[i + 1].toDouble(), values[i], 1e-4 * (1 + std::abs(values[i])))
                << k << " " << i;
    }
}

TEST_F(BodeExport, AnUnknownTypeIsRefusedAndNothingWritten) {
    const QString file = Export("bode.bmp");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.LastMessage().text, UnknownExportTypeText(file));
    EXPECT_FALSE(QFileInfo::exists(file));
}

TEST_F(BodeExport, PrintIsThePictureAsVectorsWithoutTheGreyWindow) {
    const QString pdf = dir.filePath("print.pdf");
    printer.SetOutputPdf(pdf);
    dialogs.printAnswers = {true};
    Click(bodeWindow, "ButtonBodePrint");
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    const std::optional<QString> text = PdfText(pdf);
    if (!text)
        GTEST_SKIP() << "pdftotext is not available";
    EXPECT_TRUE(text->contains("Magnitude [db]"));
    EXPECT_TRUE(text->contains("Green: closed loop"));
    const QImage page = RasterizePdf(pdf, dir);
    ASSERT_FALSE(page.isNull());
    EXPECT_TRUE(InsideCentral80(InkBox(page), page.size()));
    // The window's grey face covered most of the old printout; none of it is left.
    EXPECT_LT(CountColour(page, bodeWindow->palette().color(QPalette::Button), 2),
              page.width() * page.height() / 100);
    EXPECT_GT(CountColour(page, kBodeOpenColor, 60), 0);
}

}  // namespace
}  // namespace pw::test
