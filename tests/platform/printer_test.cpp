// Printing to a PDF file, which works without any printer.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <stdexcept>
#include <vector>

#include "../ui/TestHelpers.h"
#include "paint/Canvas.h"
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

// Jobs to files the printer names itself: an absolute path in the given folder, a new file for
// every job and never one that exists, each job's file reported once; a file chosen instead
// is written as chosen, again and again.
struct OwnPdfCase {
    const char* name;
    std::vector<QString> existing;  // files in the folder before the first job
    std::vector<QString> written;   // the file of each job, in order; empty: a chosen file
};

void PrintTo(const OwnPdfCase& c, std::ostream* os) {
    *os << c.name;
}

class PrinterOwnPdf : public ::testing::TestWithParam<OwnPdfCase> {};

TEST_P(PrinterOwnPdf, NeverOverwritesAnEarlierPrint) {
    const OwnPdfCase& c = GetParam();
    test::ScratchDir dir;
    for (const QString& name : c.existing) {
        QFile f(dir.File(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier");
    }
    Printer printer;
    printer.UseOwnPdfIn(dir.Path());
    for (const QString& name : c.written) {
        // The dialog shows the next job's file by its whole path.
        EXPECT_EQ(printer.OutputPdf(), QDir(dir.Path()).absoluteFilePath(name));
        EXPECT_TRUE(QFileInfo(printer.OutputPdf()).isAbsolute());
        ASSERT_TRUE(printer.BeginDoc()) << printer.ErrorText().toStdString();
        printer.GetCanvas().TextOut(100, 100, name);
        printer.EndDoc();
        EXPECT_EQ(printer.TakeOwnPdfWritten(), QDir(dir.Path()).absoluteFilePath(name));
        EXPECT_EQ(printer.TakeOwnPdfWritten(), QString()) << "reported once";
    }
    for (const QString& name : c.existing) {
        QFile f(dir.File(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("earlier")) << name.toStdString();
    }
    for (const QString& name : c.written) {
        QFile f(dir.File(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_TRUE(f.read(5).startsWith("%PDF-"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrinterOwnPdf,
    ::testing::Values(
        OwnPdfCase{"EmptyFolder",
                   {},
                   {"Phasewright-print.pdf", "Phasewright-print-2.pdf", "Phasewright-print-3.pdf"}},
        OwnPdfCase{"EarlierPrintKept", {"Phasewright-print.pdf"}, {"Phasewright-print-2.pdf"}},
        OwnPdfCase{"GapFilledFirst",
                   {"Phasewright-print.pdf", "Phasewright-print-3.pdf"},
                   {"Phasewright-print-2.pdf", "Phasewright-print-4.pdf"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Printer, AChosenFileIsWrittenAsChosenAndNotReported) {
    test::ScratchDir dir;
    Printer printer;
    printer.UseOwnPdfIn(dir.Path());
    const QString chosen = dir.File("mine.pdf");
    printer.SetOutputPdf(chosen);
    for (int job = 0; job < 2; ++job) {
        ASSERT_TRUE(printer.BeginDoc()) << printer.ErrorText().toStdString();
        printer.EndDoc();
        EXPECT_EQ(printer.OutputPdf(), chosen);
        EXPECT_EQ(printer.TakeOwnPdfWritten(), QString());
    }
    EXPECT_FALSE(QFileInfo::exists(dir.File("Phasewright-print.pdf")));
}

}  // namespace
}  // namespace pw
