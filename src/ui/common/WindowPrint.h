#pragma once

// Printing a region of a window: the region is drawn again, by the window's own painting and
// that of its controls, scaled into a rectangle of the printer page. The picture is the same as
// on screen, but drawn at the printer's resolution.

#include <QRect>
#include <QRectF>
#include <QString>

class QWidget;

namespace pw {

class Dialogs;
class Printer;
struct AppServices;

// Where a window's picture goes on the page: 80 % of the page, shrunk to the source's aspect
// ratio, 10 % of the page from the top-left corner.
//  - The Bode window computes the sizes in floating point.
//  - The schematic window truncates every size to whole pixels.
QRectF PrintTargetFloat(double sourceWidth, double sourceHeight, int pageWidth, int pageHeight);
QRect PrintTargetInt(int sourceWidth, int sourceHeight, int pageWidth, int pageHeight);

// Begins a job on the printer, renders `source` (client pixels of `window`, its controls
// included) into `target` (page pixels) and ends the job. An empty string on success, else the
// reason.
QString PrintWindowRegion(QWidget* window, const QRect& source, const QRectF& target,
                          Printer& printer);

// After a job: where it went when the printer named the file itself (no printer is set up),
// as a message says it, once; empty when the user chose the printer or the file.
QString OwnPdfNote(Printer& printer);

// What every window says after a print job: `error` when it is not empty (the job failed), else
// the OwnPdfNote, else nothing. Caption: the program's title.
void ReportPrintJob(Dialogs& dialogs, Printer& printer, const QString& error);

// The same message, and a line in the main window's status bar (services.showStatus, when
// set) that says what became of the job: printed, saved to a file, or failed.
void ReportPrintJob(const AppServices& services, const QString& error);

}  // namespace pw
