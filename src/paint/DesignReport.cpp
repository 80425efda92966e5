/*
 * Lays a design report out as a PDF in memory and then writes it to disk, and also converts
 * program text into the lines the report prints. PageWriter keeps a vertical position that each
 * title, line and picture moves down, and it starts a new page when the next item does not fit.
 * DesignReportPdf passes it the sections in their fixed order, leaving out those without content.
 * WriteDesignReport touches the target file only after the whole document has been drawn.
 */
#include "paint/DesignReport.h"

#include <QBuffer>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <ostream>

#include "core/params/FileReplace.h"
#include "paint/Canvas.h"

namespace pw {

namespace {

// A4 at the report's resolution, and the margin around the text.
constexpr double kA4WidthMm = 210.0;
constexpr double kA4HeightMm = 297.0;
// Half an inch, because the resolution is in dots per inch.
constexpr int kMargin = kReportDpi / 2;

QFont HeadingFont(int points) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSize(points);
    f.setBold(true);
    return f;
}

// The body is monospaced: the as-built table and the spread are columns of text.
QFont BodyFont(int points) {
    QFont f(QStringLiteral("DejaVu Sans Mono"));
    f.setStyleHint(QFont::TypeWriter);
    f.setPointSize(points);
    return f;
}

// Measuring and drawing both go through this conversion, so the width Lines checks is that of the
// text printed. A tab becomes four spaces wherever it stands, without alignment to columns.
QString Shown(const std::string& s) {
    QString t = QString::fromStdString(s);
    t.remove(QLatin1Char('\r'));
    t.replace(QLatin1Char('\t'), QLatin1String("    "));
    return t;
}

// Lays the sections out top to bottom, starting a page where the next line or picture does
// not fit.
class PageWriter {
  public:
    // The painter must already be active on the writer: the page size is read from its device, and
    // the first page is already open, which is why page_ starts at 1.
    PageWriter(QPdfWriter& writer, QPainter& painter)
        : writer_(writer), painter_(painter), canvas_(painter) {
        width_ = painter.device()->width();
        height_ = painter.device()->height();
        y_ = kMargin;
    }

    int Pages() const { return page_; }

    // The footer has to come first, since after newPage() the painter draws on the following page.
    // It also leaves its own small font set on the canvas.
    void NewPage() {
        Footer();
        writer_.newPage();
        ++page_;
        y_ = kMargin;
    }

    void Title(const std::string& text) {
        canvas_.SetFont(HeadingFont(16));
        Line(Shown(text), Qt::black);
        y_ += 4;
    }

    void Heading(const std::string& text) {
        canvas_.SetFont(HeadingFont(12));
        // Three heights cover the half-line gap, the heading and a line and a half after it. With
        // h 20 and the bottom at 1000, a heading starts no lower than 940. At the top of a page
        // the test is skipped, as another page would offer no more room.
        const int h = canvas_.TextHeight(QStringLiteral("Xg"));
        // A heading never stands alone at the foot of a page.
        if (y_ > kMargin && y_ + 3 * h > Bottom())
            NewPage();
        y_ += h / 2;
        // NewPage may have left the footer's font set.
        canvas_.SetFont(HeadingFont(12));
        Line(Shown(text), QColor(0, 0, 128));
    }

    // Lines in the body font, made smaller when the longest would run past the margin.
    void Lines(const std::vector<std::string>& lines) {
        // Tries 9 down to 6 points and uses one size for the whole block, so columns of text stay
        // aligned. Lines are not wrapped, and 6 points is the smallest size used however long they
        // are.
        int points = 9;
        QFont font = BodyFont(points);
        for (; points > 5; --points) {
            font = BodyFont(points);
            // Measured for the PDF device, because text widths in pixels depend on its resolution.
            const QFontMetrics m(font, painter_.device());
            int widest = 0;
            for (const std::string& l : lines)
                widest = std::max(widest, m.horizontalAdvance(Shown(l)));
            if (widest <= width_ - 2 * kMargin)
                break;
        }
        for (const std::string& l : lines) {
            canvas_.SetFont(font);
            Line(Shown(l), Qt::black);
        }
    }

