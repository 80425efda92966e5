// The schematic window: drawing, caption and rows per configuration, the C1/C4 entries and
// their units, a damaged drawing, and the printed page.

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPageLayout>
#include <QPrinter>
#include <QTableWidget>
#include <QTemporaryDir>

#include "../TestHelpers.h"
#include "../design/DesignWindowsFixture.h"
#include "CaseNames.h"
#include "ui/common/WindowPrint.h"

namespace pw::test {
namespace {

class SchematicWindow : public DesignWindows {
  protected:
    void SetUp() override {
        DesignWindows::SetUp();
        // The drawings are found in the working directory first.
        for (const QString& f : QDir(PW_DATA_DIR).entryList({"*.wmf"})) {
            QFile::copy(QDir(PW_DATA_DIR).filePath(f), scratch.File(f));
        }
    }

    void OpenSchematic() {
        Create();
        Open();
        dialogs.Clear();
        Click(designDialog.get(), "ButtonFiltDesignSchematic");
    }

    QString Value(const char* name) { return Find<QLabel>(schematicWindow, name)->text(); }

    ScratchDir scratch;
};

struct RowsCase {
    int order;
    LoopFilterType filter;
    const char* file;
    const char* caption;
    bool c2, c3, section2;
};

void PrintTo(const RowsCase& c, std::ostream* os) {
    *os << "Order" << c.order << names::Part(c.filter);
}

class SchematicRows : public SchematicWindow, public ::testing::WithParamInterface<RowsCase> {};

TEST_P(SchematicRows, DrawingCaptionAndRowsFollowTheConfiguration) {
    const RowsCase& c = GetParam();
    config.order = c.order;
    config.filter = c.filter;
    OpenSchematic();
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    EXPECT_EQ(schematicWindow->CaptionText(), c.caption);
    EXPECT_EQ(Shown(schematicWindow, "gbFilterSection1"), c.order != 1);
    EXPECT_EQ(Shown(schematicWindow, "gbFilterSection2"), c.section2);
    EXPECT_EQ(Shown(schematicWindow, "stSchemaC2Val"), c.c2);
    EXPECT_EQ(Shown(schematicWindow, "stSchemaC2"), c.c2);
    EXPECT_EQ(Shown(schematicWindow, "stSchemaC3Val"), c.c3);
    if (c.order != 1) {
        for (const char* row :
             {"EditSchemaC1Val", "lbSchemaC1Unit", "stSchemaR1Val", "stSchemaR2Val"}) {
            EXPECT_TRUE(Shown(schematicWindow, row)) << row;
        }
    }
    ASSERT_NE(schematicWindow->Drawing(), nullptr);
    EXPECT_EQ(schematicWindow->Drawing()->IsEmpty(), c.file == nullptr);
    // Values stay blank until "Calculate".
    EXPECT_EQ(Value("stSchemaR1Val").trimmed(), "");

    // The drawing is painted into its rectangle and the caption under it.
    QImage image(schematicWindow->size(), QImage::Format_RGB32);
    const QColor face(240, 240, 240);
    image.fill(face);
    {
        QPainter painter(&image);
        Canvas canvas(painter);
        schematicWindow->FormPaint(canvas);
    }
    const QRect r = schematicWindow->DrawingRect();
    int drawn = 0;
    for (int y = r.top(); y < r.top() + r.height(); y += 2) {
        for (int x = r.left(); x < r.left() + r.width(); x += 2)
            drawn += image.pixelColor(x, y) != face;
    }
    EXPECT_EQ(drawn > 0, c.file != nullptr);
    int caption = 0;
    for (int y = r.top() + r.height() + 2; y < r.top() + r.height() + 30; ++y) {
        for (int x = r.left(); x < r.left() + 200; ++x)
            caption += image.pixelColor(x, y).black() > 200;
    }
    EXPECT_GT(caption, 0);
}

INSTANTIATE_TEST_SUITE_P(
    AllFilters, SchematicRows,
    ::testing::Values(RowsCase{1, LoopFilterType::PassiveLL, nullptr, "No filter", false, false,
                               false},
                      RowsCase{2, LoopFilterType::PassiveLL, "PassiveLL1.wmf",
                               "First-order passive lead-lag filter", false, false, false},
                      RowsCase{2, LoopFilterType::ActiveLL, "ActiveLL1.wmf",
                               "First-order active lead-lag filter", true, false, false},
                      RowsCase{2, LoopFilterType::ActivePI, "ActivePI1.wmf",
                               "First-order active PI filter", false, false, false},
                      RowsCase{3, LoopFilterType::PassiveLL, "PassiveLL2.wmf",
                               "Second-order passive lead-lag filter", true, false, false},
                      RowsCase{3, LoopFilterType::ActiveLL, "ActiveLL2.wmf",
                               "Second-order active lead-lag filter", true, true, false},
                      RowsCase{3, LoopFilterType::ActivePI, "ActivePI2.wmf",
                               "Second-order active PI filter", true, false, false},
                      RowsCase{4, LoopFilterType::ActiveLL, "ActiveLL3.wmf",
                               "Third-order active lead-lag filter", true, false, true},
                      RowsCase{4, LoopFilterType::PassiveLL, "ActivePI3.wmf",
                               "Third-order active PI filter", false, false, true},
                      RowsCase{5, LoopFilterType::ActiveLL, "ActiveLL4.wmf",
                               "Fourth-order active lead-lag filter", true, true, true},
                      RowsCase{5, LoopFilterType::ActivePI, "ActivePI4.wmf",
                               "Fourth-order active PI filter", true, false, true}),
    ::testing::PrintToStringParamName());

TEST_F(SchematicWindow, CalculateShowsTheDefaultPassiveValues) {
    OpenSchematic();
    Click(schematicWindow, "ButtonSchemaCalculate");
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    EXPECT_EQ(Value("stSchemaR1Val"), "51.0 kOhm");
    EXPECT_EQ(Value("stSchemaR2Val"), "5.1 kOhm");
}

// After "Calculate" the table compares the loop built from the shown parts with the design; a
// row beyond its threshold is bold and red, the others are not.
TEST_F(SchematicWindow, CalculateShowsTheLoopAsBuilt) {
    struct Case {
        int order;
        LoopFilterType filter;
        PoleChoice poles;
    } cases[] = {{2, LoopFilterType::PassiveLL, PoleChoice::Real},
                 {5, LoopFilterType::ActiveLL, PoleChoice::Real}};
    for (const Case& c : cases) {
        config.order = c.order;
        config.filter = c.filter;
        StorePoleChoiceFlags(params, c.poles);
        OpenSchematic();
        auto* table = Find<QTableWidget>(schematicWindow, "asBuiltTable");
        EXPECT_FALSE(table->isVisibleTo(schematicWindow));
        Click(schematicWindow, "ButtonSchemaCalculate");
        ASSERT_TRUE(schematicWindow->AsBuilt().has_value());
        const AsBuiltReport& r = *schematicWindow->AsBuilt();
        EXPECT_TRUE(table->isVisibleTo(schematicWindow));
        ASSERT_EQ(table->rowCount(), static_cast<int>(r.rows.size()));
        EXPECT_EQ(table->item(0, 0)->text(), "f3db");
        int marked = 0;
        for (int i = 0; i < table->rowCount(); ++i) {
            const AsBuiltRow& row = r.rows[static_cast<std::size_t>(i)];
            EXPECT_EQ(table->item(i, 3)->font().bold(), row.beyond) << row.name;
            EXPECT_EQ(table->item(i, 3)->foreground().color() == Qt::red, row.beyond) << row.name;
            marked += row.beyond;
        }
        // The default passive loop stays within the thresholds; the order-5 loop's real pole
        // pair of equal time constants splits with the E24 parts.
        EXPECT_EQ(marked > 0, c.order == 5);
        EXPECT_TRUE(Find<QLabel>(schematicWindow, "asBuiltNote")->text().contains("5 %"));
    }
}

TEST_F(SchematicWindow, C1OfZeroIsRefusedAndTheValuesStayAsTheyWere) {
    OpenSchematic();
    SetEdit(schematicWindow, "EditSchemaC1Val", "0");
    Click(schematicWindow, "ButtonSchemaCalculate");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.LastMessage().text, "C1 must be positive");
    EXPECT_EQ(dialogs.LastMessage().caption, "Illegal entry");
    EXPECT_EQ(FocusIn(schematicWindow), Find<QLineEdit>(schematicWindow, "EditSchemaC1Val"));
    EXPECT_EQ(Value("stSchemaR1Val").trimmed(), "");
    // The parsed value is stored although it breaks the rule.
    EXPECT_EQ(params.C1Val, 0.0f);
}

TEST_F(SchematicWindow, C4RuleAppliesOnlyToTheFiltersWithASecondSection) {
    params.C4Val = 0;
    SetSlotText(params, SlotC4Val, "0");
    config.order = 3;
    OpenSchematic();
    Click(schematicWindow, "ButtonSchemaCalculate");
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();

    config.order = 4;
    config.filter = LoopFilterType::ActivePI;
    Open();
    Click(designDialog.get(), "ButtonFiltDesignSchematic");
    dialogs.Clear();
    Click(schematicWindow, "ButtonSchemaCalculate");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.LastMessage().text, "C4 must be positive");
    EXPECT_EQ(FocusIn(schematicWindow), Find<QLineEdit>(schematicWindow, "EditSchemaC4Val"));
}

