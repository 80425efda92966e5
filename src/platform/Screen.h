#pragma once

// The screen's size and the application-wide cursor. Layouts are computed from Width() and
// Height(); tests set the size so that a layout can be checked for a given screen.

#include <QRect>
#include <Qt>

namespace pw {

class Screen {
  public:
    Screen() = default;

    // The primary screen's size unless a size was set.
    int Width() const;
    int Height() const;
    void SetSize(int width, int height);
    void ClearSize();
    // The part of the screen windows may cover (without the desktop's panels): the primary
    // screen's available geometry, or the whole screen of the set size.
    QRect AvailableGeometry() const;

    // The cursor shown over every window. Qt::ArrowCursor means "no override".
    Qt::CursorShape Cursor() const { return cursor_; }
    void SetCursor(Qt::CursorShape shape);

  private:
    int width_ = 0;
    int height_ = 0;
    bool sizeSet_ = false;
    Qt::CursorShape cursor_ = Qt::ArrowCursor;
};

// Shows the hourglass for its lifetime and restores the previous cursor afterwards, also when
// the work in between throws.
class WaitCursor {
  public:
    explicit WaitCursor(Screen& screen) : screen_(screen), saved_(screen.Cursor()) {
        screen_.SetCursor(Qt::WaitCursor);
    }
    ~WaitCursor() { screen_.SetCursor(saved_); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
    Qt::CursorShape Saved() const { return saved_; }

  private:
    Screen& screen_;
    Qt::CursorShape saved_;
};

}  // namespace pw
