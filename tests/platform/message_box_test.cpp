// The real message box: wide enough that a window manager's title bar shows its caption whole.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QInputDialog>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <memory>

#include "platform/Dialogs.h"
#include "platform/Printer.h"

namespace pw {
namespace {

struct BoxCase {
    const char* name;
    const char* caption;
    const char* text;
};

void PrintTo(const BoxCase& c, std::ostream* os) {
    *os << c.name;
}

class MessageBoxWidth : public ::testing::TestWithParam<BoxCase> {};

TEST_P(MessageBoxWidth, LeavesRoomForTheCaptionBesideTheTitleBarButtons) {
    const BoxCase& c = GetParam();
    QtDialogs dialogs;
    const std::unique_ptr<QMessageBox> box = dialogs.MakeMessageBox(c.text, c.caption);
    box->show();
    QApplication::processEvents();
    QFont bold = box->font();
    bold.setBold(true);
    const int captionWidth = QFontMetrics(bold).horizontalAdvance(QString::fromLatin1(c.caption));
    // An icon and three buttons of at least 24 pixels each share the title bar with it.
    EXPECT_GE(box->width(), captionWidth + 4 * 24);
    EXPECT_GE(box->width(), MessageBoxMinWidth(QString::fromLatin1(c.caption), box->font()));
    EXPECT_EQ(box->windowTitle(), QString::fromLatin1(c.caption));
    EXPECT_EQ(box->text(), QString::fromLatin1(c.text));
    // A box already wider than that keeps the width its text gives it.
    QMessageBox plain(QMessageBox::NoIcon, c.caption, c.text, QMessageBox::Ok);
    plain.show();
    QApplication::processEvents();
    if (plain.width() >= MessageBoxMinWidth(QString::fromLatin1(c.caption), plain.font()))
        EXPECT_EQ(box->width(), plain.width());
    else
        EXPECT_GT(box->width(), plain.width());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MessageBoxWidth,
    ::testing::Values(BoxCase{"FormatError", "Format error", "Invalid floating format"},
                      BoxCase{"IllegalEntry", "Illegal entry", "Tau1 must be positive"},
                      BoxCase{"Help", "Help", "The help topic \"X\" is not in modhelp.hlp."},
                      BoxCase{"LongText", "Phasewright",
                              "PARAMS.TXT, line 12 (\"x\"): a value that does not convert. The "
                              "damaged file was kept as PARAMS.TXT.damaged, beside the program's "
                              "working folder."}),
    ::testing::PrintToStringParamName());

// The input box is as wide: the pen width's "Enter PenWidth" showed as "Enter ... Width", its
// box sized to the short prompt and entry only.
TEST(InputBoxWidth, LeavesRoomForTheCaptionBesideTheTitleBarButtons) {
    QtDialogs dialogs;
    const std::unique_ptr<QInputDialog> box =
        dialogs.MakeInputBox("Enter PenWidth", "PenWidth = ", "2");
    box->show();
    QApplication::processEvents();
    EXPECT_GE(box->width(), MessageBoxMinWidth("Enter PenWidth", box->font()));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Enter PenWidth"));
    EXPECT_EQ(box->labelText(), QStringLiteral("PenWidth = "));
    EXPECT_EQ(box->textValue(), QStringLiteral("2"));
    QInputDialog plain;
    plain.setLabelText("PenWidth = ");
    plain.setTextValue("2");
    plain.show();
    QApplication::processEvents();
    EXPECT_LT(plain.width(), MessageBoxMinWidth("Enter PenWidth", plain.font()))
        << "without the room the caption does not fit";
}

// The print dialog and the boxes belong to the window the user is in: a print dialog owned by
// the main window made the window manager raise the main window's family with it, which put the
// Bode window behind the modal design dialog while the print dialog was open.
TEST(DialogOwner, IsTheActiveWindow) {
    QWidget main;
    main.setGeometry(0, 0, 600, 400);
    QWidget other;
    other.setGeometry(100, 100, 300, 200);
    QtDialogs dialogs(&main);
    main.show();
    other.show();
    other.activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), &other);
    EXPECT_EQ(dialogs.BoxOwner(), &other);
    EXPECT_EQ(dialogs.MakeMessageBox("text", "caption")->parentWidget(), &other);

    // The real print dialog, cancelled as soon as it runs.
    QWidget* printParent = nullptr;
    QTimer::singleShot(0, [&printParent] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            printParent = modal->parentWidget();
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
        }
    });
    Printer printer;
    EXPECT_FALSE(dialogs.PrintDialog(printer));
    EXPECT_EQ(printParent, &other);
}

}  // namespace
}  // namespace pw
