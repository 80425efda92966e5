#include "ui/common/AppServices.h"

#include <QEvent>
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
    int top = m.top + m.height - m.clientHeight + m.toolBarHeight;
    // Under a window manager the main window's area starts below its title bar. That offset is
    // only known once the window is shown, so a shown main window is asked where it is; without
    // a window manager the offset is 0 and the rectangle is the one computed at start-up.
    if (services.mainWindow && services.mainWindow->isVisible()) {
        top += services.mainWindow->geometry().top() - services.mainWindow->frameGeometry().top();
    }
    return QRect(Frac(0.005, sw), top, Frac(0.99, sw), m.clientHeight - m.toolBarHeight - 2);
}

namespace {

// Moves its window to the work area each time the window is shown. A window manager may
// place a new window itself while mapping it, so the move is repeated once the window is first
// activated after showing.
class BelowToolBarPlacer : public QObject {
  public:
    BelowToolBarPlacer(QWidget& window, const AppServices& services)
        : QObject(&window), window_(window), services_(services) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &window_) {
            return false;
        }
        if (event->type() == QEvent::Show) {
            window_.move(WorkAreaBelowToolBar(services_).topLeft());
            pending_ = true;
        } else if (event->type() == QEvent::WindowActivate && pending_) {
            pending_ = false;
            window_.move(WorkAreaBelowToolBar(services_).topLeft());
        }
        return false;
    }

  private:
    QWidget& window_;
    const AppServices& services_;
    bool pending_ = false;
};

}  // namespace

void KeepBelowToolBar(QWidget& window, const AppServices& services) {
    window.installEventFilter(new BelowToolBarPlacer(window, services));
}

}  // namespace pw
