// The main window's client area, everything below the menu: the widget itself, where the
// panels, the time scroll bar and the status line go for a window size (at start from the
// screen, later from every resize), the figures other windows place themselves by, and what is
// painted on it (the start logo and the simulation panel's result). Apart because the layout
// and the painting share the area's geometry and nothing else of the window.

#include <QFontMetrics>
#include <QFrame>
#include <QImage>
#include <QMenuBar>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>

#include "paint/Canvas.h"
#include "paint/DataFiles.h"
#include "platform/Dialogs.h"
#include "platform/Screen.h"
#include "ui/app/MainWindow.h"
#include "ui/app/OptionsPanel.h"
#include "ui/common/Guard.h"
#include "ui/common/Widgets.h"
#include "ui/sim/SimulationPanel.h"

namespace pw {

namespace {

// The client area: everything below the menu. Its paint handler is the main window's.
class ClientWidget : public QWidget {
  public:
    explicit ClientWidget(MainWindow& window) : QWidget(&window), window_(window) {
        setObjectName("ClientArea");
        setAutoFillBackground(true);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        Canvas canvas(painter);
        canvas.SetFont(font());
        RunGuarded(window_.Services().dialogs, [&] { window_.FormPaint(canvas); });
        if (!window_.PendingPaintMessage().isEmpty())
            QTimer::singleShot(0, &window_, [this] { window_.ShowPendingPaintMessage(); });
    }

  private:
    MainWindow& window_;
};

}  // namespace

void MainWindow::BuildClientArea() {
    clientArea = new ClientWidget(*this);
    setCentralWidget(clientArea);
}

QRect MainWindow::LayoutFromScreen() {
    const int sw = screen_.Width();
    const int sh = screen_.Height();
    const int height = sh - kToolButtonHeight - 2;
    // Smaller, the simulation panel's captions would be cut and its rows run into each other,
    // and the tool bar would not fit; the default size of a 1024 x 768 screen is above it.
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    move(0, 0);
    resize(sw, height);
    return LayoutClient(sw, height);
}

QRect MainWindow::LayoutClient(int windowWidth, int windowHeight) {
    // The window's own size stands where the screen's stood: the default window is the screen
    // wide and the tool button's height (plus two) less than the screen high, so at that size
    // everything lands where it always did.
    const int sw = windowWidth;
    const int sh = windowHeight + kToolButtonHeight + 2;
    const int height = windowHeight;
    // The layout below needs the client height now, before the window is shown for the first
    // time and its own layout has run.
    const int menuHeight = mainMenu->sizeHint().height();
    clientArea->setGeometry(0, menuHeight, sw, height - menuHeight);
    const int clientHeight = height - menuHeight;
    const int tbh = kToolBarHeight;
    // The strip under the panels, which nothing else uses.
    const int statusHeight = statusLine->sizeHint().height();
    statusLine->setGeometry(0, clientHeight - statusHeight, sw, statusHeight);

    simulationArea->setGeometry(sw / 2, tbh + 2, Frac(0.45, sw), clientHeight - 2 * tbh);
    optionsPanel->setGeometry(2, tbh + 4, Frac(0.98, sw), clientHeight - 2 * tbh);
    optionsPanel->LayoutControls();

    const int hg = QFontMetrics(font()).height();
    const int left = Frac(0.05, sw);
    const int right = Frac(0.45, sw);
    const int top = 2 * hg + tbh;
    const int bottom = Frac(0.5, sh) + top;
    timeScrollBar->setGeometry(left, Frac(0.1, sh) + bottom, Frac(0.4, sw),
                               timeScrollBar->sizeHint().height());
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    RelayoutClient();
}

void MainWindow::RelayoutClient() {
    const QRect plotRect = LayoutClient(width(), height());
    if (simulation_) {
        simulation_->SetPlotRect(plotRect);
        simulation_->LayoutControls();
    }
    UpdateMetrics();
}

int MainWindow::ClientHeight() const {
    return clientArea->height();
}

void MainWindow::UpdateMetrics() {
    services_.mainMetrics.top = frameGeometry().top();
    services_.mainMetrics.height = frameGeometry().height();
    services_.mainMetrics.clientHeight = ClientHeight();
    services_.mainMetrics.toolBarHeight = kToolBarHeight;
    // Without a window manager's frame the frame is the widget; the menu bar still lies
    // between the window's top and its client area.
    if (services_.mainMetrics.height < ClientHeight() + mainMenu->sizeHint().height())
        services_.mainMetrics.height = ClientHeight() + mainMenu->sizeHint().height();
}

// ---- What is painted on the client area ----

void MainWindow::FormPaint(Canvas& canvas) {
    if (startLogoPending_) {
        startLogoPending_ = false;
        startLogo_ = QImage();
        const QString path = FindDataFile(QStringLiteral("start.bmp"));
        if (path.isEmpty() || !startLogo_.load(path)) {
            startLogo_ = QImage();
            startLogoOnScreen_ = false;
            pendingPaintMessage_ = QStringLiteral("Could not load bitmap");
        } else {
            startLogoOnScreen_ = true;
        }
    }
    // Qt repaints on its own (exposure, the first show arriving in two paints, a dialog closing
    // over it), so the logo is kept until a panel takes its place instead of vanishing at the
    // next paint and leaving the client area empty.
    if (startLogoOnScreen_ && !startLogo_.isNull()) {
        startLogoRect_ = QRect(0, kToolBarHeight + 2, clientArea->width(),
                               ClientHeight() - 2 - (kToolBarHeight + 2));
        canvas.StretchDraw(startLogoRect_, startLogo_);
    }
    simulation_->PaintResult(canvas);
}

void MainWindow::ShowPendingPaintMessage() {
    if (pendingPaintMessage_.isEmpty())
        return;
    const QString text = pendingPaintMessage_;
    pendingPaintMessage_.clear();
    dialogs_.MessageBox(text, QString::fromLatin1(kAppTitle));
}

void MainWindow::LeaveStartLogo() {
    startLogoOnScreen_ = false;
}

void MainWindow::ShowStartLogo1Click() {
    startLogoPending_ = true;
    simulation_->InvalidateResults();
    simulationArea->hide();
    timeScrollBar->hide();
    clientArea->update();
}

}  // namespace pw
