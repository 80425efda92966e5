// The Bode window: ranges and entry rules as the user meets them, the picture checked at the
// pixels that carry meaning, and the printed page.

#include <QFontMetrics>
#include <QLineEdit>
#include <QPageLayout>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QTemporaryDir>

#include <cmath>

#include "../TestHelpers.h"
#include "../design/DesignWindowsFixture.h"
#include "CaseNames.h"
#include "core/bode/BodeData.h"
#include "paint/BodePaint.h"

namespace pw::test {
namespace {

class BodeWindow : public DesignWindows {
  protected:
    // "Plot Bode" of the design dialog with the window's entries as given.
    void PlotBode(const char* fMin, const char* fMax, const char* points = "50") {
        Create();
        Open();
        SetEdit(bodeWindow, "EditBodefMin", fMin);
        SetEdit(bodeWindow, "EditBodefMax", fMax);
        SetEdit(bodeWindow, "EditBodeNumPoints", points);
        Click(designDialog.get(), "ButtonFiltDesignPlotBode");
    }
};

TEST_F(BodeWindow, DefaultsGiveThreeDecadesOf151Points) {
    PlotBode("1000", "1000000");
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    EXPECT_TRUE(bodeWindow->isVisible());
    EXPECT_EQ(bodeWindow->windowTitle(), "Bode Plot");
    const BodeData* d = bodeWindow->Data();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->DecadeStart, 1000.0f);
    EXPECT_EQ(d->DecadeEnd, 1000000.0f);
    EXPECT_EQ(d->NumDecades, 3);
    EXPECT_EQ(d->NumPoints, 151u);
    ASSERT_EQ(d->BodeClosedDb.size(), 151u);
    EXPECT_NEAR(d->BodeLogFreq.back(), 6.0f, 1e-3f);
}

// An order-5 active PI loop designed for 1 kHz, plotted up to 10 MHz: far above the corner the
// float division overflows; the plot is still drawn, every point a finite number.
TEST_F(BodeWindow, AWideRangeOfAnOrderFiveLoopIsPlotted) {
    config.order = 5;
    config.filter = LoopFilterType::ActivePI;
    Create();
    Open();
    SetEdit(designDialog.get(), "EditFiltDesignLDPLLf3db", "1000");
    Click(designDialog.get(), "ButtonFiltDesignCalcFilterParams");
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    SetEdit(bodeWindow, "EditBodefMin", "1");
    SetEdit(bodeWindow, "EditBodefMax", "10000000");
    SetEdit(bodeWindow, "EditBodeNumPoints", "50");
    Click(designDialog.get(), "ButtonFiltDesignPlotBode");
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    const BodeData* d = bodeWindow->Data();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->NumDecades, 7);
    for (std::size_t k = 0; k < d->NumPoints; ++k) {
        ASSERT_TRUE(std::isfinite(d->BodeOpenDb[k]) && std::isfinite(d->BodeClosedDb[k])) << k;
        ASSERT_LE(d->BodeClosedDb[k], d->DbTop);
        ASSERT_GE(d->BodeClosedDb[k], d->DbBottom);
    }
}

// A loop without gain: opening the dialog and "Plot Bode" stop at the frequency search with a
// box each, and no plot is made from it.
TEST_F(BodeWindow, ALoopWithoutResponseShowsWhyInABox) {
    params.K0 = 0.0f;
    PlotBode("1000", "1000000");
    ASSERT_FALSE(dialogs.messages.empty());
    for (const auto& m : dialogs.messages)
        EXPECT_TRUE(m.text.startsWith("3-dB frequency search failed")) << m.text.toStdString();
    EXPECT_EQ(bodeWindow->Data(), nullptr);
    EXPECT_FALSE(bodeWindow->isVisible());
}

struct RangeCase {
    const char* fMin;
    const char* fMax;
    float decadeStart;
    float decadeEnd;
};

void PrintTo(const RangeCase& c, std::ostream* os) {
    *os << names::Join("From", c.fMin, "To", c.fMax);
}

class BodeRangeWidening : public BodeWindow, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(BodeRangeWidening, RangeIsRoundedOutToWholeDecades) {
    PlotBode(GetParam().fMin, GetParam().fMax);
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    ASSERT_NE(bodeWindow->Data(), nullptr);
    EXPECT_FLOAT_EQ(bodeWindow->Data()->DecadeStart, GetParam().decadeStart);
    EXPECT_FLOAT_EQ(bodeWindow->Data()->DecadeEnd, GetParam().decadeEnd);
}

