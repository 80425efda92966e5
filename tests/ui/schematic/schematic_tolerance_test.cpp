// The schematic window's tolerance spread (entries, table, histogram) and its netlist button.

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "../TestHelpers.h"
#include "../common/ExportSupport.h"
#include "../design/DesignWindowsFixture.h"
#include "core/schematic/SpiceNetlist.h"
#include "core/schematic/Tolerance.h"
#include "ui/schematic/ToleranceHistogramWidget.h"

namespace pw::test {
namespace {

class SchematicTolerance : public DesignWindows {
  protected:
    void SetUp() override {
        DesignWindows::SetUp();
        for (const QString& f : QDir(PW_DATA_DIR).entryList({"*.wmf"}))
            QFile::copy(QDir(PW_DATA_DIR).filePath(f), scratch.File(f));
    }

    // Opens the schematic for the configuration and sets the tolerance entries; `calculate`
    // presses Calculate.
    void OpenWith(int order, LoopFilterType filter, const char* r, const char* c, const char* draws,
                  const char* seed) {
        config.order = order;
        config.filter = filter;
        Create();
        Open();
        Click(designDialog.get(), "ButtonFiltDesignSchematic");
        SetEdit(schematicWindow, "resistorToleranceEdit", r);
        SetEdit(schematicWindow, "capacitorToleranceEdit", c);
        SetEdit(schematicWindow, "drawsEdit", draws);
        SetEdit(schematicWindow, "seedEdit", seed);
        dialogs.Clear();
    }

    QTableWidget* Table() { return Find<QTableWidget>(schematicWindow, "spreadTable"); }

    // The table's texts, row by row.
    std::vector<QString> TableTexts() {
        std::vector<QString> t;
        for (int i = 0; i < Table()->rowCount(); ++i) {
            for (int j = 0; j < Table()->columnCount(); ++j)
                t.push_back(Table()->item(i, j) ? Table()->item(i, j)->text() : "-");
        }
        return t;
    }

