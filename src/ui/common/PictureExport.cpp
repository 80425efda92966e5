#include "ui/common/PictureExport.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <ostream>

#include "core/params/OutputPath.h"
#include "paint/Canvas.h"
#include "platform/Dialogs.h"

namespace pw {

namespace {

QString WriteBytes(const QString& path, const QByteArray& bytes) {
    const ReplaceResult r = ReplaceFile(
        std::filesystem::path(QFile::encodeName(path).toStdString()), [&](std::ostream& out) {
            out.write(bytes.constData(), bytes.size());
            return static_cast<bool>(out);
        });
    if (r.outcome == ReplaceOutcome::Replaced)
        return {};
    return QString::fromStdString(r.error.empty() ? std::string("the file cannot be written")
                                                  : r.error);
}

void PaintOn(QPainter& painter, const Picture& picture) {
    Canvas canvas(painter);
    picture.paint(canvas);
}

QByteArray PngBytes(const Picture& picture) {
    QImage image(picture.size, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        PaintOn(painter, picture);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return bytes;
}

QByteArray SvgBytes(const Picture& picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(picture.size);
    generator.setViewBox(QRect(QPoint(0, 0), picture.size));
    generator.setResolution(kPictureDpi);
    generator.setTitle(QStringLiteral("Phasewright"));
    QPainter painter;
    if (!painter.begin(&generator))
        return {};
    PaintOn(painter, picture);
    painter.end();
    return bytes;
}

QByteArray PdfBytes(const Picture& picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setCreator(QStringLiteral("Phasewright"));
        writer.setResolution(kPictureDpi);
        // One page the picture's size, without margins: a device pixel is a picture pixel.
        const QSizeF points(picture.size.width() * 72.0 / kPictureDpi,
                            picture.size.height() * 72.0 / kPictureDpi);
        writer.setPageLayout(QPageLayout(QPageSize(points, QPageSize::Point), QPageLayout::Portrait,
                                         QMarginsF(0, 0, 0, 0)));
        QPainter painter;
        if (!painter.begin(&writer))
            return {};
        PaintOn(painter, picture);
        painter.end();
    }
    return bytes;
}

}  // namespace

std::optional<ExportKind> ExportKindOf(const QString& path) {
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("png"))
        return ExportKind::Png;
    if (ext == QLatin1String("svg"))
        return ExportKind::Svg;
    if (ext == QLatin1String("pdf"))
        return ExportKind::Pdf;
    if (ext == QLatin1String("csv"))
        return ExportKind::Csv;
    return std::nullopt;
}

QString WritePicture(const QString& path, ExportKind kind, const Picture& picture) {
    if (picture.size.isEmpty() || !picture.paint)
        return QStringLiteral("there is no picture to write");
    QByteArray bytes;
    switch (kind) {
        case ExportKind::Png:
            bytes = PngBytes(picture);
            break;
        case ExportKind::Svg:
            bytes = SvgBytes(picture);
            break;
        case ExportKind::Pdf:
            bytes = PdfBytes(picture);
            break;
        case ExportKind::Csv:
            return QStringLiteral("a picture is not written as CSV");
    }
    if (bytes.isEmpty())
        return QStringLiteral("the picture could not be drawn");
    return WriteBytes(path, bytes);
}

QString WriteCsvFile(const QString& path, const FileWriter& write) {
    if (!write)
        return QStringLiteral("there is no data to write");
    bool produced = true;
    const ReplaceResult r = ReplaceFile(
        std::filesystem::path(QFile::encodeName(path).toStdString()), [&](std::ostream& out) {
            produced = write(out);
            return produced && static_cast<bool>(out);
        });
    if (r.outcome == ReplaceOutcome::Replaced)
        return {};
    if (r.outcome == ReplaceOutcome::Abandoned)
        return produced ? QStringLiteral("the file cannot be written")
                        : QStringLiteral("there is no data to write");
    return QString::fromStdString(r.error);
}

QString UnknownExportTypeText(const QString& path) {
    return QStringLiteral("%1 was not written: the name must end in .png, .svg, .pdf or .csv")
        .arg(QDir::toNativeSeparators(path));
}

QString ExportFailedText(const QString& path, const QString& reason) {
    return QStringLiteral("%1 could not be written: %2")
        .arg(QDir::toNativeSeparators(path), reason);
}

QString ParamsFileTargetText(const QString& path) {
    return QStringLiteral("%1 was not written: it is the parameter file; choose another name")
        .arg(QDir::toNativeSeparators(path));
}

QString RunExport(Dialogs& dialogs, const ExportSources& sources) {
    QString path = dialogs.SaveFileName(sources.dialogCaption, sources.presetName,
                                        QString::fromLatin1(kExportFilter));
    if (path.isEmpty())
        return {};
    if (IsParamsFile(path.toStdString(), sources.paramsFile)) {
        dialogs.MessageBox(ParamsFileTargetText(path), QString::fromLatin1(kExportCaption));
        return {};
    }
    const std::optional<ExportKind> kind = ExportKindOf(path);
    if (!kind) {
        dialogs.MessageBox(UnknownExportTypeText(path), QString::fromLatin1(kExportCaption));
        return {};
    }
    const QString error = *kind == ExportKind::Csv ? WriteCsvFile(path, sources.csv)
                                                   : WritePicture(path, *kind, sources.picture);
    if (!error.isEmpty()) {
        dialogs.MessageBox(ExportFailedText(path, error), QString::fromLatin1(kExportCaption));
        return {};
    }
    return path;
}

}  // namespace pw
