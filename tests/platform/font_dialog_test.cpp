// The font dialog preset with the family a stored name resolves to, and what OK gives back:
// run on Qt's own dialog, opened without a modal loop and accepted.

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>

#include "platform/Dialogs.h"

namespace pw {
namespace {

enum class Change { None, Size, Bold, Italic, Family };

struct FontCase {
    const char* name;
    const char* family;
    int size;
    bool bold;
    bool italic;
    Change change;
};

void PrintTo(const FontCase& c, std::ostream* os) {
    *os << c.name;
}

// An installed family other than `family` with the usual style names, so that the dialog
// keeps the style when the family changes.
QString AnotherFamily(const QString& family) {
    for (const QString& f : QFontDatabase::families()) {
        const QStringList styles = QFontDatabase::styles(f);
        if (f != family && styles.contains(QStringLiteral("Regular")) &&
            styles.contains(QStringLiteral("Bold")))
            return f;
    }
    return {};
}

class FontDialogTest : public ::testing::TestWithParam<FontCase> {};

TEST_P(FontDialogTest, OpensAtTheResolvedFamilyAndKeepsTheStoredName) {
    const FontCase& c = GetParam();
    QFont stored(QString::fromLatin1(c.family));
    stored.setPointSize(c.size);
    stored.setBold(c.bold);
    stored.setItalic(c.italic);
    const QString resolved = QFontInfo(stored).family();

    const QFont preset = FontDialogPreset(stored);
    QFontDialog dialog(preset);
    dialog.open();
    // The dialog shows the font the stored one is drawn with, its styles included.
    EXPECT_EQ(dialog.currentFont().family(), resolved);
    EXPECT_EQ(dialog.currentFont().bold(), c.bold);
    EXPECT_EQ(dialog.currentFont().italic(), c.italic);
    EXPECT_EQ(dialog.currentFont().pointSize(), c.size);

    QFont wanted = dialog.currentFont();
    QString family = stored.family();
    switch (c.change) {
        case Change::None:
            break;
        case Change::Size:
            wanted.setPointSize(c.size + 4);
            break;
        case Change::Bold:
            wanted = QFont(resolved, c.size, c.bold ? QFont::Normal : QFont::Bold, c.italic);
            break;
        case Change::Italic:
            wanted = QFont(resolved, c.size, c.bold ? QFont::Bold : QFont::Normal, !c.italic);
            break;
        case Change::Family:
            family = AnotherFamily(resolved);
            ASSERT_FALSE(family.isEmpty()) << "only one font family is installed";
            wanted.setFamily(family);
            // As the user picks it in the list: the new family's own style of that weight.
            wanted.setStyleName(c.bold ? QStringLiteral("Bold") : QStringLiteral("Regular"));
            break;
    }
    if (c.change != Change::None)
        dialog.setCurrentFont(wanted);
    dialog.accept();
    const QFont result = FontDialogChoice(stored, preset, dialog.selectedFont());

    EXPECT_EQ(result.family(), family);
    EXPECT_EQ(result.pointSize(), c.size + (c.change == Change::Size ? 4 : 0));
    EXPECT_EQ(result.bold(), c.change == Change::Bold ? !c.bold : c.bold);
    EXPECT_EQ(result.italic(), c.change == Change::Italic ? !c.italic : c.italic);
    EXPECT_FALSE(result.underline());
    EXPECT_FALSE(result.strikeOut());
    EXPECT_TRUE(result.styleName().isEmpty()) << result.styleName().toStdString();
    if (c.change == Change::None) {
        EXPECT_EQ(result, stored);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FontDialogTest,
    ::testing::Values(
        FontCase{"MissingFamilyUnchanged", "Arial", 10, false, false, Change::None},
        FontCase{"MissingFamilyBoldUnchanged", "Arial", 10, true, false, Change::None},
        FontCase{"MissingFamilyItalicUnchanged", "Arial", 12, false, true, Change::None},
        FontCase{"MissingFamilyResized", "Arial", 10, true, false, Change::Size},
        FontCase{"MissingFamilyMadeBold", "Arial", 10, false, false, Change::Bold},
        FontCase{"MissingFamilyMadeUpright", "Arial", 10, false, true, Change::Italic},
        FontCase{"MissingFamilyChanged", "Arial", 10, false, false, Change::Family},
        FontCase{"OtherMissingFamilyUnchanged", "MS Sans Serif", 8, true, false, Change::None},
        FontCase{"InstalledFamilyUnchanged", "DejaVu Sans", 10, true, false, Change::None},
        FontCase{"InstalledFamilyChanged", "DejaVu Sans", 10, false, false, Change::Family}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pw