    ScratchDir scratch;
};

double Number(const QString& text) {
    bool ok = false;
    const double v = text.toDouble(&ok);
    EXPECT_TRUE(ok) << text.toStdString();
    return v;
}

// The figures shown are the core's spread for the same parts and settings (to the four
// significant digits shown): min and max over the corners and the draws, the draws' median, in
// that order, and the histogram counts every successful draw.
TEST_F(SchematicTolerance, ShownSpreadIsTheCoresForTheSameSettings) {
    const struct {
        int order;
        LoopFilterType filter;
        const char *r, *c, *draws, *seed;
    } cases[] = {
        {2, LoopFilterType::PassiveLL, "1", "5", "1000", "1"},
        {3, LoopFilterType::ActivePI, "2.5", "10", "300", "77"},
        {5, LoopFilterType::ActivePI, "0.5", "2", "50", "2147483647"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.order);
        OpenWith(k.order, k.filter, k.r, k.c, k.draws, k.seed);
        Click(schematicWindow, "ButtonSchemaCalculate");
        ASSERT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
        ASSERT_TRUE(schematicWindow->AsBuilt().has_value());
        ASSERT_TRUE(schematicWindow->Spread().has_value()) << "Calculate finds the spread";

        ToleranceSettings s;
        s.resistorPercent = std::stod(k.r);
        s.capacitorPercent = std::stod(k.c);
        s.draws = static_cast<std::uint32_t>(std::stoul(k.draws));
        s.seed = std::stoull(k.seed);
        const ToleranceResult t =
            AnalyseTolerances(params, config, designDialog->CurrentPoleChoice(),
                              schematicWindow->AsBuilt()->parts, s);
        ASSERT_TRUE(t.ok) << t.error;
        ASSERT_TRUE(Table()->isVisibleTo(schematicWindow));
        ASSERT_EQ(Table()->rowCount(), 3);
        const FigureSpread* rows[3] = {&t.f3db, &t.phaseMargin, &t.zeta};
        for (int i = 0; i < 3; ++i) {
            const FigureSpread& f = *rows[i];
            // The extremes over the corners and the draws together, the draws' median.
            const double want[3] = {std::min(f.cornerMin, f.min), f.median,
                                    std::max(f.cornerMax, f.max)};
            double last = -INFINITY;
            for (int col = 1; col <= 3; ++col) {
                const double shown = Number(Table()->item(i, col)->text());
                EXPECT_NEAR(shown, want[col - 1], 6e-4 * std::abs(want[col - 1]))
                    << "row " << i << " column " << col;
                EXPECT_GE(shown, last) << "row " << i << " column " << col;
                last = shown;
            }
        }
        auto* hist = schematicWindow->findChild<ToleranceHistogramWidget*>("spreadHistogram");
        ASSERT_NE(hist, nullptr);
        EXPECT_TRUE(hist->isVisibleTo(schematicWindow));
        int total = 0;
        for (int n : hist->View().counts)
            total += n;
        EXPECT_EQ(total, static_cast<int>(t.phaseMargins.size()));
        EXPECT_EQ(hist->View().counts,
                  Histogram(t.phaseMargins, t.phaseMargin.min, t.phaseMargin.max, 20));
        schematicWindow->hide();
        designDialog.reset();
    }
}

// Parts without tolerance build one loop only: every column is the built loop's figure of the
// as-built table, which comes from the comparison and not from the spread.
TEST_F(SchematicTolerance, NoToleranceGivesTheBuiltFiguresEverywhere) {
    OpenWith(3, LoopFilterType::ActiveLL, "0", "0", "20", "3");
    Click(schematicWindow, "ButtonSchemaCalculate");
    ASSERT_TRUE(schematicWindow->Spread().has_value()) << dialogs.LastMessage().text.toStdString();
    const LoopFigureSet& built = schematicWindow->AsBuilt()->built;
    const double want[3] = {built.f3db, built.phaseMargin, built.zetaLoop};
    for (int i = 0; i < 3; ++i) {
        for (int col = 1; col <= 3; ++col) {
            EXPECT_NEAR(Number(Table()->item(i, col)->text()), want[i], 6e-4 * std::abs(want[i]))
                << "row " << i << " column " << col;
        }
    }
}

// The same seed gives the same draws and figures; another seed other draws, while the
// corners, which do not depend on the draws, stay.
TEST_F(SchematicTolerance, SeedMakesTheDrawsReproducible) {
    OpenWith(3, LoopFilterType::ActivePI, "1", "5", "200", "1");
    Click(schematicWindow, "ButtonSchemaCalculate");
    ASSERT_TRUE(schematicWindow->Spread().has_value());
    const std::vector<QString> first = TableTexts();
    const ToleranceResult t1 = *schematicWindow->Spread();
    Click(schematicWindow, "spreadButton");
    EXPECT_EQ(TableTexts(), first);
    EXPECT_EQ(schematicWindow->Spread()->phaseMargins, t1.phaseMargins);
    SetEdit(schematicWindow, "seedEdit", "2");
    Click(schematicWindow, "spreadButton");
    const ToleranceResult& t2 = *schematicWindow->Spread();
    EXPECT_EQ(t2.f3db.cornerMin, t1.f3db.cornerMin) << "the corners do not depend on the seed";
    EXPECT_EQ(t2.f3db.cornerMax, t1.f3db.cornerMax);
    EXPECT_EQ(t2.phaseMargins.size(), t1.phaseMargins.size());
    EXPECT_NE(t2.phaseMargins, t1.phaseMargins) << "another seed draws other parts";
    EXPECT_EQ(dialogs.messages.size(), 0u);
    SetEdit(schematicWindow, "seedEdit", "1");
    Click(schematicWindow, "spreadButton");
    EXPECT_EQ(TableTexts(), first);
    EXPECT_EQ(schematicWindow->Spread()->phaseMargins, t1.phaseMargins);
}

// A bad entry is named in a box (the entry routine's for a text that is no number, the core's
// sentence for a number outside its range) and changes nothing shown.
TEST_F(SchematicTolerance, BadEntriesAreNamedAndLeaveTheShownFigures) {
    const std::string tolerance = "A tolerance must be a number from 0 to below 100 %";
    const struct {
        const char* edit;
        const char* text;
        std::string message;  // empty: the entry routine's format error
        const char* caption;
    } cases[] = {
        {"resistorToleranceEdit", "abc", "", "Format error"},
        {"capacitorToleranceEdit", "", "", "Format error"},
        {"resistorToleranceEdit", "1e60", "", "Format error"},
        {"capacitorToleranceEdit", "nan", "", "Format error"},
        {"drawsEdit", "99999999999", "", "Format error"},
        {"seedEdit", "x1", "", "Format error"},
        {"resistorToleranceEdit", "-1", tolerance, "Illegal entry"},
        {"capacitorToleranceEdit", "100", tolerance, "Illegal entry"},
        {"resistorToleranceEdit", "250", tolerance, "Illegal entry"},
        {"drawsEdit", "0", "The number of draws must be at least 1", "Illegal entry"},
        {"drawsEdit", "-5", "The number of draws must be at least 1", "Illegal entry"},
        {"seedEdit", "-1", "The seed must be a whole number from 0 to 2147483647", "Illegal entry"},
        {"seedEdit", "4294967296", "", "Format error"},
        {"drawsEdit", "1000001", "The number of draws must not exceed 1000000", "Illegal entry"},
    };
    OpenWith(2, LoopFilterType::ActiveLL, "1", "5", "100", "1");
    Click(schematicWindow, "ButtonSchemaCalculate");
    ASSERT_TRUE(schematicWindow->Spread().has_value());
    const std::vector<QString> shown = TableTexts();
    const std::vector<double> margins = schematicWindow->Spread()->phaseMargins;
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.edit) + " = \"" + k.text + "\"");
        const QString before = EditText(schematicWindow, k.edit);
        SetEdit(schematicWindow, k.edit, k.text);
        dialogs.Clear();
        Click(schematicWindow, "spreadButton");
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].caption.toStdString(), k.caption);
        if (!k.message.empty()) {
            EXPECT_EQ(dialogs.messages[0].text.toStdString(), k.message);
        }
        EXPECT_EQ(TableTexts(), shown);
        EXPECT_EQ(schematicWindow->Spread()->phaseMargins, margins);
        EXPECT_EQ(schematicWindow->SpreadSettings()->draws, 100u);
        SetEdit(schematicWindow, k.edit, before);
    }
}