INSTANTIATE_TEST_SUITE_P(Ranges, BodeRangeWidening,
                         ::testing::Values(RangeCase{"2000", "1000000", 1000.0f, 1000000.0f},
                                           RangeCase{"1000", "1100000", 1000.0f, 10000000.0f},
                                           RangeCase{"1000", "1000000", 1000.0f, 1000000.0f},
                                           RangeCase{"0.01", "100", 0.01f, 100.0f}),
                         ::testing::PrintToStringParamName());

TEST_F(BodeWindow, LowestDecadeOf001HzIsLabelled1eMinus2) {
    PlotBode("0.01", "100");
    ASSERT_NE(bodeWindow->Data(), nullptr);
    const BodeFreqGrid grid = FrequencyGridLines(*bodeWindow->Data());
    ASSERT_FALSE(grid.lines.empty());
    EXPECT_EQ(grid.lines.front().label, "1e-2");
    EXPECT_EQ(grid.endLabel, "1e2");
}

struct RuleCase {
    const char* fMin;
    const char* fMax;
    const char* points;
    const char* message;
    const char* focus;
};

void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << names::Join(c.fMin, c.fMax, c.points);
}

class BodeEntryRules : public BodeWindow, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(BodeEntryRules, RedrawRefusesAndKeepsThePlot) {
    PlotBode("1000", "1000000");
    ASSERT_NE(bodeWindow->Data(), nullptr);
    const std::uint32_t points = bodeWindow->Data()->NumPoints;
    SetEdit(bodeWindow, "EditBodefMin", GetParam().fMin);
    SetEdit(bodeWindow, "EditBodefMax", GetParam().fMax);
    SetEdit(bodeWindow, "EditBodeNumPoints", GetParam().points);
    Click(bodeWindow, "ButtonBodeRedraw");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.LastMessage().text, GetParam().message);
    EXPECT_EQ(dialogs.LastMessage().caption, "Illegal entry");
    EXPECT_EQ(FocusIn(bodeWindow), Find<QLineEdit>(bodeWindow, GetParam().focus));
    EXPECT_EQ(bodeWindow->Data()->NumPoints, points);

    // "Done" refuses the same entries and keeps the window open.
    Click(bodeWindow, "ButtonBodeDone");
    EXPECT_EQ(dialogs.messages.size(), 2u);
    EXPECT_TRUE(bodeWindow->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Rules, BodeEntryRules,
    ::testing::Values(
        RuleCase{"1000", "1000", "50", "fMax must be greater than fMin", "EditBodefMax"},
        RuleCase{"1000", "0", "50", "fMax must be positive", "EditBodefMax"},
        RuleCase{"-5", "1000", "50", "fMin must be positive", "EditBodefMin"},
        RuleCase{"1000", "1000000", "0", "NumPoints must be positive", "EditBodeNumPoints"},
        RuleCase{"1000", "1000000", "-5", "NumPoints must be positive", "EditBodeNumPoints"}),
    ::testing::PrintToStringParamName());

TEST_F(BodeWindow, PlotBodeAfterABrokenRuleRecomputesOverTheLastValidRange) {
    PlotBode("1000", "1000000");
    SetEdit(bodeWindow, "EditBodefMax", "10");
    SetEdit(bodeWindow, "EditBodeNumPoints", "10");
    Click(designDialog.get(), "ButtonFiltDesignPlotBode");
    EXPECT_EQ(dialogs.LastMessage().text, "fMax must be greater than fMin");
    ASSERT_NE(bodeWindow->Data(), nullptr);
    EXPECT_EQ(bodeWindow->Data()->NumPoints, 151u);
}

TEST_F(BodeWindow, DoneHidesWithoutRecomputingAndPlotBodeRecomputes) {
    PlotBode("1000", "1000000");
    SetEdit(bodeWindow, "EditBodeNumPoints", "10");
    Click(bodeWindow, "ButtonBodeDone");
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_FALSE(bodeWindow->isVisible());
    EXPECT_EQ(bodeWindow->Data()->NumPoints, 151u);
    Click(designDialog.get(), "ButtonFiltDesignPlotBode");
    EXPECT_TRUE(bodeWindow->isVisible());
    EXPECT_EQ(bodeWindow->Data()->NumPoints, 31u);
}

