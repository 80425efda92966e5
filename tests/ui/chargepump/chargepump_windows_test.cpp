// The charge-pump loop in the Bode, schematic and noise windows and the design report: opened
// from the charge-pump dialog (which lends itself the Bode and schematic windows while it is up)
// and from the main window's menus, each showing the loop of the stored settings. The figures
// are held to the drawn network's own G(jw) (ImpedanceOf), found here without the design code.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include <cmath>
#include <complex>
#include <fstream>
#include <numbers>
#include <regex>
#include <sstream>

#include "../app/MainWindowFixture.h"
#include "core/chargepump/ChargePumpBuild.h"
#include "core/chargepump/ChargePumpDesign.h"
#include "core/chargepump/ChargePumpFile.h"
#include "core/chargepump/ChargePumpNetwork.h"
#include "core/chargepump/ChargePumpSummary.h"
#include "core/noise/ChargePumpNoise.h"
#include "ui/bode/BodeWindow.h"
#include "ui/chargepump/ChargePumpDialog.h"
#include "ui/design/FilterDesignDialog.h"
#include "ui/noise/NoiseWindow.h"
#include "ui/schematic/SchematicWindow.h"

namespace pw::test {
namespace {

// G(j 2 pi f) = Icp Kvco Z / (N s) of the drawn network.
std::complex<double> OpenLoop(const ChargePumpParts& p, const ChargePumpSettings& s, double f) {
    const std::complex<double> jw(0.0, 2.0 * std::numbers::pi * f);
    return s.icpA * s.kvcoHzPerV * ImpedanceOf(p, jw).value() / (s.n * jw);
}

// Where |G| = 1, by bisection in log f over 1 Hz .. fPFD (|G| falls steadily there).
double CrossingHz(const ChargePumpParts& p, const ChargePumpSettings& s) {
    double lo = 0.0, hi = std::log10(s.fPfdHz);
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (lo + hi);
        (std::abs(OpenLoop(p, s, std::pow(10.0, mid))) > 1.0 ? lo : hi) = mid;
    }
    return std::pow(10.0, 0.5 * (lo + hi));
}

double MarginDeg(const ChargePumpParts& p, const ChargePumpSettings& s, double f) {
    return 180.0 + std::arg(OpenLoop(p, s, f)) * 180.0 / std::numbers::pi;
}

// The number after `label` in `text` (the first occurrence).
double NumberAfter(const std::string& text, const std::string& label) {
    const std::size_t at = text.find(label);
    if (at == std::string::npos)
        return std::nan("");
    return std::strtod(text.c_str() + at + label.size(), nullptr);
}

struct OrderCase {
    int order;
};
void PrintTo(const OrderCase& c, std::ostream* os) {
    *os << "Order" << c.order;
}

class ChargePumpWindows : public MainWindowFixture,
                          public ::testing::WithParamInterface<OrderCase> {
  protected:
    ChargePumpRecord Chosen() const {
        ChargePumpRecord r = DefaultChargePumpRecord();
        r.selected = true;
        r.settings.order = GetParam().order;
        return r;
    }
    void Choose() { ASSERT_FALSE(SaveChargePumpFile(Chosen(), ParamsPath())); }
    // Opens the charge-pump dialog from the menu and runs `script` while it is up.
    void WithDialog(const std::function<void(ChargePumpDialog&)>& script) {
        onModal = [&](QDialog& d) {
            auto* cp = qobject_cast<ChargePumpDialog*>(&d);
            ASSERT_NE(cp, nullptr);
            script(*cp);
        };
        window->findChild<QAction*>("ChargePump1")->trigger();
        onModal = nullptr;
    }
    BodeWindow* Bode() { return window->findChild<BodeWindow*>(); }
    SchematicWindow* Schematic() { return window->findChild<SchematicWindow*>(); }
    NoiseWindow* Noise() { return window->findChild<NoiseWindow*>(); }
};

// The readout's open-loop magnitude at each column: the column where it changes sign is the
// window's fc, which must be the drawn parts' own crossing to a pixel's step.
TEST_P(ChargePumpWindows, BodeWindowCrossesWhereTheDrawnPartsGiveUnityGain) {
    Choose();
    const ChargePumpRecord r = Chosen();
    const ChargePumpDesign d = DesignChargePump(r.settings);
    ASSERT_TRUE(d.ok);
    const double fc = CrossingHz(d.parts, r.settings);
    WithDialog([&](ChargePumpDialog& dialog) {
        dialog.bodeButton->click();
        BodeWindow* bode = Bode();
        ASSERT_NE(bode, nullptr);
        // Lent to the dialog, so that its modal showing does not block the window.
        EXPECT_EQ(bode->parentWidget(), &dialog);
        EXPECT_TRUE(bode->isVisible());
        ASSERT_TRUE(bode->ChargePumpShown());
        ASSERT_NE(bode->Data(), nullptr);
        EXPECT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();

        const BodePlotRect& rect = bode->PlotRect();
        const std::regex open(R"(f = (\S+) Hz\s+open: (\S+) dB\s+(\S+) deg)");
        double previousDb = std::nan(""), previousF = 0.0, crossing = std::nan(""),
               phaseThere = std::nan("");
        for (int x = rect.PlotLeft; x <= rect.PlotRight; ++x) {
            QMouseEvent e(QEvent::MouseMove, QPointF(x, rect.PlotTop + 10),
                          QPointF(x, rect.PlotTop + 10), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
            QApplication::sendEvent(bode, &e);
            std::smatch m;
            const std::string text = bode->cursorReadout->text().toStdString();
            if (!std::regex_search(text, m, open))
                continue;
            const double f = std::stod(m[1]), db = std::stod(m[2]);
            if (previousDb > 0.0 && db <= 0.0) {
                crossing = std::sqrt(previousF * f);
                phaseThere = std::stod(m[3]);
                break;
            }
            previousDb = db;
            previousF = f;
        }
        ASSERT_TRUE(std::isfinite(crossing)) << "no 0 dB crossing under the mouse";
        // A pixel column of 5 decades over some 700 pixels is under 2 % of frequency.
        EXPECT_NEAR(crossing / fc, 1.0, 0.02) << crossing << " against " << fc;
        EXPECT_NEAR(180.0 + phaseThere, MarginDeg(d.parts, r.settings, fc), 0.5);

        // The frequency memo gives the design's figures, which the network confirms (the
        // memos are filled as the window paints).
        bode->FillMemos();
        const std::string memo = bode->frequencyMemo->toPlainText().toStdString();
        const double memoFc = NumberAfter(memo, "fc: ");
        ASSERT_TRUE(std::isfinite(memoFc)) << memo;
        EXPECT_NEAR(memoFc / fc, 1.0, 0.005) << memo;
        EXPECT_NEAR(NumberAfter(memo, "phase margin: "), MarginDeg(d.parts, r.settings, fc), 0.1);
        EXPECT_NEAR(std::abs(OpenLoop(d.parts, r.settings, memoFc)), 1.0, 0.005);

        // As built: the rounded parts' own curve over the same frequencies.
        ASSERT_TRUE(bode->asBuiltCheck->isEnabled());
        bode->asBuiltCheck->setChecked(true);
        const BodeData* built = bode->AsBuiltData();
        ASSERT_NE(built, nullptr);
        ASSERT_EQ(built->NumPoints, bode->Data()->NumPoints);
        const ChargePumpParts rounded = RoundParts(d.parts, r.resistors, r.capacitors).value();
        for (std::size_t k = 0; k < built->NumPoints; k += 37) {
            const double f = std::pow(10.0, static_cast<double>(built->BodeLogFreq[k]));
            EXPECT_NEAR(built->BodeOpenDb[k],
                        20.0 * std::log10(std::abs(OpenLoop(rounded, r.settings, f))), 1e-3)
                << f;
        }
        bode->FillMemos();
        EXPECT_TRUE(bode->frequencyMemo->toPlainText().contains("as built (E96, E12):"));
    });
    // Given back to the design dialog when the charge-pump dialog closes.
    EXPECT_FALSE(Bode()->isVisible());
    EXPECT_EQ(Bode()->parentWidget(), window->findChild<FilterDesignDialog*>());
}

TEST_P(ChargePumpWindows, BodeWindowExportsTheCsvOfBodeCsv) {
    Choose();
    QTemporaryDir tmp;
    const QString file = tmp.filePath("cp.csv");
    WithDialog([&](ChargePumpDialog& dialog) {
        dialog.bodeButton->click();
        dialogs.saveAnswers = {file};
        Bode()->ExportPlot();
    });
    std::ifstream in(file.toStdString());
    std::string header, first;
    std::getline(in, header);
    std::getline(in, first);
    EXPECT_EQ(header, "f_Hz,open_loop_dB,open_loop_deg,closed_loop_dB,closed_loop_deg");
    // The first row is the plot's first decade's start, with the drawn network's gain there.
    const ChargePumpRecord r = Chosen();
    const ChargePumpDesign d = DesignChargePump(r.settings);
    double f = 0, db = 0;
    char comma = 0;
    std::istringstream row(first);
    row >> f >> comma >> db;
    EXPECT_EQ(f, Bode()->Data()->DecadeStart) << first;
    EXPECT_NEAR(db, 20.0 * std::log10(std::abs(OpenLoop(d.parts, r.settings, f))), 1e-6);
    std::size_t rows = 1;
    for (std::string line; std::getline(in, line);)
        ++rows;
    EXPECT_EQ(rows, Bode()->Data()->NumPoints);
}

TEST_P(ChargePumpWindows, SchematicWindowDrawsTheBuiltLadderWithItsFiguresAndSpread) {
    Choose();
    const ChargePumpRecord r = Chosen();
    const ChargePumpDesign d = DesignChargePump(r.settings);
    const ChargePumpParts built = RoundParts(d.parts, r.resistors, r.capacitors).value();
    WithDialog([&](ChargePumpDialog& dialog) {
        dialog.schematicButton->click();
        SchematicWindow* s = Schematic();
        EXPECT_EQ(s->parentWidget(), &dialog);
        ASSERT_TRUE(s->ChargePumpShown());
        EXPECT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
        ASSERT_NE(s->Drawing(), nullptr);
        EXPECT_FALSE(s->Drawing()->Records().empty());
        EXPECT_EQ(s->CaptionText().toStdString(), ChargePumpPartsCaption(built));
        EXPECT_FALSE(s->section1Box->isVisible());

        // Four figures and a row per part; the built fc and margin are the rounded network's.
        QTableWidget* t = s->asBuiltTable;
        const int parts = 3 + 2 * (r.settings.order - 2);
        ASSERT_EQ(t->rowCount(), parts + 4);
        EXPECT_EQ(t->item(0, 0)->text(), "fc (Hz)");
        EXPECT_EQ(t->item(4, 0)->text(), "C1");
        EXPECT_EQ(t->item(4, 2)->text().toStdString(), ChargePumpValueText(built.c1, false));
        const double fcBuilt = CrossingHz(built, r.settings);
        EXPECT_NEAR(t->item(0, 2)->text().toDouble() / fcBuilt, 1.0, 1e-5);
        EXPECT_NEAR(t->item(1, 2)->text().toDouble(), MarginDeg(built, r.settings, fcBuilt), 1e-3);
        EXPECT_NEAR(t->item(0, 1)->text().toDouble(), r.settings.fcHz, 1e-2);

        // The spread over the default tolerances holds the built loop's own figures.
        QTableWidget* spread = s->spreadTable;
        ASSERT_TRUE(spread->isVisibleTo(s));
        ASSERT_EQ(spread->rowCount(), 3);
        const double lo = spread->item(0, 1)->text().toDouble();
        const double mid = spread->item(0, 2)->text().toDouble();
        const double hi = spread->item(0, 3)->text().toDouble();
        EXPECT_LE(lo, mid);
        EXPECT_LE(mid, hi);
        EXPECT_LT(lo, fcBuilt);
        EXPECT_GT(hi, fcBuilt);

        // Exported, the picture holds the ladder's lines in the drawing's rectangle.
        QTemporaryDir tmp;
        const QString png = tmp.filePath("schematic.png");
        dialogs.saveAnswers = {png};
        s->ExportDrawing();
        const QImage image(png);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), s->PictureSource().size());
        int dark = 0;
        const QRect drawn = s->DrawingRect().translated(-s->PictureSource().topLeft());
        for (int y = drawn.top(); y < drawn.bottom(); y += 2)
            for (int x = drawn.left(); x < drawn.right(); x += 2)
                dark += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
        EXPECT_GT(dark, 200);

        // The parts' CSV: the built values with their units, as the caption has them.
        const std::vector<ComponentRow> rows = s->ComponentRows();
        ASSERT_EQ(static_cast<int>(rows.size()), parts);
        EXPECT_EQ(rows[1].designator, "R2");
        EXPECT_EQ(rows[1].value + " " + rows[1].unit, ChargePumpValueText(built.r2, true));
    });
}

