#pragma once

// The cover over the plot area while a run computes: the progress note (the plot area in the
// frame background colour with its line of text), the bar with the share done and the time
// left, and "Cancel". It is a class of its own because it is a small window of its own, a
// widget on the main window's client area with two controls and the timer that refreshes the
// bar, which the simulation panel only shows, moves and hides around a run.

#include <QRect>

#include <functional>

class QColor;
class QObject;
class QProgressBar;
class QPushButton;
class QTimer;
class QWidget;

namespace pw {

class Canvas;
class Dialogs;
struct PLLParams;
struct RunProgress;

class RunProgressCover {
  public:
    // The line painted over the plot area while a run is being computed.
    static constexpr const char* kText = "Hey boss, I'm working lide mad!";

    // Makes the cover (hidden) on `clientArea`, painted in the frame background colour that
    // `params` holds when it paints. "Cancel" runs `cancel` (guarded, errors through
    // `dialogs`) and the timer runs `tick` every 100 ms while the cover is shown; both are
    // connected for as long as `context` lives, which also owns the timer.
    RunProgressCover(QWidget& clientArea, const PLLParams& params, QObject& context,
                     Dialogs& dialogs, std::function<void()> cancel, std::function<void()> tick);

    QProgressBar* Bar() const { return bar_; }
    QPushButton* CancelButton() const { return cancel_; }

    // Covers `plotRect` with the bar at zero and starts the timer.
    void Show(const QRect& plotRect);
    // Stops the timer and takes the cover away.
    void Hide();
    // The plot area moved (the window was resized): a shown cover follows it.
    void Follow(const QRect& plotRect);
    // The bar's share and the time left at the pace so far.
    void ShowProgress(const RunProgress& progress);

  private:
    void Cover(const QRect& plotRect);
    // Below the progress note, across the plot area; "Cancel" at its right end.
    void PlaceControls();

    QWidget* cover_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QTimer* timer_ = nullptr;
};

// Paints the progress note: the plot area in the frame background colour and the text in
// black 12-point Arial two pixels in from its top-left corner.
void PaintSimulProgress(Canvas& canvas, const QRect& plotRect, const QColor& background);

}  // namespace pw