TEST_F(SchematicWindow, C4UnitScalesIndependentlyOfC1) {
    // Real poles with tau4 = tau5 give zeta = 1, so C5 = 9/8 * C4 (11 in E24).
    config.order = 4;
    config.filter = LoopFilterType::ActivePI;
    StorePoleChoiceFlags(params, PoleChoice::Real);
    params.Tau4 = params.Tau5 = 1e-5f;
    SetSlotText(params, SlotTau4, "0.00001");
    SetSlotText(params, SlotTau5, "0.00001");
    OpenSchematic();
    SetEdit(schematicWindow, "EditSchemaC1Val", "10");
    SetEdit(schematicWindow, "EditSchemaC4Val", "10");
    Find<QListWidget>(schematicWindow, "lbSchemaC1Unit")->setCurrentRow(3);  // nF
    Find<QListWidget>(schematicWindow, "lbSchemaC4Unit")->setCurrentRow(4);  // pF
    Click(schematicWindow, "ButtonSchemaCalculate");
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    EXPECT_EQ(Value("stSchemaC5Val"), "11.0 pF");
    const QString r1 = Value("stSchemaR1Val");

    Find<QListWidget>(schematicWindow, "lbSchemaC4Unit")->setCurrentRow(3);  // nF
    Click(schematicWindow, "ButtonSchemaCalculate");
    EXPECT_EQ(Value("stSchemaC5Val"), "11.0 nF");
    EXPECT_EQ(Value("stSchemaR1Val"), r1);
    // The choice of unit is not written back.
    EXPECT_EQ(params.C4Unit, 3);
}