TEST_P(ChargePumpWindows, NoiseWindowBudgetsThePumpTheSourcesAndEachResistor) {
    Choose();
    const ChargePumpRecord r = Chosen();
    window->findChild<QAction*>("phaseNoiseAction")->trigger();
    NoiseWindow* noise = Noise();
    ASSERT_NE(noise, nullptr);
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    const NoiseAnalysis* a = noise->Data();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(noise->labels[5]->text(), "PD FOM (dBc/Hz)");
    EXPECT_EQ(noise->edits[5]->text(), "-220");
    EXPECT_EQ(noise->labels[6]->text(), "PD 1/f (dBc/Hz)");
    EXPECT_FALSE(noise->edits[6]->toolTip().isEmpty());
    std::vector<std::string> names;
    for (const NoiseCurve& c : a->contributors)
        names.push_back(c.name);
    std::vector<std::string> expected = {"pfd", "pfd_flicker", "ref", "vco", "R2"};
    for (int k = 3; k <= r.settings.order; ++k)
        expected.push_back("R" + std::to_string(k));
    EXPECT_EQ(names, expected);
    EXPECT_DOUBLE_EQ(a->fOutHz, r.settings.n * r.settings.fPfdHz);
    // Deep in band the pump's floor reaches the output as L_norm + 10 log fPFD + 20 log N.
    const double inBand =
        -220.0 + 10.0 * std::log10(r.settings.fPfdHz) + 20.0 * std::log10(r.settings.n);
    EXPECT_NEAR(a->contributors[0].dbcHz[0], inBand, 0.05);
    // The total is the sum of the contributors at every offset.
    for (std::size_t k = 0; k < a->offsetsHz.size(); k += 20) {
        double sum = 0.0;
        for (const NoiseCurve& c : a->contributors)
            sum += std::pow(10.0, c.dbcHz[k] / 10.0);
        EXPECT_NEAR(a->total.dbcHz[k], 10.0 * std::log10(sum), 1e-9);
    }
    const std::string memo = noise->figuresMemo->toPlainText().toStdString();
    EXPECT_NE(memo.find("deg rms phase"), std::string::npos) << memo;
    EXPECT_NE(memo.find("residual FM"), std::string::npos) << memo;
    EXPECT_NE(memo.find("R2: "), std::string::npos) << memo;

    // A broken flicker figure is refused at its entry; the budget stays.
    noise->edits[6]->setText("-500");
    EXPECT_FALSE(noise->CalculateNoise());
    ASSERT_FALSE(dialogs.messages.empty());
    EXPECT_NE(dialogs.LastMessage().text.indexOf("flicker"), -1);

    // Back on the voltage loop, the entries say and hold what they did there.
    ASSERT_FALSE(SaveChargePumpFile(DefaultChargePumpRecord(), ParamsPath()));
    dialogs.Clear();
    noise->Redraw();
    EXPECT_EQ(noise->labels[5]->text(), "PD (dBc/Hz)");
    EXPECT_EQ(noise->edits[5]->text(), "-150");
    EXPECT_EQ(noise->edits[6]->text(), "10");
    ASSERT_NE(noise->Data(), nullptr);
    EXPECT_EQ(noise->Data()->contributors.front().name, "ref");
}

