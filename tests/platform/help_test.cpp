// Our help format and its viewer.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTextBrowser>
#include <QTextDocument>

#include "../ui/TestHelpers.h"
#include "paint/DataFiles.h"
#include "platform/Dialogs.h"
#include "platform/Help.h"

namespace pw {
namespace {

const char* const kSample =
    "# a comment line\n"
    "@contents Sample Help\n"
    "Start with [[First]] or [[Second|the other one]].\n"
    "\n"
    "@topic First The first topic\n"
    "A paragraph that goes\n"
    "over two lines.\n"
    "\n"
    "== Entries\n"
    "* f0: centre frequency,\n"
    "  in hertz\n"
    "* Kd: gain < 10 & > 0\n"
    "#hidden remark\n"
    "See [[Second]].\n"
    "@topic Second Second topic\r\n"
    "Back to [[First]].\r\n";

TEST(HelpDocument, ParsesContentsTopicsAndComments) {
    QString error;
    const auto doc = HelpDocument::Parse(QString::fromLatin1(kSample), &error);
    ASSERT_TRUE(doc) << error.toStdString();
    EXPECT_EQ(doc->contents.title, QStringLiteral("Sample Help"));
    ASSERT_EQ(doc->topics.size(), 2u);
    EXPECT_EQ(doc->topics[0].name, QStringLiteral("First"));
    EXPECT_EQ(doc->topics[0].title, QStringLiteral("The first topic"));
    EXPECT_EQ(doc->topics[1].title, QStringLiteral("Second topic")) << "CR LF is accepted";
    EXPECT_FALSE(doc->topics[0].body.join("\n").contains("hidden remark"));
    EXPECT_EQ(doc->Find("Second"), &doc->topics[1]);
    EXPECT_EQ(doc->Find("Third"), nullptr);
}

TEST(HelpDocument, RendersParagraphsHeadingsBulletsAndLinks) {
    const auto doc = HelpDocument::Parse(QString::fromLatin1(kSample));
    ASSERT_TRUE(doc);
    const QString html = HelpPageToHtml(doc->topics[0], *doc);
    EXPECT_TRUE(html.contains("<p>A paragraph that goes over two lines.</p>"))
        << html.toStdString();
    EXPECT_TRUE(html.contains("<h3>Entries</h3>"));
    EXPECT_TRUE(html.contains("<li>f0: centre frequency, in hertz</li>"));
    EXPECT_TRUE(html.contains("gain &lt; 10 &amp; &gt; 0")) << "text is escaped";
    EXPECT_TRUE(html.contains("<a href=\"topic:Second\">Second topic</a>"));
    const QString contents = HelpPageToHtml(doc->contents, *doc);
    EXPECT_TRUE(contents.contains("<a href=\"topic:Second\">the other one</a>"));
    EXPECT_TRUE(contents.contains("<a href=\"topic:First\">The first topic</a>"));
}

TEST(HelpDocument, RejectsWhatIsNotAHelpFile) {
    const struct {
        const char* text;
        const char* errorPart;
    } cases[] = {{"just some text\n", "no @contents"},
                 {"@contents A\n@topic\n", "line 2"},
                 {"@contents A\n@topic X One\n@topic X Two\n", "twice"},
                 {"@contents A\n@contents B\n", "second @contents"}};
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(HelpDocument::Parse(QString::fromLatin1(c.text), &error)) << c.text;
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.errorPart))) << error.toStdString();
    }
}

TEST(HelpDocument, ContentsWithoutLinksListsEveryTopic) {
    const auto doc =
        HelpDocument::Parse("@contents C\nWelcome.\n@topic A Alpha\nx\n@topic B Beta\n");
    ASSERT_TRUE(doc);
    const QString html = HelpPageToHtml(doc->contents, *doc);
    EXPECT_TRUE(html.contains("topic:A"));
    EXPECT_TRUE(html.contains("topic:B"));
}

class HelpViewerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        QFile f(dir.File("sample.hlp"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kSample);
        f.close();
        SetDataSearchDirsForTesting({dir.Path()});
        help.SetHelpFile("sample.hlp");
    }
    void TearDown() override {
        if (help.Window())
            help.Window()->close();
        SetDataSearchDirsForTesting({});
    }
    test::ScratchDir dir;
    ScriptedDialogs dialogs;
    Help help{dialogs};
};

