// The Bode window's "As built" overlay: enabled only with a comparison from the schematic
// window, handed over by the main window; the built loop's curves dashed over the design's.

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>

#include <cmath>

#include "../TestHelpers.h"
#include "../app/MainWindowFixture.h"
#include "../design/DesignWindowsFixture.h"
#include "core/bode/BodeData.h"
#include "paint/BodePaint.h"
#include "ui/app/MainWindow.h"

namespace pw::test {
namespace {

QImage Picture(BodeWindow* w) {
    QImage image(w->size(), QImage::Format_RGB32);
    image.fill(Qt::lightGray);
    QPainter painter(&image);
    Canvas canvas(painter);
    w->FormPaint(canvas);
    return image;
}

// The pixels where two pictures differ.
std::vector<QPoint> Differences(const QImage& a, const QImage& b) {
    std::vector<QPoint> d;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y))
                d.emplace_back(x, y);
        }
    }
    return d;
}

using BodeAsBuiltWiring = MainWindowFixture;

// The main window hands every comparison of the schematic window to the Bode window: the box is
// disabled (with the reason as its tooltip) until a Calculate, and again once the schematic is
// shown afresh.
TEST_F(BodeAsBuiltWiring, BoxFollowsTheSchematicsCalculate) {
    auto* design = window->findChild<FilterDesignDialog*>();
    ASSERT_NE(design, nullptr);
    auto* bode = design->findChild<pw::BodeWindow*>();
    auto* schematic = design->findChild<pw::SchematicWindow*>();
    ASSERT_NE(bode, nullptr);
    ASSERT_NE(schematic, nullptr);
    QCheckBox* box = bode->asBuiltCheck;
    ASSERT_EQ(box, bode->findChild<QCheckBox*>("asBuiltCheck"));
    EXPECT_EQ(box->text(), "As built");
    EXPECT_FALSE(box->isEnabled());
    EXPECT_TRUE(box->toolTip().contains("Calculate")) << box->toolTip().toStdString();

    design->LoadDesignDialog();
    design->UpdateDesignControls();
    schematic->Open();
    EXPECT_FALSE(box->isEnabled()) << "showing the schematic builds nothing yet";
    schematic->ButtonSchemaCalculateClick();
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    ASSERT_TRUE(schematic->AsBuilt().has_value());
    EXPECT_TRUE(box->isEnabled());
    EXPECT_FALSE(box->toolTip().contains("first"));

    schematic->Open();
    EXPECT_FALSE(box->isEnabled());
}

class BodeAsBuilt : public DesignWindows {
  protected:
    // Designs, calculates the parts with C1 as given, hands the comparison to the Bode window
    // (the main window's wiring, tested above) and plots.
    void Build(int order, LoopFilterType filter, const char* tau1 = nullptr,
               const char* tau2 = nullptr) {
        config.order = order;
        config.filter = filter;
        Create();
        Open();
        if (tau1) {
            SetEdit(designDialog.get(), "EditFiltDesignTau1", tau1);
            SetEdit(designDialog.get(), "EditFiltDesignTau2", tau2);
        } else {
            Click(designDialog.get(), "ButtonFiltDesignCalcFilterParams");
        }
        Click(designDialog.get(), "ButtonFiltDesignSchematic");
        SetEdit(schematicWindow, "EditSchemaC1Val", "10");
        Find<QListWidget>(schematicWindow, "lbSchemaC1Unit")->setCurrentRow(3);  // nF
        Click(schematicWindow, "ButtonSchemaCalculate");
        ASSERT_TRUE(schematicWindow->AsBuilt().has_value())
            << dialogs.LastMessage().text.toStdString();
        bodeWindow->SetAsBuilt(schematicWindow->AsBuilt());
        SetEdit(bodeWindow, "EditBodefMin", "100");
        SetEdit(bodeWindow, "EditBodefMax", "1000000");
        Click(designDialog.get(), "ButtonFiltDesignPlotBode");
        ASSERT_NE(bodeWindow->Data(), nullptr);
    }

    // The key's box under the colour key, where the overlay writes "Dashed: as built".
    // Where the key stands with and without the overlay's line: it moves to the corner the
    // curves cross least, so the picture changes in both places. A glyph's ink may reach a
    // pixel or two past the text's advance.
    QRect KeyBox(bool overlay) {
        return BodeKeyBox(*bodeWindow->Data(), bodeWindow->PlotRect(),
                          overlay ? bodeWindow->AsBuiltData() : nullptr)
            .adjusted(0, 0, 3, 0);
    }
};

