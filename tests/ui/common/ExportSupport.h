#pragma once

// Reading back what an export wrote: a PDF's text (pdftotext), a CSV's lines, the share of an
// image's pixels in one colour.

#include <QColor>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace pw::test {

// The text of every page of the PDF, or nothing when pdftotext is not installed or fails.
inline std::optional<QString> PdfText(const QString& pdf) {
    const QString tool = QStandardPaths::findExecutable("pdftotext");
    if (tool.isEmpty())
        return std::nullopt;
    QProcess p;
    p.start(tool, {"-layout", pdf, "-"});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return std::nullopt;
    // The PDF fonts join "fi" and "fl" into one glyph; pdftotext gives it as a ligature.
    return QString::fromUtf8(p.readAllStandardOutput())
        .replace(QChar(0xFB01), QLatin1String("fi"))
        .replace(QChar(0xFB02), QLatin1String("fl"));
}

// The heights in points of the words of the PDF that read `word` (pdftotext's boxes, about the
// font's size), or nothing when pdftotext is not installed or fails.
inline std::optional<std::vector<double>> PdfWordHeights(const QString& pdf, const QString& word) {
    const QString tool = QStandardPaths::findExecutable("pdftotext");
    if (tool.isEmpty())
        return std::nullopt;
    QProcess p;
    p.start(tool, {"-bbox", pdf, "-"});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return std::nullopt;
    std::vector<double> heights;
    const QRegularExpression box(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
                       "yMax=\"([0-9.]+)\">([^<]*)</word>"));
    auto it = box.globalMatch(QString::fromUtf8(p.readAllStandardOutput()));
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(5) == word)
            heights.push_back(m.captured(4).toDouble() - m.captured(2).toDouble());
    }
    return heights;
}

// The file's lines without their line breaks (the last, empty one dropped).
inline QStringList FileLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

// How many pixels of the image are within `tolerance` of the colour in each channel.
inline int CountColour(const QImage& image, const QColor& colour, int tolerance = 0) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) <= tolerance &&
                std::abs(c.green() - colour.green()) <= tolerance &&
                std::abs(c.blue() - colour.blue()) <= tolerance)
                ++n;
        }
    }
    return n;
}

}  // namespace pw::test
