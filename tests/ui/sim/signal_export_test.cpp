// Exporting the signal display: the picture from its paint routine as PNG, SVG and PDF, the
// trace as recorded as CSV (time from the record spacing, both signals), and the message when
// there is no run to export.

#include <QAction>
#include <QFile>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include <map>

#include "../common/ExportSupport.h"
#include "SimulFixture.h"
#include "paint/Canvas.h"
#include "paint/SignalDisplay.h"
#include "ui/common/PictureExport.h"

namespace pw::test {
namespace {

class SignalExport : public SimulFixture {
  protected:
    void RunLoop(Loop loop) {
        Configure(loop);
        Open();
        Set("EditSimulT", "0.002");
        const auto messages = Run();
        ASSERT_EQ(panel->LastRunOutcome(), SimulationPanel::RunOutcome::Done);
        ASSERT_NE(panel->Display(), nullptr);
    }
    // "Export Signals..." of the Simul menu, answered with the file name.
    QString Export(const QString& name) {
        const QString file = dir.filePath(name);
        dialogs.Clear();
        dialogs.saveAnswers = {file};
        QAction* action = Find<QAction>(window.get(), "exportSignalsAction");
        if (action)
            action->trigger();
        return file;
    }
    QTemporaryDir dir;
};

TEST_F(SignalExport, WithoutARunAMessageSaysSoAndNoDialogOpens) {
    Open();
    Export("none.png");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.LastMessage().text, SimulationPanel::kNothingToExport);
    EXPECT_TRUE(dialogs.saveCalls.empty());
}

struct CsvCase {
    Loop loop;
    const char* header;
};

void PrintTo(const CsvCase& c, std::ostream* os) {
    PrintTo(c.loop, os);
}

class SignalCsv : public SignalExport, public ::testing::WithParamInterface<CsvCase> {};

TEST_P(SignalCsv, IsTheTraceAsRecorded) {
    RunLoop(GetParam().loop);
    const QStringList lines = FileLines(Export("trace.csv"));
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    const FloatVectorType& trace = panel->Engine().Trace();
    const double dt = panel->Engine().RecordSpacing();
    ASSERT_GT(trace.size(), 2u);
    ASSERT_EQ(lines.size(), static_cast<int>(trace.size()) + 1);
    EXPECT_EQ(lines[0], GetParam().header);
    for (std::size_t i : {std::size_t{0}, trace.size() / 2, trace.size() - 1}) {
        const QStringList cols = lines[static_cast<int>(i) + 1].split(',');
        ASSERT_EQ(cols.size(), 3);
        EXPECT_NEAR(cols[0].toDouble(), static_cast<double>(i) * dt, 1e-9 * (1 + i * dt));
        EXPECT_FLOAT_EQ(cols[1].toFloat(), trace[i].first) << i;
        EXPECT_FLOAT_EQ(cols[2].toFloat(), trace[i].second) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Loops, SignalCsv,
                         ::testing::Values(CsvCase{Loop::LPLL, "t_s,Ud_V,Uf_V"},
                                           CsvCase{Loop::ADPLLJK, "t_s,Theta_E_deg,delta_f2_Hz"}),
                         ::testing::PrintToStringParamName());

// The part of `image` in `rows` (top and bottom rows included) and `columns`.
QImage Part(const QImage& image, int top, int bottom, int left, int right) {
    return image.copy(QRect(QPoint(left, top), QPoint(right, bottom)));
}

// The plot area with its axis titles: "Ud [mV]" over the left of the plot in the first curve's
// colour, "Uf [mV]" over its right in the second's, "t [ms]" under its right end in the tick
// labels' colour. The picture once was the plot area alone, and the titles fell outside it.
TEST_F(SignalExport, PngIsThePlotWithItsAxisTitlesAsTheScreenShowsIt) {
    RunLoop(Loop::LPLL);
    const QImage image(Export("plot.png"));
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    ASSERT_FALSE(image.isNull());
    const QRect& r = panel->PlotRect();
    const int band = SignalDisplay::TitleBand(*window->Services().axisFont);
    ASSERT_GT(band, 8);
    EXPECT_EQ(image.size(), QSize(r.right() - r.left() + 1, r.bottom() - r.top() + 1 + 2 * band));
    const PLLParams& p = P();
    const QColor curve1 = ColorFromRef(p.ItemColor[ItemCurve1]);
    const QColor curve2 = ColorFromRef(p.ItemColor[ItemCurve2]);
    const QColor labels = ColorFromRef(p.ItemColor[ItemAxisTickLabels]);
    const int w = image.width();
    const int h = image.height();
    // The curves in the plot, in the colours the options give them.
    const QImage plot = Part(image, band, h - 1 - band, 0, w - 1);
    EXPECT_GT(CountColour(plot, curve1), 20);
    EXPECT_GT(CountColour(plot, curve2), 20);
    // The titles in the rows above and below it.
    EXPECT_GT(CountColour(Part(image, 0, band - 1, 0, w / 3), curve1), 5) << "Ud title";
    EXPECT_GT(CountColour(Part(image, 0, band - 1, 2 * w / 3, w - 1), curve2), 5) << "Uf title";
    EXPECT_GT(CountColour(Part(image, h - band, h - 1, 2 * w / 3, w - 1), labels), 5)
        << "time title";
    EXPECT_EQ(CountColour(Part(image, h - band, h - 1, 0, w / 3), labels), 0)
        << "the time title stands at the right";
}

// The SVG holds the three titles as text, each inside the picture.
TEST_F(SignalExport, SvgHoldsTheAxisTitlesInsideThePicture) {
    RunLoop(Loop::LPLL);
    const QString svg = Export("plot.svg");
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    QSvgRenderer renderer(svg);
    ASSERT_TRUE(renderer.isValid());
    // The picture's own coordinates; the titles' text positions are in them.
    const QSizeF size = renderer.viewBoxF().size();
    ASSERT_FALSE(size.isEmpty());
    QFile f(svg);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    const QRegularExpression element(QStringLiteral(
        R"re(<text[^>]*\sx="([-0-9.]+)"[^>]*\sy="([-0-9.]+)"[^>]*>([^<]*)</text>)re"));
    std::map<QString, QPointF> titles;
    for (auto it = element.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        titles[m.captured(3).trimmed()] =
            QPointF(m.captured(1).toDouble(), m.captured(2).toDouble());
    }
    for (const char* title : {"Ud [mV]", "Uf [mV]", "t [ms]"}) {
        ASSERT_TRUE(titles.count(QString::fromLatin1(title))) << title << "\n"
                                                              << text.left(2000).toStdString();
        const QPointF at = titles[QString::fromLatin1(title)];
        EXPECT_GE(at.y(), 0.0) << title;
        EXPECT_LE(at.y(), size.height()) << title;
        EXPECT_GE(at.x(), 0.0) << title;
        EXPECT_LT(at.x(), size.width()) << title;
    }
}

TEST_F(SignalExport, SvgAndPdfAreWritten) {
    RunLoop(Loop::LPLL);
    const QString svg = Export("plot.svg");
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    EXPECT_TRUE(QSvgRenderer(svg).isValid());
    QFile f(svg);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // Both curves are strokes in their colours.
    for (int item : {ItemCurve1, ItemCurve2}) {
        const QString stroke = "stroke=\"" + ColorFromRef(P().ItemColor[item]).name() + "\"";
        EXPECT_TRUE(text.contains(stroke)) << stroke.toStdString();
    }
    const QString pdf = Export("plot.pdf");
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    QFile g(pdf);
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    EXPECT_TRUE(g.read(5) == "%PDF-");
}

}  // namespace
}  // namespace pw::test
