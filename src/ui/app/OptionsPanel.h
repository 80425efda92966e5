#pragma once

// The display options panel of the main window: colours, pen widths and fonts of the
// simulation plot and the printed protocol. Every change takes effect when its dialog closes;
// "Ok" and "Cancel" only hide the panel.

#include <QFrame>
#include <QStringList>

#include "core/params/PLLParams.h"

class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace pw {

class Dialogs;
class FontChoice;

// The panel's help text, pieces joined without separators.
extern const char* const kOptionsHelpText;

class OptionsPanel : public QFrame {
    Q_OBJECT

  public:
    OptionsPanel(PLLParams& params, Dialogs& dialogs, FontChoice& axisFont, FontChoice& printerFont,
                 QStringList& customColors, QWidget* parent);

    // Sizes the controls from the panel's own size (call after the panel has its geometry).
    void LayoutControls();

    void ListBox1Click();
    void ButtonOptionsSelectColorClick();
    void ButtonOptionsSelectPenWidthClick();
    void ButtonOptionsSelectFontClick();
    void ButtonOptionsOkClick();
    void ButtonOptionsCancelClick();

    QListWidget* itemList = nullptr;
    QPlainTextEdit* helpMemo = nullptr;
    QPushButton* ButtonOptionsSelectColor = nullptr;
    QPushButton* ButtonOptionsSelectPenWidth = nullptr;
    QPushButton* ButtonOptionsSelectFont = nullptr;
    QPushButton* ButtonOptionsOk = nullptr;
    QPushButton* ButtonOptionsCancel = nullptr;

  private:
    int SelectedItem() const;

    PLLParams& params_;
    Dialogs& dialogs_;
    FontChoice& axisFont_;
    FontChoice& printerFont_;
    QStringList& customColors_;
};

}  // namespace pw