TEST_F(BodeWindow, FirstComputationWithInvalidEntriesShowsAnEmptyPlotWithANote) {
    SetSlotText(params, SlotBodefMin, "0");
    params.BodefMin = 0;
    PlotBode("0", "1000000");
    ASSERT_FALSE(dialogs.messages.empty());
    EXPECT_EQ(dialogs.messages.front().text, "fMin must be positive");
    EXPECT_EQ(bodeWindow->Data(), nullptr);
    EXPECT_FALSE(bodeWindow->Note().isEmpty());

    QImage image(bodeWindow->size(), QImage::Format_RGB32);
    image.fill(Qt::gray);
    {
        QPainter painter(&image);
        Canvas canvas(painter);
        bodeWindow->FormPaint(canvas);
    }
    const BodePlotRect& r = bodeWindow->PlotRect();
    EXPECT_EQ(image.pixelColor(r.PlotLeft + 10, r.PlotTop + 10), QColor(Qt::white));

    // Valid entries then plot normally.
    SetEdit(bodeWindow, "EditBodefMin", "1000");
    Click(bodeWindow, "ButtonBodeRedraw");
    ASSERT_NE(bodeWindow->Data(), nullptr);
    EXPECT_TRUE(bodeWindow->Note().isEmpty());
}

TEST_F(BodeWindow, MemosSummariseTheLoopAndTheADPLL) {
    PlotBode("1000", "1000000");
    bodeWindow->FillMemos();
    EXPECT_TRUE(
        Find<QPlainTextEdit>(bodeWindow, "Memo1")->toPlainText().startsWith("PLL type: LPLL\n"));
    EXPECT_TRUE(Find<QPlainTextEdit>(bodeWindow, "Memo2")->toPlainText().contains("PLL order: 2"));

    config.category = LoopCategory::ADPLL;
    Open();
    Click(designDialog.get(), "ButtonFiltDesignBodeADPLL");
    ASSERT_NE(bodeWindow->Data(), nullptr);
    bodeWindow->FillMemos();
    EXPECT_EQ(Find<QPlainTextEdit>(bodeWindow, "Memo1")->toPlainText(),
              "PLL type: ADPLL\nPD type: Exor\nLoop filter: K counter\nDivide-by-N ratio N: 16");
}

TEST_F(BodeWindow, ComputesFromTheModelItIsHandedAtEachComputation) {
    Create();
    Open();
    LoopModel model = designDialog->Model();
    auto* window = new pw::BodeWindow(
        *services, [&] { return model; }, [&] { return config; }, [] { return PoleChoice::Real; },
        designDialog.get());
    window->CalculateBode();
    ASSERT_NE(window->Data(), nullptr);
    const std::vector<float> before = window->Data()->BodeOpenDb;
    ASSERT_FALSE(before.empty());

    // Ten times the VCO gain is ten times the open-loop gain: 20 dB more at every frequency.
    model.K0 *= 10.0f;
    window->CalculateBode();
    const std::vector<float>& after = window->Data()->BodeOpenDb;
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t k = 0; k < after.size(); k += 10)
        EXPECT_NEAR(after[k] - before[k], 20.0f, 1e-3f) << k;
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
}

// --- The picture at its pixels --------------------------------------------------------------

bool IsGrid(const QColor& c) {
    return c == kBodeGridColor;
}
bool IsInk(const QColor& c) {
    return c.red() < 110 && c.green() < 110 && c.blue() < 110;
}

class BodePicture : public ::testing::Test {
  protected:
    void SetUp() override {
        data.DecadeStart = 1000.0f;
        data.DecadeEnd = 1000000.0f;
        data.NumDecades = 3;
        data.LogDecadeStart = 3.0f;
        data.LogDecadeEnd = 6.0f;
        data.MagTop = 1e4f;
        data.MagBottom = 1e-6f;
        data.DbTop = 40.0f;
        data.DbBottom = -60.0f;
        data.PhaseTop = 0.0f;
        data.PhaseBottom = -180.0f;
        settings.rect = BodePlotRectFor(1013, 693);
        settings.face = QColor(240, 240, 240);
        image = QImage(1013, 693, QImage::Format_RGB32);
        image.fill(settings.face);
        QPainter painter(&image);
        Canvas canvas(painter);
        PaintBode(canvas, data, settings);
    }