TEST_F(HelpViewerTest, OpensTopicsFollowsLinksAndGoesBack) {
    ASSERT_TRUE(help.ShowContents());
    ASSERT_NE(help.Window(), nullptr);
    EXPECT_TRUE(help.Window()->isVisible());
    EXPECT_TRUE(help.Browser()->toPlainText().contains("Sample Help"));
    ASSERT_TRUE(help.ShowTopic("First"));
    EXPECT_TRUE(help.Browser()->toPlainText().contains("over two lines"));
    emit help.Browser()->anchorClicked(QUrl("topic:Second"));
    EXPECT_EQ(help.CurrentTopic(), QStringLiteral("Second"));
    EXPECT_TRUE(help.Back());
    EXPECT_EQ(help.CurrentTopic(), QStringLiteral("First"));
    EXPECT_TRUE(help.Back());
    EXPECT_EQ(help.CurrentTopic(), QString());
    EXPECT_FALSE(help.Back());
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(HelpViewerTest, UnknownTopicIsReported) {
    EXPECT_FALSE(help.ShowTopic("NoSuchTopic"));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.contains("NoSuchTopic"));
}

TEST_F(HelpViewerTest, MissingFileIsReportedClearly) {
    help.SetHelpFile("modhelp.hlp");
    EXPECT_FALSE(help.ShowContents());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.contains("modhelp.hlp"));
    EXPECT_TRUE(dialogs.messages[0].text.contains("not found"));
    EXPECT_EQ(help.Window(), nullptr);
}

TEST(HelpFile, ShippedHelpHasEveryTopicTheWindowsOpen) {
    QFile f(QStringLiteral(PW_DATA_DIR "/modhelp.hlp"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QString error;
    const auto doc = HelpDocument::Parse(QString::fromUtf8(f.readAll()), &error);
    ASSERT_TRUE(doc) << error.toStdString();
    for (const char* name :
         {"PLLConfiguration", "PLLDesign", "BodeDiagram", "Schematic", "ParametersOfPLLSimulation"})
        EXPECT_NE(doc->Find(QString::fromLatin1(name)), nullptr) << name;
    // Every link leads somewhere.
    auto check = [&](const HelpPage& page) {
        const QString html = HelpPageToHtml(page, *doc);
        qsizetype pos = 0;
        while ((pos = html.indexOf("href=\"topic:", pos)) >= 0) {
            pos += 12;
            const QString name = html.mid(pos, html.indexOf('"', pos) - pos);
            EXPECT_NE(doc->Find(name), nullptr)
                << page.name.toStdString() << " -> " << name.toStdString();
        }
    };
    check(doc->contents);
    for (const HelpPage& t : doc->topics)
        check(t);
}

}  // namespace
}  // namespace pw

namespace pw {
namespace {

TEST_F(HelpViewerTest, ViewerTakesInputWhileAModalDialogIsUp) {
    QWidget dialog;
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
    ASSERT_TRUE(help.ShowTopic("First"));
    // Windows outside the modal dialog would be blocked; the viewer is put under it.
    EXPECT_EQ(help.Window()->parentWidget(), &dialog);
    EXPECT_TRUE(help.Window()->isWindow());
    EXPECT_TRUE(help.Window()->isVisible());
    dialog.hide();
    ASSERT_TRUE(help.ShowContents());
    EXPECT_EQ(help.Window()->parentWidget(), nullptr);
}

TEST_F(HelpViewerTest, ViewerBelongsToTheOwnerOrToTheModalDialogAsADialogWindow) {
    QWidget owner;
    owner.show();
    help.SetOwner(&owner);
    ASSERT_TRUE(help.ShowContents());
    EXPECT_EQ(help.Window()->parentWidget(), &owner);
    EXPECT_EQ(help.Window()->windowType(), Qt::Dialog);
    EXPECT_TRUE(help.Window()->isVisible());
    QWidget dialog;
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    ASSERT_TRUE(help.ShowTopic("First"));
    EXPECT_EQ(help.Window()->parentWidget(), &dialog);
    EXPECT_EQ(help.Window()->windowType(), Qt::Dialog);
    dialog.hide();
    ASSERT_TRUE(help.ShowTopic("Second"));
    EXPECT_EQ(help.Window()->parentWidget(), &owner);
    help.Window()->close();
    help.SetOwner(nullptr);
}

TEST_F(HelpViewerTest, ViewerDeletedWithItsDialogIsMadeAgain) {
    {
        QWidget dialog;
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        ASSERT_TRUE(help.ShowTopic("First"));
    }
    EXPECT_EQ(help.Window(), nullptr);
    ASSERT_TRUE(help.ShowTopic("Second"));
    EXPECT_TRUE(help.Browser()->toPlainText().contains("Back to"));
}

}  // namespace
}  // namespace pw
