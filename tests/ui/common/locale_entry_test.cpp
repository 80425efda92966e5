// The user's decimal separator in the windows: a typed entry and a loaded PARAMS.TXT under a
// real de_DE locale and under "C", with the separator taken from the environment as main()
// takes it.

#include <gtest/gtest.h>

#include <QLineEdit>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../app/MainWindowFixture.h"
#include "LocaleSupport.h"
#include "core/params/Convert.h"
#include "core/params/ParamFile.h"
#include "core/params/ParamTable.h"
#include "ui/config/ConfigDialog.h"

namespace pw::test {
namespace {

std::vector<std::string> FileLines(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) {
        lines.push_back(l);
    }
    return lines;
}

struct TypedCase {
    const char* name;
    const char* locale;
    const char* typed;
    bool accepted;
    float value;         // K0 afterwards
    const char* stored;  // its slot text and its line in the saved file afterwards
};

void PrintTo(const TypedCase& c, std::ostream* os) {
    *os << c.name;
}

class LocaleTypedEntry : public MainWindowFixture,
                         public ::testing::WithParamInterface<TypedCase> {};

TEST_P(LocaleTypedEntry, ConfigurationDoneReadsTheUsersSeparator) {
    if (const std::string why = test::ProvideCommaLocale(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const TypedCase& c = GetParam();
    const test::ScopedLocale locale(c.locale);
    SetUserDecimalSeparator(EnvironmentDecimalSeparator());
    ConfigDialog* config = window->Config();
    config->LoadConfigDialog();
    config->UpdateConfigControls();
    config->show();
    config->setResult(0);
    config->EditConfigK0->setText(QString::fromLatin1(c.typed));
    Click(config, "ButtonConfigDone");
    EXPECT_EQ(config->result() == QDialog::Accepted, c.accepted);
    if (c.accepted) {
        EXPECT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    } else {
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("Invalid floating format"));
        EXPECT_EQ(config->focusWidget(), config->EditConfigK0);
    }
    EXPECT_FLOAT_EQ(window->Params().K0, c.value);
    EXPECT_STREQ(window->Params().ParamTexts[SlotK0], c.stored);
    config->hide();
    window.reset();  // saves
    const std::vector<std::string> lines = FileLines(ParamsPath());
    ASSERT_EQ(lines.size(), 101u);
    EXPECT_EQ(lines[static_cast<std::size_t>(SlotFileLine(SlotK0) - 1)],
              std::string(c.stored) + "\r");
}

INSTANTIATE_TEST_SUITE_P(Cases, LocaleTypedEntry,
                         ::testing::Values(TypedCase{"CommaUnderGerman", test::kCommaLocale,
                                                     "2500,5", true, 2500.5f, "2500.5"},
                                           TypedCase{"PointUnderGerman", test::kCommaLocale,
                                                     "2500.5", true, 2500.5f, "2500.5"},
                                           TypedCase{"CommaUnderC", "C", "2500,5", false, 130000.f,
                                                     "130000"},
                                           TypedCase{"TwoCommasUnderGerman", test::kCommaLocale,
                                                     "2,500,5", false, 130000.f, "130000"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A PARAMS.TXT edited by hand under de_DE loads in the window without a word, and is saved
// with a point.
class LocaleFileLoad : public MainWindowFixture {};

TEST_F(LocaleFileLoad, FileWithTheUsersSeparatorLoadsAndIsSavedWithAPoint) {
    if (const std::string why = test::ProvideCommaLocale(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    PLLParams edited = ZeroParams();
    ApplyDefaults(edited);
    SetSlotText(edited, SlotKd, "0,75");
    window.reset();  // saves, so the hand-edited file comes after it
    {
        std::ofstream out(ParamsPath(), std::ios::binary);
        WriteParams(out, edited);
    }
    const test::ScopedLocale locale(test::kCommaLocale);
    SetUserDecimalSeparator(EnvironmentDecimalSeparator());
    dialogs.Clear();
    Create();
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    EXPECT_FLOAT_EQ(window->Params().Kd, 0.75f);
    window.reset();
    const std::vector<std::string> lines = FileLines(ParamsPath());
    ASSERT_EQ(lines.size(), 101u);
    EXPECT_EQ(lines[static_cast<std::size_t>(SlotFileLine(SlotKd) - 1)], "0.75\r");
}

}  // namespace
}  // namespace pw::test
