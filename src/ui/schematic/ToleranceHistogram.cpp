#include "ui/schematic/ToleranceHistogram.h"

#include <QPainter>

#include <algorithm>

#include "platform/Canvas.h"
#include "ui/common/Widgets.h"

namespace pw {

void PaintToleranceHistogram(Canvas& canvas, const QRect& area, const ToleranceHistogramView& v) {
    canvas.SetFont(ui::FormFont());
    const int textH = canvas.TextHeight("0");
    // The bars stand between the title line and the line of end texts.
    const QRect plot(area.left(), area.top() + textH, area.width(),
                     std::max(area.height() - 2 * textH, 1));
    canvas.SetBrush(Qt::white);
    canvas.FillRect(plot);
    const int most = v.counts.empty() ? 0 : *std::max_element(v.counts.begin(), v.counts.end());
    if (most > 0) {
        canvas.SetBrush(kHistogramBarColor);
        const int n = static_cast<int>(v.counts.size());
        for (int i = 0; i < n; ++i) {
            const int x0 = plot.left() + plot.width() * i / n;
            const int x1 = plot.left() + plot.width() * (i + 1) / n;
            const int h = static_cast<int>(static_cast<long long>(plot.height() - 2) *
                                           v.counts[static_cast<std::size_t>(i)] / most);
            if (h > 0 && x1 - x0 > 1)
                canvas.FillRect(QRect(x0 + 1, plot.bottom() - h, x1 - x0 - 1, h));
        }
    }
    canvas.SetPen(kHistogramFrameColor, 1);
    canvas.SetBrushClear();
    canvas.Rectangle(plot);
    canvas.SetFontColor(Qt::black);
    canvas.TextOut(area.left(), area.top(), v.title);
    canvas.TextOut(area.left(), plot.bottom() + 1, v.lowText);
    canvas.TextOut(area.right() - canvas.TextWidth(v.highText), plot.bottom() + 1, v.highText);
}

ToleranceHistogramWidget::ToleranceHistogramWidget(QWidget* parent) : QWidget(parent) {
    setObjectName("spreadHistogram");
}

void ToleranceHistogramWidget::SetView(ToleranceHistogramView view) {
    view_ = std::move(view);
    update();
}

void ToleranceHistogramWidget::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    Canvas canvas(painter);
    PaintToleranceHistogram(canvas, rect(), view_);
}

}  // namespace pw