INSTANTIATE_TEST_SUITE_P(Orders, ChargePumpWindows,
                         ::testing::Values(OrderCase{2}, OrderCase{3}, OrderCase{4}),
                         [](const auto& info) {
                             return "Order" + std::to_string(info.param.order);
                         });

class ChargePumpPaths : public MainWindowFixture {};

TEST_F(ChargePumpPaths, SetupPllOpensTheChosenLoopsDialogAndTheRulesGuardTheWindows) {
    // The voltage loops' configuration while they are the loop.
    bool chargePump = false;
    onModal = [&](QDialog& d) { chargePump = qobject_cast<ChargePumpDialog*>(&d) != nullptr; };
    window->findChild<QAction*>("SetupPLL1")->trigger();
    EXPECT_FALSE(chargePump);
    ChargePumpRecord r = DefaultChargePumpRecord();
    r.selected = true;
    ASSERT_FALSE(SaveChargePumpFile(r, ParamsPath()));
    window->findChild<QAction*>("SetupPLL1")->trigger();
    EXPECT_TRUE(chargePump);
    chargePump = false;
    window->configButton->click();
    EXPECT_TRUE(chargePump);

    // An entry that breaks its rule opens no window.
    onModal = [&](QDialog& d) {
        auto* cp = qobject_cast<ChargePumpDialog*>(&d);
        ASSERT_NE(cp, nullptr);
        cp->Edit("CPfc")->setText("5e5");
        cp->bodeButton->click();
        cp->schematicButton->click();
    };
    window->findChild<QAction*>("ChargePump1")->trigger();
    onModal = nullptr;
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith("fc must be positive"));
    EXPECT_EQ(dialogs.messages[0].caption, "Illegal entry");
    // A text that does not read is a format error, as in every window, its edit selected.
    dialogs.Clear();
    onModal = [&](QDialog& d) {
        auto* cp = qobject_cast<ChargePumpDialog*>(&d);
        ASSERT_NE(cp, nullptr);
        cp->show();
        cp->Edit("CPKvco")->setText("20M");
        cp->bodeButton->click();
        EXPECT_EQ(cp->focusWidget(), cp->Edit("CPKvco"));
        EXPECT_EQ(cp->Edit("CPKvco")->selectedText(), "20M");
    };
    window->findChild<QAction*>("ChargePump1")->trigger();
    onModal = nullptr;
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].caption, "Format error");
    EXPECT_TRUE(dialogs.messages[0].text.startsWith("Kvco: expected a number"));
    EXPECT_FALSE(window->findChild<BodeWindow*>()->ChargePumpShown());
    EXPECT_FALSE(window->findChild<SchematicWindow*>()->ChargePumpShown());
}

