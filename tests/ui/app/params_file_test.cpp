// The parameter file as the main window's document: the file a start opens, the File menu's
// New, Open..., Save, Save As... and recent files, the title that names the file, and which
// file quitting writes.

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#include "MainWindowFixture.h"
#include "core/params/ParamFile.h"
#include "ui/app/ParamsDocument.h"
#include "ui/config/ConfigDialog.h"

namespace pw::test {
namespace {

// Checks how the main window treats its parameter file as a document, from command-line arguments
// to the write on quitting. The first tests call the free functions for arguments, titles and the
// recent list without a window. The ParamsFileMenu tests put a text straight into a slot of the
// window's Params, trigger a menu action with scripted dialog answers, and then read the file back
// from disk through SlotInFile. Destroying the window with window.reset() stands for quitting and
// writes the open file, so the checks on files come after it. Several tests depend on which files
// exist at that moment and remove them on purpose.
std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A parameter file holding the defaults with one text slot changed.
void WriteParamsWith(const std::filesystem::path& file, int slot, const char* text) {
    // The record is zeroed and then filled with defaults, with no file read, so the file differs
    // from the defaults in the one slot alone.
    PLLParams p = ZeroParams();
    LoadParams(p, false, {});
    std::strcpy(p.ParamTexts[slot], text);
    // SaveParams returns something that is true on failure, hence ASSERT_FALSE. A failed ASSERT
    // leaves this helper but not the test that called it.
    ASSERT_FALSE(SaveParams(p, file));
}

// Reads through the same LoadParams the program uses and reports a missing or faulty file as a
// failure. These are EXPECTs because ASSERT cannot be used in a function that returns a value. The
// streamed message is evaluated just on failure, when r.error is set.
std::string SlotInFile(const std::filesystem::path& file, int slot) {
    PLLParams p = ZeroParams();
    const LoadResult r = LoadParams(p, true, file);
    EXPECT_TRUE(r.readFile);
    EXPECT_FALSE(r.error) << r.error->message;
    return p.ParamTexts[slot];
}

struct ArgumentCase {
    const char* name;
    QStringList arguments;  // after the program's own name
    const char* file;       // expected; nullptr for an error
};

void PrintTo(const ArgumentCase& c, std::ostream* os) {
    *os << c.name;
}

class StartArguments : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(StartArguments, NameTheParameterFileOrSayWhatIsWrong) {
    const ArgumentCase& c = GetParam();
    // The program's own name goes in front, as in a real argument list; "PARAMS.TXT" is the file
    // used when no argument names one.
    const StartParamsFile start =
        ParamsFileFromArguments(QStringList{"phasewright"} + c.arguments, "PARAMS.TXT");
    if (c.file) {
        EXPECT_TRUE(start.error.isEmpty()) << start.error.toStdString();
        EXPECT_EQ(start.file, std::filesystem::path(c.file));
    } else {
        // An error leaves the file empty, and the message closes with the usage text, so whatever
        // is wrong with the arguments, the user also sees the right form.
        EXPECT_TRUE(start.file.empty());
        EXPECT_TRUE(start.error.endsWith(QString::fromLatin1(kUsageText)))
            << start.error.toStdString();
    }
}

// A leading dash marks an option, so -x is refused even with a good file after it. After "--" the
// same kind of word is a file name, which is how -odd.txt gets through.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartArguments,
    ::testing::Values(ArgumentCase{"NoArgument", {}, "PARAMS.TXT"},
                      ArgumentCase{"OneFile", {"designs/loop.txt"}, "designs/loop.txt"},
                      ArgumentCase{"AbsoluteFile", {"/tmp/a b.txt"}, "/tmp/a b.txt"},
                      ArgumentCase{"DashFileAfterOptionsEnd", {"--", "-odd.txt"}, "-odd.txt"},
                      ArgumentCase{"UnknownOption", {"--frobnicate"}, nullptr},
                      ArgumentCase{"UnknownShortOption", {"-x", "a.txt"}, nullptr},
                      ArgumentCase{"TwoFiles", {"a.txt", "b.txt"}, nullptr}),
    ::testing::PrintToStringParamName());

TEST(WindowTitle, NamesTheFileAndItsFolder) {
    const QString home = QDir::homePath();
    EXPECT_EQ(WindowTitleFor((home + "/designs/loop.txt").toStdString(), false),
              QStringLiteral("loop.txt (~/designs) - Phasewright"));
    EXPECT_EQ(WindowTitleFor((home + "/PARAMS.TXT").toStdString(), false),
              QStringLiteral("PARAMS.TXT (~) - Phasewright"));
    EXPECT_EQ(WindowTitleFor("/opt/lab/PARAMS.TXT", false),
              QStringLiteral("PARAMS.TXT (/opt/lab) - Phasewright"));
    // The untitled flag wins over the path: the same file as above no longer shows in the title.
    EXPECT_EQ(WindowTitleFor("/opt/lab/PARAMS.TXT", true),
              QStringLiteral("Untitled - Phasewright"));
    // A folder that only begins like the home folder's name is not inside it.
    EXPECT_EQ(WindowTitleFor((home + "x/a.txt").toStdString(), false),
              QStringLiteral("a.txt (%1x) - Phasewright").arg(home));
}

TEST(RecentFiles, MostRecentFirstEachOnceAndAtMostTheKeptNumber) {
    QStringList list;
    // Three more files than the list holds are added, numbered from 0, so 0, 1 and 2 fall off the
    // end and 3 becomes the oldest left.
    for (int i = 0; i < kRecentFilesKept + 3; ++i)
        list = WithRecentFile(list, QStringLiteral("/d/%1.txt").arg(i));
    ASSERT_EQ(list.size(), kRecentFilesKept);
    EXPECT_EQ(list.front(), QStringLiteral("/d/%1.txt").arg(kRecentFilesKept + 2));
    EXPECT_EQ(list.back(), QStringLiteral("/d/3.txt")) << "the oldest dropped";
    // Adding a file that is already listed moves it to the front: the old entry goes, so the
    // length stays the same.
    list = WithRecentFile(list, QStringLiteral("/d/5.txt"));
    EXPECT_EQ(list.front(), QStringLiteral("/d/5.txt"));
    EXPECT_EQ(list.count(QStringLiteral("/d/5.txt")), 1);
    EXPECT_EQ(list.size(), kRecentFilesKept);

    ScratchDir dir;
    const std::filesystem::path file = dir.File("s.ini").toStdString();
    EXPECT_TRUE(LoadRecentFiles(file).isEmpty()) << "no file yet";
    ASSERT_TRUE(SaveRecentFiles(file, list));
    EXPECT_EQ(LoadRecentFiles(file), list);
}

TEST(RecentFiles, AHandEditedListKeepsOnlyAbsolutePathsOnce) {
    ScratchDir dir;
    const QString path = dir.File("s.ini");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The relative path, the repeated /a.txt and the empty entry between two commas are dropped,
    // and the remaining paths keep their order.
    f.write("[RecentFiles]\nfiles=/a.txt, relative.txt, /a.txt, , /b.txt\n");
    // Closing flushes the text to disk before LoadRecentFiles opens the same path.
    f.close();
    EXPECT_EQ(LoadRecentFiles(path.toStdString()), (QStringList{"/a.txt", "/b.txt"}));
}

// Other() just builds a path in the fixture's scratch folder and creates no file; Item() finds a
// menu action by its object name.
class ParamsFileMenu : public MainWindowFixture {
  protected:
    std::filesystem::path Other(const char* name = "other.txt") const {
        return std::filesystem::path(dir.File(name).toStdString());
    }
    QAction* Item(const char* name) { return Find<QAction>(window->mainMenu, name); }
};

TEST_F(ParamsFileMenu, FileIsTheFirstMenuAndItsItemsHaveKeys) {
    const QList<QAction*> menus = window->mainMenu->actions();
    ASSERT_FALSE(menus.isEmpty());
    EXPECT_EQ(menus.front()->menu()->objectName(), QStringLiteral("fileMenu"));
    EXPECT_EQ(Item("newAction")->shortcut(), QKeySequence(QKeySequence::New));
    EXPECT_EQ(Item("openAction")->shortcut(), QKeySequence(QKeySequence::Open));
    EXPECT_EQ(Item("saveAction")->shortcut(), QKeySequence(QKeySequence::Save));
    EXPECT_EQ(Item("saveAsAction")->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    EXPECT_FALSE(Find<QMenu>(window->mainMenu, "recentFilesMenu")->isEnabled())
        << "nothing opened yet";
}

TEST_F(ParamsFileMenu, SaveAsWritesTheRecordAndQuittingWritesThatFile) {
    std::strcpy(window->Params().ParamTexts[SlotK0], "4242");
    dialogs.saveAnswers.push_back(QString::fromStdString(Other().string()));
    Item("saveAsAction")->trigger();
    ASSERT_EQ(dialogs.saveCalls.size(), 1u);
    // The dialog is offered the path of the file that is open now, not an empty name.
    EXPECT_EQ(dialogs.saveCalls[0].preset, QString::fromStdString(ParamsPath().string()));
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    EXPECT_EQ(SlotInFile(Other(), SlotK0), "4242");
    EXPECT_EQ(window->ParamsFile(), Other());
    EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("other.txt (")))
        << window->windowTitle().toStdString();
    EXPECT_EQ(window->RecentFiles().value(0), QString::fromStdString(Other().string()));
    EXPECT_EQ(Find<QAction>(window->mainMenu, "recentFileAction1")->data().toString(),
              QString::fromStdString(Other().string()));

