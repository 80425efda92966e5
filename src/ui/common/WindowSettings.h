#pragma once

// The small settings file beside PARAMS.TXT ("Phasewright.ini") that keeps what PARAMS.TXT does
// not: where each window was and how big, one group per window. PARAMS.TXT's format stays as it
// is. A missing or damaged file gives nothing back, and the window keeps its default place.

#include <QRect>
#include <QString>

#include <filesystem>
#include <optional>

namespace pw {

// The settings file that goes beside `paramsFile`.
std::filesystem::path WindowSettingsFile(const std::filesystem::path& paramsFile);

// The geometry stored for the window `group` (its own area, screen coordinates), or nothing
// when the file, the group or a usable value is missing.
std::optional<QRect> LoadWindowGeometry(const std::filesystem::path& file, const QString& group);

// Stores the window's geometry; false when the file could not be written.
bool SaveWindowGeometry(const std::filesystem::path& file, const QString& group, const QRect& r);

// A stored geometry made to fit `available`: no larger than it and moved inside, so that a
// window never opens off-screen (another monitor gone, a smaller screen). Sizes below
// `minimum` are raised to it.
QRect ClampToScreen(const QRect& stored, const QRect& available, QSize minimum = QSize(200, 150));

}  // namespace pw