TEST_F(SchematicWindow, StoredUnitOutsideTheListSelectsNothingAndAsksForAUnit) {
    params.C1Unit = 7;
    OpenSchematic();
    auto* list = Find<QListWidget>(schematicWindow, "lbSchemaC1Unit");
    EXPECT_TRUE(list->selectedItems().isEmpty());
    Click(schematicWindow, "ButtonSchemaCalculate");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.LastMessage().text, "Select a unit for C1");
    EXPECT_EQ(FocusIn(schematicWindow), list);
    EXPECT_EQ(Value("stSchemaR1Val").trimmed(), "");
    list->setCurrentRow(3);
    dialogs.Clear();
    Click(schematicWindow, "ButtonSchemaCalculate");
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(Value("stSchemaR1Val"), "51.0 kOhm");
}

TEST_F(SchematicWindow, DamagedDrawingIsNamedAndTheRestIsStillUpdated) {
    {
        QFile f(scratch.File("ActiveLL2.wmf"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("\xD7\xCD\xC6\x9A not a metafile");
    }
    config.order = 3;
    config.filter = LoopFilterType::ActiveLL;
    OpenSchematic();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.LastMessage().text.contains("ActiveLL2.wmf"))
        << dialogs.LastMessage().text.toStdString();
    EXPECT_EQ(schematicWindow->CaptionText(), "Second-order active lead-lag filter");
    EXPECT_TRUE(Shown(schematicWindow, "stSchemaC3Val"));
    ASSERT_NE(schematicWindow->Drawing(), nullptr);
    EXPECT_TRUE(schematicWindow->Drawing()->IsEmpty());
    QImage image(schematicWindow->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    Canvas canvas(painter);
    schematicWindow->FormPaint(canvas);
    // "Calculate" still works.
    Click(schematicWindow, "ButtonSchemaCalculate");
    EXPECT_EQ(dialogs.messages.size(), 1u);
    EXPECT_FALSE(Value("stSchemaC3Val").trimmed().isEmpty());
}

TEST_F(SchematicWindow, CalculateUsesTheConfigurationOfThisMomentButKeepsTheDrawing) {
    OpenSchematic();
    config.filter = LoopFilterType::ActiveLL;
    Click(schematicWindow, "ButtonSchemaCalculate");
    EXPECT_EQ(schematicWindow->CaptionText(), "First-order passive lead-lag filter");
    // The active lead-lag filter writes C2, whose row is still hidden.
    EXPECT_FALSE(Value("stSchemaC2Val").trimmed().isEmpty());
    EXPECT_FALSE(Shown(schematicWindow, "stSchemaC2Val"));
}

TEST_F(SchematicWindow, DoneHides) {
    OpenSchematic();
    EXPECT_TRUE(schematicWindow->isVisible());
    Click(schematicWindow, "ButtonSchemaDone");
    EXPECT_FALSE(schematicWindow->isVisible());
}

class SchematicPrint : public SchematicWindow,
                       public ::testing::WithParamInterface<QPageLayout::Orientation> {};

TEST_P(SchematicPrint, PageReceivesThePictureInsideItsCentral80Percent) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath("schematic.pdf");
    printer.SetOutputPdf(pdf);
    printer.QtPrinter().setPageOrientation(GetParam());
    config.order = 5;
    config.filter = LoopFilterType::ActiveLL;
    OpenSchematic();
    Click(schematicWindow, "ButtonSchemaCalculate");
    dialogs.printAnswers = {true};
    Click(schematicWindow, "ButtonSchemaPrint");
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    ASSERT_GT(QFileInfo(pdf).size(), 0);
    const QImage page = RasterizePdf(pdf, dir);
    if (page.isNull())
        GTEST_SKIP() << "pdftoppm is not available";
    const QRect ink = InkBox(page);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_TRUE(InsideCentral80(ink, page.size()))
        << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height() << " on "
        << page.width() << "x" << page.height();
}

INSTANTIATE_TEST_SUITE_P(Orientations, SchematicPrint,
                         ::testing::Values(QPageLayout::Portrait, QPageLayout::Landscape),
                         [](const auto& info) {
                             return std::string(info.param == QPageLayout::Portrait ? "Portrait"
                                                                                    : "Landscape");
                         });

TEST(PrintTarget, StaysInsideTheCentral80PercentOfAnyPage) {
    struct Case {
        int sw, sh, pw, ph;
    };
    const Case cases[] = {{900, 500, 2480, 3508},
                          {900, 500, 3508, 2480},
                          {100, 900, 3508, 2480},
                          {1013, 693, 2400, 2400}};
    for (const Case& c : cases) {
        const QRect r = PrintTargetInt(c.sw, c.sh, c.pw, c.ph);
        const QRectF f = PrintTargetFloat(c.sw, c.sh, c.pw, c.ph);
        for (const QRectF& t : {QRectF(r), f}) {
            EXPECT_GE(t.left(), 0.1 * c.pw - 1);
            EXPECT_GE(t.top(), 0.1 * c.ph - 1);
            EXPECT_LE(t.left() + t.width(), 0.9 * c.pw + 1);
            EXPECT_LE(t.top() + t.height(), 0.9 * c.ph + 1);
            // The aspect ratio is kept and one side fills its 80 %.
            EXPECT_NEAR(t.width() / t.height(), double(c.sw) / c.sh, 0.02 * c.sw / c.sh + 0.01);
            EXPECT_TRUE(t.width() >= 0.8 * c.pw - 2 || t.height() >= 0.8 * c.ph - 2);
        }
    }
}

}  // namespace
}  // namespace pw::test

