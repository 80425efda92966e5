#include "ui/common/UnitLabels.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <algorithm>

#include "core/params/SlotUnits.h"
#include "ui/common/Widgets.h"

namespace pw {

namespace {

constexpr const char* kUnitOf = "unitOfEntry";  // the label's property: its entry's name
constexpr int kGap = 3;

// "EditConfigKd" -> "stConfigKd"; the captions of every dialog are named so.
QString CaptionName(const QString& editName) {
    return QStringLiteral("st") + editName.mid(4);
}

// Shows the unit while its entry is shown: the dialogs hide the entries a loop does not use
// (Tau3 of a second-order filter, the filter's limits of a passive one).
class FollowEntry : public QObject {
  public:
    FollowEntry(QLineEdit& edit, QLabel& label) : QObject(&label), label_(label) {
        edit.installEventFilter(this);
        label_.setVisible(!edit.isHidden());
    }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ShowToParent)
            label_.show();
        else if (event->type() == QEvent::HideToParent)
            label_.hide();
        return false;
    }

  private:
    QLabel& label_;
};

}  // namespace

void AddUnitLabels(QWidget* window, std::span<const DesignEntry> entries) {
    for (const DesignEntry& entry : entries) {
        const QString unit = QString::fromLatin1(SlotUnit(entry.slot));
        if (unit.isEmpty())
            continue;
        const QString editName = QString::fromLatin1(entry.editName);
        auto* edit = window->findChild<QLineEdit*>(editName);
        if (!edit)
            continue;
        // A caption that names its unit already ("fmin (Hz)") needs none beside it.
        const auto* caption = window->findChild<QLabel*>(CaptionName(editName));
        if (caption && caption->text().contains(QLatin1Char('(') + unit + QLatin1Char(')')))
            continue;
        auto* label = new QLabel(unit, edit->parentWidget());
        label->setObjectName(CaptionName(editName) + QStringLiteral("Unit"));
        label->setFont(ui::FormFont());
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setProperty(kUnitOf, editName);
        new FollowEntry(*edit, *label);
    }
}

void PlaceUnitLabels(QWidget* window) {
    for (QLabel* label : window->findChildren<QLabel*>()) {
        const QString editName = label->property(kUnitOf).toString();
        if (editName.isEmpty())
            continue;
        const auto* edit = window->findChild<QLineEdit*>(editName);
        if (!edit)
            continue;
        int right = edit->geometry().right();
        const auto* caption = window->findChild<QLabel*>(CaptionName(editName));
        if (caption && caption->parentWidget() == edit->parentWidget())
            right = std::max(right, caption->geometry().right());
        const int width = QFontMetrics(label->font()).horizontalAdvance(label->text()) + 2;
        label->setGeometry(right + 1 + kGap, edit->y(), width, edit->height());
    }
}

}  // namespace pw
