/*
 * Turns a parameter record and loop configuration into text lines and pictures for a report. The
 * design functions load a loop model, run the frequency calculation for the loop's category, and
 * stop with nullopt and a message at the first refusal. Each picture pairs its size with a closure
 * that shares ownership of what it draws, so it can be painted after the function that built it
 * has returned.
 */
#include "paint/ReportPictures.h"

#include <QFont>
#include <QRect>

#include <utility>

#include "core/bode/BodeData.h"
#include "core/design/ADPLLDesign.h"
#include "core/design/DesignChecks.h"
#include "core/design/FilterDesign.h"
#include "core/design/LoopModel.h"
#include "core/params/NumberFormat.h"
#include "paint/BodePaint.h"
#include "paint/Canvas.h"
#include "paint/DataFiles.h"
#include "paint/Metafile.h"
#include "paint/SchematicPaint.h"
#include "paint/SignalDisplay.h"

namespace pw {

std::optional<std::vector<std::string>> DesignFigureLines(PLLParams p, const LoopConfig& c,
                                                          PoleChoice poles, std::string& error) {
    // Since p is a by-value copy, changes the calculations make to its fields don't reach the
    // caller's record.
    LoopModel m = LoadLoopModel(p, c);
    std::vector<std::string> lines;
    if (c.category == LoopCategory::ADPLL) {
        const ADPLLFrequencyResult r = CalcADPLLFrequencyParams(m, p, c);
        if (!r.error.empty()) {
            error = r.error;
            return std::nullopt;
        }
        lines.push_back("fH: " + r.fHText + " Hz");
        lines.push_back("f3db: " + r.f3dbText + " Hz");
        return lines;
    }
    const FrequencyParamsResult r = CalcFrequencyParams(m, p, c, poles);
    if (!r.ok) {
        error = r.error;
        return std::nullopt;
    }
    lines.push_back("f3db: " + r.f3dbText + " Hz");
    lines.push_back("phase margin (deg): " + r.figures.phaseMarginText);
    // The dialog hides the damping of a first-order loop.
    if (c.order != 1)
        lines.push_back("damp fact (zeta): " + r.figures.zetaLoopText);
    lines.push_back("natural frequency (rad/s): " + FormatGeneral(r.figures.wn, 6));
    return lines;
}

std::optional<Picture> BodeReportPicture(PLLParams p, const LoopConfig& c, PoleChoice poles,
                                         std::string& error) {
    // The frequency calculation comes first, on the same m and p that Calculate gets below, so a
    // refused design returns before any Bode work.
    LoopModel m = LoadLoopModel(p, c);
    if (c.category == LoopCategory::ADPLL) {
        const ADPLLFrequencyResult r = CalcADPLLFrequencyParams(m, p, c);
        if (!r.error.empty()) {
            error = r.error;
            return std::nullopt;
        }
    } else {
        const FrequencyParamsResult r = CalcFrequencyParams(m, p, c, poles);
        if (!r.ok) {
            error = r.error;
            return std::nullopt;
        }
    }
    // Held by shared_ptr because the paint closure reads calc->Data() only when it runs, and
    // std::function needs a copyable closure.
    auto calc = std::make_shared<BodeCalculator>();
    const BodeCalculator::Outcome out = calc->Calculate(true, p, m, c, poles);
    if (out.entryError) {
        error = std::string(kIllegalEntryCaption) + ": " + out.entryError->message;
        return std::nullopt;
    }
    if (!out.computed) {
        error = out.error;
        return std::nullopt;
    }
    const BodePlotRect rect = BodePlotRectFor(kReportBodeWidth, kReportBodeHeight);
    return Picture{QSize(kReportBodeWidth, kReportBodeHeight), [calc, rect](Canvas& canvas) {
                       canvas.SetBrush(Qt::white);
                       canvas.FillRect(QRect(0, 0, kReportBodeWidth, kReportBodeHeight));
                       BodePaintSettings settings{rect, Qt::white};
                       settings.magnitudeTitle = QString::fromLatin1(kReportMagnitudeTitle);
                       PaintBode(canvas, *calc->Data(), settings);
                   }};
}

std::optional<Picture> SchematicReportPicture(const SchematicLayout& layout, std::string& error) {
    // error is left untouched here, so a caller can tell "no drawing" from a failure only if it
    // passed in an empty string.
    if (!layout.drawingFile)
        return std::nullopt;
    const QString name = QString::fromLatin1(layout.drawingFile);
    const QString path = FindDataFile(name);
    if (path.isEmpty()) {
        error = "The drawing " + name.toStdString() + " was not found";
        return std::nullopt;
    }
    MetafileLoadResult r = Metafile::Load(path);
    if (!r) {
        error = r.error.toStdString();
        return std::nullopt;
    }
    auto drawing = std::make_shared<Metafile>(std::move(r.metafile));
    // The caption's font as the schematic window has it.
    QFont captionFont(QStringLiteral("Arial Black"));
    captionFont.setPointSize(12);
    const QString caption = QString::fromLatin1(layout.caption);
    // The extra 28 rows hold the caption: the picture is 328 high and the caption starts at y = 0
    // + 300 + 2 = 302, leaving 26 pixels for the 12-point text.
    const QSize size(kReportSchematicWidth, kReportSchematicHeight + 28);
    return Picture{
        size, [drawing, captionFont, caption, size](Canvas& canvas) {
            canvas.SetBrush(Qt::white);
            canvas.FillRect(QRect(QPoint(0, 0), size));
            // The closure's shared_ptr keeps the raw drawing pointer valid during the call. The
            // empty load error means the default error font goes unused, and nullopt leaves the
            // caption on the white fill.
            PaintSchematicDrawing(
                canvas, {drawing.get(), QRect(0, 0, kReportSchematicWidth, kReportSchematicHeight),
                         QString(), QFont(), captionFont, caption, std::nullopt});
        }};
}

Picture SignalReportPicture(std::shared_ptr<const SignalDisplay> display, const QFont& axisFont) {
    const DisplayStyle style{axisFont, true};
    // Size and painting must use the same style, as the title bands above and below the plot are
    // measured from its font. The display keeps plain pointers to its parameters and trace, so
    // both must outlive the picture.
    return Picture{display->PictureSize(style),
                   [display, style](Canvas& canvas) { display->PaintPicture(canvas, style); }};
}

}  // namespace pw
