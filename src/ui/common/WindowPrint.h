#pragma once

// Printing a window's picture: drawn again by its own paint routine, scaled into a rectangle
// of the printer page, at the printer's resolution.

#include <QRect>
#include <QRectF>
#include <QString>

#include "ui/common/PictureExport.h"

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

// Begins a job, draws the picture through its own paint routine on the printer, scaled into
// `target` (page pixels) and clipped to it, and ends the job: the page gets the picture as
// vectors and text, nothing of the window's controls. An empty string on success, else the
// reason.
QString PrintPicture(const Picture& picture, const QRectF& target, Printer& printer);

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
