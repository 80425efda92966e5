// The cover over the plot area while a run computes: the note, the progress bar and "Cancel".
// Apart from the simulation panel because it is a widget group of its own with its own timer;
// the panel's run code shows and hides it and hands it the worker's progress.

#include "ui/sim/RunProgressCover.h"

#include <QFont>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/params/PLLParams.h"
#include "paint/Canvas.h"
#include "ui/common/Guard.h"
#include "ui/common/Widgets.h"
#include "ui/sim/RunWorker.h"

namespace pw {

namespace {

// Covers the plot area while a run is computed on its own thread, with the progress bar and
// "Cancel" on it; the window goes on painting it meanwhile.
class ProgressOverlay : public QWidget {
  public:
    ProgressOverlay(QWidget* parent, const PLLParams& params) : QWidget(parent), params_(params) {
        setObjectName("progressCover");
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        Canvas canvas(painter);
        PaintSimulProgress(canvas, rect(), ColorFromRef(params_.ItemColor[ItemFrameBackground]));
    }

  private:
    const PLLParams& params_;
};

}  // namespace

void PaintSimulProgress(Canvas& canvas, const QRect& plotRect, const QColor& background) {
    canvas.SetBrush(background);
    canvas.FillRect(plotRect);
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(12);
    canvas.SetFont(font);
    canvas.SetFontColor(Qt::black);
    canvas.TextOut(plotRect.left() + 2, plotRect.top() + 2,
                   QString::fromLatin1(RunProgressCover::kText));
}

RunProgressCover::RunProgressCover(QWidget& clientArea, const PLLParams& params, QObject& context,
                                   Dialogs& dialogs, std::function<void()> cancel,
                                   std::function<void()> tick) {
    cover_ = new ProgressOverlay(&clientArea, params);
    cover_->hide();
    bar_ = new QProgressBar(cover_);
    bar_->setObjectName("progressBar");
    bar_->setRange(0, 1000);
    bar_->setTextVisible(true);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), cover_);
    cancel_->setObjectName("cancelButton");
    cancel_->setFont(ui::ArialBold(13));
    QObject::connect(cancel_, &QPushButton::clicked, &context, Guarded(dialogs, std::move(cancel)));
    timer_ = new QTimer(&context);
    timer_->setInterval(100);
    QObject::connect(timer_, &QTimer::timeout, &context, std::move(tick));
}

void RunProgressCover::Show(const QRect& plotRect) {
    bar_->setValue(0);
    bar_->setFormat(QStringLiteral("%p %"));
    Cover(plotRect);
    PlaceControls();
    timer_->start();
}

void RunProgressCover::Hide() {
    timer_->stop();
    cover_->hide();
}

void RunProgressCover::Follow(const QRect& plotRect) {
    if (cover_->isVisible())
        cover_->setGeometry(plotRect.left(), plotRect.top(), plotRect.right() - plotRect.left(),
                            plotRect.bottom() - plotRect.top());
}

void RunProgressCover::Cover(const QRect& plotRect) {
    const QRect& r = plotRect;
    cover_->setGeometry(r.left(), r.top(), r.right() - r.left(), r.bottom() - r.top());
    cover_->show();
    cover_->raise();
    cover_->repaint();
}

void RunProgressCover::PlaceControls() {
    const int w = cover_->width();
    const int buttonWidth = 90;
    const int barWidth = std::max(40, std::min(400, w - buttonWidth - 16));
    bar_->setGeometry(4, 28, barWidth, 24);
    cancel_->setGeometry(4 + barWidth + 8, 26, buttonWidth, 28);
}

void RunProgressCover::ShowProgress(const RunProgress& progress) {
    bar_->setValue(static_cast<int>(std::lround(progress.Fraction() * 1000.0)));
    const double left = progress.SecondsLeft();
    if (left < 0.0) {
        bar_->setFormat(QStringLiteral("%p %"));
    } else {
        const long seconds = std::lround(left);
        bar_->setFormat(seconds >= 60 ? QStringLiteral("%p %  -  %1 min %2 s left")
                                            .arg(seconds / 60)
                                            .arg(seconds % 60, 2, 10, QLatin1Char('0'))
                                      : QStringLiteral("%p %  -  %1 s left").arg(seconds));
    }
}

}  // namespace pw
