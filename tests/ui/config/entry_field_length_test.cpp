// Every entry field of every window takes no more characters than its slot stores, so that
// the text the user sees is the text that is read and saved.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <string>
#include <vector>

#include "../app/MainWindowFixture.h"
#include "core/bode/BodeData.h"
#include "core/design/ConfigChecks.h"
#include "core/design/DesignChecks.h"
#include "core/schematic/Components.h"
#include "core/sim/SimulSetup.h"
#include "ui/common/EntryReading.h"
#include "ui/noise/NoiseWindow.h"
#include "ui/schematic/SchematicWindow.h"

namespace pw::test {
namespace {

struct EntryList {
    const char* window;
    std::vector<DesignEntry> entries;
};

std::vector<EntryList> EveryEntryList() {
    auto copy = [](std::span<const DesignEntry> s) {
        return std::vector<DesignEntry>(s.begin(), s.end());
    };
    LoopConfig twoSections;
    twoSections.order = 5;
    std::vector<DesignEntry> simul;
    for (const SimulEntry& e : kSimulEntries)
        simul.push_back(e);
    return {
        {"ConfigLDPLL", copy(ConfigEntries(DesignPanel::LDPLL))},
        {"ConfigADPLL", copy(ConfigEntries(DesignPanel::ADPLL))},
        {"DesignLDPLL", copy(DesignEntries(DesignPanel::LDPLL))},
        {"DesignADPLL", copy(DesignEntries(DesignPanel::ADPLL))},
        {"Bode", copy(BodeEntries())},
        {"Schematic", copy(SchemaEntries(twoSections))},
        {"Simulation", simul},
    };
}

void Type(QLineEdit* edit, const QString& text) {
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(edit, &press);
    }
}

using EntryFieldLength = MainWindowFixture;

// Fifteen characters that convert as a float and as an unsigned entry, whole or cut.
constexpr const char* kLongText = "000000000000001";

TEST_F(EntryFieldLength, TypedPastedAndSetTextsAreHeldToWhatTheSlotStores) {
    const std::vector<EntryList> lists = EveryEntryList();
    std::size_t checked = 0;
    for (const EntryList& list : lists) {
        for (const DesignEntry& e : list.entries) {
            SCOPED_TRACE(std::string(list.window) + " " + e.editName);
            QLineEdit* edit = FindEntryEdit(window.get(), e.editName);
            ASSERT_NE(edit, nullptr);
            const struct {
                const char* how;
                void (*put)(QLineEdit*, const QString&);
            } ways[] = {
                {"typed", [](QLineEdit* ed, const QString& t) { Type(ed, t); }},
                {"pasted", [](QLineEdit* ed, const QString& t) { ed->insert(t); }},
                {"set", [](QLineEdit* ed, const QString& t) { ed->setText(t); }},
            };
            for (const auto& way : ways) {
                SCOPED_TRACE(way.how);
                edit->clear();
                way.put(edit, QString::fromLatin1(kLongText));
                EXPECT_EQ(edit->text().size(), kParamTextMax);
                dialogs.Clear();
                ASSERT_FALSE(ReadEntry(window.get(), e, window->Params(), dialogs))
                    << dialogs.LastMessage().text.toStdString();
                EXPECT_EQ(edit->text().toStdString(), window->Params().ParamTexts[e.slot])
                    << "the stored text is not the shown one";
            }
            ++checked;
        }
    }
    // Entries a window holds for itself (no slot) are held to the same length.
    auto checkOwnEntry = [&](QLineEdit* edit) {
        SCOPED_TRACE(edit->objectName().toStdString());
        for (int way = 0; way < 3; ++way) {
            edit->clear();
            const QString t = QString::fromLatin1(kLongText);
            if (way == 0)
                Type(edit, t);
            else if (way == 1)
                edit->insert(t);
            else
                edit->setText(t);
            EXPECT_EQ(edit->text().size(), kParamTextMax);
        }
        ++checked;
    };
    // The phase-noise window's entries are its own: what is shown is what the window reads.
    auto* noise = window->findChild<NoiseWindow*>();
    ASSERT_NE(noise, nullptr);
    for (QLineEdit* edit : noise->edits)
        checkOwnEntry(edit);
    // The schematic window's tolerance entries live in the window, not in the record, and what
    // they read is the shown text's value.
    auto* schematic = window->findChild<SchematicWindow*>();
    ASSERT_NE(schematic, nullptr);
    for (QLineEdit* edit : {schematic->resistorToleranceEdit, schematic->capacitorToleranceEdit,
                            schematic->drawsEdit, schematic->seedEdit})
        checkOwnEntry(edit);
    // The simulation panel's frequency tolerance of lock is asked of its runs only.
    auto* lockTol = window->findChild<QLineEdit*>(QStringLiteral("lockTolEdit"));
    ASSERT_NE(lockTol, nullptr);
    checkOwnEntry(lockTol);
    schematic->resistorToleranceEdit->setText("2.5");
    schematic->capacitorToleranceEdit->setText("10");
    schematic->drawsEdit->setText("300");
    schematic->seedEdit->setText("42");
    ToleranceSettings s;
    ASSERT_FALSE(schematic->ReadToleranceEntries(s)) << dialogs.LastMessage().text.toStdString();
    EXPECT_DOUBLE_EQ(s.resistorPercent, 2.5);
    EXPECT_DOUBLE_EQ(s.capacitorPercent, 10.0);
    EXPECT_EQ(s.draws, 300u);
    EXPECT_EQ(s.seed, 42u);
    // Every entry field of the windows is in the lists, so none of them is left out.
    EXPECT_EQ(checked, window->findChildren<QLineEdit*>().size());
}

}  // namespace
}  // namespace pw::test
