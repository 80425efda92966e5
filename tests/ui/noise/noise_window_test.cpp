// The phase-noise window: its figures are the budget the core computes from the same entries
// and parts, a bad entry is refused with the entry routine's or the rule's box and leaves the
// shown budget as it was, the filter's contributors come only from a schematic calculation, and
// the picture, the printout, Help and the menu item work.

#include <QAction>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <sstream>

#include "../TestHelpers.h"
#include "../common/ExportSupport.h"
#include "core/design/LoopModel.h"
#include "core/noise/FilterNoise.h"
#include "core/noise/NoiseCsv.h"
#include "core/noise/PhaseNoise.h"
#include "core/params/ParamFile.h"
#include "core/schematic/Components.h"
#include "core/schematic/FilterNetlist.h"
#include "paint/Canvas.h"
#include "paint/NoisePaint.h"
#include "platform/Dialogs.h"
#include "platform/Help.h"
#include "platform/Printer.h"
#include "platform/Screen.h"
#include "ui/app/MainWindow.h"
#include "ui/common/AppServices.h"
#include "ui/noise/NoiseWindow.h"

namespace pw::test {
namespace {

class NoiseWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        screen.SetSize(1024, 768);
        LoadParams(params, false, {});
        config = LoopConfigFromFlags(params);
    }
    void Create() {
        services = std::make_unique<AppServices>(AppServices{params, dialogs, help, screen, printer,
                                                             nullptr, nullptr, nullptr,
                                                             MainWindowMetrics{0, 744, 724, 29}});
        window = std::make_unique<NoiseWindow>(
            *services, [this] { return LoadLoopModel(params, config); }, [this] { return config; },
            [this] { return PoleChoiceFromFlags(params); }, [this] { return parts; });
    }
    // The parts the schematic window builds from C1 = 10 nF (the record's), E24-rounded.
    BuiltParts DefaultParts() const {
        const ComponentsResult r =
            CalculateComponents(params, config, PoleChoiceFromFlags(params), 10e-9f, 0.0f);
        const auto p = BuiltPartsOf(r, 10e-9f, 0.0f);
        EXPECT_TRUE(p);
        return p.value_or(BuiltParts{});
    }
    // The budget the core gives for the window's initial entries.
    NoiseAnalysis CoreBudget(bool withFilter) const {
        const LoopModel m = LoadLoopModel(params, config);
        std::vector<NoiseContributor> cs;
        cs.push_back(InputReferredContributor("ref", [](double) { return -130.0; }));
        const LeesonVco vco{-130.0, 1e4, 100.0, -165.0};
        cs.push_back(VcoContributor("vco", [vco](double f) { return LeesonLevelAt(vco, f); }));
        cs.push_back(InputReferredContributor("pd", [](double) { return -150.0; }));
        if (withFilter) {
            const auto net = BuildFilterNetlist(config, DefaultParts());
            EXPECT_TRUE(net);
            const auto filter = FilterNoiseContributors(*net, m, {});
            cs.insert(cs.end(), filter.begin(), filter.end());
        }
        return AnalysePhaseNoise(m, config, PoleChoiceFromFlags(params), params.LDPLLf0, cs,
                                 {10.0, 1e7, 201}, {100.0, 1e6});
    }

    ScratchDir dir;
    ScriptedDialogs dialogs;
    Screen screen;
    Help help{dialogs};
    Printer printer;
    PLLParams params = ZeroParams();
    LoopConfig config;
    std::optional<BuiltParts> parts;
    std::unique_ptr<AppServices> services;
    std::unique_ptr<NoiseWindow> window;
};