namespace pw::test {
namespace {

// The schematic computes from the time constants shown in the design dialog when its button
// is pressed, not from an earlier design: tau1 = 1 ms and tau2 = 0.1 ms over C1 = 10 nF are
// R1 = tau1 / C1 = 100 kOhm and R2 = tau2 / C1 = 10 kOhm, both E24 values.
TEST_F(SchematicWindow, PartsComeFromTheTimeConstantsTypedBeforeTheButton) {
    Create();
    Open();
    Click(designDialog.get(), "ButtonFiltDesignCalcFilterParams");
    ASSERT_NE(EditText(designDialog.get(), "EditFiltDesignTau1"), "0.001") << "no earlier design";
    dialogs.Clear();
    SetEdit(designDialog.get(), "EditFiltDesignTau1", "0.001");
    SetEdit(designDialog.get(), "EditFiltDesignTau2", "0.0001");
    Click(designDialog.get(), "ButtonFiltDesignSchematic");
    ASSERT_TRUE(schematicWindow->isVisible());
    SetEdit(schematicWindow, "EditSchemaC1Val", "10");
    Find<QListWidget>(schematicWindow, "lbSchemaC1Unit")->setCurrentRow(3);  // nF
    Click(schematicWindow, "ButtonSchemaCalculate");
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    EXPECT_EQ(Value("stSchemaR1Val"), "100.0 kOhm");
    EXPECT_EQ(Value("stSchemaR2Val"), "10.0 kOhm");
}

// With the schematic already open, its own Calculate takes the design as the dialog shows it
// now: a new tau1 gives its R1, and a tau1 the dialog refuses stops the calculation with the
// dialog's message, leaving the parts shown from the last good design.
TEST_F(SchematicWindow, CalculateTakesTheDesignShownNow) {
    Create();
    Open();
    SetEdit(designDialog.get(), "EditFiltDesignTau1", "0.001");
    SetEdit(designDialog.get(), "EditFiltDesignTau2", "0.0001");
    Click(designDialog.get(), "ButtonFiltDesignSchematic");
    ASSERT_TRUE(schematicWindow->isVisible());
    SetEdit(schematicWindow, "EditSchemaC1Val", "10");
    Find<QListWidget>(schematicWindow, "lbSchemaC1Unit")->setCurrentRow(3);  // nF
    Click(schematicWindow, "ButtonSchemaCalculate");
    ASSERT_EQ(Value("stSchemaR1Val"), "100.0 kOhm");

    SetEdit(designDialog.get(), "EditFiltDesignTau1", "0.0022");
    Click(schematicWindow, "ButtonSchemaCalculate");
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    EXPECT_EQ(Value("stSchemaR1Val"), "220.0 kOhm");
    EXPECT_EQ(params.Tau1, 0.0022f);

    SetEdit(designDialog.get(), "EditFiltDesignTau1", "-1");
    Click(schematicWindow, "ButtonSchemaCalculate");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.LastMessage().text, "Tau1 must be positive");
    EXPECT_EQ(Value("stSchemaR1Val"), "220.0 kOhm");
}

}  // namespace
}  // namespace pw::test
