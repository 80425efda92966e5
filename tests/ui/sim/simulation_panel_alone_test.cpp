// The simulation panel on a frame of its own, without a main window: everything it learns about
// the other windows comes through its callbacks, and what "Exit" hands back goes out through
// them.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFrame>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>

#include <memory>
#include <vector>

#include "../TestHelpers.h"
#include "core/params/NumberFormat.h"
#include "core/params/ParamFile.h"
#include "paint/Canvas.h"
#include "platform/Dialogs.h"
#include "platform/Help.h"
#include "platform/Printer.h"
#include "platform/Screen.h"
#include "ui/common/AppServices.h"
#include "ui/common/FontChoice.h"
#include "ui/sim/SimulationPanel.h"

namespace pw::test {
namespace {

class SimulationPanelAlone : public ::testing::Test {
  protected:
    void SetUp() override {
        screen.SetSize(1024, 768);
        LoadParams(params, false, {});
        config = LoopConfigFromFlags(params);
        clientArea.resize(1024, 700);
        place = new QFrame(&clientArea);
        place->setGeometry(512, 31, 460, 640);
        timeScrollBar = new QScrollBar(Qt::Horizontal, &clientArea);
        services = std::make_unique<AppServices>(AppServices{params, dialogs, help, screen, printer,
                                                             nullptr, &axisFont, &printerFont,
                                                             MainWindowMetrics{0, 744, 724, 29}});
        SimulationCallbacks callbacks;
        callbacks.loopConfig = [this] { return config; };
        callbacks.f3db = [this] { return f3db; };
        callbacks.f0Left = [this](LoopCategory category, const QString& text) {
            f0Left.push_back({category, text});
        };
        panel = std::make_unique<SimulationPanel>(*services, *place, clientArea, *timeScrollBar,
                                                  plotRect, std::move(callbacks), nullptr);
    }

    void TearDown() override { panel.reset(); }

    // The pixels of the plot area in the frame background colour after a paint of the client.
    int FramePixels() {
        QImage image(clientArea.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            Canvas canvas(painter);
            panel->PaintResult(canvas);
        }
        const QColor frame = ColorFromRef(params.ItemColor[ItemFrameBackground]);
        int n = 0;
        for (int y = plotRect.top(); y < plotRect.bottom(); ++y)
            for (int x = plotRect.left(); x < plotRect.right(); ++x)
                n += image.pixelColor(x, y) == frame;
        return n;
    }

    // The pixels of the plot area in the linear-theory curve's colour after a paint.
    int LinearTheoryPixels() {
        QImage image(clientArea.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            Canvas canvas(painter);
            panel->PaintResult(canvas);
        }
        const QColor colour = SignalDisplay::LinearTheoryColour();
        int n = 0;
        for (int y = plotRect.top(); y < plotRect.bottom(); ++y)
            for (int x = plotRect.left(); x < plotRect.right(); ++x)
                n += image.pixelColor(x, y) == colour;
        return n;
    }

    struct F0Handed {
        LoopCategory category;
        QString text;
    };

