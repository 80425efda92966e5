#pragma once

// Pictures and data out of a window: one mechanism for every plotting window. A picture is its
// size and the window's own paint routine, which draws it through a Canvas on whatever device
// the chosen format needs (a QImage for PNG, QSvgGenerator for SVG, QPdfWriter for PDF), so
// the file shows what the screen shows, drawn by the same code. The data goes out as CSV from
// a writer the window gives. Every file is written through ReplaceFile: a failure (an
// unwritable folder, a full disk) leaves no half file under the name and the old file as it
// was.

#include <QSize>
#include <QString>

#include <functional>
#include <optional>

#include "core/params/FileReplace.h"

namespace pw {

class Canvas;
class Dialogs;

enum class ExportKind { Png, Svg, Pdf, Csv };

// The kind a file name asks for by its extension (case does not matter); nothing for any other.
std::optional<ExportKind> ExportKindOf(const QString& path);

// Draws the picture with its top-left corner at (0, 0) and its size the picture's.
using PaintRoutine = std::function<void(Canvas& canvas)>;

// The resolution pictures are laid out in: one picture pixel is one screen pixel, and the
// paint routines' fonts, sized in points, fit their lines at this resolution.
inline constexpr int kPictureDpi = 96;

struct Picture {
    QSize size;
    PaintRoutine paint;
};

// Each returns an empty text when the file was written, else what went wrong, for a message.
QString WritePicture(const QString& path, ExportKind kind, const Picture& picture);
QString WriteCsvFile(const QString& path, const FileWriter& write);

// The file types the save dialog offers.
inline constexpr const char* kExportFilter =
    "PNG image (*.png);;SVG drawing (*.svg);;PDF document (*.pdf);;CSV data (*.csv)";
inline constexpr const char* kExportCaption = "Export";

struct ExportSources {
    QString dialogCaption;  // the save dialog's caption
    QString presetName;     // the name the dialog proposes ("bode.png")
    Picture picture;
    FileWriter csv;
};

// The export action of a window: the save dialog, the kind from the chosen name, the file
// written; an unknown extension or a failed write is said in a message box and writes nothing.
// The path written, or an empty text (cancelled, refused or failed).
QString RunExport(Dialogs& dialogs, const ExportSources& sources);

// The message texts, for the windows and the tests.
QString UnknownExportTypeText(const QString& path);
QString ExportFailedText(const QString& path, const QString& reason);

}  // namespace pw
