/*
 * Plays a metafile into its rectangle, then writes any load error over it and the caption beneath.
 */
#include "paint/SchematicPaint.h"

#include "paint/Canvas.h"
#include "paint/Metafile.h"

namespace pw {

void PaintSchematicDrawing(Canvas& canvas, const SchematicDrawingPaint& s) {
    // Without a drawing the caption and error text are skipped too.
    if (!s.drawing)
        return;
    s.drawing->Play(canvas, s.drawRect);
    if (!s.loadError.isEmpty()) {
        canvas.SetFont(s.errorFont);
        canvas.SetFontColor(Qt::darkRed);
        canvas.SetBrushClear();
        canvas.TextOut(s.drawRect.left() + 4, s.drawRect.top() + 4, s.loadError);
    }
    canvas.SetFont(s.captionFont);
    canvas.SetFontColor(Qt::black);
    if (s.captionBackground)
        canvas.SetBrush(*s.captionBackground);
    else
        canvas.SetBrushClear();
    // QRect::bottom() would be one pixel less than top + height.
    canvas.TextOut(s.drawRect.left(), s.drawRect.top() + s.drawRect.height() + 2, s.caption);
}

}  // namespace pw
