#include "ui/app/AppServices.h"

#include <QWidget>

#include <cmath>

#include "platform/Screen.h"

namespace pw {

int Frac(double fraction, int size) {
    // The products are meant exactly (0.3 × 1000 is 300, not 299.99…); the small margin keeps
    // binary rounding from taking a pixel away.
    return static_cast<int>(std::floor(fraction * size + 1e-9));
}

void PlaceFrac(QWidget* widget, int containerWidth, int containerHeight, double left, double top,
               double width, double height) {
    widget->setGeometry(Frac(left, containerWidth), Frac(top, containerHeight),
                        Frac(width, containerWidth), Frac(height, containerHeight));
}

QRect WorkAreaBelowToolBar(const AppServices& services) {
    const int sw = services.screen.Width();
    const MainWindowMetrics& m = services.mainMetrics;
    return QRect(Frac(0.005, sw), m.top + m.height - m.clientHeight + m.toolBarHeight,
                 Frac(0.99, sw), m.clientHeight - m.toolBarHeight - 2);
}

}  // namespace pw
