/*
 * Turns a computed charge-pump loop into Picture values, a size paired with a paint function that
 * runs later. For the Bode plot the computed curves are narrowed to float, given their axis
 * limits, and captured by the paint function. For the schematic the drawing's file is located and
 * loaded first, so a missing or unreadable file is reported before any painting. Both picture
 * functions return nothing and write `error` on failure, and leave `error` untouched on success,
 * so a caller that reuses the string must clear it between calls.
 */
#include "paint/ChargePumpPicture.h"

#include <QFont>
#include <QString>

#include <array>
#include <cmath>
#include <limits>
#include <memory>

#include "core/chargepump/ChargePumpSummary.h"
#include "paint/BodePaint.h"
#include "paint/Canvas.h"
#include "paint/DataFiles.h"
#include "paint/Metafile.h"
#include "paint/SchematicPaint.h"

namespace pw {

std::optional<BodeData> ChargePumpBodeData(const ChargePumpBode& b, std::uint32_t pointsPerDecade) {
    const std::size_t n = b.logFreq.size();
    // The first and last points are read separately for the axis limits, so two points are the
    // minimum. A zero pointsPerDecade would divide by zero in NumDecades and FreqFactor.
    if (!b.ok || n < 2 || pointsPerDecade == 0)
        return std::nullopt;
    BodeData d;
    d.DecadeStart = static_cast<float>(b.decadeStartHz);
    d.DecadeEnd = static_cast<float>(b.decadeEndHz);
    d.NumPoints = static_cast<std::uint32_t>(n);
    d.PointsPerDecade = pointsPerDecade;
    // n points span n - 1 steps: 401 points at 100 per decade give 4 decades. A partial decade at
    // the end is dropped by the integer division.
    d.NumDecades = static_cast<int>((n - 1) / pointsPerDecade);
    d.LogDecadeStart = std::log10(d.DecadeStart);
    d.LogDecadeEnd = std::log10(d.DecadeEnd);
    // The ratio between neighbouring frequencies: 10 points per decade give 10^0.1, about 1.259.
    d.FreqFactor = static_cast<float>(std::pow(10.0, 1.0 / pointsPerDecade));
    // Decibels to squared magnitude, hence the division by 10 and not 20: 20 dB becomes 100.
    const auto mag2 = [](double db) { return std::pow(10.0, db / 10.0); };
    const std::size_t e = n - 1;
    const std::array<double, 4> mags = {mag2(b.openDb[0]), mag2(b.openDb[e]), mag2(b.closedDb[0]),
                                        mag2(b.closedDb[e])};
    // Set when a squared magnitude does not fit a normal float. The test is negated so that NaN,
    // which fails both comparisons, counts as out of range too, as does an underflow to zero.
    bool wide = false;
    for (double m : mags)
        wide = wide ||
               !(m >= std::numeric_limits<float>::min() && m <= std::numeric_limits<float>::max());
    SetBodeAxisLimits(
        d,
        {static_cast<float>(b.openPhaseDeg[0]), static_cast<float>(b.openPhaseDeg[e]),
         static_cast<float>(b.closedPhaseDeg[0]), static_cast<float>(b.closedPhaseDeg[e])},
        mags, wide);
    for (std::size_t k = 0; k < n; ++k) {
        d.BodeLogFreq.push_back(static_cast<float>(b.logFreq[k]));
        d.BodeOpenDb.push_back(static_cast<float>(b.openDb[k]));
        d.BodeOpenPhase.push_back(static_cast<float>(b.openPhaseDeg[k]));
        d.BodeClosedDb.push_back(static_cast<float>(b.closedDb[k]));
        d.BodeClosedPhase.push_back(static_cast<float>(b.closedPhaseDeg[k]));
    }
    return d;
}

std::optional<Picture> ChargePumpBodePicture(const ChargePumpParts& parts,
                                             const ChargePumpSettings& s,
                                             const ChargePumpBodeRange& range, std::string& error) {
    const ChargePumpBode b = ChargePumpBodeOf(parts, s, range);
    if (!b.ok) {
        error = b.error;
        return std::nullopt;
    }
    const auto data = ChargePumpBodeData(b, range.pointsPerDecade);
    if (!data) {
        error = "The Bode data has too few points to draw";
        return std::nullopt;
    }
    // Held by shared pointer, so the paint function keeps the data alive after this function
    // returns.
    auto shared = std::make_shared<BodeData>(*data);
    const BodePlotRect rect = BodePlotRectFor(kChargePumpBodeWidth, kChargePumpBodeHeight);
    return Picture{QSize(kChargePumpBodeWidth, kChargePumpBodeHeight),
                   [shared, rect](Canvas& canvas) {
                       canvas.SetBrush(Qt::white);
                       canvas.FillRect(QRect(0, 0, kChargePumpBodeWidth, kChargePumpBodeHeight));
                       PaintBode(canvas, *shared, BodePaintSettings{rect, Qt::white});
                   }};
}

std::string ChargePumpDrawingFile(int order) {
    return "ChargePump" + std::to_string(order) + ".wmf";
}

std::optional<Picture> ChargePumpSchematicPicture(const ChargePumpParts& parts,
                                                  std::string& error) {
    const QString name = QString::fromStdString(ChargePumpDrawingFile(parts.order));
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
    // The paint function owns the loaded drawing through this pointer; PaintSchematicDrawing is
    // handed only the raw pointer, valid while the closure exists.
    auto drawing = std::make_shared<Metafile>(std::move(r.metafile));
    QFont captionFont(QStringLiteral("Arial"));
    captionFont.setPointSize(10);
    const QString caption = QString::fromStdString(ChargePumpPartsCaption(parts));
    // The 28 extra rows leave room for the caption: the picture is 508 high while the drawing
    // keeps its 480.
    const QSize size(kChargePumpSchematicWidth, kChargePumpSchematicHeight + 28);
    return Picture{
        size, [drawing, captionFont, caption, size](Canvas& canvas) {
            canvas.SetBrush(Qt::white);
            canvas.FillRect(QRect(QPoint(0, 0), size));
            PaintSchematicDrawing(
                canvas,
                {drawing.get(), QRect(0, 0, kChargePumpSchematicWidth, kChargePumpSchematicHeight),
                 QString(), QFont(), captionFont, caption, std::nullopt});
        }};
}

}  // namespace pw
