#pragma once

// The small settings file beside PARAMS.TXT ("Phasewright.ini") that keeps what PARAMS.TXT does
// not: where each window was and how big, one group per window. PARAMS.TXT's format stays as it
// is. A missing or damaged file gives nothing back, and the window keeps its default place.

#include <QRect>
#include <QString>

#include <filesystem>
#include <functional>
#include <optional>

class QWidget;

namespace pw {

// The settings file that goes beside `paramsFile`.
std::filesystem::path WindowSettingsFile(const std::filesystem::path& paramsFile);

// The geometry stored for the window `group` (screen coordinates, as the window's keeper stored
// it: the main window keeps its frame's top-left corner and its own size, the Bode and schematic
// windows their own area), or nothing when the file, the group or a usable value is missing.
std::optional<QRect> LoadWindowGeometry(const std::filesystem::path& file, const QString& group);

// Stores the window's geometry; false when the file could not be written.
bool SaveWindowGeometry(const std::filesystem::path& file, const QString& group, const QRect& r);

// A stored geometry made to fit `available`: no larger than it and moved inside, so that a
// window never opens off-screen (another monitor gone, a smaller screen). Sizes below
// `minimum` are raised to it.
QRect ClampToScreen(const QRect& stored, const QRect& available, QSize minimum = QSize(200, 150));

// Where a frame of `frameSize` whose top-left corner is at `frameTopLeft` goes so that it lies
// inside `available`: moved in by as much as it reaches out, and with its top-left corner (the
// title bar) inside when it is larger than the available area.
QPoint FrameTopLeftInside(QPoint frameTopLeft, QSize frameSize, const QRect& available);

// Once the window manager has framed `window` (at its first activation after this call), moves
// the window so that its frame lies inside `available()` (FrameTopLeftInside), and calls
// `moved` when it moved it. Before that only the window's own area is known, which a frame
// around it makes larger.
void KeepFrameInsideWhenFramed(QWidget& window, std::function<QRect()> available,
                               std::function<void()> moved = {});

// Keeps the place and size of a secondary window (one that is shown and hidden again, such as
// the Bode and schematic windows) in the group `group` of `file`: the stored geometry, made to
// fit `available()` with the window's frame and no smaller than the window's minimum size, is
// applied each time the window is shown, and the window's geometry is stored each time it is hidden
// (Done, Escape, its close button, the program's end). Without a usable stored value the window
// keeps the place it is given otherwise.
//
// The window may already be placed by another event filter on Show (KeepBelowToolBar): Qt
// calls the filter installed last first, so this one must be installed before that one for
// the remembered place to win.
void RememberWindowGeometry(QWidget& window, std::filesystem::path file, QString group,
                            std::function<QRect()> available);

}  // namespace pw