TEST_F(NoiseWindowTest, FiguresAreTheCoreBudgetWithTheSchematicsParts) {
    parts = DefaultParts();
    Create();
    window->Open();
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    const NoiseAnalysis* a = window->Data();
    ASSERT_NE(a, nullptr);
    const NoiseAnalysis want = CoreBudget(true);
    ASSERT_TRUE(want.ok) << want.error;
    ASSERT_EQ(a->contributors.size(), 5u);
    const char* names[] = {"ref", "vco", "pd", "R1", "R2"};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(a->contributors[i].name, names[i]);
        EXPECT_EQ(a->contributorFigures[i].phaseRmsDeg, want.contributorFigures[i].phaseRmsDeg);
    }
    EXPECT_EQ(a->figures.phaseRmsDeg, want.figures.phaseRmsDeg);
    EXPECT_EQ(a->figures.jitterRmsS, want.figures.jitterRmsS);
    EXPECT_EQ(a->figures.residualFmHz, want.figures.residualFmHz);
    EXPECT_EQ(a->total.dbcHz, want.total.dbcHz);
    EXPECT_TRUE(window->FilterNote().isEmpty());
    const QString memo = window->figuresMemo->toPlainText();
    char total[64];
    std::snprintf(total, sizeof total, "Total: %.4g deg rms phase", want.figures.phaseRmsDeg);
    EXPECT_TRUE(memo.contains(QString::fromLatin1(total))) << memo.toStdString();
    EXPECT_TRUE(memo.contains("R2: ")) << memo.toStdString();
    EXPECT_TRUE(memo.contains("Dominant: ")) << memo.toStdString();
}

TEST_F(NoiseWindowTest, WithoutASchematicCalculationTheFilterIsLeftOutAndSaysSo) {
    Create();
    window->Open();
    ASSERT_NE(window->Data(), nullptr);
    EXPECT_EQ(window->Data()->contributors.size(), 3u);
    EXPECT_EQ(window->Data()->figures.phaseRmsDeg, CoreBudget(false).figures.phaseRmsDeg);
    EXPECT_TRUE(window->FilterNote().contains("left out")) << window->FilterNote().toStdString();
    EXPECT_TRUE(window->figuresMemo->toPlainText().contains("Loop filter: left out"));

    // Parts of a passive order-2 calculation do not build the order-3 drawing (no C2).
    parts = DefaultParts();
    config.order = 3;
    ASSERT_TRUE(window->CalculateNoise());
    EXPECT_EQ(window->Data()->contributors.size(), 3u);
    EXPECT_TRUE(window->FilterNote().contains("C2 has no value"))
        << window->FilterNote().toStdString();
}

// "Simulate" runs the record's loop with the entries' sources and draws the output's spectrum
// over the budget, with its key and a line of figures: the budget's own sources (no filter
// without a schematic calculation), so the curve follows the total within the scatter of some
// 30 averages over the loop's band, and a new budget drops the curve.
TEST_F(NoiseWindowTest, SimulateDrawsTheRunsSpectrumOverTheBudget) {
    Create();
    window->Open();
    ASSERT_TRUE(window->SimulateSpectrum());
    ASSERT_TRUE(window->Simulated().has_value());
    const NoiseAnalysis& a = *window->Data();
    const NoiseCurve& sim = *window->Simulated();
    ASSERT_EQ(sim.dbcHz.size(), a.offsetsHz.size());
    double sum = 0.0;
    double worst = 0.0;
    int points = 0;
    for (std::size_t i = 0; i < a.offsetsHz.size(); ++i) {
        if (a.offsetsHz[i] < 300.0 || a.offsetsHz[i] > 1e4 || !std::isfinite(sim.dbcHz[i]))
            continue;
        const double d = sim.dbcHz[i] - a.total.dbcHz[i];
        sum += d;
        worst = std::max(worst, std::fabs(d));
        ++points;
    }
    ASSERT_GE(points, 20);
    EXPECT_NEAR(sum / points, 0.0, 0.5);
    EXPECT_LT(worst, 2.5);
    EXPECT_TRUE(window->figuresMemo->toPlainText().contains("Simulated (Welch, "))
        << window->figuresMemo->toPlainText().toStdString();
    ASSERT_TRUE(window->CalculateNoise());
    EXPECT_FALSE(window->Simulated().has_value());
}

// The op-amp and temperature entries reach the filter's contributors: the active PI filter has
// an Opamp contributor 6.02 dB higher for twice the density.
TEST_F(NoiseWindowTest, OpAmpEntryScalesTheOpAmpContributor) {
    config.filter = LoopFilterType::ActivePI;
    parts = BuiltParts{};
    parts->R1 = 5.6e3;
    parts->R2 = 39e3;
    parts->C1 = 47e-9;
    Create();
    window->Open();
    ASSERT_NE(window->Data(), nullptr);
    ASSERT_EQ(window->Data()->contributors.back().name, "Opamp");
    const std::vector<double> before = window->Data()->contributors.back().dbcHz;
    SetEdit(window.get(), "opAmpNoiseEdit", "20");
    Click(window.get(), "redrawButton");
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    const std::vector<double>& after = window->Data()->contributors.back().dbcHz;
    for (std::size_t k = 0; k < before.size(); k += 20)
        EXPECT_NEAR(after[k] - before[k], 20.0 * std::log10(2.0), 1e-9) << k;
}

