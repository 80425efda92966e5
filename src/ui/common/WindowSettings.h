#pragma once

// The small settings file ("Phasewright.ini" in the user's configuration folder) that keeps what
// the parameter file does not: where each window was and how big, one group per window, and the
// recent parameter files. It belongs to the user, not to a design, so that a program started
// from the desktop (in the home folder) leaves nothing beside the parameter file. A missing or
// damaged file gives nothing back, and the window keeps its default place.

#include <QRect>
#include <QString>

#include <filesystem>
#include <functional>
#include <optional>

class QWidget;

namespace pw {

// The settings file in the user's configuration folder ($XDG_CONFIG_HOME/Phasewright, where the
// platform keeps the application's configuration).
std::filesystem::path WindowSettingsFile();

// Where earlier versions kept the settings: beside the parameter file.
std::filesystem::path OldWindowSettingsFile(const std::filesystem::path& paramsFile);

// Takes over the settings an earlier version kept in `oldFile` (window places the user would
// otherwise lose) while `file` does not exist yet: the old file is copied, once, and left as it
// is. True when it was copied.
bool AdoptOldWindowSettings(const std::filesystem::path& oldFile,
                            const std::filesystem::path& file);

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