    std::strcpy(window->Params().ParamTexts[SlotK0], "777");
    // The record was changed after Save As, so finding 777 in the file proves a second write on
    // quitting, into the new file.
    window.reset();
    EXPECT_EQ(SlotInFile(Other(), SlotK0), "777") << "quitting writes the file that is open";
    EXPECT_FALSE(std::filesystem::exists(ParamsPath())) << "and not the start's file";
}

TEST_F(ParamsFileMenu, SaveWritesNowAndACancelledSaveAsChangesNothing) {
    std::strcpy(window->Params().ParamTexts[SlotK0], "1111");
    Item("saveAction")->trigger();
    EXPECT_EQ(SlotInFile(ParamsPath(), SlotK0), "1111");
    EXPECT_TRUE(dialogs.saveCalls.empty()) << "a file that has a name asks for none";
    Item("saveAsAction")->trigger();  // no answer scripted: cancelled
    EXPECT_EQ(window->ParamsFile(), ParamsPath());
    // Quitting writes again: the record changed after Save.
    std::strcpy(window->Params().ParamTexts[SlotK0], "2222");
    // Without this second change the file would look the same whether or not quitting wrote it.
    window.reset();
    EXPECT_EQ(SlotInFile(ParamsPath(), SlotK0), "2222");
}