TEST_F(ChargePumpPaths, DesignReportFromTheMenuIsTheBodyOfTheCommand) {
    ChargePumpRecord r = DefaultChargePumpRecord();
    r.selected = true;
    r.settings.order = 4;
    ASSERT_FALSE(SaveChargePumpFile(r, ParamsPath()));
    QTemporaryDir tmp;
    const QString file = tmp.filePath("report.pdf");
    dialogs.saveAnswers = {file};
    window->findChild<QAction*>("designReportAction")->trigger();
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    QProcess p;
    p.start("pdftotext", {"-layout", file, "-"});
    p.waitForFinished(60000);
    const std::string text = p.readAllStandardOutput().toStdString();
    const ChargePumpReportText expected = ChargePumpReportOf(r);
    ASSERT_TRUE(expected.ok);
    // Every line short enough to stay one line on the page.
    for (const std::vector<std::string>* lines : {&expected.configuration, &expected.design})
        for (const std::string& line : *lines)
            if (line.size() < 70) {
                EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
            }
    // The parts as built, as `components` prints them.
    EXPECT_NE(text.find("charge-pump PLL, passive filter of order 4"), std::string::npos);
    EXPECT_NE(text.find("the loop as built:"), std::string::npos) << text;
    EXPECT_EQ(text.find("PLL type: LPLL"), std::string::npos);
}

}  // namespace
}  // namespace pw::test