    // The picture scaled to the text width (never enlarged beyond twice its size), and no
    // higher than `maxHeight`.
    void Put(const Picture& picture, int maxHeight) {
        // An empty size would also divide by zero in the scale.
        if (picture.size.isEmpty() || !picture.paint)
            return;
        const double avail = width_ - 2.0 * kMargin;
        // With 1000 available, a 400 x 300 picture and a maxHeight of 450, the width allows 2.5,
        // the cap makes it 2 and the height brings it to 1.5, so 450 rows are used.
        double scale = std::min(2.0, avail / picture.size.width());
        scale = std::min(scale, static_cast<double>(maxHeight) / picture.size.height());
        const int h = static_cast<int>(std::ceil(picture.size.height() * scale));
        if (y_ + h > Bottom() && y_ > kMargin)
            NewPage();
        // The picture draws from its own origin at its own size; the translation, scale and clip
        // place it on the page and are undone by restore().
        painter_.save();
        painter_.translate(kMargin, y_);
        painter_.scale(scale, scale);
        painter_.setClipRect(QRect(QPoint(0, 0), picture.size));
        {
            // A separate canvas for the picture, destroyed before the painter's state is restored.
            Canvas canvas(painter_);
            picture.paint(canvas);
        }
        painter_.restore();
        y_ += h + 6;
    }

    int Remaining() const { return Bottom() - y_; }

    void Finish() { Footer(); }

  private:
    int Bottom() const { return height_ - kMargin; }

    void Line(const QString& text, const QColor& color) {
        // The height comes from a fixed sample and not from the text, so lines are evenly spaced
        // and an empty one still takes up a row.
        const int h = canvas_.TextHeight(QStringLiteral("Xg"));
        if (y_ + h > Bottom())
            NewPage();
        canvas_.SetFontColor(color);
        canvas_.SetBrushClear();
        if (!text.isEmpty())
            canvas_.TextOut(kMargin, y_, text);
        y_ += h;
    }

    // Printed inside the bottom margin, below the limit Bottom() sets for content, and so it needs
    // no space check.
    void Footer() {
        canvas_.SetFont(BodyFont(7));
        canvas_.SetFontColor(Qt::darkGray);
        canvas_.SetBrushClear();
        const QString text = QStringLiteral("Page %1").arg(page_);
        canvas_.TextOut(width_ - kMargin - canvas_.TextWidth(text), height_ - kMargin / 2 - 8,
                        text);
    }

    QPdfWriter& writer_;
    QPainter& painter_;
    Canvas canvas_;
    int width_ = 0;
    int height_ = 0;
    // The top of the next item, in device pixels from the top of the page.
    int y_ = 0;
    int page_ = 1;
};

// A section without lines prints no heading either.
void Section(PageWriter& w, const char* heading, const std::vector<std::string>& lines) {
    if (lines.empty())
        return;
    w.Heading(heading);
    w.Lines(lines);
}

// The acquisition figures of the run; printed only when the run measured them.
void RunMeasuresSection(PageWriter& w, const std::optional<RunMeasures>& measures) {
    Section(w, kReportMeasuresHeading, RunMeasureLines(measures));
}

// `format` must take exactly one double. Output beyond 63 characters would be cut off, not overrun
// the buffer.
std::string Figure(const char* format, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

}  // namespace

// Strips the "acquisition" heading and the indentation under it, as the report prints a heading of
// its own. Text that does not begin with such a heading is returned as plain lines.
std::vector<std::string> ReportAcquisitionLines(const std::string& summaryText) {
    std::vector<std::string> lines = ReportLines(summaryText);
    if (lines.empty())
        return lines;
    const std::string head = "acquisition";
    std::string& first = lines.front();
    // The prefix is tested first, so back() is not called on an empty first line.
    if (first.rfind(head, 0) != 0 || first.back() != ':')
        return lines;
    if (first == head + ":") {
        // Erasing shifts the elements, so `first` no longer refers to the heading from here on.
        lines.erase(lines.begin());
    } else if (first.rfind(head + " (", 0) == 0) {
        // "acquisition (dominant ...):" -> "Dominant ..."
        std::string note = first.substr(head.size() + 2, first.size() - head.size() - 4);
        if (!note.empty())
            note[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(note[0])));
        first = note;
    }
    for (std::string& l : lines)
        if (l.rfind("  ", 0) == 0)
            l.erase(0, 2);
    return lines;
}

// Splits at line feeds and ignores carriage returns. Blank lines inside the text are kept and
// those at the end dropped: "a\r\n\nb\n\n" gives "a", "" and "b".
std::vector<std::string> ReportLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (const char c : text) {
        if (c == '\r')
            continue;
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines;
}

std::string ReportDateText(const ProtocolDateTime& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", t.year, t.month, t.day, t.hour,
                  t.minute);
    return text;
}

