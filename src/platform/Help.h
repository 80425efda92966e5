#pragma once

// The program's help: our own text format (data/modhelp.hlp) and a non-modal viewer for it
// with a contents page, topics opened by name, links between them and a Back button.
//
// The format, UTF-8 text:
//   @contents <Title>        starts the contents page
//   @topic <Name> <Title>    starts a topic; Name has no blanks
//   # ...                    (column 1) a comment
// In a body, paragraphs are separated by blank lines, a line "== Text" is a sub-heading, a line
// "* Text" is a bullet, and [[Name]] or [[Name|shown text]] links to a topic.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QTextBrowser;
class QPushButton;

namespace pw {

class Dialogs;

struct HelpPage {
    QString name;  // empty for the contents page
    QString title;
    QStringList body;  // the raw lines
};

struct HelpDocument {
    HelpPage contents;
    std::vector<HelpPage> topics;

    const HelpPage* Find(const QString& name) const;

    // Parses the text; nullopt and a message naming the line when it is not a help file.
    static std::optional<HelpDocument> Parse(const QString& text, QString* error = nullptr);
};

// The body of a page as HTML; links become <a href="topic:Name">.
QString HelpPageToHtml(const HelpPage& page, const HelpDocument& doc);

class Help {
  public:
    explicit Help(Dialogs& dialogs);
    ~Help();
    Help(const Help&) = delete;
    Help& operator=(const Help&) = delete;

    // The window the viewer stays above while no modal dialog is up (the main window); none
    // leaves it a window of its own.
    void SetOwner(QWidget* owner) { owner_ = owner; }

    // The help file's name, looked up with FindDataFile when help is first asked for.
    void SetHelpFile(const QString& fileName);
    QString HelpFile() const { return fileName_; }

    // Show the viewer at the contents page or at a topic. A missing or unreadable file, or an
    // unknown topic, is reported through Dialogs and false is returned.
    bool ShowContents();
    bool ShowTopic(const QString& name);
    // Goes back to the page shown before; false when there is none.
    bool Back();

    // The page on screen ("" for the contents), and the viewer window (nullptr before the first
    // successful Show).
    QString CurrentTopic() const;
    QWidget* Window() const;
    QTextBrowser* Browser() const;

  private:
    bool Load();
    void Show(const QString& name, bool remember);
    void EnsureWindow();

    Dialogs& dialogs_;
    QString fileName_ = "modhelp.hlp";
    QString loadedPath_;
    std::optional<HelpDocument> doc_;
    // Not owned alone: while a modal dialog is open the viewer becomes its child (see Show).
    QPointer<QWidget> window_;
    QPointer<QWidget> owner_;
    QTextBrowser* browser_ = nullptr;
    QPushButton* backButton_ = nullptr;
    QString current_;
    std::vector<QString> history_;
};

}  // namespace pw