// Before a Calculate there are no parts: the buttons say so and ask nothing more.
TEST_F(SchematicTolerance, ButtonsBeforeCalculateAskForIt) {
    OpenWith(2, LoopFilterType::PassiveLL, "1", "5", "100", "1");
    Click(schematicWindow, "spreadButton");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith("Press Calculate first"));
    Click(schematicWindow, "spiceButton");
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_TRUE(dialogs.messages[1].text.startsWith("Press Calculate first"));
    EXPECT_TRUE(dialogs.saveCalls.empty());
    EXPECT_FALSE(Table()->isVisibleTo(schematicWindow));
}

// Calculate with a bad tolerance entry still shows the parts and the comparison; the spread of
// the earlier parts is gone, as it no longer holds.
TEST_F(SchematicTolerance, CalculateWithABadToleranceShowsThePartsWithoutASpread) {
    OpenWith(2, LoopFilterType::PassiveLL, "1", "5", "100", "1");
    Click(schematicWindow, "ButtonSchemaCalculate");
    ASSERT_TRUE(schematicWindow->Spread().has_value());
    SetEdit(schematicWindow, "capacitorToleranceEdit", "-3");
    dialogs.Clear();
    Click(schematicWindow, "ButtonSchemaCalculate");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].caption, "Illegal entry");
    EXPECT_TRUE(schematicWindow->AsBuilt().has_value());
    EXPECT_FALSE(schematicWindow->Spread().has_value());
    EXPECT_FALSE(Table()->isVisibleTo(schematicWindow));
}