// Unchecked, the picture is the design's alone; checked, the built loop's curves add pixels in
// the curves' colours inside the plot, and its response covers the same frequencies.
TEST_F(BodeAsBuilt, CheckedBoxDrawsTheBuiltLoopOverTheDesign) {
    // The order-4 lead-lag loop's E24 parts split its equal real poles: the built loop differs.
    Build(4, LoopFilterType::ActiveLL);
    const QImage unchecked = Picture(bodeWindow);
    EXPECT_EQ(bodeWindow->AsBuiltData(), nullptr);
    bodeWindow->SetAsBuilt(std::nullopt);
    EXPECT_TRUE(Differences(Picture(bodeWindow), unchecked).empty())
        << "an unchecked box draws nothing";
    bodeWindow->SetAsBuilt(schematicWindow->AsBuilt());

    bodeWindow->asBuiltCheck->setChecked(true);
    ASSERT_NE(bodeWindow->AsBuiltData(), nullptr);
    const BodeData& d = *bodeWindow->Data();
    const BodeData& b = *bodeWindow->AsBuiltData();
    ASSERT_EQ(b.BodeLogFreq, d.BodeLogFreq);
    EXPECT_NE(b.BodeOpenPhase, d.BodeOpenPhase);
    const QImage checked = Picture(bodeWindow);
    const std::vector<QPoint> diff = Differences(checked, unchecked);
    const BodePlotRect& r = bodeWindow->PlotRect();
    const QRect plot(r.PlotLeft, r.PlotTop, r.PlotRight - r.PlotLeft + 1,
                     r.PlotBottom - r.PlotTop + 1);
    const QRect key = KeyBox(true);
    const QRect keyBefore = KeyBox(false);
    int curvePixels = 0;
    for (const QPoint& p : diff) {
        ASSERT_TRUE(plot.contains(p)) << p.x() << "," << p.y();
        if (key.contains(p) || keyBefore.contains(p))
            continue;
        const QColor c = checked.pixelColor(p);
        curvePixels += c == kBodeOpenColor || c == kBodeClosedColor;
    }
    EXPECT_GT(curvePixels, 50);

    // Redraw keeps the overlay; unchecking removes it.
    bodeWindow->ButtonBodeRedrawClick();
    EXPECT_TRUE(Differences(Picture(bodeWindow), checked).empty());
    bodeWindow->asBuiltCheck->setChecked(false);
    EXPECT_EQ(bodeWindow->AsBuiltData(), nullptr);
    EXPECT_TRUE(Differences(Picture(bodeWindow), unchecked).empty());
}

// Parts that realise the design exactly (tau1 = 100 kOhm x 10 nF, tau2 = 10 kOhm x 10 nF on E24
// steps) build the designed loop: the dashes fall on the design's own curves (where the open
// and closed curves meet, one colour may now lie over the other, and a dash's corner may reach
// a pixel further), and the key is added.
TEST_F(BodeAsBuilt, ExactPartsDrawOnTheDesignsCurves) {
    Build(2, LoopFilterType::PassiveLL, "0.001", "0.0001");
    ASSERT_EQ(Find<QLabel>(schematicWindow, "stSchemaR1Val")->text(), "100.0 kOhm");
    const QImage unchecked = Picture(bodeWindow);
    bodeWindow->asBuiltCheck->setChecked(true);
    ASSERT_NE(bodeWindow->AsBuiltData(), nullptr);
    const BodeData& d = *bodeWindow->Data();
    const BodeData& b = *bodeWindow->AsBuiltData();
    for (std::size_t k = 0; k < d.BodeOpenDb.size(); ++k) {
        ASSERT_NEAR(b.BodeOpenDb[k], d.BodeOpenDb[k], 1e-3) << k;
        ASSERT_NEAR(b.BodeClosedPhase[k], d.BodeClosedPhase[k], 1e-3) << k;
    }
    auto nearDesignCurve = [&](QPoint p) {
        for (int dy = -2; dy <= 2; ++dy) {
            for (int dx = -2; dx <= 2; ++dx) {
                const QPoint q = p + QPoint(dx, dy);
                if (!unchecked.rect().contains(q))
                    continue;
                const QColor c = unchecked.pixelColor(q);
                if (c == kBodeOpenColor || c == kBodeClosedColor)
                    return true;
            }
        }
        return false;
    };
    const QRect key = KeyBox(true);
    const QRect keyBefore = KeyBox(false);
    int inKey = 0;
    int off = 0;
    for (const QPoint& p : Differences(Picture(bodeWindow), unchecked)) {
        if (key.contains(p) || keyBefore.contains(p)) {
            ++inKey;
        } else if (!nearDesignCurve(p)) {
            ++off;
            ADD_FAILURE() << "overlay pixel off the design's curves at " << p.x() << "," << p.y();
            if (off > 5)
                break;
        }
    }
    EXPECT_GT(inKey, 20) << "the key is written";
}

// The overlay's curves are dashed: along a flat built response the pen leaves gaps, where the
// design's own curve at the same place is solid.
TEST_F(BodeAsBuilt, OverlayCurvesAreDashed) {
    Build(2, LoopFilterType::PassiveLL);
    BodeData flat = *bodeWindow->Data();
    const float mid = 0.5f * (flat.DbTop + flat.DbBottom) + 5.0f;  // between grid lines
    std::fill(flat.BodeOpenDb.begin(), flat.BodeOpenDb.end(), mid);
    std::fill(flat.BodeClosedDb.begin(), flat.BodeClosedDb.end(), mid);
    const BodePaintSettings s{bodeWindow->PlotRect(), Qt::lightGray};
    const BodeMapping map = MapBodeAxes(flat, s.rect);
    const int y = BodePixel(map.DbOffset, map.DbSlope, mid);
    // Red (open loop) runs along the row, left of the right frame: how often does it break?
    auto breaks = [&](bool overlay) {
        QImage image(bodeWindow->size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            Canvas canvas(painter);
            if (overlay) {
                PaintBodeOverlay(canvas, *bodeWindow->Data(), flat, s);
            } else {
                // The design's painting of the same flat curves.
                PaintBode(canvas, flat, s);
            }
        }
        int runs = 0;
        bool in = false;
        int inked = 0;
        for (int x = s.rect.PlotLeft + 200; x < s.rect.PlotRight - 20; ++x) {
            // Either curve colour: the closed loop is drawn over the open one.
            const QColor c = image.pixelColor(x, y);
            const bool ink = c == kBodeOpenColor || c == kBodeClosedColor;
            inked += ink;
            runs += ink && !in;
            in = ink;
        }
        EXPECT_GT(inked, 50);
        return runs;
    };
    EXPECT_EQ(breaks(false), 1) << "the design's curve is solid";
    EXPECT_GT(breaks(true), 10) << "the overlay is dashed";
}

}  // namespace
}  // namespace pw::test
