#pragma once

// The schematic drawing as the window shows it: the filter's metafile stretched into its
// rectangle, the reason in it when the drawing could not be read, and the caption below it.
// The window paints it on the screen and into its pictures; the design report paints it on
// its page, without any window.

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

#include <optional>

namespace pw {

class Canvas;
class Metafile;

struct SchematicDrawingPaint {
    const Metafile* drawing = nullptr;  // nothing is drawn without one
    QRect drawRect;
    QString loadError;  // drawn in the drawing's corner when not empty
    QFont errorFont;
    QFont captionFont;
    QString caption;
    // The caption's background: the window's face on screen, none (clear) on a picture.
    std::optional<QColor> captionBackground;
};

void PaintSchematicDrawing(Canvas& canvas, const SchematicDrawingPaint& s);

}  // namespace pw