    int DbY(float db) const {
        const BodeMapping m = MapBodeAxes(data, settings.rect);
        return static_cast<int>(m.DbOffset + m.DbSlope * db);
    }
    int DegY(float deg) const {
        const BodeMapping m = MapBodeAxes(data, settings.rect);
        return static_cast<int>(m.DegOffset + m.DegSlope * deg);
    }
    // Grey rows of the grid line near y, in a column between two frequency lines.
    int GridRows(int y) const {
        const BodePlotRect& r = settings.rect;
        const int x = r.PlotLeft + static_cast<int>((r.PlotRight - r.PlotLeft) * 1.15 / 3);
        int rows = 0;
        for (int yy = y - 3; yy <= y + 3; ++yy)
            rows += IsGrid(image.pixelColor(x, yy));
        return rows;
    }
    // Dark pixels in a band left of the plot, from x0 to x1.
    int LabelInk(int y, int x0, int x1) const {
        int ink = 0;
        for (int yy = y - 4; yy <= y + 4; ++yy) {
            for (int x = std::max(0, x0); x <= x1; ++x)
                ink += IsInk(image.pixelColor(x, yy));
        }
        return ink;
    }

    BodeData data;
    BodePaintSettings settings;
    QImage image;
};

TEST_F(BodePicture, ElevenMagnitudeLinesThickAndLabelledAtMultiplesOf20) {
    ASSERT_EQ(MagnitudeGridLines(data.DbTop, data.DbBottom).size(), 11u);
    const int left = settings.rect.PlotLeft;
    // The lines at 40 and -60 dB lie under the frame; the others show their width.
    for (int db = 30; db >= -50; db -= 10) {
        const bool thick = db % 20 == 0;
        EXPECT_EQ(GridRows(DbY(db)), thick ? 2 : 1) << db << " dB";
    }
    for (int db = 40; db >= -50; db -= 10) {
        const bool labelled = db % 20 == 0;
        EXPECT_EQ(LabelInk(DbY(db), 0, left - 2) > 0, labelled) << db << " dB";
    }
    // -60 dB is the line the phase pane's 0 degrees shares: "-60" stands above it, the phase
    // pane's "0" below it, so neither covers the other.
    QFont f("Arial");
    f.setPointSize(8);
    const QFontMetrics fm(f, &image);
    const int mid = DbY(-60);
    const int h = fm.height();
    const int zeroLeft = left - fm.horizontalAdvance("0") - 2;
    const int minusLeft = left - fm.horizontalAdvance("-60") - 2;
    auto ink = [&](int x0, int x1, int y0, int y1) {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                n += IsInk(image.pixelColor(x, y));
        return n;
    };
    EXPECT_GT(ink(minusLeft, zeroLeft - 2, mid - h, mid - 1), 0) << "the \"-6\" of -60";
    EXPECT_EQ(ink(minusLeft - 4, zeroLeft - 2, mid + 1, mid + h), 0) << "nothing of it below";
    EXPECT_GT(ink(zeroLeft, left - 2, mid + 1, mid + h), 0) << "the phase pane's 0";
}

TEST_F(BodePicture, PhaseLinesAreLabelledDownToTheLowest) {
    ASSERT_EQ(PhaseGridLines(data.PhaseTop, data.PhaseBottom).size(), 3u);
    EXPECT_EQ(GridRows(DegY(-90)), 1);
    for (int deg : {0, -90, -180}) {
        EXPECT_GT(LabelInk(DegY(deg), 0, settings.rect.PlotLeft - 2), 0) << deg;
    }
}

