#pragma once

// Small builders every window shares: named controls in the fonts of
// the old forms, placed by fractions of their container.

#include <QFont>
#include <QString>

#include <string>

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace pw::ui {

// "MS Sans Serif" 11 pixels, the forms' own font.
QFont FormFont();
// "Arial" bold at a pixel size (13 for buttons and entry labels, 16 for titles).
QFont ArialBold(int pixelSize);

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, const QFont& font);
QLineEdit* MakeEdit(QWidget* parent, const char* name);
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text);
QRadioButton* MakeRadio(QWidget* parent, const char* name, const QString& text);
// A group box whose title is a separate label (the old forms' way), so the box has no title.
QGroupBox* MakeGroup(QWidget* parent, const char* name);
QFrame* MakePanel(QWidget* parent, const char* name);
// Read-only memo with the button-face background.
QPlainTextEdit* MakeMemo(QWidget* parent, const char* name);
// Memo text with CR LF line ends, shown as lines.
void SetMemoText(QPlainTextEdit* memo, const std::string& text);

// Places a widget at fractions of its parent's current size.
void Place(QWidget* w, double left, double top, double width, double height);

}  // namespace pw::ui
