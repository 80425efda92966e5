/*
 * Connects the stored view to the shared painting function: SetView replaces the view and
 * schedules a repaint, and paintEvent draws from that copy, so a repaint needs nothing from the
 * caller.
 */
#include "ui/schematic/ToleranceHistogramWidget.h"

#include <QPainter>

#include <utility>

#include "paint/Canvas.h"
#include "ui/common/Widgets.h"

namespace pw {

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
    PaintToleranceHistogram(canvas, rect(), view_, ui::FormFont());
}

}  // namespace pw
