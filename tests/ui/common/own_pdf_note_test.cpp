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

// The status bar line each print gives: the file a printer-less job went to, "Printed" for a
// printer or file the user chose, "Printing failed" with the failure's message, and nothing
// for a cancelled print dialog.
TEST_F(OwnPdfNote, EachPrintTellsTheStatusBarWhatBecameOfIt) {
    ScratchDir scratch;
    printer.UseOwnPdfIn(scratch.Path());
    Create();
    QStringList status;
    services->showStatus = [&status](const QString& text) { status << text; };
    Open();
    Click(designDialog.get(), "ButtonFiltDesignPlotBode");

    dialogs.printAnswers = {true};
    Click(bodeWindow, "ButtonBodePrint");
    const QString own = QDir(scratch.Path()).absoluteFilePath("Phasewright-print.pdf");
    ASSERT_EQ(status.size(), 1);
    EXPECT_EQ(status.back(), "Page saved to " + QDir::toNativeSeparators(own));
    EXPECT_GT(QFileInfo(own).size(), 0);

    dialogs.printAnswers = {false};
    Click(bodeWindow, "ButtonBodePrint");
    EXPECT_EQ(status.size(), 1) << "a cancelled print dialog changes nothing";

    printer.SetOutputPdf(scratch.File("chosen.pdf"));
    dialogs.printAnswers = {true};
    Click(bodeWindow, "ButtonBodePrint");
    ASSERT_EQ(status.size(), 2);
    EXPECT_EQ(status.back(), "Printed");

    // A failed job (the reason as the window's print routine gives it): the message box says
    // why, the status line that it failed, and a printer-less file waiting is not claimed.
    dialogs.Clear();
    ReportPrintJob(*services, QStringLiteral("The page could not be started"));
    ASSERT_EQ(status.size(), 3);
    EXPECT_EQ(status.back(), "Printing failed");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "The page could not be started");
    EXPECT_EQ(dialogs.messages.size(), 1u);
}

// Without a status bar to report to (showStatus empty) a print still works and says what the
// message box says.
TEST_F(OwnPdfNote, APrintWithoutAStatusBarStillReports) {
    ScratchDir scratch;
    printer.UseOwnPdfIn(scratch.Path());
    Create();
    services->showStatus = nullptr;
    Open();
    Click(designDialog.get(), "ButtonFiltDesignPlotBode");
    dialogs.Clear();
    dialogs.printAnswers = {true};
    Click(bodeWindow, "ButtonBodePrint");
    EXPECT_EQ(dialogs.messages.size(), 1u);
}

}  // namespace
}  // namespace pw::test
