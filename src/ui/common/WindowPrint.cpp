#include "ui/common/WindowPrint.h"

#include <QDateTime>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QPainter>
#include <QPrinter>

#include <algorithm>

#include <cmath>

#include "paint/Canvas.h"
#include "platform/Dialogs.h"
#include "platform/Printer.h"
#include "ui/common/AppServices.h"

namespace pw {

QRectF PrintTargetFloat(double sourceWidth, double sourceHeight, int pageWidth, int pageHeight) {
    double w = 0.8 * pageWidth;
    double h = 0.8 * pageHeight;
    if (sourceWidth > 0 && sourceHeight > 0) {
        if (sourceWidth / sourceHeight >= w / h) {
            h = w * sourceHeight / sourceWidth;
        } else {
            w = h * sourceWidth / sourceHeight;
        }
    }
    const int left = static_cast<int>(std::floor(0.1 * pageWidth));
    const int top = static_cast<int>(std::floor(0.1 * pageHeight));
    return QRectF(left, top, w, h);
}

QRect PrintTargetInt(int sourceWidth, int sourceHeight, int pageWidth, int pageHeight) {
    int w = static_cast<int>(0.8 * pageWidth);
    int h = static_cast<int>(0.8 * pageHeight);
    if (sourceWidth > 0 && sourceHeight > 0) {
        if (static_cast<double>(sourceWidth) / sourceHeight >= static_cast<double>(w) / h) {
            // 64-bit products: page pixels times window pixels exceed 32 bits at high resolution.
            h = static_cast<int>(static_cast<long long>(w) * sourceHeight / sourceWidth);
        } else {
            w = static_cast<int>(static_cast<long long>(h) * sourceWidth / sourceHeight);
        }
    }
    const int left = static_cast<int>(std::floor(0.1 * pageWidth));
    const int top = static_cast<int>(std::floor(0.1 * pageHeight));
    return QRect(left, top, w, h);
}

QString PrintPicture(const Picture& picture, const QRectF& target, Printer& printer) {
    if (picture.size.isEmpty() || target.isEmpty() || !picture.paint)
        return QStringLiteral("Nothing to print");
    // The paint routines size their text in points for a picture at kPictureDpi; the job runs
    // at that resolution, so that text keeps its size against the lines when the picture is
    // scaled onto the page (the page stays vectors and text). The printer's own resolution
    // comes back after the job.
    QPrinter& qt = printer.QtPrinter();
    const int resolution = qt.resolution();
    struct RestoreResolution {
        QPrinter& printer;
        int resolution;
        ~RestoreResolution() { printer.setResolution(resolution); }
    } restore{qt, resolution};
    const double f = static_cast<double>(kPictureDpi) / resolution;
    qt.setResolution(kPictureDpi);
    const QRectF page(target.x() * f, target.y() * f, target.width() * f, target.height() * f);
    if (!printer.BeginDoc())
        return printer.ErrorText();
    QPainter& p = printer.Painter();
    p.save();
    p.setClipRect(page);
    p.translate(page.topLeft());
    p.scale(page.width() / picture.size.width(), page.height() / picture.size.height());
    picture.paint(printer.GetCanvas());
    p.restore();
    printer.EndDoc();
    return {};
}

std::string PrintedWhenText() {
    return "Printed " +
           QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")).toStdString();
}

QString PrintFiledPage(const FiledPage& page, Printer& printer) {
    if (page.picture.size.isEmpty() || !page.picture.paint)
        return QStringLiteral("Nothing to print");
    // As PrintPicture: the job runs at the pictures' resolution, so that a point is a point.
    QPrinter& qt = printer.QtPrinter();
    const int resolution = qt.resolution();
    struct RestoreResolution {
        QPrinter& printer;
        int resolution;
        ~RestoreResolution() { printer.setResolution(resolution); }
    } restore{qt, resolution};
    const double f = static_cast<double>(kPictureDpi) / resolution;
    const int pageWidth = static_cast<int>(printer.PageWidth() * f);
    const int pageHeight = static_cast<int>(printer.PageHeight() * f);
    qt.setResolution(kPictureDpi);
    const QRect area(static_cast<int>(0.1 * pageWidth), static_cast<int>(0.1 * pageHeight),
                     static_cast<int>(0.8 * pageWidth), static_cast<int>(0.8 * pageHeight));
    if (!printer.BeginDoc())
        return printer.ErrorText();
    Canvas& canvas = printer.GetCanvas();
    QPainter& p = printer.Painter();
    canvas.SetFontColor(Qt::black);
    canvas.SetBrushClear();

    QFont title(QStringLiteral("Arial"));
    title.setPointSize(kFiledTitlePoints);
    title.setBold(true);
    QFont text(QStringLiteral("Arial"));
    text.setPointSize(kFiledTextPoints);
    // The lines in a fixed-width font, as large as 8 points where the widest fits the area,
    // never below 7.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSizeF(kFiledLinePoints);
    {
        std::size_t widest = 0;
        for (const std::string& l : page.lines)
            widest = std::max(widest, l.size());
        canvas.SetFont(fixed);
        const int width =
            canvas.TextWidth(QString(static_cast<qsizetype>(widest), QLatin1Char('0')));
        if (width > area.width())
            fixed.setPointSizeF(std::max(7.0, kFiledLinePoints * area.width() / double(width)));
    }

    int y = area.top();
    canvas.SetFont(title);
    canvas.TextOut(area.left(), y, QString::fromStdString(page.title));
    y += canvas.TextHeight(QStringLiteral("Hg")) + 2;
    canvas.SetFont(text);
    for (const std::string& l : page.about) {
        canvas.TextOut(area.left(), y, QString::fromStdString(l));
        y += canvas.TextHeight(QStringLiteral("Hg"));
    }
    y += 8;

    // The picture as wide as the area, lower where it would leave the lines too little room.
    canvas.SetFont(fixed);
    const int lineHeight = canvas.TextHeight(QStringLiteral("Hg"));
    const int linesRoom = page.lines.empty()
                              ? 0
                              : std::min(static_cast<int>(page.lines.size()) * lineHeight + 8,
                                         area.height() * 45 / 100);
    const QSize source = page.picture.size;
    double scale = static_cast<double>(area.width()) / source.width();
    const int pictureRoom = area.bottom() - y - linesRoom;
    if (source.height() * scale > pictureRoom)
        scale = std::max(0.05, static_cast<double>(pictureRoom) / source.height());
    const QRectF target(area.left(), y, source.width() * scale, source.height() * scale);
    p.save();
    p.setClipRect(target);
    p.translate(target.topLeft());
    p.scale(scale, scale);
    if (page.paintAt)
        page.paintAt(canvas, scale);
    else
        page.picture.paint(canvas);
    p.restore();
    y = static_cast<int>(target.bottom()) + 8;

    canvas.SetFont(fixed);
    canvas.SetFontColor(Qt::black);
    canvas.SetBrushClear();
    for (const std::string& l : page.lines) {
        if (y + lineHeight > area.bottom()) {
            printer.NewPage();
            y = area.top();
            canvas.SetFont(fixed);
            canvas.SetFontColor(Qt::black);
        }
        canvas.TextOut(area.left(), y, QString::fromStdString(l));
        y += lineHeight;
    }
    printer.EndDoc();
    return {};
}

namespace {
QString OwnPdfNoteFor(const QString& file) {
    if (file.isEmpty())
        return {};
    return QStringLiteral("No printer is set up: the page was saved to %1")
        .arg(QDir::toNativeSeparators(file));
}
}  // namespace

QString OwnPdfNote(Printer& printer) {
    return OwnPdfNoteFor(printer.TakeOwnPdfWritten());
}

void ReportPrintJob(Dialogs& dialogs, Printer& printer, const QString& error) {
    const QString text = error.isEmpty() ? OwnPdfNote(printer) : error;
    if (!text.isEmpty())
        dialogs.MessageBox(text, QString::fromLatin1(kAppTitle));
}

void ReportPrintJob(const AppServices& services, const QString& error) {
    // The file is taken once: the message and the status line both name it.
    const QString file = error.isEmpty() ? services.printer.TakeOwnPdfWritten() : QString();
    const QString text = error.isEmpty() ? OwnPdfNoteFor(file) : error;
    if (!text.isEmpty())
        services.dialogs.MessageBox(text, QString::fromLatin1(kAppTitle));
    if (!services.showStatus)
        return;
    if (!error.isEmpty())
        services.showStatus(QStringLiteral("Printing failed"));
    else if (!file.isEmpty())
        services.showStatus(QStringLiteral("Page saved to %1").arg(QDir::toNativeSeparators(file)));
    else
        services.showStatus(QStringLiteral("Printed"));
}

}  // namespace pw
