// Printing without a printer: each print of a window goes to a new file the printer names in
// its folder, and the window says which.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "../TestHelpers.h"
#include "../design/DesignWindowsFixture.h"
#include "ui/common/WindowPrint.h"

namespace pw::test {
namespace {

class OwnPdfNote : public DesignWindows {};

TEST_F(OwnPdfNote, EachBodePrintSaysWhereItsNewFileWent) {
    ScratchDir scratch;
    printer.UseOwnPdfIn(scratch.Path());
    Create();
    Open();
    Click(designDialog.get(), "ButtonFiltDesignPlotBode");
    const QStringList names = {"Phasewright-print.pdf", "Phasewright-print-2.pdf"};
    for (const QString& name : names) {
        dialogs.Clear();
        dialogs.printAnswers = {true};
        Click(bodeWindow, "ButtonBodePrint");
        const QString file = QDir(scratch.Path()).absoluteFilePath(name);
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].text,
                  "No printer is set up: the page was saved to " + QDir::toNativeSeparators(file));
        EXPECT_GT(QFileInfo(file).size(), 0) << file.toStdString();
    }
    // A cancelled print says nothing, and a chosen file is not announced.
    dialogs.Clear();
    dialogs.printAnswers = {false};
    Click(bodeWindow, "ButtonBodePrint");
    printer.SetOutputPdf(scratch.File("chosen.pdf"));
    dialogs.printAnswers = {true};
    Click(bodeWindow, "ButtonBodePrint");
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    EXPECT_GT(QFileInfo(scratch.File("chosen.pdf")).size(), 0);
}

}  // namespace
}  // namespace pw::test