TEST_F(ParamsFileMenu, OpenSavesTheOpenDesignAndReadsTheOtherThroughTheStartsPath) {
    // The other file is an ADPLL: the configuration dialog shows what the file holds.
    PLLParams adpll = ZeroParams();
    LoadParams(adpll, false, {});
    std::strcpy(adpll.ParamTexts[SlotN], "32");
    // Both flags are set so that the saved record names ADPLL and not LPLL; the category checked
    // after opening comes from them.
    adpll.ConfigLPLL = 0;
    adpll.ConfigADPLL = 1;
    ASSERT_FALSE(SaveParams(adpll, Other()));
    std::strcpy(window->Params().ParamTexts[SlotK0], "5555");
    dialogs.openAnswers.push_back(QString::fromStdString(Other().string()));
    Item("openAction")->trigger();
    ASSERT_EQ(dialogs.openCalls.size(), 1u);
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().text.toStdString();
    // The 5555 existed just in memory. Opening must write it to the old file before the record is
    // overwritten, or the edit would be lost.
    EXPECT_EQ(SlotInFile(ParamsPath(), SlotK0), "5555") << "the design left is saved first";
    EXPECT_STREQ(window->Params().ParamTexts[SlotN], "32");
    EXPECT_EQ(window->CurrentLoopConfig().category, LoopCategory::ADPLL);
    EXPECT_EQ(window->ParamsFile(), Other());
    EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("other.txt (")));
    EXPECT_EQ(window->RecentFiles().value(0), QString::fromStdString(Other().string()));
    EXPECT_EQ(window->statusLine->currentMessage(),
              QStringLiteral("Saved PARAMS.TXT; opened other.txt"));
}