struct BadEntry {
    const char* name;
    const char* edit;
    const char* text;
    const char* caption;
    const char* says;
};

void PrintTo(const BadEntry& c, std::ostream* os) {
    *os << c.name;
}
const BadEntry kBadEntries[] = {
    {"Letters", "refLevelEdit", "abc", "Format error", ""},
    {"Empty", "vcoLevelEdit", "", "Format error", ""},
    {"FloatOverflow", "vcoOffsetEdit", "1e40", "Format error", ""},
    {"NaN", "pdFloorEdit", "nan", "Format error", ""},
    {"LevelTooHigh", "refLevelEdit", "60", "Illegal entry", "reference level must lie"},
    {"NegativeOffset", "vcoOffsetEdit", "-5", "Illegal entry", "offset"},
    {"NegativeCorner", "vcoCornerEdit", "-1", "Illegal entry", "flicker corner"},
    {"ZeroKelvin", "temperatureEdit", "0", "Illegal entry", "temperature"},
    {"NegativeOpAmp", "opAmpNoiseEdit", "-3", "Illegal entry", "noise density"},
    {"RangeReversed", "plotToEdit", "1", "Illegal entry", "range must end above"},
    {"BandNegative", "bandFromEdit", "-100", "Illegal entry", "band"},
    {"BandHuge", "bandToEdit", "1e30", "Illegal entry", "band"},
};

class NoiseWindowBadEntry : public NoiseWindowTest,
                            public ::testing::WithParamInterface<BadEntry> {};

TEST_P(NoiseWindowBadEntry, ShowsTheBoxFocusesTheEntryAndKeepsThePlot) {
    const BadEntry& b = GetParam();
    Create();
    window->Open();
    ASSERT_NE(window->Data(), nullptr);
    const std::vector<double> shown = window->Data()->total.dbcHz;
    const QString memo = window->figuresMemo->toPlainText();
    SetEdit(window.get(), b.edit, b.text);
    Click(window.get(), "redrawButton");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.LastMessage().caption.contains(b.caption))
        << dialogs.LastMessage().caption.toStdString();
    EXPECT_TRUE(dialogs.LastMessage().text.contains(b.says, Qt::CaseInsensitive))
        << dialogs.LastMessage().text.toStdString();
    EXPECT_EQ(FocusIn(window.get()), Find<QLineEdit>(window.get(), b.edit));
    ASSERT_NE(window->Data(), nullptr);
    EXPECT_EQ(window->Data()->total.dbcHz, shown);
    EXPECT_EQ(window->figuresMemo->toPlainText(), memo);
}

INSTANTIATE_TEST_SUITE_P(Entries, NoiseWindowBadEntry, ::testing::ValuesIn(kBadEntries),
                         ::testing::PrintToStringParamName());

// An ADPLL has no loop model to carry noise: the box says why and no plot is made.
TEST_F(NoiseWindowTest, AnAdpllGetsTheReasonAndNoPlot) {
    config.category = LoopCategory::ADPLL;
    Create();
    window->Open();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.LastMessage().text.contains("needs an LPLL or a DPLL"));
    EXPECT_EQ(window->Data(), nullptr);
}

// The picture: every contributor's colour and the total's black appear inside the plot, and
// the note stands before any budget.
TEST_F(NoiseWindowTest, PaintsEachCurveInItsColourInsideThePlot) {
    Create();
    QImage before(window->size(), QImage::Format_RGB32);
    before.fill(Qt::gray);
    {
        QPainter p(&before);
        Canvas c(p);
        window->PaintPlot(c);
    }
    EXPECT_EQ(before.pixelColor(window->PlotRect().center() + QPoint(0, 40)), QColor(Qt::white));
    window->Open();
    QImage image(window->size(), QImage::Format_RGB32);
    image.fill(Qt::gray);
    {
        QPainter p(&image);
        Canvas c(p);
        window->PaintPlot(c);
    }
    const QRect plot = window->PlotRect();
    if (const char* dump = std::getenv("PW_NOISE_DUMP"))
        image.save(QString::fromLocal8Bit(dump));
    auto count = [&](const QColor& colour) {
        int n = 0;
        for (int y = plot.top() + 60; y < plot.bottom(); ++y)
            for (int x = plot.left() + 60; x < plot.right(); ++x)
                n += image.pixelColor(x, y) == colour;
        return n;
    };
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_GT(count(NoiseCurveColor(i)), 20) << i;
    EXPECT_GT(count(QColor(Qt::black)), 100);
}

