// Exporting the signal display: the picture from its paint routine as PNG, SVG and PDF, the
// trace as recorded as CSV (time from the record spacing, both signals), and the message when
// there is no run to export.

#include <QAction>
#include <QFile>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include "../common/ExportSupport.h"
#include "SimulFixture.h"
#include "paint/Canvas.h"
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
        QAction* action = Find<QAction>(window.get(), "ExportSignals1");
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

TEST_F(SignalExport, PngIsThePlotAreaAsTheScreenShowsIt) {
    RunLoop(Loop::LPLL);
    const QImage image(Export("plot.png"));
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), panel->Display()->PictureSize());
    const QRect& r = panel->PlotRect();
    EXPECT_EQ(image.size(), QSize(r.right() - r.left() + 1, r.bottom() - r.top() + 1));
    // Both curves in the colours the options give them.
    const PLLParams& p = P();
    EXPECT_GT(CountColour(image, ColorFromRef(p.ItemColor[ItemCurve1])), 20);
    EXPECT_GT(CountColour(image, ColorFromRef(p.ItemColor[ItemCurve2])), 20);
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