TEST_F(ParamsFileMenu, ADamagedFileOpenedIsReportedAndKeptAside) {
    {
        // The inner block closes the stream, so the bytes are on disk before the Open action reads
        // them.
        std::ofstream out(Other(), std::ios::binary);
        out << "not a parameter file\n";
    }
    dialogs.openAnswers.push_back(QString::fromStdString(Other().string()));
    Item("openAction")->trigger();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith(QStringLiteral("other.txt")))
        << dialogs.messages[0].text.toStdString();
    EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("other.txt.damaged")));
    // The damaged bytes survive unchanged under the added suffix, so quitting can write the
    // defaults to other.txt without destroying them.
    EXPECT_EQ(ReadAll(Other().string() + ".damaged"), "not a parameter file\n");
    EXPECT_STREQ(window->Params().ParamTexts[SlotK0], "130000") << "the defaults";
}

TEST_F(ParamsFileMenu, ARecentFileOpensAndOneThatIsGoneIsTakenOffTheList) {
    WriteParamsWith(Other("a.txt"), SlotK0, "101");
    WriteParamsWith(Other("b.txt"), SlotK0, "202");
    for (const char* name : {"a.txt", "b.txt"}) {
        dialogs.openAnswers.push_back(QString::fromStdString(Other(name).string()));
        Item("openAction")->trigger();
    }
    EXPECT_EQ(window->RecentFiles().mid(0, 2),
              (QStringList{QString::fromStdString(Other("b.txt").string()),
                           QString::fromStdString(Other("a.txt").string())}));
    // Action numbers start at 1 and follow the list, which now reads b.txt, a.txt, so number 2
    // opens a.txt.
    Find<QAction>(window->mainMenu, "recentFileAction2")->trigger();
    EXPECT_EQ(window->ParamsFile(), Other("a.txt"));
    EXPECT_STREQ(window->Params().ParamTexts[SlotK0], "101");

    // b.txt can be removed for good here because a.txt is the open design; were b.txt open,
    // leaving it would write it again.
    std::filesystem::remove(Other("b.txt"));
    const QString gone = QString::fromStdString(Other("b.txt").string());
    window->OpenRecentFile(gone);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("not there any more")));
    EXPECT_FALSE(window->RecentFiles().contains(gone));
    EXPECT_EQ(window->ParamsFile(), Other("a.txt")) << "the open design stays";
    // The list is kept for the next start.
    window.reset();
    Create();
    // Index 1, not 0: the new start reads PARAMS.TXT, which exists since opening a.txt saved it,
    // and puts it at the front.
    EXPECT_EQ(window->RecentFiles().value(1), QString::fromStdString(Other("a.txt").string()));
}

