// The Sweep window: a sweep run to the end shows the batch runner's rows for the same grid,
// Cancel keeps a prefix of them, a bad entry is said and runs nothing, the plot draws the
// curve where the rows put it, and the CSV export is the rows `sweep` writes.

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "../common/ExportSupport.h"
#include "../design/DesignWindowsFixture.h"
#include "SweepFixture.h"
#include "core/batch/Measures.h"
#include "core/batch/Seeds.h"
#include "core/params/ParamTable.h"
#include "core/sim/SimulSetup.h"
#include "paint/Canvas.h"
#include "paint/SweepPaint.h"

namespace pw::test {
namespace {

bool SameFigure(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void ExpectSameRows(const std::vector<BatchResult>& shown, const std::vector<BatchResult>& core) {
    ASSERT_EQ(shown.size(), core.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        EXPECT_EQ(shown[i].index, core[i].index);
        EXPECT_EQ(shown[i].outcome.failure, core[i].outcome.failure);
        for (const BatchMeasureName& m : kBatchMeasures) {
            EXPECT_TRUE(SameFigure(BatchMeasureValue(shown[i].measures, m.measure),
                                   BatchMeasureValue(core[i].measures, m.measure)))
                << m.name;
        }
    }
}

struct RunCase {
    const char* name;
    std::vector<std::string> axes;  // as `sweep` takes them
    const char* measure;
    const char* runs;
    const char* seed;
    bool noise;
};

void PrintTo(const RunCase& c, std::ostream* os) {
    *os << c.name;
}

class SweepRunToEnd : public SweepWindowTest, public ::testing::WithParamInterface<RunCase> {};

// What the window runs is what the batch runner gives for the grid the entries say: the same
// keys, values, seeds and noise, row for row, bit for bit.
TEST_P(SweepRunToEnd, RowsEqualTheBatchOfTheSameGrid) {
    const RunCase& c = GetParam();
    const GridAxis a1 = *ParseGridAxis(c.axes[0]).axis;
    Key1(a1.key.c_str(), QString::number(a1.from).toLatin1(), QString::number(a1.to).toLatin1(),
         QString::number(a1.count).toLatin1(), a1.log);
    if (c.axes.size() > 1) {
        const GridAxis a2 = *ParseGridAxis(c.axes[1]).axis;
        Key2(a2.key.c_str(), QString::number(a2.from).toLatin1(), QString::number(a2.to).toLatin1(),
             QString::number(a2.count).toLatin1());
    }
    Measure(c.measure);
    SetEdit(window.get(), "runsEdit", c.runs);
    SetEdit(window.get(), "seedEdit", c.seed);
    window->noiseCheck->setChecked(c.noise);
    RunToEnd();
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    ASSERT_FALSE(window->Running());
    EXPECT_FALSE(window->Cancelled());

    const SweepPlan plan =
        CorePlan(c.axes, c.measure, std::stoul(c.runs), std::stoull(c.seed), c.noise);
    const std::vector<BatchResult> core = CoreRows(plan);
    ASSERT_EQ(core.size(), plan.TotalRuns());
    ExpectSameRows(window->Rows(), core);
    EXPECT_EQ(window->CsvText(), CsvOf(plan, core));
    // Noise comes from each row's own seed, the same one `sweep` prints.
    const std::string csv = window->CsvText();
    for (const BatchResult& r : window->Rows()) {
        const std::string start = "\n" + std::to_string(r.index) + "," +
                                  std::to_string(r.index / plan.runs) + "," +
                                  std::to_string(r.index % plan.runs) + "," +
                                  std::to_string(RunSeedState(plan.seed, r.index)) + ",";
        EXPECT_NE(csv.find(start), std::string::npos) << start;
    }
    EXPECT_EQ(window->progressBar->value(), static_cast<int>(core.size()));
    EXPECT_EQ(window->progressBar->maximum(), static_cast<int>(core.size()));
    EXPECT_TRUE(window->runButton->isEnabled());
    EXPECT_FALSE(window->cancelButton->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Grids, SweepRunToEnd,
    ::testing::Values(RunCase{"OneKey", {"df=100:2000:5"}, "freq-error", "1", "1", false},
                      RunCase{"LogKey", {"df=10:1000:3:log"}, "freq-error", "1", "1", false},
                      RunCase{"NoisyRuns", {"df=200:800:3"}, "phase-rms", "3", "77", true},
                      RunCase{
                          "TwoKeys", {"df=100:1000:3", "SNR=2:20:2"}, "freq-error", "2", "5", true},
                      RunCase{"RecordKey", {"Kd=0.5:2:4"}, "lock-time", "1", "1", false},
                      RunCase{"RecordAndSimulationKeys",
                              {"df=100:1000:3", "K0=20000:40000:2"},
                              "freq-error",
                              "1",
                              "1",
                              false}),
    ::testing::PrintToStringParamName());

// Cancel stops the batch: the rows kept are the first ones of the list, each what the runner
// gives for it alone, and the figures say how many of all there were.
TEST_F(SweepWindowTest, CancelKeepsAConsistentPrefix) {
    Key1("df", "100", "2000", "3000");
    Measure("freq-error");
    Click(window.get(), "runButton");
    ASSERT_TRUE(window->Running());
    EXPECT_FALSE(window->runButton->isEnabled());
    EXPECT_TRUE(window->cancelButton->isEnabled());
    Click(window.get(), "cancelButton");
    window->WaitForEnd();
    ASSERT_FALSE(window->Running());
    ASSERT_TRUE(window->Cancelled());
    const std::vector<BatchResult>& rows = window->Rows();
    ASSERT_LT(rows.size(), 3000u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].index, i);
    }
    EXPECT_NE(window->statusLabel->text().indexOf(
                  QStringLiteral("Cancelled after %1 of 3000").arg(rows.size())),
              -1)
        << window->statusLabel->text().toStdString();
    if (!rows.empty()) {
        const SweepPlan plan = CorePlan({"df=100:2000:3000"}, "freq-error", 1, 1, false);
        PLLParams record;
        SimulEngine engine(&record);
        const BatchResult alone = RunOne(engine, MakeSweepRun(plan, rows.back().index));
        EXPECT_TRUE(SameFigure(BatchMeasureValue(alone.measures, BatchMeasure::FreqError),
                               BatchMeasureValue(rows.back().measures, BatchMeasure::FreqError)));
        EXPECT_EQ(window->CsvText(), CsvOf(plan, rows));
    }
    // A new run after a cancel starts afresh.
    Key1("df", "100", "2000", "2");
    RunToEnd();
    EXPECT_FALSE(window->Cancelled());
    EXPECT_EQ(window->Rows().size(), 2u);
}

// Closing the window during a run stops the batch and waits for it.
TEST_F(SweepWindowTest, ClosingDuringARunCancelsAndWaits) {
    Key1("df", "100", "2000", "3000");
    Click(window.get(), "runButton");
    ASSERT_TRUE(window->Running());
    window->close();
    EXPECT_FALSE(window->Running());
    EXPECT_TRUE(window->Cancelled());
    EXPECT_LT(window->Rows().size(), 3000u);
}

struct BadCase {
    const char* name;
    const char* edit;  // the entry given the text
    const char* text;
    const char* part;   // a part of the message
    const char* focus;  // the control focused after the message
};

void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.name;
}

class SweepBadEntry : public SweepWindowTest, public ::testing::WithParamInterface<BadCase> {};

// A bad entry is said in a message box, its control takes the focus and nothing runs.
TEST_P(SweepBadEntry, IsSaidAndRunsNothing) {
    const BadCase& c = GetParam();
    Key1("df", "100", "1000", "3");
    if (std::string(c.edit).find('2') != std::string::npos) {
        Key2("SNR", "2", "20", "2");
    }
    if (std::string(c.name) == "LogFromZero") {
        window->key1LogCheck->setChecked(true);
    }
    if (std::string(c.name) == "KeyTwice") {
        Key2("df", "1", "2", "2");
    }
    window->show();
    SetEdit(window.get(), c.edit, QString::fromUtf8(c.text));
    Click(window.get(), "runButton");
    window->WaitForEnd();  // the points are checked off the window's thread
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_NE(dialogs.LastMessage().text.indexOf(QString::fromLatin1(c.part)), -1)
        << dialogs.LastMessage().text.toStdString();
    EXPECT_EQ(dialogs.LastMessage().caption, QStringLiteral("Illegal entry"));
    EXPECT_FALSE(window->Running());
    EXPECT_TRUE(window->Rows().empty());
    EXPECT_FALSE(window->Plan().has_value());
    QWidget* focus = window->findChild<QWidget*>(QString::fromLatin1(c.focus));
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(FocusIn(window.get()), focus);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, SweepBadEntry,
    ::testing::Values(
        BadCase{"Letters", "key1FromEdit", "abc", "is not a finite number", "key1FromEdit"},
        BadCase{"Empty", "key1ToEdit", "", "is not a finite number", "key1ToEdit"},
        BadCase{"NaN", "key1ToEdit", "nan", "is not a finite number", "key1ToEdit"},
        BadCase{"Overflow", "key1FromEdit", "1e999", "is not a finite number", "key1FromEdit"},
        BadCase{"CountZero", "key1CountEdit", "0", "whole number from 1 to 100000",
                "key1CountEdit"},
        BadCase{"CountHuge", "key1CountEdit", "99999999999", "whole number from 1 to 100000",
                "key1CountEdit"},
        BadCase{"CountNegative", "key1CountEdit", "-3", "whole number", "key1CountEdit"},
        BadCase{"LogFromZero", "key1FromEdit", "0", "above 0", "key1CountEdit"},
        BadCase{"Key2Letters", "key2FromEdit", "x", "is not a finite number", "key2FromEdit"},
        BadCase{"KeyTwice", "key2FromEdit", "1", "is given twice", "key2List"},
        BadCase{"RunsZero", "runsEdit", "0", "whole number from 1 to 1000000", "runsEdit"},
        BadCase{"RunsLetters", "runsEdit", "many", "whole number from 1", "runsEdit"},
        BadCase{"TooManyRuns", "runsEdit", "400000", "runs; at most 1000000", "runsEdit"},
        BadCase{"SeedNegative", "seedEdit", "-1", "from 0 to 18446744073709551615", "seedEdit"},
        BadCase{"SeedHuge", "seedEdit", "18446744073709551616", "from 0 to 18446744073709551615",
                "seedEdit"},
        BadCase{"RefusedPoint", "key1FromEdit", "-1e30", "is refused", "key1FromEdit"},
        BadCase{"LockBandZero", "lockBandEdit", "0", "is not a band", "lockBandEdit"},
        BadCase{"LockBandPastHalfATurn", "lockBandEdit", "200", "is not a band", "lockBandEdit"},
        BadCase{"LockBandLetters", "lockBandEdit", "wide", "is not a band", "lockBandEdit"}),
    ::testing::PrintToStringParamName());

// A lock band typed reaches every run: noisy runs whose error passes the default band late
// read "not locked" with the default, and more are measured with a band wide enough for the
// noise,
// row for row what the batch of the same plan with that band gives.
TEST_F(SweepWindowTest, ALockBandTypedMeasuresEveryRunWithIt) {
    Key1("SNR", "4", "8", "2");
    Measure("phase-rms");
    SetEdit(window.get(), "runsEdit", "3");
    window->noiseCheck->setChecked(true);
    SetEdit(window.get(), "lockBandEdit", "120");
    RunToEnd();
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    ASSERT_TRUE(window->Plan().has_value());
    EXPECT_EQ(window->Plan()->lockBand, 120.0);
    SweepPlan plan = CorePlan({"SNR=4:8:2"}, "phase-rms", 3, 1, true);
    plan.lockBand = 120.0;
    const std::vector<BatchResult> wide = CoreRows(plan);
    ExpectSameRows(window->Rows(), wide);
    plan.lockBand = 0.0;
    const std::vector<BatchResult> narrow = CoreRows(plan);
    int measuredWide = 0, measuredNarrow = 0;
    for (std::size_t i = 0; i < wide.size(); ++i) {
        measuredWide += std::isfinite(wide[i].measures.phaseErrorRms);
        measuredNarrow += std::isfinite(narrow[i].measures.phaseErrorRms);
    }
    EXPECT_LT(measuredNarrow, measuredWide);
}

// The plot: each point's mean where the curve's colour is, for each curve of a family, and
// not that colour where no curve goes.
TEST_F(SweepWindowTest, PlotDrawsEachCurveWhereTheRowsSay) {
    Key1("df", "100", "2000", "4");
    Key2("f0", "10000", "20000", "2");
    Measure("freq-error");
    RunToEnd();
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    window->PlotView()->resize(600, 400);
    const QSize size = window->PictureSize();
    QImage image(size, QImage::Format_RGB32);
    {
        QPainter painter(&image);
        Canvas canvas(painter);
        window->PaintPicture(canvas);
    }
    const SweepPlotInput in = window->PlotInput();
    ASSERT_EQ(in.curves.size(), 2u);
    const SweepPlotLayout l = LayoutSweepPlot(in, size);
    ASSERT_FALSE(l.empty);
    const SweepPlan plan = *window->Plan();
    for (std::size_t k = 0; k < 2; ++k) {
        ASSERT_EQ(in.curves[k].points.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            // The row of point (i, k) and its figure: the truth the pixel must follow.
            const BatchResult& row = window->Rows()[i * 2 + k];
            const double y = BatchMeasureValue(row.measures, BatchMeasure::FreqError);
            ASSERT_TRUE(std::isfinite(y));
            const int px = l.X(plan.grid.axes[0].Value(i));
            const int py = l.Y(y);
            EXPECT_GE(px, l.rect.left);
            EXPECT_LE(px, l.rect.right);
            EXPECT_GE(py, l.rect.top);
            EXPECT_LE(py, l.rect.bottom);
            // Where the other curve passes close by, it may be drawn over this one's point.
            const std::size_t other = 1 - k;
            const double yOther =
                BatchMeasureValue(window->Rows()[i * 2 + other].measures, BatchMeasure::FreqError);
            const QColor seen = image.pixelColor(px, py);
            if (std::abs(l.Y(yOther) - py) > 6) {
                EXPECT_EQ(seen, SweepCurveColor(k))
                    << "curve " << k << " point " << i << " at " << px << "," << py;
            } else {
                EXPECT_TRUE(seen == SweepCurveColor(k) || seen == SweepCurveColor(other));
            }
        }
    }
    // The upper-left corner inside the frame has no curve.
    EXPECT_EQ(image.pixelColor(l.rect.left + 3, l.rect.top + 3), QColor(Qt::white));
}

// With several noisy runs a point shows the band from its 5th to its 95th percentile.
TEST_F(SweepWindowTest, NoisyRunsShowAPercentileBand) {
    Key1("df", "100", "1000", "3");
    Measure("freq-error");
    SetEdit(window.get(), "runsEdit", "8");
    window->noiseCheck->setChecked(true);
    RunToEnd();
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    window->PlotView()->resize(600, 400);
    const SweepPlotInput in = window->PlotInput();
    ASSERT_TRUE(in.band);
    const SweepPlotLayout l = LayoutSweepPlot(in, window->PictureSize());
    QImage image(window->PictureSize(), QImage::Format_RGB32);
    {
        QPainter painter(&image);
        Canvas canvas(painter);
        window->PaintPicture(canvas);
    }
    int banded = 0;
    for (const SweepCurvePoint& p : in.curves[0].points) {
        ASSERT_EQ(p.summary.count, 8u);
        const int top = l.Y(p.summary.p95), bottom = l.Y(p.summary.p5);
        if (bottom - top < 8) {
            continue;  // too thin to look inside
        }
        const int x = l.X(p.x) + (p.x < 1000 ? 4 : -4);
        const QColor c = image.pixelColor(x, (top + bottom) / 2 + (bottom - top) / 4);
        EXPECT_NE(c, QColor(Qt::white));
        EXPECT_GT(c.blue(), c.red());  // the first curve's blue, lightened
        ++banded;
    }
    EXPECT_GT(banded, 0) << "the noise left no band wide enough to look at";
}

// Export as CSV: the rows `sweep` writes for the grid; as PNG: the plot's picture.
TEST_F(SweepWindowTest, ExportWritesTheRowsAndThePicture) {
    Key1("df", "100", "2000", "4");
    Measure("freq-error");
    RunToEnd();
    QTemporaryDir dir;
    dialogs.saveAnswers = {dir.filePath("sweep.csv")};
    Click(window.get(), "exportButton");
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    QFile f(dir.filePath("sweep.csv"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const SweepPlan plan = CorePlan({"df=100:2000:4"}, "freq-error", 1, 1, false);
    EXPECT_EQ(f.readAll().toStdString(), CsvOf(plan, CoreRows(plan)));

    window->PlotView()->resize(500, 300);
    dialogs.saveAnswers = {dir.filePath("sweep.png")};
    Click(window.get(), "exportButton");
    const QImage png(dir.filePath("sweep.png"));
    ASSERT_FALSE(png.isNull());
    EXPECT_EQ(png.size(), QSize(500, 300));
}

// A sweep beyond the loop's pull-in range: the points whose run did not lock have no lock time.
// Each keeps its place on the plot's x axis (marked there), and the status line and the plot
// say how many there are; the axes carry their units.
TEST_F(SweepWindowTest, UnlockedPointsAreMarkedAndCounted) {
    ASSERT_FALSE(SetFlagGroup(params, "category", "LPLL"));
    Key1("df", "100", "30000", "30");
    Measure("lock-time");
    RunToEnd();
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    ASSERT_EQ(window->Rows().size(), 30u);
    std::size_t unlocked = 0;
    for (const BatchResult& r : window->Rows())
        unlocked += std::isfinite(BatchMeasureValue(r.measures, BatchMeasure::LockTime)) ? 0 : 1;
    ASSERT_GT(unlocked, 0u) << "the case must have points without a lock";
    ASSERT_LT(unlocked, 30u) << "and points with one";
    const QString expected =
        QStringLiteral("%1 of 30 points without a lock-time (x on the plot)").arg(unlocked);
    EXPECT_TRUE(window->statusLabel->text().endsWith(expected))
        << window->statusLabel->text().toStdString();

    const SweepPlotInput in = window->PlotInput();
    ASSERT_EQ(in.curves.size(), 1u);
    EXPECT_EQ(in.curves[0].points.size(), 30u) << "no point is left out";
    EXPECT_EQ(SweepMissingNote(in),
              "x: " + std::to_string(unlocked) + " of 30 points without a lock-time");
    const SweepPlotLayout l = LayoutSweepPlot(in, QSize(600, 400));
    ASSERT_FALSE(l.empty);
    EXPECT_GE(l.X(30000.0), l.rect.left);
    EXPECT_LE(l.X(30000.0), l.rect.right) << "the last, unlocked point is on the axis";
    const SweepTitles t = SweepPlotTitles(in, l);
    EXPECT_NE(t.x.find("Hz]"), std::string::npos) << t.x;
    EXPECT_NE(t.y.find("s]"), std::string::npos) << t.y;
}

// Before any run the plot says it has nothing to show, and nothing is exported as rows.
TEST_F(SweepWindowTest, EmptyPlotBeforeARun) {
    EXPECT_FALSE(window->Plan().has_value());
    EXPECT_TRUE(window->CsvText().empty());
    EXPECT_TRUE(LayoutSweepPlot(window->PlotInput(), QSize(400, 300)).empty);
}

}  // namespace
}  // namespace pw::test

namespace pw::test {
namespace {

// "Keep curves": a sweep over another loop is drawn beside the earlier one, each curve named
// by its loop; another measure or key starts the plot afresh.
TEST_F(SweepWindowTest, KeptCurvesCompareTwoDetectors) {
    Key1("df", "100", "3000", "5");
    Measure("freq-error");
    RunToEnd();
    std::vector<double> pfd;
    for (const BatchResult& r : window->Rows()) {
        pfd.push_back(BatchMeasureValue(r.measures, BatchMeasure::FreqError));
    }
    window->keepCurvesCheck->setChecked(true);
    ASSERT_FALSE(SetFlagGroup(params, "detector", "EXOR"));
    RunToEnd();
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    SweepPlotInput in = window->PlotInput();
    ASSERT_EQ(in.curves.size(), 2u);
    EXPECT_EQ(in.names, (std::vector<std::string>{"DPLL with PFD", "DPLL with EXOR"}));
    ASSERT_EQ(in.curves[0].points.size(), pfd.size());
    bool differ = false;
    for (std::size_t i = 0; i < pfd.size(); ++i) {
        EXPECT_TRUE(SameFigure(in.curves[0].points[i].summary.mean, pfd[i])) << i;
        const double exor = BatchMeasureValue(window->Rows()[i].measures, BatchMeasure::FreqError);
        EXPECT_TRUE(SameFigure(in.curves[1].points[i].summary.mean, exor)) << i;
        differ = differ || !SameFigure(pfd[i], exor);
    }
    EXPECT_TRUE(differ) << "the two detectors gave the same figures";
    // The CSV holds the rows of the sweep just run, as `sweep` writes them.
    const SweepPlan plan = CorePlan({"df=100:3000:5"}, "freq-error", 1, 1, false);
    EXPECT_EQ(window->CsvText(), CsvOf(plan, CoreRows(plan)));

    Measure("slips");
    RunToEnd();
    in = window->PlotInput();
    EXPECT_EQ(in.curves.size(), 1u);
    EXPECT_TRUE(in.names.empty());
}

}  // namespace
}  // namespace pw::test

namespace pw::test {
namespace {

// Both combos offer the keys of the core's table in its order: the simulation's short names,
// then every other slot of the record a number can be set to, each one `sweep` takes.
TEST_F(SweepWindowTest, TheKeyCombosOfferEveryNumericKeyOfTheRecord) {
    const std::vector<std::string> keys = SweepKeys();
    for (QComboBox* combo : {window->key1List, window->key2List}) {
        SCOPED_TRACE(combo->objectName().toStdString());
        std::vector<std::string> offered;
        for (int i = 0; i < combo->count(); ++i) {
            offered.push_back(combo->itemText(i).toStdString());
        }
        EXPECT_EQ(offered, keys);
    }
    EXPECT_EQ(window->key1List->currentText(), "df");
    EXPECT_EQ(window->key2List->currentText(), "f0");
    const auto offered = [&](const std::string& k) {
        return std::find(keys.begin(), keys.end(), k) != keys.end();
    };
    for (const std::string& k : keys) {
        EXPECT_TRUE(IsSweepKey(k)) << k;
    }
    for (const SimulKeyAlias& a : kSimulKeyAliases) {
        EXPECT_TRUE(offered(a.alias)) << a.alias;
    }
    for (const ParamSlotRow& row : ParamSlotRows()) {
        const bool numeric = row.entry != SlotEntry::None;
        const bool simulation = SimulEntryForSlot(row.slot) != nullptr;
        EXPECT_EQ(offered(row.key), numeric && !simulation) << row.key;
    }
    for (const char* k : {"Kd", "K0", "Tau1", "N", "M", "ADPLLN", "USupP"}) {
        EXPECT_TRUE(offered(k)) << k;
    }
}

// Key 2's entries are off until its box is ticked, and what they hold is not read then.
TEST_F(SweepWindowTest, UntickedKey2IsOffAndNotRead) {
    EXPECT_FALSE(window->key2FromEdit->isEnabled());
    EXPECT_FALSE(window->key2List->isEnabled());
    SetEdit(window.get(), "key2FromEdit", "garbage");
    Key1("df", "100", "1000", "2");
    RunToEnd();
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    EXPECT_EQ(window->Plan()->keyNames, (std::vector<std::string>{"df"}));
    window->key2Check->setChecked(true);
    EXPECT_TRUE(window->key2FromEdit->isEnabled());
    EXPECT_TRUE(window->key2List->isEnabled());
}

}  // namespace
}  // namespace pw::test

namespace pw::test {
namespace {

// A grid refused at one of its points runs nothing and leaves the last sweep's plot and rows.
TEST_F(SweepWindowTest, RefusedGridKeepsTheLastSweep) {
    Key1("df", "100", "1000", "3");
    RunToEnd();
    ASSERT_EQ(window->Rows().size(), 3u);
    const std::string csv = window->CsvText();
    Key1("df", "-1e30", "1000", "3");
    RunToEnd();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_NE(dialogs.LastMessage().text.indexOf(QStringLiteral("point 0 (df=-1e+30) is refused")),
              -1)
        << dialogs.LastMessage().text.toStdString();
    EXPECT_NE(dialogs.LastMessage().text.indexOf(QStringLiteral("; nothing was run")), -1);
    EXPECT_EQ(window->CsvText(), csv);
    EXPECT_FALSE(window->Running());
    EXPECT_TRUE(window->runButton->isEnabled());
}

}  // namespace
}  // namespace pw::test

namespace pw::test {
namespace {

// Print: the plot on the page as vectors and text, inside the page's central 80 %, with the
// curve's colour.
TEST_F(SweepWindowTest, PrintIsThePlotAsVectors) {
    Key1("df", "100", "2000", "4");
    Measure("freq-error");
    RunToEnd();
    window->PlotView()->resize(600, 400);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("print.pdf");
    printer.SetOutputPdf(pdf);
    dialogs.printAnswers = {true};
    Click(window.get(), "printButton");
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    const std::optional<QString> text = PdfText(pdf);
    if (!text) {
        GTEST_SKIP() << "pdftotext is not available";
    }
    EXPECT_TRUE(text->contains("freq-error"));
    EXPECT_TRUE(text->contains("df"));
    // A page to file: what it shows, of which loop, from which sweep.
    const QString simple = text->simplified();
    EXPECT_TRUE(simple.contains("Sweep: freq-error against df")) << text->toStdString();
    EXPECT_TRUE(simple.contains(QString::fromStdString("Loop: " + SweepLoopLabel(params))));
    EXPECT_TRUE(simple.contains("Key 1: df from 100 to 2000 Hz, 4 values evenly spaced"));
    EXPECT_TRUE(simple.contains("Measure: freq-error (Hz)"));
    EXPECT_TRUE(simple.contains("Runs per point: 1; noise: none; seed 1"));
    const QImage page = RasterizePdf(pdf, dir);
    ASSERT_FALSE(page.isNull());
    EXPECT_TRUE(InsideCentral80(InkBox(page), page.size()));
    EXPECT_GT(CountColour(page, SweepCurveColor(0), 60), 0);
}

}  // namespace
}  // namespace pw::test
