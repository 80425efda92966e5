#pragma once

// Pictures and data out of a window: one mechanism for every plotting window. A picture
// (paint/Picture.h) is its size and the window's own paint routine, which draws it through a
// Canvas on whatever device the chosen format needs (a QImage for PNG, QSvgGenerator for SVG,
// QPdfWriter for PDF), so the file shows what the screen shows, drawn by the same code. The
// data goes out as CSV from a writer the window gives. Every file is written through
// ReplaceFile: a failure (an unwritable folder, a full disk) leaves no half file under the name
// and the old file as it was.

#include <QString>

#include <filesystem>
#include <optional>

#include "core/params/FileReplace.h"
#include "paint/Picture.h"

namespace pw {

class Dialogs;

enum class ExportKind { Png, Svg, Pdf, Csv };

// The kind a file name asks for by its extension (case does not matter); nothing for any other.
std::optional<ExportKind> ExportKindOf(const QString& path);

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
    std::filesystem::path paramsFile;  // the parameter file, which is never written over
};

// The export action of a window: the save dialog, the kind from the chosen name, the file
// written; an unknown extension or a failed write is said in a message box and writes nothing.
// The path written, or an empty text (cancelled, refused or failed).
QString RunExport(Dialogs& dialogs, const ExportSources& sources);

// The message texts, for the windows and the tests.
QString UnknownExportTypeText(const QString& path);
QString ExportFailedText(const QString& path, const QString& reason);
// A save dialog's answer that names the parameter file (IsParamsFile), for every save dialog.
QString ParamsFileTargetText(const QString& path);

}  // namespace pw
