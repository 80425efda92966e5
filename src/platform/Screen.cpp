#include "platform/Screen.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace pw {

namespace {
QSize PrimarySize() {
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->size() : QSize(1024, 768);
}
}  // namespace

int Screen::Width() const {
    return sizeSet_ ? width_ : PrimarySize().width();
}
int Screen::Height() const {
    return sizeSet_ ? height_ : PrimarySize().height();
}

QRect Screen::AvailableGeometry() const {
    if (sizeSet_)
        return QRect(0, 0, width_, height_);
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect(QPoint(0, 0), PrimarySize());
}

void Screen::SetSize(int width, int height) {
    width_ = width;
    height_ = height;
    sizeSet_ = true;
}

void Screen::ClearSize() {
    sizeSet_ = false;
}

void Screen::SetCursor(Qt::CursorShape shape) {
    if (shape == cursor_)
        return;
    // One override at most, so that restoring never leaves a stale one on the stack.
    if (cursor_ != Qt::ArrowCursor)
        QGuiApplication::restoreOverrideCursor();
    if (shape != Qt::ArrowCursor)
        QGuiApplication::setOverrideCursor(QCursor(shape));
    cursor_ = shape;
}

}  // namespace pw