TEST_F(NoiseWindowTest, LevelAxisSpansTheCurvesInTenDecibelSteps) {
    NoiseAnalysis a;
    a.total.dbcHz = {-81.0, -120.0, -250.0};
    a.contributors.push_back({"x", {-95.0, -std::numeric_limits<double>::infinity(), -171.0}});
    const NoiseLevelAxis axis = NoiseLevelAxisFor(a);
    EXPECT_EQ(axis.topDb, -80.0);
    EXPECT_EQ(axis.bottomDb, -80.0 - kNoiseShownDecibels);
    a.total.dbcHz = {-80.0, -100.0};
    a.contributors.clear();
    EXPECT_EQ(NoiseLevelAxisFor(a).topDb, -80.0);
    EXPECT_EQ(NoiseLevelAxisFor(a).bottomDb, -100.0);
}

TEST_F(NoiseWindowTest, HelpPrintAndDone) {
    Create();
    window->Open();
    Click(window.get(), "helpButton");
    EXPECT_EQ(help.CurrentTopic(), QStringLiteral("PhaseNoise"));
    if (help.Window())
        help.Window()->hide();

    QTemporaryDir out;
    const QString pdf = out.filePath("noise.pdf");
    printer.SetOutputPdf(pdf);
    dialogs.printAnswers = {true};
    Click(window.get(), "printButton");
    EXPECT_TRUE(QFileInfo(pdf).size() > 1000) << pdf.toStdString();
    // A page to file: what it shows, and every input it was computed from, the band too.
    if (const std::optional<QString> text = PdfText(pdf)) {
        const QString simple = text->simplified();
        EXPECT_TRUE(simple.contains("Phase noise budget")) << text->toStdString();
        for (std::size_t i = 0; i < NoiseWindow::kEntryCount; ++i)
            EXPECT_TRUE(
                simple.contains(window->labels[i]->text() + ": " + window->edits[i]->text()))
                << window->labels[i]->text().toStdString();
    }
    EXPECT_TRUE(window->isVisible());
    Click(window.get(), "doneButton");
    EXPECT_FALSE(window->isVisible());
}

// Export as CSV: the core's curves of the shown budget, the text `noise --csv` prints; as PNG:
// the printed picture, plot and figures.
TEST_F(NoiseWindowTest, ExportWritesTheCurvesAndThePicture) {
    Create();
    window->Open();
    ASSERT_NE(window->Data(), nullptr);
    QTemporaryDir out;
    dialogs.saveAnswers = {out.filePath("noise.csv")};
    Click(window.get(), "exportButton");
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    QFile f(out.filePath("noise.csv"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    std::ostringstream want;
    WriteNoiseCsv(want, CoreBudget(false));
    const std::string text = f.readAll().toStdString();
    EXPECT_EQ(text, want.str());
    EXPECT_EQ(text.substr(0, text.find('\n')), "offset_hz,ref,vco,pd,total");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 202);

    dialogs.saveAnswers = {out.filePath("noise.png")};
    Click(window.get(), "exportButton");
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    const QImage png(out.filePath("noise.png"));
    ASSERT_FALSE(png.isNull());
    EXPECT_EQ(png.size(), window->PrintSource().size());
}

TEST(NoiseWindowMenu, DesignMenuOpensThePhaseNoiseWindow) {
    ScratchDir dir;
    ScriptedDialogs dialogs;
    Screen screen;
    screen.SetSize(1024, 768);
    MainWindow main(dialogs, screen, dir.File("PARAMS.TXT").toStdString());
    auto* action = main.findChild<QAction*>("phaseNoiseAction");
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), "Phase &noise...");
    action->trigger();
    auto* w = main.findChild<NoiseWindow*>();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    ASSERT_NE(w->Data(), nullptr) << (dialogs.messages.empty()
                                          ? std::string()
                                          : dialogs.LastMessage().text.toStdString());
    EXPECT_EQ(w->Data()->contributors.size(), 3u) << "no schematic calculation yet";
    w->hide();
}

}  // namespace
}  // namespace pw::test
