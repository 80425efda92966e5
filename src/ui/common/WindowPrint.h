#pragma once

// Printing a window's picture: drawn again by its own paint routine, scaled into a rectangle
// of the printer page, at the printer's resolution.

#include <QRect>
#include <QRectF>
#include <QString>

#include <functional>
#include <string>
#include <vector>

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

// A page to file: what it shows and of which loop (its title and the lines under it), the
// window's picture as wide as the page's central 80 % allows, and lines of text under the
// picture (the inputs, the figures, the tables) in a fixed-width font, so that columns stay
// columns. Text that does not fit goes on to further pages.
struct FiledPage {
    std::string title;               // "Schematic", "Phase noise", "Sweep"
    std::vector<std::string> about;  // under the title: the loop, the date, the parameter file
    Picture picture;
    // Draws the picture for `scale` page pixels per picture pixel, for a window that sizes its
    // texts for paper (the schematic's values); empty: picture.paint, scaled.
    std::function<void(Canvas&, double scale)> paintAt;
    std::vector<std::string> lines;  // under the picture
};

// The sizes the page's texts are written in, in points; the lines' font is made smaller (to 7
// points at the least) where their widest would not fit the page.
inline constexpr int kFiledTitlePoints = 13;
inline constexpr int kFiledTextPoints = 9;
inline constexpr int kFiledLinePoints = 8;

// Prints the page (and its further pages) on the printer chosen; an empty string on success,
// else the reason.
QString PrintFiledPage(const FiledPage& page, Printer& printer);

// "Printed 2027-01-04 09:07" for a page's about lines.
std::string PrintedWhenText();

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
