#pragma once

// The schematic window's histogram of the phase margin over the tolerance draws: it holds the
// view it was last handed and paints it in the forms' font.

#include <QWidget>

#include "paint/ToleranceHistogram.h"

namespace pw {

class ToleranceHistogramWidget : public QWidget {
    Q_OBJECT

  public:
    explicit ToleranceHistogramWidget(QWidget* parent);
    void SetView(ToleranceHistogramView view);
    const ToleranceHistogramView& View() const { return view_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    ToleranceHistogramView view_;
};

}  // namespace pw
