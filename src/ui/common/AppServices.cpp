#include "ui/common/AppServices.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <algorithm>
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

QSize FitFrameInside(QPoint frameTopLeft, QSize size, QMargins frame, QRect available) {
    const int room = available.right() + 1 - frameTopLeft.x() - frame.left() - frame.right();
    const int headroom = available.bottom() + 1 - frameTopLeft.y() - frame.top() - frame.bottom();
    return QSize(std::max(1, std::min(size.width(), room)),
                 std::max(1, std::min(size.height(), headroom)));
}

QMargins FrameMargins(const QWidget& window) {
    const QRect inner = window.geometry();
    const QRect outer = window.frameGeometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                    outer.right() - inner.right(), outer.bottom() - inner.bottom());
}

namespace {

// Moves its window to the work area each time the window is shown, and fits its frame into the
// screen. A window manager may place a new window itself while mapping it, and its frame is
// only known once it has framed the window, so both are repeated once the window is first
// activated after showing. Until then the main window's frame stands in for the window's own:
// a window manager frames the program's windows alike.
class BelowToolBarPlacer : public QObject {
  public:
    BelowToolBarPlacer(QWidget& window, const AppServices& services)
        : QObject(&window), window_(window), services_(services) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &window_) {
            return false;
        }
        if (event->type() == QEvent::Show) {
            Place();
            pending_ = true;
        } else if (event->type() == QEvent::WindowActivate && pending_) {
            pending_ = false;
            Place();
        }
        return false;
    }

  private:
    void Place() {
        const QPoint topLeft = WorkAreaBelowToolBar(services_).topLeft();
        window_.move(topLeft);
        QMargins frame = FrameMargins(window_);
        const QWidget* main = services_.mainWindow;
        if (frame.isNull() && main && main->isVisible())
            frame = FrameMargins(*main);
        const QSize fitted =
            FitFrameInside(topLeft, window_.size(), frame, services_.screen.AvailableGeometry());
        if (fitted != window_.size())
            window_.resize(fitted);
    }

    QWidget& window_;
    const AppServices& services_;
    bool pending_ = false;
};

// Maximised, the window manager would lay a window over the main window's tool bar: it fills
// the work area below the tool bar instead, once the state change is through.
class MaximizedFiller : public QObject {
  public:
    MaximizedFiller(QWidget& window, const AppServices& services)
        : QObject(&window), window_(window), services_(services) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_ && event->type() == QEvent::WindowStateChange &&
            (window_.windowState() & Qt::WindowMaximized))
            QTimer::singleShot(0, this, [this] { FillWorkArea(); });
        return false;
    }

  private:
    // The maximise button's work: the window takes the work area below the tool bar, and
    // given it already, goes back to the place and size it had before.
    void FillWorkArea() {
        if (!(window_.windowState() & Qt::WindowMaximized))
            return;
        const QRect before = window_.normalGeometry();
        window_.setWindowState(window_.windowState() & ~Qt::WindowMaximized);
        const QRect area = WorkAreaBelowToolBar(services_);
        const QSize filled = FitFrameInside(area.topLeft(), area.size(), FrameMarginsOrOwners(),
                                            services_.screen.AvailableGeometry());
        if (before.size() == filled && !restore_.isEmpty()) {
            window_.setGeometry(restore_);
            restore_ = QRect();
            return;
        }
        restore_ = before;
        window_.resize(filled);
        // move() places the frame, as the work area's corner is meant.
        window_.move(area.topLeft());
    }

    QMargins FrameMarginsOrOwners() const {
        QMargins frame = FrameMargins(window_);
        const QWidget* main = services_.mainWindow;
        if (frame.isNull() && main && main->isVisible())
            frame = FrameMargins(*main);
        return frame;
    }

    QWidget& window_;
    const AppServices& services_;
    QRect restore_;  // where a window filling the work area goes back to
};

}  // namespace

void KeepBelowToolBar(QWidget& window, const AppServices& services) {
    window.installEventFilter(new BelowToolBarPlacer(window, services));
    MaximizeBelowToolBar(window, services);
}

void MaximizeBelowToolBar(QWidget& window, const AppServices& services) {
    window.installEventFilter(new MaximizedFiller(window, services));
}

}  // namespace pw
