// The Sweep window while the charge-pump loop is selected: its key lists are that loop's
// settings, and a sweep run to the end shows the rows the batch runner gives for the same plan.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../../ScratchDir.h"
#include "SweepFixture.h"
#include "core/chargepump/ChargePumpFile.h"

namespace pw::test {
namespace {

// The loop is chosen through the charge-pump file, not through params, so Select must come before
// the Open that should see it.
class SweepChargePumpTest : public SweepWindowTest {
  protected:
    // A failed ASSERT here leaves only this helper; the calling test goes on.
    void Select(bool selected) {
        services->paramsFile = dir.File("PARAMS.TXT").toStdString();
        ChargePumpRecord r = DefaultChargePumpRecord();
        r.selected = selected;
        ASSERT_FALSE(SaveChargePumpFile(r, services->paramsFile));
    }
    std::vector<std::string> Items(QComboBox* c) {
        std::vector<std::string> items;
        for (int i = 0; i < c->count(); ++i)
            items.push_back(c->itemText(i).toStdString());
        return items;
    }
    ScratchDir dir;
};

// The same window is opened twice: the second Open must replace the lists, not add to them, and
// the first key goes from CPfc back to df.
TEST_F(SweepChargePumpTest, KeysFollowTheSelectedLoop) {
    Select(true);
    window->Open();
    EXPECT_EQ(Items(window->key1List), ChargePumpSweepKeys());
    EXPECT_EQ(Items(window->key2List), ChargePumpSweepKeys());
    EXPECT_EQ(window->key1List->currentText(), "CPfc");
    Select(false);
    window->Open();
    EXPECT_EQ(Items(window->key1List), SweepKeys());
    EXPECT_EQ(window->key1List->currentText(), "df");
}

// The three points are evenly spaced: 5000, 12500 and 20000.
TEST_F(SweepChargePumpTest, RowsAreTheBatchRunnersOfTheChargePumpPlan) {
    Select(true);
    window->Open();
    Key1("CPfc", "5e3", "2e4", "3");
    Measure("lock-time");
    RunToEnd();
    SweepPlan plan = CorePlan({"CPfc=5e3:2e4:3"}, "lock-time", 1, 1, false);
    ChargePumpRecord r = DefaultChargePumpRecord();
    r.selected = true;
    // Must equal the record Select(true) saved, the defaults with selected set; otherwise the two
    // sides would compute different loops.
    plan.chargePump = r;
    const std::vector<BatchResult> core = CoreRows(plan);
    const std::vector<BatchResult>& shown = window->Rows();
    // Both sizes are asserted because the loop below indexes both lists up to 2.
    ASSERT_EQ(shown.size(), 3u);
    ASSERT_EQ(core.size(), 3u);
    double previous = 0.0;
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(shown[i].outcome.failure.empty()) << shown[i].outcome.failure;
        // A run that did not lock has no finite lock time, and the comparisons below would mean
        // nothing.
        ASSERT_TRUE(std::isfinite(shown[i].measures.lockTime));
        // Exact equality is meant: both sides do the same calculation, so no tolerance is needed.
        EXPECT_EQ(shown[i].measures.lockTime, core[i].measures.lockTime) << i;
        // A wider loop locks sooner.
        if (i > 0) {
            EXPECT_LT(shown[i].measures.lockTime, previous);
        }
        // Kept for the next point, so each lock time is compared with its neighbour's; the first
        // has none.
        previous = shown[i].measures.lockTime;
    }
}

}  // namespace
}  // namespace pw::test