std::string ReadAll(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The button writes the core's netlist of the parts shown to the chosen file; cancelling the
// dialog writes nothing; a folder or a place that cannot be written is named in a box.
TEST_F(SchematicTolerance, SpiceButtonWritesTheCoresNetlistOfTheShownParts) {
    const struct {
        int order;
        LoopFilterType filter;
    } cases[] = {{2, LoopFilterType::PassiveLL},
                 {4, LoopFilterType::ActiveLL},
                 {5, LoopFilterType::ActivePI}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.order);
        OpenWith(k.order, k.filter, "1", "5", "10", "1");
        Click(schematicWindow, "ButtonSchemaCalculate");
        ASSERT_TRUE(schematicWindow->AsBuilt().has_value());
        const QString file = scratch.File(QStringLiteral("order%1.cir").arg(k.order));
        dialogs.saveAnswers = {file};
        Click(schematicWindow, "spiceButton");
        EXPECT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
        ASSERT_EQ(dialogs.saveCalls.size(), 1u);
        EXPECT_TRUE(dialogs.saveCalls[0].filter.contains("*.cir"));
        const auto net = BuildFilterNetlist(config, schematicWindow->AsBuilt()->parts);
        ASSERT_TRUE(net.has_value());
        const std::string want =
            SpiceNetlistText(*net, SchematicFor(config).caption, SpiceBenchFor(params));
        EXPECT_EQ(ReadAll(file), want);
        // The netlist names the parts as drawn, with the values shown.
        EXPECT_NE(want.find("R1 "), std::string::npos);
        schematicWindow->hide();
        designDialog.reset();
    }

    OpenWith(2, LoopFilterType::PassiveLL, "1", "5", "10", "1");
    Click(schematicWindow, "ButtonSchemaCalculate");
    const QString file = scratch.File("cancelled.cir");
    dialogs.saveAnswers.clear();  // Cancel
    Click(schematicWindow, "spiceButton");
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_FALSE(QFile::exists(file));

    dialogs.saveAnswers = {scratch.File("")};
    Click(schematicWindow, "spiceButton");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.contains("is a folder"))
        << dialogs.messages[0].text.toStdString();

    dialogs.Clear();
    dialogs.saveAnswers = {scratch.File("no-such-folder/filter.cir")};
    Click(schematicWindow, "spiceButton");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith("The netlist could not be written to"))
        << dialogs.messages[0].text.toStdString();
    EXPECT_FALSE(QFile::exists(scratch.File("no-such-folder/filter.cir")));
}

}  // namespace
}  // namespace pw::test

namespace pw::test {
namespace {

// The printout is a page to file: what it shows and of which loop, the drawing and its parts,
// the loop as built and the tolerance spread the window shows (another spread prints another
// page), none of the window's controls; the controls are shown again afterwards.
TEST_F(SchematicTolerance, PrintHoldsTheSpreadTheWindowShowsAndNoControls) {
    OpenWith(3, LoopFilterType::ActivePI, "1", "5", "100", "1");
    Click(schematicWindow, "ButtonSchemaCalculate");
    ASSERT_TRUE(schematicWindow->Spread().has_value());
    QTemporaryDir dir;
    auto print = [&](const QString& name) {
        const QString pdf = dir.filePath(name + ".pdf");
        printer.SetOutputPdf(pdf);
        dialogs.printAnswers = {true};
        Click(schematicWindow, "ButtonSchemaPrint");
        EXPECT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
        return PdfText(pdf);
    };
    const std::optional<QString> first = print("first");
    if (!first)
        GTEST_SKIP() << "pdftotext is not available";
    const QString simple = first->simplified();
    EXPECT_TRUE(simple.contains("Schematic: " + schematicWindow->CaptionText().simplified()));
    EXPECT_TRUE(simple.contains("LPLL with")) << "the loop the page belongs to";
    EXPECT_TRUE(simple.contains("As built (E24 parts, C1 and C4 as chosen):"));
    EXPECT_TRUE(simple.contains("100 draws, seed 1")) << first->toStdString();
    for (const AsBuiltRow& row : schematicWindow->AsBuilt()->rows)
        EXPECT_TRUE(simple.contains(QString::fromStdString(row.name))) << row.name;
    for (const char* control : {"R tol %", "SPICE netlist", "Calculate", "Spread"})
        EXPECT_FALSE(simple.contains(control)) << control;
    // The values read at 8 points at the least: R1's number on the page.
    const QString r1 = Find<QLabel>(schematicWindow, "stSchemaR1Val")->text().section(' ', 0, 0);
    const std::optional<std::vector<double>> heights =
        PdfWordHeights(dir.filePath("first.pdf"), r1);
    ASSERT_TRUE(heights && !heights->empty()) << r1.toStdString();
    for (const double h : *heights)
        EXPECT_GE(h, 8.0) << "R1's value " << r1.toStdString() << " at " << h << " pt";
    SetEdit(schematicWindow, "resistorToleranceEdit", "7");
    SetEdit(schematicWindow, "drawsEdit", "12");
    Click(schematicWindow, "spreadButton");
    ASSERT_EQ(schematicWindow->SpreadSettings()->draws, 12u);
    const std::optional<QString> second = print("second");
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->simplified().contains("12 draws, seed 1"));
    EXPECT_TRUE(second->simplified().contains("Tolerances: resistors 7 %"));
    for (const char* name :
         {"resistorToleranceEdit", "spiceButton", "spreadTable", "spreadHistogram"}) {
        EXPECT_TRUE(Shown(schematicWindow, name)) << name;
    }
}

}  // namespace
}  // namespace pw::test
