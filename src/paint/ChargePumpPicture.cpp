#include "paint/ChargePumpPicture.h"

#include <QFont>
#include <QString>

#include <memory>

#include "core/chargepump/ChargePumpSummary.h"
#include "paint/Canvas.h"
#include "paint/DataFiles.h"
#include "paint/Metafile.h"
#include "paint/SchematicPaint.h"

namespace pw {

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
    auto drawing = std::make_shared<Metafile>(std::move(r.metafile));
    QFont captionFont(QStringLiteral("Arial"));
    captionFont.setPointSize(10);
    const QString caption = QString::fromStdString(ChargePumpPartsCaption(parts));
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
