// The display options panel: which buttons an item offers, colours, pen widths, fonts, and
// "Set Default Colors".

#include <gtest/gtest.h>

#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include "CaseNames.h"
#include "MainWindowFixture.h"
#include "paint/Canvas.h"
#include "ui/app/OptionsPanel.h"

namespace pw::test {
namespace {

class OptionsPanelTest : public MainWindowFixture {
  protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        panel = window->optionsPanel;
        window->Preferences1Click();
    }
    void Select(int row) {
        panel->itemList->setCurrentRow(row);
        panel->ListBox1Click();
    }
    OptionsPanel* panel = nullptr;
};

TEST_F(OptionsPanelTest, ListHasTheSixItemsWithTheFirstSelected) {
    QStringList items;
    for (int i = 0; i < panel->itemList->count(); ++i)
        items << panel->itemList->item(i)->text();
    EXPECT_EQ(items, (QStringList{"AxisTickLabels", "Curve1", "Curve2", "FrameBackground", "Grid",
                                  "PrinterFont"}));
    EXPECT_EQ(panel->itemList->currentRow(), 0);
    EXPECT_TRUE(Shown(panel->ButtonOptionsSelectFont));
    EXPECT_FALSE(Shown(panel->ButtonOptionsSelectPenWidth));
}

TEST_F(OptionsPanelTest, EachItemOffersItsButtons) {
    const struct {
        int row;
        bool penWidth;
        bool font;
    } cases[] = {{4, false, false}, {2, true, false},  {0, false, true},
                 {1, true, false},  {3, false, false}, {5, false, true}};
    for (const auto& c : cases) {
        Select(c.row);
        EXPECT_TRUE(Shown(panel->ButtonOptionsSelectColor)) << c.row;
        EXPECT_EQ(Shown(panel->ButtonOptionsSelectPenWidth), c.penWidth) << c.row;
        EXPECT_EQ(Shown(panel->ButtonOptionsSelectFont), c.font) << c.row;
    }
}

struct PenWidthCase {
    std::optional<QString> answer;  // nullopt = Cancel
    int expected;
    bool error;
};

void PrintTo(const PenWidthCase& c, std::ostream* os) {
    *os << (c.answer ? names::Word(c.answer->toStdString()) : std::string("Cancel"));
}

class PenWidth : public OptionsPanelTest, public ::testing::WithParamInterface<PenWidthCase> {};

TEST_P(PenWidth, IsAtLeastOneAndOnlyAnInteger) {
    const PenWidthCase& c = GetParam();
    Select(2);  // Curve2
    window->Params().PenWidth[1] = 3;
    dialogs.inputAnswers.push_back(c.answer);
    Click(panel, "ButtonOptionsSelectPenWidth");
    ASSERT_EQ(dialogs.inputCalls.size(), 1u);
    EXPECT_EQ(dialogs.inputCalls[0].caption, QStringLiteral("Enter PenWidth"));
    EXPECT_EQ(dialogs.inputCalls[0].prompt, QStringLiteral("PenWidth = "));
    EXPECT_EQ(dialogs.inputCalls[0].preset, QStringLiteral("3"));
    EXPECT_EQ(window->Params().PenWidth[1], c.expected);
    EXPECT_EQ(window->Params().PenWidth[0], 2) << "curve 1 keeps its width";
    if (c.error) {
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("Invalid integer format, try again"));
        EXPECT_EQ(dialogs.messages[0].caption, QStringLiteral("Error"));
    } else {
        EXPECT_TRUE(dialogs.messages.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, PenWidth,
    ::testing::Values(PenWidthCase{QString("0"), 1, false}, PenWidthCase{QString("-3"), 1, false},
                      PenWidthCase{QString("7"), 7, false}, PenWidthCase{QString("2.5"), 3, true},
                      PenWidthCase{QString("wide"), 3, true}, PenWidthCase{std::nullopt, 3, false}),
    ::testing::PrintToStringParamName());

TEST_F(OptionsPanelTest, CustomColoursAreReadBackFromACancelledDialog) {
    Select(1);  // Curve1
    const ColorRef before = window->Params().ItemColor[ItemCurve1];
    QStringList edited = window->customColors;
    edited[2] = QStringLiteral("ColorC=00FF80");
    dialogs.colorAnswers.push_back({false, QColor(Qt::cyan), edited});
    Click(panel, "ButtonOptionsSelectColor");
    ASSERT_EQ(dialogs.colorPresets.size(), 1u);
    EXPECT_EQ(dialogs.colorPresets[0], ColorFromRef(before));
    EXPECT_EQ(dialogs.customColorPresets[0].value(0), QStringLiteral("ColorA=000000"));
    EXPECT_EQ(window->Params().ItemColor[ItemCurve1], before);
    EXPECT_EQ(window->Params().CustomColors[2], 0x00FF80);
    EXPECT_EQ(window->Params().CustomColors[3], 0x303030);
}

TEST_F(OptionsPanelTest, AcceptedColourStaysAfterCancel) {
    Select(4);  // Grid
    dialogs.colorAnswers.push_back({true, QColor(10, 20, 30), std::nullopt});
    Click(panel, "ButtonOptionsSelectColor");
    Click(panel, "ButtonOptionsCancel");
    EXPECT_FALSE(Shown(panel));
    EXPECT_EQ(window->Params().ItemColor[ItemGrid], 0x1E140A);
}

TEST_F(OptionsPanelTest, FontDialogChangesTheSelectedFontOnlyWhenAccepted) {
    Select(5);  // PrinterFont
    QFont chosen(QStringLiteral("Courier New"));
    chosen.setPointSize(14);
    chosen.setItalic(true);
    dialogs.fontAnswers.push_back({false, chosen, QColor(Qt::red)});
    dialogs.fontAnswers.push_back({true, chosen, QColor(Qt::red)});
    Click(panel, "ButtonOptionsSelectFont");
    EXPECT_EQ(window->printerFont.family(), QStringLiteral("Arial"));
    Click(panel, "ButtonOptionsSelectFont");
    ASSERT_EQ(dialogs.fontPresets.size(), 2u);
    EXPECT_EQ(dialogs.fontPresets[0].pointSize(), 12);
    EXPECT_EQ(window->printerFont.family(), QStringLiteral("Courier New"));
    EXPECT_EQ(window->printerFont.pointSize(), 14);
    EXPECT_TRUE(window->printerFont.italic());
    EXPECT_EQ(window->printerFont.Color(), QColor(Qt::red));
    EXPECT_EQ(window->axisFont.pointSize(), 10);
}

TEST_F(OptionsPanelTest, SetDefaultColorsResetsBoldFontsAndColours) {
    window->axisFont.setBold(true);
    window->axisFont.setPointSize(20);
    window->printerFont.setItalic(true);
    window->printerFont.setFamily(QStringLiteral("Courier New"));
    window->Params().ItemColor[ItemCurve1] = 0x123456;
    window->Params().PenWidth[0] = 9;
    window->customColors[0] = QStringLiteral("ColorA=ABCDEF");
    window->SetDefaultColors1Click();
    EXPECT_FALSE(window->axisFont.bold());
    EXPECT_EQ(window->axisFont.pointSize(), 10);
    EXPECT_EQ(window->axisFont.family(), QStringLiteral("Arial"));
    EXPECT_FALSE(window->printerFont.italic());
    EXPECT_EQ(window->printerFont.pointSize(), 12);
    EXPECT_EQ(window->printerFont.family(), QStringLiteral("Arial"));
    EXPECT_EQ(window->Params().ItemColor[ItemCurve1], 0x0000FF);
    EXPECT_EQ(window->Params().PenWidth[0], 2);
    EXPECT_EQ(window->customColors.value(0), QStringLiteral("ColorA=000000"));
    EXPECT_EQ(window->customColors.value(1), QStringLiteral("ColorB=101010"));
    EXPECT_EQ(window->customColors.size(), 16);
}

TEST_F(OptionsPanelTest, HelpTextIsTheFullOptionsHelp) {
    // The pieces as the panel's help is written, joined without separators.
    const char* const pieces[] = {
        "In this dialog you can set options for ",
        "plotting and printing simulation results.\r\n",
        "* Select AxisTickLabels to set font and color ",
        "of the tick labels.\r\n",
        "* Select Curve1 to set the color of curve 1\r\n",
        "* Select Curve2 to set the color of curve 2\r\n",
        "* Select FrameBackground to set the background ",
        "color. \r\n",
        "* Select Grid to set the color of the grid.\r\n",
        "* Select PrinterFont to set the font of the ",
        "* printed protocol.",
    };
    QString expected;
    for (const char* piece : pieces)
        expected += QString::fromLatin1(piece);
    EXPECT_EQ(QString::fromLatin1(kOptionsHelpText), expected);
    EXPECT_EQ(panel->helpMemo->toPlainText(), QString(expected).replace("\r\n", "\n"));
    EXPECT_TRUE(panel->helpMemo->isReadOnly());
}

TEST_F(OptionsPanelTest, ButtonsHaveTheirCaptionsInBoldArial) {
    const struct {
        const char* name;
        const char* caption;
    } cases[] = {
        {"ButtonOptionsSelectColor", "SelectColor"},
        {"ButtonOptionsSelectPenWidth", "SelectPenWidth"},
        {"ButtonOptionsSelectFont", "SelectFont"},
        {"ButtonOptionsOk", "Ok"},
        {"ButtonOptionsCancel", "Cancel"},
    };
    for (const auto& c : cases) {
        auto* b = Find<QPushButton>(panel, QString::fromLatin1(c.name));
        ASSERT_NE(b, nullptr) << c.name;
        EXPECT_EQ(b->text(), QString::fromLatin1(c.caption)) << c.name;
        EXPECT_TRUE(b->font().bold()) << c.name;
        EXPECT_EQ(b->font().pixelSize(), 13) << c.name;
        EXPECT_EQ(b->font().family(), QStringLiteral("Arial")) << c.name;
    }
}

}  // namespace
}  // namespace pw::test