std::vector<std::string> ReportProtocolLines(const std::vector<std::string>& protocol,
                                             const ProtocolDateTime& when) {
    // The protocol's date entry is recognised by rebuilding its text from the same time, so `when`
    // must be the time the protocol was written with. Other entries may hold several lines and are
    // split; an empty entry yields none.
    const std::string dateLine = ProtocolDateLine(when);
    std::vector<std::string> lines;
    for (const std::string& line : protocol) {
        if (line == dateLine) {
            lines.push_back(ReportDateText(when));
            continue;
        }
        for (const std::string& l : ReportLines(line))
            lines.push_back(l);
    }
    return lines;
}

// A run that measured nothing gives no lines, and its section then disappears. Figures that are
// not finite are left out one by one, and a lock time is printed only for a run that ended in
// lock.
std::vector<std::string> RunMeasureLines(const std::optional<RunMeasures>& measures) {
    std::vector<std::string> lines;
    if (!measures || !measures->measured)
        return lines;
    const RunMeasures& m = *measures;
    lines.push_back(m.locked ? "The run ended in lock" : "The run did not end in lock");
    if (m.locked && std::isfinite(m.lockTime))
        lines.push_back(Figure("Lock time: %.6g s", m.lockTime));
    lines.push_back("Cycle slips: " + std::to_string(m.cycleSlips));
    if (std::isfinite(m.finalFrequencyError))
        lines.push_back(Figure("Final frequency error: %.6g Hz", m.finalFrequencyError));
    if (std::isfinite(m.phaseErrorRms))
        lines.push_back(Figure("RMS phase error in lock: %.6g deg", m.phaseErrorRms));
    return lines;
}

QByteArray DesignReportPdf(const DesignReportContent& content, int* pageCount) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    int pages = 0;
    {
        // The writer and painter live in this block so that both are finished with the buffer
        // before the bytes are returned.
        QPdfWriter writer(&buffer);
        writer.setCreator(QStringLiteral("Phasewright"));
        writer.setTitle(QString::fromStdString(content.title));
        writer.setResolution(kReportDpi);
        // The page layout has no margins, so the device spans the whole sheet; PageWriter applies
        // kMargin itself and puts the footer inside it.
        writer.setPageLayout(
            QPageLayout(QPageSize(QSizeF(kA4WidthMm, kA4HeightMm), QPageSize::Millimeter),
                        QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        QPainter painter;
        // This failure returns no bytes and leaves `pageCount` unset.
        if (!painter.begin(&writer))
            return {};
        PageWriter w(writer, painter);
        const int pageHeight = painter.device()->height() - 2 * kMargin;

        w.Title(content.title);
        if (!content.subtitle.empty())
            w.Lines({content.subtitle});
        Section(w, kReportConfigurationHeading, content.configuration);
        Section(w, kReportDesignHeading, content.design);
        Section(w, kReportAcquisitionHeading, content.acquisition);

        if (content.bode) {
            w.NewPage();
            w.Heading(kReportBodeHeading);
            w.Put(*content.bode, pageHeight * 3 / 4);
        }
        if (content.schematic || !content.components.empty()) {
            w.NewPage();
            if (content.schematic) {
                w.Heading(kReportSchematicHeading);
                // A third of the text height leaves room for the component lines on the same page.
                w.Put(*content.schematic, pageHeight / 3);
            }
            Section(w, kReportComponentsHeading, content.components);
        }
        if (content.simulation || !content.protocol.empty()) {
            w.NewPage();
            w.Heading(kReportSimulationHeading);
            if (content.simulation)
                w.Put(*content.simulation, pageHeight / 2);
            w.Lines(content.simulationSummary);
            RunMeasuresSection(w, content.runMeasures);
            Section(w, kReportProtocolHeading, content.protocol);
        }
        // NewPage prints the footer of the page it leaves, so the last page needs this call, and
        // it must come before the painter ends.
        w.Finish();
        pages = w.Pages();
        painter.end();
    }
    if (pageCount)
        *pageCount = pages;
    return bytes;
}

// Returns an empty string on success and a message otherwise.
QString WriteDesignReport(const QString& path, const DesignReportContent& content, int* pageCount) {
    const QByteArray bytes = DesignReportPdf(content, pageCount);
    if (bytes.isEmpty())
        return QStringLiteral("the report could not be drawn");
    const ReplaceResult r = ReplaceFile(
        std::filesystem::path(QFile::encodeName(path).toStdString()), [&](std::ostream& out) {
            out.write(bytes.constData(), bytes.size());
            // The stream's state reports a failed write back to ReplaceFile.
            return static_cast<bool>(out);
        });
    if (r.outcome == ReplaceOutcome::Replaced)
        return {};
    return QString::fromStdString(r.error.empty() ? std::string("the file cannot be written")
                                                  : r.error);
}

}  // namespace pw