    ScriptedDialogs dialogs;
    Screen screen;
    Help help{dialogs};
    Printer printer;
    FontChoice axisFont;
    FontChoice printerFont;
    PLLParams params = ZeroParams();
    LoopConfig config;
    FreqSearch f3db;
    std::vector<F0Handed> f0Left;
    QWidget clientArea;
    QFrame* place = nullptr;  // owned by clientArea
    QScrollBar* timeScrollBar = nullptr;
    const QRect plotRect{QPoint(51, 57), QPoint(460, 441)};
    std::unique_ptr<AppServices> services;
    std::unique_ptr<SimulationPanel> panel;
};

TEST_F(SimulationPanelAlone, BuildsItsControlsInsideItsPlace) {
    for (const char* name : {"EditSimulf0", "EditSimulT", "cbSimulAddNoise", "ButtonSimulRun",
                             "ButtonSimulExit", "RadioGroup1"}) {
        SCOPED_TRACE(name);
        QWidget* w = Find<QWidget>(place, QString::fromLatin1(name));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->parentWidget(), place);
    }
    EXPECT_EQ(EditText(place, "EditSimulf0"), "100000") << "the record's texts from the start";
    EXPECT_EQ(panel->PlotRect(), plotRect);
}

TEST_F(SimulationPanelAlone, ProposedTimeFollowsTheThreeDbFrequencyItIsGiven) {
    for (const float f : {2000.0f, 4055.0f, 125.0f}) {
        SCOPED_TRACE(f);
        f3db = FreqSearch{true, f, 1, {}};
        panel->PreparePanel();
        EXPECT_EQ(EditText(place, "EditSimulT").toStdString(), FormatFixed(4.0f / f, 3, 9));
        EXPECT_FLOAT_EQ(params.SimulT, 4.0f / f);
    }
    // A search that failed proposes nothing: the entry keeps what it had.
    SetEdit(place, "EditSimulT", "0.5");
    f3db = FreqSearch{};
    panel->PreparePanel();
    EXPECT_EQ(EditText(place, "EditSimulT"), "0.5");
}

TEST_F(SimulationPanelAlone, LoopConfigurationItIsGivenDecidesTheEntries) {
    f3db = FreqSearch{true, 2000.0f, 1, {}};
    struct Case {
        LoopCategory category;
        bool nSampShown;
    };
    for (const Case c : {Case{LoopCategory::ADPLL, false}, Case{LoopCategory::DPLL, true},
                         Case{LoopCategory::LPLL, true}}) {
        SCOPED_TRACE(static_cast<int>(c.category));
        config.category = c.category;
        panel->PreparePanel();
        EXPECT_EQ(Shown(place, "EditSimulnSamp"), c.nSampShown);
        EXPECT_EQ(Shown(panel->cbSimulFilter), c.nSampShown);
    }
}

TEST_F(SimulationPanelAlone, ExitHandsTheSimulatedF0OutWithTheLoopCategory) {
    f3db = FreqSearch{true, 2000.0f, 1, {}};
    struct Case {
        LoopCategory category;
        const char* f0;
    };
    for (const Case c : {Case{LoopCategory::LPLL, "54321"}, Case{LoopCategory::ADPLL, "12345"}}) {
        SCOPED_TRACE(c.f0);
        config.category = c.category;
        f0Left.clear();
        place->show();
        panel->PreparePanel();
        SetEdit(place, "EditSimulf0", c.f0);
        SetEdit(place, "EditSimulT", "0.0002");
        dialogs.Clear();
        panel->ButtonSimulRunClick();
        panel->WaitForRunEnd();
        ASSERT_EQ(panel->LastRunOutcome(), SimulationPanel::RunOutcome::Done)
            << (dialogs.messages.empty() ? "" : dialogs.LastMessage().text.toStdString());
        ASSERT_TRUE(panel->ResultsValid());
        EXPECT_GT(FramePixels(), plotRect.width() * plotRect.height() / 2);

        Click(place, "ButtonSimulExit");
        ASSERT_EQ(f0Left.size(), 1u);
        EXPECT_EQ(f0Left[0].category, c.category);
        EXPECT_EQ(f0Left[0].text, QString::fromLatin1(c.f0));
        EXPECT_FALSE(panel->ResultsValid());
        EXPECT_FALSE(Shown(place));
        EXPECT_FALSE(Shown(timeScrollBar));
        EXPECT_EQ(FramePixels(), 0) << "an ended result is not painted";
    }
}

TEST_F(SimulationPanelAlone, InvalidatedResultIsNeitherPaintedNorPrinted) {
    f3db = FreqSearch{true, 2000.0f, 1, {}};
    panel->PreparePanel();
    SetEdit(place, "EditSimulT", "0.0002");
    panel->ButtonSimulRunClick();
    panel->WaitForRunEnd();
    ASSERT_TRUE(panel->ResultsValid());
    panel->InvalidateResults();
    EXPECT_EQ(FramePixels(), 0);
    ASSERT_NE(panel->Display(), nullptr) << "the run itself is kept";
    dialogs.Clear();
    Click(place, "ButtonSimulPrintProt");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].caption, "No printing");
    EXPECT_EQ(dialogs.printDialogCalls, 0);
}

// "Linear theory" draws the loop's linear response over the second signal of the run on screen,
// in its own colour, only while the box is checked; a further run brings its own curve. The
// figures under the plot are those of the run on screen.
TEST_F(SimulationPanelAlone, LinearTheoryIsDrawnOnlyWhileItsBoxIsChecked) {
    f3db = FreqSearch{true, 2000.0f, 1, {}};
    for (const LoopCategory category : {LoopCategory::LPLL, LoopCategory::ADPLL}) {
        SCOPED_TRACE(static_cast<int>(category));
        config.category = category;
        place->show();
        panel->PreparePanel();
        auto* box = Find<QCheckBox>(place, "linearTheoryCheck");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->parentWidget(), place);
        box->setChecked(false);
        SetEdit(place, "EditSimulT", "0.002");
        dialogs.Clear();
        panel->ButtonSimulRunClick();
        panel->WaitForRunEnd();
        ASSERT_EQ(panel->LastRunOutcome(), SimulationPanel::RunOutcome::Done)
            << (dialogs.messages.empty() ? "" : dialogs.LastMessage().text.toStdString());
        ASSERT_NE(panel->Display(), nullptr);
        EXPECT_FALSE(panel->Display()->AcquisitionText().empty());
        EXPECT_EQ(LinearTheoryPixels(), 0) << "unchecked: no curve";
        EXPECT_FALSE(panel->Display()->HasLinearTheory()) << "nothing computed unchecked";

        box->setChecked(true);
        EXPECT_TRUE(panel->Display()->LinearTheoryShown());
        // The curve crosses the plot from its left to its right edge.
        EXPECT_GT(LinearTheoryPixels(), plotRect.width() / 2);

        box->setChecked(false);
        EXPECT_EQ(LinearTheoryPixels(), 0);

        // Checked before the next run: that run's display comes with its own curve.
        box->setChecked(true);
        panel->ButtonSimulRunClick();
        panel->WaitForRunEnd();
        ASSERT_EQ(panel->LastRunOutcome(), SimulationPanel::RunOutcome::Done);
        EXPECT_TRUE(panel->Display()->HasLinearTheory());
        EXPECT_GT(LinearTheoryPixels(), plotRect.width() / 2);
        box->setChecked(false);
        Click(place, "ButtonSimulExit");
    }
}

}  // namespace
}  // namespace pw::test
