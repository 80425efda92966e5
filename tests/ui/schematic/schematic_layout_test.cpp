// The schematic window at every size from its minimum up: no control lies on another (the
// buttons, Export, the spread, the tolerance row, the as-built table and its note, the value
// boxes), every one stays inside the window, and the as-built table shows all its rows without
// scrolling, also for orders 3 and 5, whose tables are the longest.

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTableWidget>

#include <ostream>
#include <string>
#include <vector>

#include "../TestHelpers.h"
#include "../design/DesignWindowsFixture.h"
#include "CaseNames.h"

namespace pw::test {
namespace {

// Runs the same layout check for several pairs of loop order and filter type. The parameter fills
// the configuration, the fixture fixes the screen size and provides the drawings, and the test
// reaches the schematic through the design dialog. Calculate has to come before any measuring,
// because the tables must be shown for their geometry to count. One window is then resized in
// place, so every size is judged with the same calculated content.
struct LayoutCase {
    int order;
    LoopFilterType filter;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LayoutCase. Its output becomes the test name's suffix and must be unique and free of blanks and
// punctuation: order 5 occurs twice, and only the filter part tells those two apart.
void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << "Order" << c.order << names::Part(c.filter);
}

class SchematicLayout : public DesignWindows, public ::testing::WithParamInterface<LayoutCase> {
  protected:
    void SetUp() override {
        // A screen of the size the window's minimum was reported at.
        DesignWindows::SetUp();
        screen.SetSize(1280, 1024);
        for (const QString& f : QDir(PW_DATA_DIR).entryList({"*.wmf"}))
            QFile::copy(QDir(PW_DATA_DIR).filePath(f), scratch.File(f));
    }
    ScratchDir scratch;
};

TEST_P(SchematicLayout, NothingOverlapsAndTheTableShowsEveryRow) {
    config.order = GetParam().order;
    config.filter = GetParam().filter;
    Create();
    Open();
    Click(designDialog.get(), "ButtonFiltDesignSchematic");
    ASSERT_TRUE(schematicWindow->isVisible());
    Click(schematicWindow, "ButtonSchemaCalculate");
    ASSERT_TRUE(schematicWindow->AsBuilt().has_value()) << dialogs.LastMessage().text.toStdString();
    auto* table = Find<QTableWidget>(schematicWindow, "asBuiltTable");
    // The loop below skips hidden controls, so without these two checks a table that never
    // appeared would pass unnoticed.
    ASSERT_TRUE(Shown(table));
    ASSERT_TRUE(Shown(schematicWindow, "spreadTable"));

    // QWidget::geometry() is relative to the parent, so only direct children of the window belong
    // here; a control nested in a group box would be compared in the wrong coordinates.
    const char* const names[] = {"ButtonSchemaHelp",
                                 "ButtonSchemaPrint",
                                 "ButtonSchemaCalculate",
                                 "ButtonSchemaDone",
                                 "exportButton",
                                 "asBuiltTable",
                                 "asBuiltNote",
                                 "spreadTable",
                                 "spreadHistogram",
                                 "gbFilterSection1",
                                 "gbFilterSection2",
                                 "resistorToleranceLabel",
                                 "resistorToleranceEdit",
                                 "capacitorToleranceLabel",
                                 "capacitorToleranceEdit",
                                 "drawsLabel",
                                 "drawsEdit",
                                 "seedLabel",
                                 "seedEdit",
                                 "spreadButton",
                                 "spiceButton"};
    // Read before the first resize, as the larger sizes derive from it: 800x600 would give 800x750
    // and 1200x600.
    const QSize reference = schematicWindow->size();
    for (const QSize size : {schematicWindow->minimumSize(), reference,
                             QSize(reference.width(), reference.height() * 5 / 4),
                             QSize(reference.width() * 3 / 2, reference.height())}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        schematicWindow->resize(size);
        // Delivers pending resize and layout events, so that the geometry read below belongs to
        // the new size.
        QApplication::processEvents();
        std::vector<QWidget*> shown;
        for (const char* n : names) {
            QWidget* w = Find<QWidget>(schematicWindow, n);
            if (w && Shown(w))
                shown.push_back(w);
        }
        // Uses the size the window really took, since resize() is bounded by its minimum and
        // maximum.
        const QRect area(QPoint(0, 0), schematicWindow->size());
        for (std::size_t i = 0; i < shown.size(); ++i) {
            EXPECT_TRUE(area.contains(shown[i]->geometry()))
                << shown[i]->objectName().toStdString();
            EXPECT_GT(shown[i]->height(), 0) << shown[i]->objectName().toStdString();
            // Starting at i + 1 tests each pair once. Neighbours may touch: a control ending at
            // pixel 99 does not intersect one starting at 100.
            for (std::size_t j = i + 1; j < shown.size(); ++j)
                EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry()))
                    << shown[i]->objectName().toStdString() << " on "
                    << shown[j]->objectName().toStdString();
        }
        // The drawing and its caption end above the tolerance row.
        EXPECT_LT(schematicWindow->DrawingRect().bottom(),
                  Find<QWidget>(schematicWindow, "resistorToleranceEdit")->y());
        // A scroll bar's range ends at 0 only when the whole content fits, so a larger maximum
        // means rows are cut off.
        EXPECT_EQ(table->verticalScrollBar()->maximum(), 0)
            << table->rowCount() << " rows in " << table->height() << " pixels";
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, SchematicLayout,
                         ::testing::Values(LayoutCase{2, LoopFilterType::PassiveLL},
                                           LayoutCase{3, LoopFilterType::ActivePI},
                                           LayoutCase{5, LoopFilterType::ActiveLL},
                                           LayoutCase{5, LoopFilterType::ActivePI}),
                         ::testing::PrintToStringParamName());

}  // namespace
}  // namespace pw::test
