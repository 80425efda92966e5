#pragma once

// The printer as the pictures expect it: a page of known size in device pixels, a job that is
// begun and ended, and a canvas to draw on in between. Printing to a PDF file works on a
// machine without any printer, which is also how the tests print.

#include <QString>

#include <memory>
#include <utility>

class QPainter;
class QPrinter;

namespace pw {

class Canvas;

class Printer {
  public:
    Printer();
    ~Printer();
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;

    QPrinter& QtPrinter() { return *printer_; }

    // Sends the following jobs to a PDF file instead of a printer.
    void SetOutputPdf(const QString& path);
    QString OutputPdf() const;

    // Sends the following jobs to files the printer names itself in `folder`:
    // Phasewright-print.pdf, then Phasewright-print-2.pdf and so on, always one that does not
    // exist yet, so that no print overwrites an earlier one. Without any printer the jobs go
    // there, to the working folder, until the print dialog or SetOutputPdf chooses otherwise.
    void UseOwnPdfIn(const QString& folder);
    // The file the last job wrote when the printer had named it itself, once (the next call
    // gives an empty text, until another such job); else empty.
    QString TakeOwnPdfWritten() { return std::exchange(ownPdfWritten_, QString()); }

    // The printable page in device pixels.
    int PageWidth() const;
    int PageHeight() const;
    int Resolution() const;  // dots per inch

    // Starts a job; false (and ErrorText()) when the device cannot be opened.
    bool BeginDoc();
    void NewPage();
    void EndDoc();
    bool Printing() const { return painter_ != nullptr; }
    QString ErrorText() const { return error_; }

    // The canvas of the current job; only valid between BeginDoc and EndDoc.
    Canvas& GetCanvas();
    QPainter& Painter();

  private:
    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<QPainter> painter_;
    std::unique_ptr<Canvas> canvas_;
    QString error_;
    QString ownFolder_;      // where UseOwnPdfIn names its files
    QString ownPdf_;         // the name it gave the next job; empty once another was chosen
    QString ownPdfWritten_;  // what the last job wrote into such a file
    QString NextOwnPdf() const;
    void SetPdf(const QString& path);
};

}  // namespace pw
