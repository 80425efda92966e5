#include "platform/Printer.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <stdexcept>

#include "paint/Canvas.h"

namespace pw {

namespace {
// Enough for sharp print, small enough that a page image stays a few megabytes.
constexpr int kPrintResolution = 300;
}  // namespace

Printer::Printer() : printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    printer_->setResolution(kPrintResolution);
    printer_->setFullPage(false);
    // Without any printer a job would fail silently; a PDF in the working folder is the useful
    // default until the print dialog chooses otherwise. The path is absolute, so that the
    // dialog shows where it goes and the job does not land in the folder the dialog assumes.
    if (QPrinterInfo::availablePrinters().isEmpty())
        UseOwnPdfIn(QDir::currentPath());
}

Printer::~Printer() {
    if (Printing())
        EndDoc();
}

void Printer::SetOutputPdf(const QString& path) {
    ownPdf_.clear();
    SetPdf(path);
}

void Printer::SetPdf(const QString& path) {
    // QPrinter fails without a word when the folder of the file does not exist.
    QDir().mkpath(QFileInfo(path).absolutePath());
    printer_->setOutputFormat(QPrinter::PdfFormat);
    printer_->setOutputFileName(path);
}

void Printer::UseOwnPdfIn(const QString& folder) {
    ownFolder_ = QDir(folder).absolutePath();
    ownPdf_ = NextOwnPdf();
    SetPdf(ownPdf_);
}

QString Printer::NextOwnPdf() const {
    const QDir folder(ownFolder_);
    for (int n = 1;; ++n) {
        const QString name = n == 1 ? QStringLiteral("Phasewright-print.pdf")
                                    : QStringLiteral("Phasewright-print-%1.pdf").arg(n);
        if (!QFileInfo::exists(folder.filePath(name)))
            return folder.filePath(name);
    }
}

QString Printer::OutputPdf() const {
    return printer_->outputFormat() == QPrinter::PdfFormat ? printer_->outputFileName() : QString();
}

int Printer::PageWidth() const {
    return printer_->width();
}
int Printer::PageHeight() const {
    return printer_->height();
}
int Printer::Resolution() const {
    return printer_->resolution();
}

bool Printer::BeginDoc() {
    if (Printing()) {
        error_ = "A print job is already running";
        return false;
    }
    error_.clear();
    ownPdfWritten_.clear();
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(printer_.get())) {
        error_ = printer_->outputFileName().isEmpty()
                     ? QStringLiteral("The printer could not be opened")
                     : QStringLiteral("Could not write %1").arg(printer_->outputFileName());
        return false;
    }
    painter_ = std::move(painter);
    canvas_ = std::make_unique<Canvas>(*painter_);
    return true;
}

void Printer::NewPage() {
    if (Printing())
        printer_->newPage();
}

void Printer::EndDoc() {
    canvas_.reset();
    const bool ended = painter_ && painter_->end();
    painter_.reset();
    // A file the printer named itself is done with: the next job gets a new one, which the
    // print dialog then shows. One the user chose is theirs; the dialog asks before it
    // overwrites that.
    if (ended && !ownPdf_.isEmpty() && OutputPdf() == ownPdf_) {
        ownPdfWritten_ = ownPdf_;
        ownPdf_ = NextOwnPdf();
        SetPdf(ownPdf_);
    }
}

Canvas& Printer::GetCanvas() {
    if (!canvas_)
        throw std::logic_error("Printer canvas used outside a print job");
    return *canvas_;
}

QPainter& Printer::Painter() {
    if (!painter_)
        throw std::logic_error("Printer canvas used outside a print job");
    return *painter_;
}

}  // namespace pw
