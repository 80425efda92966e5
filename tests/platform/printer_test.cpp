// Printing to a PDF file, which works without any printer.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include <stdexcept>

#include "../ui/TestHelpers.h"
#include "platform/Canvas.h"
#include "platform/Printer.h"

namespace pw {
namespace {

TEST(Printer, PrintsTextIntoAPdf) {
    test::ScratchDir dir;
    const QString pdf = dir.File("out/page.pdf");  // the folder does not exist yet
    Printer printer;
    printer.SetOutputPdf(pdf);
    EXPECT_EQ(printer.OutputPdf(), pdf);
    // A4 or Letter at 300 dpi, portrait.
    EXPECT_GT(printer.PageWidth(), 2000);
    EXPECT_GT(printer.PageHeight(), printer.PageWidth());
    ASSERT_TRUE(printer.BeginDoc()) << printer.ErrorText().toStdString();
    EXPECT_TRUE(printer.Printing());
    Canvas& c = printer.GetCanvas();
    QFont f("Arial");
    f.setPointSize(12);
    c.SetFont(f);
    c.TextOut(printer.PageWidth() / 10, printer.PageHeight() / 10, "Phase margin 45 degrees");
    c.MoveTo(0, 0);
    c.LineTo(printer.PageWidth() / 2, printer.PageHeight() / 2);
    printer.EndDoc();
    EXPECT_FALSE(printer.Printing());

    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5).startsWith("%PDF-"));
    file.close();
    QProcess text;
    text.start("pdftotext", {pdf, "-"});
    if (!text.waitForFinished(20000) || text.exitCode() != 0)
        GTEST_SKIP() << "pdftotext missing";
    EXPECT_TRUE(
        QString::fromUtf8(text.readAllStandardOutput()).contains("Phase margin 45 degrees"));
}

TEST(Printer, CanvasOnlyInsideAJob) {
    Printer printer;
    EXPECT_THROW(printer.GetCanvas(), std::logic_error);
}

TEST(Printer, UnwritableFileIsAnErrorNotACrash) {
    test::ScratchDir dir;
    Printer printer;
    // A folder where the file should be.
    QDir(dir.Path()).mkpath("taken.pdf");
    printer.SetOutputPdf(dir.File("taken.pdf"));
    EXPECT_FALSE(printer.BeginDoc());
    EXPECT_FALSE(printer.ErrorText().isEmpty());
    EXPECT_FALSE(printer.Printing());
}

}  // namespace
}  // namespace pw
