/*
 * Builds and runs a framed panel on which the user picks a display item from a list and changes
 * its colour, pen width or font through dialogs. The selected row drives it all: it decides which
 * buttons show, and the handlers of the change buttons ask SelectedItem again for the item to work
 * on. Colours and pen widths go straight into the shared PLLParams record and fonts into the two
 * FontChoice objects, so the panel holds references and no pending copy. The constructor gives the
 * controls no geometry; LayoutControls does that.
 */
#include "ui/app/OptionsPanel.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>

#include "core/params/Convert.h"
#include "core/params/ParamFile.h"
#include "paint/Canvas.h"
#include "platform/Dialogs.h"
#include "ui/common/AppServices.h"
#include "ui/common/FontChoice.h"
#include "ui/common/Guard.h"
#include "ui/common/Widgets.h"

namespace pw {

const char* const kOptionsHelpText =
    "In this dialog you can set options for "
    "plotting and printing simulation results.\r\n"
    "* Select AxisTickLabels to set font and color "
    "of the tick labels.\r\n"
    "* Select Curve1 to set the color of curve 1\r\n"
    "* Select Curve2 to set the color of curve 2\r\n"
    "* Select FrameBackground to set the background "
    "color. \r\n"
    "* Select Grid to set the color of the grid.\r\n"
    "* Select PrinterFont to set the font of the "
    "* printed protocol.";

OptionsPanel::OptionsPanel(PLLParams& params, Dialogs& dialogs, FontChoice& axisFont,
                           FontChoice& printerFont, QStringList& customColors, QWidget* parent)
    : QFrame(parent),
      params_(params),
      dialogs_(dialogs),
      axisFont_(axisFont),
      printerFont_(printerFont),
      customColors_(customColors) {
    setObjectName("Panel2");
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setAutoFillBackground(true);

    itemList = new QListWidget(this);
    itemList->setObjectName("ListBox1");
    // The order of these names is a rule: the row number is compared with the Item constants and
    // indexes ItemColor, so a name moved here alone would change another item's settings.
    itemList->addItems(
        {"AxisTickLabels", "Curve1", "Curve2", "FrameBackground", "Grid", "PrinterFont"});
    // Chosen before the signals are connected below, so this first selection runs no handler.
    itemList->setCurrentRow(0);

    helpMemo = new QPlainTextEdit(this);
    helpMemo->setObjectName("Memo1");
    helpMemo->setReadOnly(true);
    helpMemo->setPlainText(QString::fromLatin1(kOptionsHelpText).replace("\r\n", "\n"));

    auto makeButton = [this](const char* name, const char* caption) {
        return ui::MakeButton(this, name, QString::fromLatin1(caption));
    };
    ButtonOptionsSelectColor = makeButton("ButtonOptionsSelectColor", "SelectColor");
    ButtonOptionsSelectPenWidth = makeButton("ButtonOptionsSelectPenWidth", "SelectPenWidth");
    ButtonOptionsSelectFont = makeButton("ButtonOptionsSelectFont", "SelectFont");
    ButtonOptionsOk = makeButton("ButtonOptionsOk", "Ok");
    ButtonOptionsCancel = makeButton("ButtonOptionsCancel", "Cancel");

    // Both signals are needed: a click on the row that is already current changes no row, and a
    // move with the arrow keys makes no click. When both arrive, the second run only sets the same
    // visibility again.
    connect(itemList, &QListWidget::itemClicked, this,
            Guarded(dialogs_, [this] { ListBox1Click(); }));
    connect(itemList, &QListWidget::currentRowChanged, this,
            Guarded(dialogs_, [this] { ListBox1Click(); }));
    OnClicked(ButtonOptionsSelectColor, this, dialogs_,
              [this] { ButtonOptionsSelectColorClick(); });
    OnClicked(ButtonOptionsSelectPenWidth, this, dialogs_,
              [this] { ButtonOptionsSelectPenWidthClick(); });
    OnClicked(ButtonOptionsSelectFont, this, dialogs_, [this] { ButtonOptionsSelectFontClick(); });
    OnClicked(ButtonOptionsOk, this, dialogs_, [this] { ButtonOptionsOkClick(); });
    OnClicked(ButtonOptionsCancel, this, dialogs_, [this] { ButtonOptionsCancelClick(); });
}

void OptionsPanel::LayoutControls() {
    const int w = width();
    const int h = height();
    // The list's top is a fraction of the width, as designed.
    itemList->setGeometry(Frac(0.2, w), Frac(0.1, w), Frac(0.3, w), Frac(0.3, h));
    // In a panel 1000 wide and 600 high the list above runs from about 100 to 280, and this help
    // text starts below it at 300, half the height.
    PlaceFrac(helpMemo, w, h, 0.2, 0.5, 0.4, 0.4);
    PlaceFrac(ButtonOptionsSelectColor, w, h, 0.7, 0.2, 0.2, 0.08);
    PlaceFrac(ButtonOptionsSelectPenWidth, w, h, 0.7, 0.35, 0.2, 0.08);
    PlaceFrac(ButtonOptionsSelectFont, w, h, 0.7, 0.5, 0.2, 0.08);
    PlaceFrac(ButtonOptionsOk, w, h, 0.7, 0.65, 0.2, 0.08);
    PlaceFrac(ButtonOptionsCancel, w, h, 0.7, 0.8, 0.2, 0.08);
}

// A list can have a current row that is not selected; that counts as no choice and gives -1, which
// callers must test before using the result as an index.
int OptionsPanel::SelectedItem() const {
    const int row = itemList->currentRow();
    return (row >= 0 && itemList->currentItem() && itemList->currentItem()->isSelected()) ? row
                                                                                          : -1;
}

void OptionsPanel::ListBox1Click() {
    const int item = SelectedItem();
    if (item < 0)
        return;
    // Only the curves have a pen width, and only the tick labels and the printed protocol have a
    // font; a colour can be chosen for each item.
    const bool curve = item == ItemCurve1 || item == ItemCurve2;
    const bool font = item == ItemAxisTickLabels || item == ItemPrinterFont;
    ButtonOptionsSelectColor->show();
    ButtonOptionsSelectPenWidth->setVisible(curve);
    ButtonOptionsSelectFont->setVisible(font);
}

void OptionsPanel::ButtonOptionsSelectColorClick() {
    const int item = SelectedItem();
    if (item < 0)
        return;
    // The dialog works on this local copy, so the record keeps its colour unless the choice is
    // accepted.
    QColor colour = ColorFromRef(params_.ItemColor[item]);
    const bool accepted = dialogs_.ColorDialog(colour, customColors_);
    if (accepted)
        params_.ItemColor[item] = RefFromColor(colour);
    // The custom colours are taken back even from a cancelled dialog: the user may have
    // defined new ones before cancelling.
    for (int k = 0; k < kCustomColorCount && k < customColors_.size(); ++k) {
        // A text that does not parse leaves the stored colour of that slot as it was. The loop
        // stops at the shorter of the two lists, so a short list leaves the remaining slots alone.
        if (auto c = ParseCustomColorText(customColors_[k].toStdString()))
            params_.CustomColors[k] = *c;
    }
}

void OptionsPanel::ButtonOptionsSelectPenWidthClick() {
    const int item = SelectedItem();
    if (item != ItemCurve1 && item != ItemCurve2)
        return;
    // A reference into the record: the assignment at the end is what stores the new width, and an
    // early return leaves the old one in place.
    std::int32_t& width = params_.PenWidth[item == ItemCurve1 ? 0 : 1];
    const QString answer = dialogs_.InputBox(QStringLiteral("Enter PenWidth"),
                                             QStringLiteral("PenWidth = "), QString::number(width));
    const auto value = TextToInt(answer.toStdString());
    if (!value) {
        dialogs_.MessageBox(QStringLiteral("Invalid integer format, try again"),
                            QStringLiteral("Error"));
        return;
    }
    // The smallest width stored is 1: an entered 0 becomes 1, while 3 stays 3.
    width = std::max<std::int32_t>(1, *value);
}

void OptionsPanel::ButtonOptionsSelectFontClick() {
    const int item = SelectedItem();
    if (item < 0)
        return;
    // The font button is shown only for the two font items, so whatever is not the tick labels is
    // taken as the printer font.
    FontChoice& target = item == ItemAxisTickLabels ? axisFont_ : printerFont_;
    QFont font = target;
    QColor colour = target.Color();
    if (!dialogs_.FontDialog(font, colour))
        return;
    // Only the QFont part of the target is replaced here; its colour is kept apart and needs the
    // call that follows.
    static_cast<QFont&>(target) = font;
    target.SetColor(colour);
}

void OptionsPanel::ButtonOptionsOkClick() {
    hide();
}
void OptionsPanel::ButtonOptionsCancelClick() {
    hide();
}

}  // namespace pw
