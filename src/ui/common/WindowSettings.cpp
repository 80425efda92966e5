#include "ui/common/WindowSettings.h"

#include <QSettings>

#include <algorithm>

namespace pw {

namespace {
// Anything larger is no screen of today's: a hand-edited or damaged value.
constexpr int kLargest = 100000;
}  // namespace

std::filesystem::path WindowSettingsFile(const std::filesystem::path& paramsFile) {
    return paramsFile.parent_path() / "Phasewright.ini";
}

std::optional<QRect> LoadWindowGeometry(const std::filesystem::path& file, const QString& group) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        return std::nullopt;
    QSettings settings(QString::fromStdString(file.string()), QSettings::IniFormat);
    if (settings.status() != QSettings::NoError)
        return std::nullopt;
    settings.beginGroup(group);
    int values[4] = {};
    const char* keys[4] = {"x", "y", "width", "height"};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = settings.value(QLatin1String(keys[i])).toString().toInt(&ok);
        if (!ok || values[i] < -kLargest || values[i] > kLargest)
            return std::nullopt;
    }
    if (values[2] <= 0 || values[3] <= 0)
        return std::nullopt;
    return QRect(values[0], values[1], values[2], values[3]);
}

bool SaveWindowGeometry(const std::filesystem::path& file, const QString& group, const QRect& r) {
    QSettings settings(QString::fromStdString(file.string()), QSettings::IniFormat);
    settings.beginGroup(group);
    settings.setValue(QStringLiteral("x"), r.x());
    settings.setValue(QStringLiteral("y"), r.y());
    settings.setValue(QStringLiteral("width"), r.width());
    settings.setValue(QStringLiteral("height"), r.height());
    settings.endGroup();
    settings.sync();
    return settings.status() == QSettings::NoError;
}

QRect ClampToScreen(const QRect& stored, const QRect& available, QSize minimum) {
    const int w = std::min(std::max(stored.width(), minimum.width()), available.width());
    const int h = std::min(std::max(stored.height(), minimum.height()), available.height());
    const int x =
        std::clamp(stored.x(), available.left(), available.left() + available.width() - w);
    const int y = std::clamp(stored.y(), available.top(), available.top() + available.height() - h);
    return QRect(x, y, w, h);
}

}  // namespace pw
