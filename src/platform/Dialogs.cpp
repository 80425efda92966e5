#include "platform/Dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QLayout>
#include <QMessageBox>
#include <QPrintDialog>
#include <QRegularExpression>
#include <QSpacerItem>

#include "paint/Canvas.h"
#include "platform/Printer.h"

namespace pw {

namespace {

// "ColorA=BBGGRR": the letter is the slot, the six hex digits the colour in the 0x00BBGGRR
// layout. Texts that do not have that form leave the slot alone.
bool ParseCustomText(const QString& text, int& slot, QColor& colour) {
    if (text.size() < 8 || !text.startsWith("Color") || text[6] != QLatin1Char('='))
        return false;
    const int index = text[5].toUpper().unicode() - 'A';
    if (index < 0 || index >= 16)
        return false;
    bool ok = false;
    const uint ref = text.mid(7).toUInt(&ok, 16);
    if (!ok || ref > 0xFFFFFF)
        return false;
    slot = index;
    colour = ColorFromRef(static_cast<std::int32_t>(ref));
    return true;
}

QString CustomText(int slot, const QColor& colour) {
    const QString hex =
        QStringLiteral("%1").arg(static_cast<uint>(RefFromColor(colour)), 6, 16, QLatin1Char('0'));
    return QStringLiteral("Color") + QChar('A' + slot) + QLatin1Char('=') + hex.toUpper();
}

}  // namespace

int MessageBoxMinWidth(const QString& caption, const QFont& font) {
    // A window manager draws the caption bold, beside the window's icon and its buttons (close,
    // and on most desktops minimise and maximise), which take this much of the title bar.
    constexpr int kTitleBarButtons = 160;
    QFont bold(font);
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(caption) + kTitleBarButtons;
}

QWidget* QtDialogs::BoxOwner() const {
    QWidget* active = QApplication::activeWindow();
    return active ? active : parent_;
}

std::unique_ptr<QMessageBox> QtDialogs::MakeMessageBox(const QString& text,
                                                       const QString& caption) const {
    auto box = std::make_unique<QMessageBox>(QMessageBox::NoIcon, caption, text, QMessageBox::Ok,
                                             BoxOwner());
    // A box sizes itself to its text and button only, so a short text ("Invalid floating
    // format") left its caption elided in the title bar. The box's size is its layout's, so the
    // width goes in as an empty row of the layout.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
        grid->addItem(new QSpacerItem(MessageBoxMinWidth(caption, box->font()), 0,
                                      QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    return box;
}

void QtDialogs::MessageBox(const QString& text, const QString& caption) {
    MakeMessageBox(text, caption)->exec();
}

std::unique_ptr<QInputDialog> QtDialogs::MakeInputBox(const QString& caption, const QString& prompt,
                                                      const QString& preset) const {
    auto box = std::make_unique<QInputDialog>(BoxOwner());
    box->setWindowTitle(caption);
    box->setLabelText(prompt);
    box->setTextValue(preset);
    // As for the message box: the box's size is its layout's, so the width goes in as an empty
    // row of the layout, which the box makes when it is first asked for its size.
    static_cast<void>(box->sizeHint());
    if (QLayout* layout = box->layout()) {
        layout->addItem(new QSpacerItem(MessageBoxMinWidth(caption, box->font()), 0,
                                        QSizePolicy::Minimum, QSizePolicy::Fixed));
    }
    return box;
}

QString QtDialogs::InputBox(const QString& caption, const QString& prompt, const QString& preset) {
    const std::unique_ptr<QInputDialog> box = MakeInputBox(caption, prompt, preset);
    return box->exec() == QDialog::Accepted ? box->textValue() : preset;
}

bool QtDialogs::ColorDialog(QColor& colour, QStringList& customColorTexts) {
    for (const QString& text : customColorTexts) {
        int slot = 0;
        QColor c;
        if (ParseCustomText(text, slot, c))
            QColorDialog::setCustomColor(slot, c);
    }
    QColorDialog dialog(colour, parent_);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (accepted)
        colour = dialog.selectedColor();
    customColorTexts.clear();
    for (int i = 0; i < QColorDialog::customCount() && i < 16; ++i)
        customColorTexts << CustomText(i, QColorDialog::customColor(i));
    return accepted;
}

QFont FontDialogPreset(const QFont& stored) {
    // The style by its name as well: the dialog picks its style from the name and, for a
    // family whose upright style is not called "Regular" ("Book"), would pick another.
    const QFontInfo drawn(stored);
    QFont preset = stored;
    preset.setFamily(drawn.family());
    preset.setStyleName(drawn.styleName());
    return preset;
}

QFont FontDialogChoice(const QFont& stored, const QFont& preset, const QFont& chosen) {
    QFont result = chosen;
    result.setStyleName(QString());
    if (chosen.family() == preset.family())
        result.setFamily(stored.family());
    const bool kept =
        result.family() == stored.family() && result.pointSize() == stored.pointSize() &&
        result.bold() == stored.bold() && result.italic() == stored.italic() &&
        result.underline() == stored.underline() && result.strikeOut() == stored.strikeOut();
    return kept ? stored : result;
}

bool QtDialogs::FontDialog(QFont& font, QColor& /*colour*/) {
    // Qt's font dialog has no colour choice; the colour is chosen with "SelectColor".
    const QFont preset = FontDialogPreset(font);
    QFontDialog dialog(preset, parent_);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    font = FontDialogChoice(font, preset, dialog.selectedFont());
    return true;
}

bool QtDialogs::PrintDialog(Printer& printer) {
    QPrintDialog dialog(&printer.QtPrinter(), BoxOwner());
    return dialog.exec() == QDialog::Accepted;
}

QString WithChosenExtension(const QString& name, const QString& selectedFilter) {
    if (name.isEmpty() || !QFileInfo(name).suffix().isEmpty())
        return name;
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("\\*(\\.[A-Za-z0-9]+)")).match(selectedFilter);
    return m.hasMatch() ? name + m.captured(1) : name;
}

QString QtDialogs::SaveFileName(const QString& caption, const QString& preset,
                                const QString& filter) {
    // The program replaces the file itself (through a temporary file), and asks nothing more
    // than the dialog's own overwrite question.
    QString selected;
    const QString name = QFileDialog::getSaveFileName(parent_, caption, preset, filter, &selected);
    return WithChosenExtension(name, selected);
}

QString ScriptedDialogs::SaveFileName(const QString& caption, const QString& preset,
                                      const QString& filter) {
    saveCalls.push_back({caption, preset, filter});
    if (saveAnswers.empty())
        return {};
    QString answer = saveAnswers.front();
    saveAnswers.pop_front();
    return answer;
}

QString QtDialogs::OpenFileName(const QString& caption, const QString& preset,
                                const QString& filter) {
    return QFileDialog::getOpenFileName(parent_, caption, preset, filter);
}

QString ScriptedDialogs::OpenFileName(const QString& caption, const QString& preset,
                                      const QString& filter) {
    openCalls.push_back({caption, preset, filter});
    if (openAnswers.empty())
        return {};
    QString answer = openAnswers.front();
    openAnswers.pop_front();
    return answer;
}

void ScriptedDialogs::MessageBox(const QString& text, const QString& caption) {
    messages.push_back({text, caption});
    if (onMessage)
        onMessage(messages.back());
}

QString ScriptedDialogs::InputBox(const QString& caption, const QString& prompt,
                                  const QString& preset) {
    inputCalls.push_back({caption, prompt, preset});
    if (inputAnswers.empty())
        return preset;
    const std::optional<QString> answer = inputAnswers.front();
    inputAnswers.pop_front();
    return answer ? *answer : preset;
}

bool ScriptedDialogs::ColorDialog(QColor& colour, QStringList& customColorTexts) {
    colorPresets.push_back(colour);
    customColorPresets.push_back(customColorTexts);
    if (colorAnswers.empty())
        return false;
    const ColorAnswer answer = colorAnswers.front();
    colorAnswers.pop_front();
    if (answer.customColorTexts)
        customColorTexts = *answer.customColorTexts;
    if (answer.accept)
        colour = answer.colour;
    return answer.accept;
}

bool ScriptedDialogs::FontDialog(QFont& font, QColor& colour) {
    fontPresets.push_back(font);
    if (fontAnswers.empty())
        return false;
    const FontAnswer answer = fontAnswers.front();
    fontAnswers.pop_front();
    if (answer.accept) {
        font = answer.font;
        colour = answer.colour;
    }
    return answer.accept;
}

bool ScriptedDialogs::PrintDialog(Printer& /*printer*/) {
    ++printDialogCalls;
    if (printAnswers.empty())
        return false;
    const bool answer = printAnswers.front();
    printAnswers.pop_front();
    return answer;
}

bool QtDialogs::Question(const QString& text, const QString& caption) {
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No,
                    BoxOwner());
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

bool ScriptedDialogs::Question(const QString& text, const QString& caption) {
    questions.push_back({text, caption});
    if (questionAnswers.empty())
        return false;
    const bool answer = questionAnswers.front();
    questionAnswers.pop_front();
    return answer;
}

void ScriptedDialogs::Clear() {
    questions.clear();
    messages.clear();
    inputCalls.clear();
    colorPresets.clear();
    customColorPresets.clear();
    fontPresets.clear();
    printDialogCalls = 0;
    saveCalls.clear();
    openCalls.clear();
}

}  // namespace pw
