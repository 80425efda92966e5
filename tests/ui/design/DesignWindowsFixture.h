#pragma once

// The filter design dialog with its Bode and schematic windows, created as the main window
// creates them, over a record with the defaults, scripted dialogs and a 1024 x 768 screen.
// The configuration the windows read is a plain value the test sets.

#include <gtest/gtest.h>

#include <QColor>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

#include "core/design/LoopConfig.h"
#include "core/params/PLLParams.h"
#include "core/params/ParamFile.h"
#include "paint/Canvas.h"
#include "platform/Dialogs.h"
#include "platform/Help.h"
#include "platform/Printer.h"
#include "platform/Screen.h"
#include "ui/bode/BodeWindow.h"
#include "ui/common/AppServices.h"
#include "ui/design/FilterDesignDialog.h"
#include "ui/schematic/SchematicWindow.h"

namespace pw::test {

class DesignWindows : public ::testing::Test {
  protected:
    void SetUp() override {
        screen.SetSize(1024, 768);
        LoadParams(params, false, {});
        config = LoopConfigFromFlags(params);
    }

    // Creates the three windows, in the main window's order; call after adjusting the record.
    void Create() {
        services = std::make_unique<AppServices>(AppServices{params, dialogs, help, screen, printer,
                                                             nullptr, nullptr, nullptr,
                                                             MainWindowMetrics{0, 744, 724, 29}});
        designDialog = std::make_unique<FilterDesignDialog>(*services, [this] { return config; });
        bodeWindow = new BodeWindow(
            *services, [this] { return designDialog->Model(); },
            [this] { return designDialog->CurrentLoopConfig(); },
            [this] { return designDialog->CurrentPoleChoice(); }, designDialog.get());
        schematicWindow = new SchematicWindow(
            *services, [this] { return config; },
            [this] { return designDialog->CurrentPoleChoice(); }, designDialog.get());
        designDialog->SetOpenBode([this] { bodeWindow->Open(); });
        designDialog->SetOpenSchematic([this] { schematicWindow->Open(); });
        schematicWindow->SetTakeDesign([this] { return designDialog->TakeShownDesign(); });
    }

    // What the main window's "PLL Design" does before the modal showing.
    void Open() {
        designDialog->LoadDesignDialog();
        designDialog->UpdateDesignControls();
    }

    void TearDown() override { designDialog.reset(); }

    ScriptedDialogs dialogs;
    Screen screen;
    Help help{dialogs};
    Printer printer;
    PLLParams params = ZeroParams();
    LoopConfig config;
    std::unique_ptr<AppServices> services;
    std::unique_ptr<FilterDesignDialog> designDialog;
    BodeWindow* bodeWindow = nullptr;            // owned by designDialog
    SchematicWindow* schematicWindow = nullptr;  // owned by designDialog
};

// A printed PDF's first page as an image (pdftoppm at a low resolution); a null image when
// pdftoppm is not installed or fails.
inline QImage RasterizePdf(const QString& pdf, QTemporaryDir& dir) {
    const QString tool = QStandardPaths::findExecutable("pdftoppm");
    if (tool.isEmpty())
        return {};
    const QString base = dir.filePath("page");
    QProcess p;
    p.start(tool, {"-r", "40", "-png", "-singlefile", pdf, base});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QImage(base + ".png");
}

// The box around every pixel that is not (nearly) white.
inline QRect InkBox(const QImage& image) {
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() < 245 || c.green() < 245 || c.blue() < 245)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// Whether the box lies inside the central 80 % of the page, one pixel of rasterizing slack.
inline bool InsideCentral80(const QRect& box, const QSize& page) {
    return box.left() >= 0.1 * page.width() - 1 && box.right() <= 0.9 * page.width() + 1 &&
           box.top() >= 0.1 * page.height() - 1 && box.bottom() <= 0.9 * page.height() + 1;
}

}  // namespace pw::test