TEST_F(ParamsFileMenu, NewAsksFirstThenStartsUntitledFromTheDefaults) {
    std::strcpy(window->Params().ParamTexts[SlotK0], "9999");
    Item("newAction")->trigger();  // answered No
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_STREQ(window->Params().ParamTexts[SlotK0], "9999") << "No changes nothing";
    EXPECT_FALSE(window->Untitled());

    // One answer is queued for this second New. An empty queue counts as No, which is what the
    // first New received.
    dialogs.questionAnswers.push_back(true);
    Item("newAction")->trigger();
    EXPECT_EQ(SlotInFile(ParamsPath(), SlotK0), "9999") << "the design left is saved first";
    EXPECT_STREQ(window->Params().ParamTexts[SlotK0], "130000");
    EXPECT_TRUE(window->Untitled());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Untitled - Phasewright"));

    // Save on an untitled design asks for the name.
    std::strcpy(window->Params().ParamTexts[SlotK0], "3333");
    dialogs.saveAnswers.push_back(QString::fromStdString(Other().string()));
    // The same action that wrote silently to a named file now goes through the file dialog, and
    // the design has a name from then on.
    Item("saveAction")->trigger();
    ASSERT_EQ(dialogs.saveCalls.size(), 1u);
    EXPECT_EQ(SlotInFile(Other(), SlotK0), "3333");
    EXPECT_FALSE(window->Untitled());
    EXPECT_EQ(SlotInFile(ParamsPath(), SlotK0), "9999") << "the earlier file is left alone";
}

TEST_F(ParamsFileMenu, QuittingAnUntitledDesignAsksWhereToKeepIt) {
    dialogs.questionAnswers.push_back(true);
    Item("newAction")->trigger();
    window->show();
    // New saved the earlier design to this file. It is removed so that its absence later shows
    // that quitting wrote nothing.
    std::filesystem::remove(ParamsPath());
    // No: nothing is written.
    window->close();
    EXPECT_FALSE(window->isVisible());
    window.reset();
    EXPECT_FALSE(std::filesystem::exists(ParamsPath()));

    Create();
    // Drops the calls and answers left from the first window, so that the queue below starts from
    // empty.
    dialogs.Clear();
    dialogs.questionAnswers = {true, true};  // New: yes; quitting: save it
    Item("newAction")->trigger();
    std::strcpy(window->Params().ParamTexts[SlotK0], "6060");
    window->show();
    // Yes, then the file dialog cancelled: the window stays open.
    window->close();
    EXPECT_TRUE(window->isVisible());
    // The question is asked afresh at the next attempt, so it needs its own answer besides the
    // file name.
    dialogs.questionAnswers = {true};
    dialogs.saveAnswers.push_back(QString::fromStdString(Other().string()));
    window->close();
    EXPECT_FALSE(window->isVisible());
    window.reset();
    EXPECT_EQ(SlotInFile(Other(), SlotK0), "6060");
}

TEST_F(ParamsFileMenu, AStartWithAFileReadsItAndQuittingWritesIt) {
    // Quitting the fixture's window writes PARAMS.TXT, so the file can be removed just after the
    // reset; the later check then shows that the second window never wrote it.
    window.reset();
    std::filesystem::remove(ParamsPath());
    WriteParamsWith(Other(), SlotK0, "8080");
    // The window is built directly here, not through Create(), to hand it the file that the start
    // should open.
    window = std::make_unique<MainWindow>(dialogs, screen, Other());
    EXPECT_STREQ(window->Params().ParamTexts[SlotK0], "8080");
    EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("other.txt (")));
    EXPECT_EQ(window->RecentFiles().value(0), QString::fromStdString(Other().string()));
    std::strcpy(window->Params().ParamTexts[SlotK0], "9090");
    window.reset();
    EXPECT_EQ(SlotInFile(Other(), SlotK0), "9090");
    EXPECT_FALSE(std::filesystem::exists(ParamsPath()));
    // The design lies in this same folder, so a settings file placed next to the opened parameter
    // file would turn up here.
    EXPECT_FALSE(std::filesystem::exists(dir.File("Phasewright.ini").toStdString()))
        << "nothing of the user's settings beside the design";
}

}  // namespace
}  // namespace pw::test