TEST_F(BodePicture, WhitePlotBlueFrameAndDecadeLabels) {
    const BodePlotRect& r = settings.rect;
    EXPECT_EQ(image.pixelColor(r.PlotLeft + 300, r.PlotTop + 40), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(r.PlotLeft - 30, r.PlotTop - 10), settings.face);
    EXPECT_EQ(image.pixelColor(r.PlotLeft + 300, r.PlotTop), kBodeFrameColor);
    EXPECT_EQ(image.pixelColor(r.PlotLeft + 300, r.PlotMiddle), kBodeFrameColor);
    EXPECT_EQ(image.pixelColor(r.PlotRight, r.PlotTop + 300), kBodeFrameColor);
    // "1e3" … "1e6" under the decade lines.
    const BodeMapping m = MapBodeAxes(data, r);
    for (float lf : {3.0f, 4.0f, 5.0f, 6.0f}) {
        const int x = static_cast<int>(m.LogFreqOffset + m.LogFreqSlope * lf);
        int ink = 0;
        for (int y = r.PlotBottom + 2; y < r.PlotBottom + 20; ++y) {
            for (int dx = -10; dx <= 10; ++dx)
                ink += IsInk(image.pixelColor(x + dx, y));
        }
        EXPECT_GT(ink, 0) << lf;
    }
}

TEST_F(BodeWindow, DefaultLoopDrawsRedAndGreenCurves) {
    PlotBode("1000", "1000000");
    QImage image(bodeWindow->size(), QImage::Format_RGB32);
    image.fill(Qt::lightGray);
    {
        QPainter painter(&image);
        Canvas canvas(painter);
        bodeWindow->FormPaint(canvas);
    }
    int red = 0;
    int green = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            red += image.pixelColor(x, y) == kBodeOpenColor;
            green += image.pixelColor(x, y) == kBodeClosedColor;
        }
    }
    EXPECT_GT(red, 500);
    EXPECT_GT(green, 500);
}

// --- Printing -------------------------------------------------------------------------------

class BodePrint : public BodeWindow,
                  public ::testing::WithParamInterface<QPageLayout::Orientation> {};

TEST_P(BodePrint, PageReceivesThePictureInsideItsCentral80Percent) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath("bode.pdf");
    printer.SetOutputPdf(pdf);
    printer.QtPrinter().setPageOrientation(GetParam());
    PlotBode("1000", "1000000");
    dialogs.printAnswers = {false};
    Click(bodeWindow, "ButtonBodePrint");
    EXPECT_FALSE(QFileInfo::exists(pdf));

    dialogs.printAnswers = {true};
    Click(bodeWindow, "ButtonBodePrint");
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    ASSERT_TRUE(QFileInfo(pdf).size() > 0);
    const QImage page = RasterizePdf(pdf, dir);
    if (page.isNull())
        GTEST_SKIP() << "pdftoppm is not available";
    const QRect ink = InkBox(page);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_TRUE(InsideCentral80(ink, page.size()))
        << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height() << " on "
        << page.width() << "x" << page.height();
    // The picture fills the 80 % in one direction.
    EXPECT_TRUE(ink.width() > 0.7 * page.width() || ink.height() > 0.7 * page.height())
        << ink.width() << "x" << ink.height() << " on " << page.width() << "x" << page.height();
}

INSTANTIATE_TEST_SUITE_P(Orientations, BodePrint,
                         ::testing::Values(QPageLayout::Portrait, QPageLayout::Landscape),
                         [](const auto& info) {
                             return std::string(info.param == QPageLayout::Portrait ? "Portrait"
                                                                                    : "Landscape");
                         });

}  // namespace
}  // namespace pw::test

namespace pw::test {
namespace {

TEST_F(BodeWindow, TooManyPointsIsExplainedAndThePlotKept) {
    PlotBode("1000", "1000000");
    ASSERT_NE(bodeWindow->Data(), nullptr);
    SetEdit(bodeWindow, "EditBodeNumPoints", "1000000");
    Click(bodeWindow, "ButtonBodeRedraw");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.LastMessage().text.contains("points"))
        << dialogs.LastMessage().text.toStdString();
    EXPECT_EQ(bodeWindow->Data()->NumPoints, 151u);
}

TEST_F(BodeWindow, UnreadableEntryAtTheFirstComputationGivesOneMessage) {
    PlotBode("abc", "1000000");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.LastMessage().caption, "Format error");
    EXPECT_EQ(FocusIn(bodeWindow), Find<QLineEdit>(bodeWindow, "EditBodefMin"));
    EXPECT_EQ(bodeWindow->Data(), nullptr);
    EXPECT_FALSE(bodeWindow->Note().isEmpty());
}

}  // namespace
}  // namespace pw::test
