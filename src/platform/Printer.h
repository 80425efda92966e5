#pragma once

// The printer as the pictures expect it: a page of known size in device pixels, a job that is
// begun and ended, and a canvas to draw on in between. Printing to a PDF file works on a
// machine without any printer, which is also how the tests print.

#include <QString>

#include <memory>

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
};

}  // namespace pw
