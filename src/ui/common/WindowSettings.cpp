#include "ui/common/WindowSettings.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QWidget>

#include "ui/common/AppServices.h"

#include <algorithm>

namespace pw {

namespace {
// Anything larger is no screen of today's: a hand-edited or damaged value.
constexpr int kLargest = 100000;
}  // namespace

std::filesystem::path WindowSettingsFile() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return std::filesystem::path(
        QDir(folder).filePath(QStringLiteral("Phasewright.ini")).toStdString());
}

std::filesystem::path OldWindowSettingsFile(const std::filesystem::path& paramsFile) {
    return paramsFile.parent_path() / "Phasewright.ini";
}

bool AdoptOldWindowSettings(const std::filesystem::path& oldFile,
                            const std::filesystem::path& file) {
    std::error_code ec;
    if (std::filesystem::exists(file, ec) || !std::filesystem::is_regular_file(oldFile, ec))
        return false;
    if (std::filesystem::equivalent(oldFile, file, ec))
        return false;
    const QString target = QString::fromStdString(file.string());
    QDir().mkpath(QFileInfo(target).absolutePath());
    return QFile::copy(QString::fromStdString(oldFile.string()), target);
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
    // The configuration folder may not exist yet on a fresh account.
    QDir().mkpath(QFileInfo(QString::fromStdString(file.string())).absolutePath());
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

QPoint FrameTopLeftInside(QPoint frameTopLeft, QSize frameSize, const QRect& available) {
    // Right and bottom first, then left and top, so that the top-left corner wins.
    const int x = std::max(
        available.left(),
        std::min(frameTopLeft.x(), available.left() + available.width() - frameSize.width()));
    const int y = std::max(
        available.top(),
        std::min(frameTopLeft.y(), available.top() + available.height() - frameSize.height()));
    return QPoint(x, y);
}

namespace {

// Moves its window's frame inside the available area at the first activation after it was
// installed, when the frame is known, and goes.
class FrameInsideKeeper : public QObject {
  public:
    FrameInsideKeeper(QWidget& window, std::function<QRect()> available,
                      std::function<void()> moved)
        : QObject(&window),
          window_(window),
          available_(std::move(available)),
          moved_(std::move(moved)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &window_ || event->type() != QEvent::WindowActivate)
            return false;
        const QRect frame = window_.frameGeometry();
        const QPoint inside = FrameTopLeftInside(frame.topLeft(), frame.size(), available_());
        if (inside != frame.topLeft()) {
            window_.move(inside);
            if (moved_)
                moved_();
        }
        window_.removeEventFilter(this);
        deleteLater();
        return false;
    }

  private:
    QWidget& window_;
    std::function<QRect()> available_;
    std::function<void()> moved_;
};

}  // namespace

void KeepFrameInsideWhenFramed(QWidget& window, std::function<QRect()> available,
                               std::function<void()> moved) {
    window.installEventFilter(
        new FrameInsideKeeper(window, std::move(available), std::move(moved)));
}

namespace {

// Applies the stored geometry on Show and again on the first activation after it: a window
// manager may place a window itself while mapping it, as KeepBelowToolBar's placer also
// allows for. Stores the geometry on Hide.
class GeometryKeeper : public QObject {
  public:
    GeometryKeeper(QWidget& window, std::filesystem::path file, QString group,
                   std::function<QRect()> available)
        : QObject(&window),
          window_(window),
          file_(std::move(file)),
          group_(std::move(group)),
          available_(std::move(available)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &window_)
            return false;
        switch (event->type()) {
            case QEvent::Show:
                pending_ = Restore();
                break;
            case QEvent::WindowActivate:
                if (pending_) {
                    pending_ = false;
                    Restore();
                }
                break;
            case QEvent::Hide:
                pending_ = false;
                // A window hidden before it was ever laid out on screen has nothing to keep.
                if (!event->spontaneous())
                    SaveWindowGeometry(file_, group_, window_.geometry());
                break;
            default:
                break;
        }
        return false;
    }

  private:
    bool Restore() {
        const std::optional<QRect> stored = LoadWindowGeometry(file_, group_);
        if (!stored)
            return false;
        // The stored rectangle is the window's own area; its frame, too, must stay on the
        // screen. Before the window manager has framed it, its owner's frame stands in.
        QMargins frame = FrameMargins(window_);
        if (frame.isNull() && window_.parentWidget())
            frame = FrameMargins(*window_.parentWidget()->window());
        const QRect r =
            ClampToScreen(*stored, available_().marginsRemoved(frame), window_.minimumSize());
        if (window_.geometry() != r)
            window_.setGeometry(r);
        return true;
    }

    QWidget& window_;
    std::filesystem::path file_;
    QString group_;
    std::function<QRect()> available_;
    bool pending_ = false;
};

}  // namespace

void RememberWindowGeometry(QWidget& window, std::filesystem::path file, QString group,
                            std::function<QRect()> available) {
    window.installEventFilter(
        new GeometryKeeper(window, std::move(file), std::move(group), std::move(available)));
}

}  // namespace pw
