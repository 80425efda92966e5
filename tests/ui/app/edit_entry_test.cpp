// The edit-bound entry routines: what they store, what they say, where they leave the caret.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QWidget>

#include <cstring>

#include "CaseNames.h"
#include "core/params/PLLParams.h"
#include "platform/Dialogs.h"
#include "ui/common/EditEntry.h"

namespace pw {
namespace {

// A shown window with two edits, so that focus and selection behave as on screen.
class EditEntryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        window.resize(200, 80);
        edit = new QLineEdit(&window);
        other = new QLineEdit(&window);
        other->move(0, 40);
        window.show();
        other->setFocus();
        std::strcpy(slot, "old");
    }

    QWidget window;
    QLineEdit* edit = nullptr;
    QLineEdit* other = nullptr;
    ScriptedDialogs dialogs;
    char slot[kParamTextSize];
};

struct FloatCase {
    const char* text;
    float value;
    const char* slotText;
};

void PrintTo(const FloatCase& c, std::ostream* os) {
    *os << names::Word(c.text);
}

class FloatEntryAccepted : public EditEntryTest, public ::testing::WithParamInterface<FloatCase> {};

TEST_P(FloatEntryAccepted, StoresValueAndTextWithoutAMessage) {
    const FloatCase& c = GetParam();
    float value = -7.0f;
    edit->setText(QString::fromLatin1(c.text));
    EXPECT_FALSE(GetEditFloat(edit, value, slot, dialogs));
    EXPECT_FLOAT_EQ(value, c.value);
    EXPECT_STREQ(slot, c.slotText);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(window.focusWidget(), other) << "a good entry leaves the focus alone";
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FloatEntryAccepted,
    ::testing::Values(FloatCase{" 2000", 2000.0f, " 2000"}, FloatCase{"1e3", 1000.0f, "1e3"},
                      FloatCase{"-4.5", -4.5f, "-4.5"},
                      // 12 characters: only the first 11 are converted and kept.
                      FloatCase{"0.0000012345", 0.000001234f, "0.000001234"}),
    ::testing::PrintToStringParamName());

struct RejectCase {
    const char* text;
    bool unsignedEntry;
    const char* message;
};

void PrintTo(const RejectCase& c, std::ostream* os) {
    *os << names::Join(c.unsignedEntry ? "Unsigned" : "Float", c.text);
}

class EntryRejected : public EditEntryTest, public ::testing::WithParamInterface<RejectCase> {};

TEST_P(EntryRejected, ShowsFormatErrorKeepsOldValuesAndSelectsTheText) {
    const RejectCase& c = GetParam();
    float f = 3.5f;
    std::uint32_t u = 42;
    edit->setText(QString::fromLatin1(c.text));
    const bool failed = c.unsignedEntry ? GetEditUnsigned(edit, u, slot, dialogs)
                                        : GetEditFloat(edit, f, slot, dialogs);
    EXPECT_TRUE(failed);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, QString::fromLatin1(c.message));
    EXPECT_EQ(dialogs.messages[0].caption, QStringLiteral("Format error"));
    EXPECT_FLOAT_EQ(f, 3.5f);
    EXPECT_EQ(u, 42u);
    EXPECT_STREQ(slot, "old");
    EXPECT_EQ(window.focusWidget(), edit);
    EXPECT_EQ(edit->selectedText(), edit->text());
}

INSTANTIATE_TEST_SUITE_P(Texts, EntryRejected,
                         ::testing::Values(RejectCase{"abc", false, "Invalid floating format"},
                                           RejectCase{"", false, "Invalid floating format"},
                                           RejectCase{"1e99", false, "Invalid floating format"},
                                           RejectCase{"4.5", true, "Invalid integer format"},
                                           RejectCase{"abc", true, "Invalid integer format"},
                                           RejectCase{"4294967296", true,
                                                      "Invalid integer format"}),
                         ::testing::PrintToStringParamName());

TEST_F(EditEntryTest, NegativeUnsignedIsStoredAsItsTwosComplement) {
    std::uint32_t n = 1;
    edit->setText("-1");
    EXPECT_FALSE(GetEditUnsigned(edit, n, slot, dialogs));
    EXPECT_EQ(n, 4294967295u);
    EXPECT_STREQ(slot, "-1");
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(EditEntryTest, PageOfEntriesStopsAtTheFirstFailure) {
    float a = 0, b = 0, c = 0;
    char sa[kParamTextSize] = "", sb[kParamTextSize] = "", sc[kParamTextSize] = "";
    QLineEdit third(&window);
    edit->setText("1");
    other->setText("x");
    third.setText("3");
    const bool failed = GetEditFloat(edit, a, sa, dialogs) || GetEditFloat(other, b, sb, dialogs) ||
                        GetEditFloat(&third, c, sc, dialogs);
    EXPECT_TRUE(failed);
    EXPECT_FLOAT_EQ(a, 1.0f);
    EXPECT_STREQ(sa, "1");
    EXPECT_STREQ(sb, "");
    EXPECT_FLOAT_EQ(c, 0.0f) << "the third entry is not looked at";
    EXPECT_EQ(dialogs.messages.size(), 1u);
}

}  // namespace
}  // namespace pw
