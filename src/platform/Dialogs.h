#pragma once

// Every modal box of the program goes through this interface: the real Qt dialogs in the
// program, a scripted stand-in in tests so that no test ever blocks on a modal loop and every
// message can be asserted.

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QInputDialog;
class QMessageBox;
class QWidget;

namespace pw {

class Printer;

// The caption of plain message boxes (the application's title).
inline constexpr const char* kAppTitle = "Phasewright";

class Dialogs {
  public:
    virtual ~Dialogs() = default;

    // A modal box with the text, the caption and an OK button only.
    virtual void MessageBox(const QString& text, const QString& caption) = 0;

    // Asks for one line of text. Cancelling returns the preset.
    virtual QString InputBox(const QString& caption, const QString& prompt,
                             const QString& preset) = 0;

    // Asks where to save a file, starting at `preset` (a name, or a path); `filter` lists the
    // file types in Qt's "Name (*.ext)" form, ";;" between them. An empty text when cancelled.
    virtual QString SaveFileName(const QString& caption, const QString& preset,
                                 const QString& filter) = 0;

    // Asks for an existing file to open, starting at `preset` (a folder, or a file's path);
    // `filter` as for SaveFileName. An empty text when cancelled.
    virtual QString OpenFileName(const QString& caption, const QString& preset,
                                 const QString& filter) = 0;

    // Runs the colour dialog preset with `colour` and the 16 custom colours given as
    // "ColorA=BBGGRR" … "ColorP=BBGGRR" texts (the hex digits are the 0x00BBGGRR value). On
    // accept `colour` becomes the choice and true is returned. Either way `customColorTexts`
    // holds the dialog's 16 custom colours afterwards in the same form, since the user may edit
    // them and then cancel.
    virtual bool ColorDialog(QColor& colour, QStringList& customColorTexts) = 0;

    // Runs the font dialog preset with the font and its colour; on accept both are replaced.
    virtual bool FontDialog(QFont& font, QColor& colour) = 0;

    // Lets the user choose the printer (or a PDF file) for the next job on `printer`.
    virtual bool PrintDialog(Printer& printer) = 0;

    // A modal question with Yes and No (the default, also on Escape); true for Yes.
    virtual bool Question(const QString& text, const QString& caption) = 0;
};

// Qt's font dialog lists the families this machine has. A stored family it lacks ("Arial", for
// which Liberation Sans stands in) would open it at its first family with the styles dropped,
// so it is preset with the family and style the stored font is drawn with.
QFont FontDialogPreset(const QFont& stored);

// The font an accepted dialog gives. Where the user kept the family the dialog was preset with,
// the stored family name stays, and where nothing the preferences keep (family, size, bold,
// italic, underline, strike-out) changed, the stored font comes back as it was: OK without a
// change changes nothing. The styles are taken as weight and slant, not as the dialog's style
// name, as the preferences keep them.
QFont FontDialogChoice(const QFont& stored, const QFont& preset, const QFont& chosen);

// A name typed into the save dialog without an extension takes that of the file type chosen
// there ("PNG image (*.png)" gives ".png"), as the user meant it; any other name is kept.
QString WithChosenExtension(const QString& name, const QString& selectedFilter);

// The least width of a message box whose caption, in `font`, a window manager's title bar
// shows whole beside its buttons.
int MessageBoxMinWidth(const QString& caption, const QFont& font);

// The real dialogs. Boxes are owned by the given parent (the main window) when there is one;
// message boxes, questions, the input box and the print dialog by the active window when there
// is one (BoxOwner).
class QtDialogs : public Dialogs {
  public:
    explicit QtDialogs(QWidget* parent = nullptr) : parent_(parent) {}
    void SetParent(QWidget* parent) { parent_ = parent; }

    void MessageBox(const QString& text, const QString& caption) override;
    QString InputBox(const QString& caption, const QString& prompt, const QString& preset) override;
    QString SaveFileName(const QString& caption, const QString& preset,
                         const QString& filter) override;
    QString OpenFileName(const QString& caption, const QString& preset,
                         const QString& filter) override;
    bool ColorDialog(QColor& colour, QStringList& customColorTexts) override;
    bool FontDialog(QFont& font, QColor& colour) override;
    bool PrintDialog(Printer& printer) override;
    bool Question(const QString& text, const QString& caption) override;

    // The box MessageBox runs, at least MessageBoxMinWidth wide once shown.
    std::unique_ptr<QMessageBox> MakeMessageBox(const QString& text, const QString& caption) const;
    // The box InputBox runs, as wide: its title bar shows the caption whole ("Enter PenWidth"
    // once read "Enter ... Width").
    std::unique_ptr<QInputDialog> MakeInputBox(const QString& caption, const QString& prompt,
                                               const QString& preset) const;

    // The window a box or dialog belongs to: the window the user is in (the Bode window whose
    // entry a message names, whose Print button was pressed), so that a window manager raises
    // that window with it rather than the main window's family, which would put the box's
    // window behind the modal design dialog; the given parent when no window is active.
    QWidget* BoxOwner() const;

  private:
    QWidget* parent_;
};

// Test stand-in: answers come from queues filled by the test, every call is recorded. An empty
// queue means the user cancelled (input box: the preset comes back; colour, font, print: false,
// nothing changed).
class ScriptedDialogs : public Dialogs {
  public:
    struct Message {
        QString text;
        QString caption;
    };
    struct InputCall {
        QString caption;
        QString prompt;
        QString preset;
    };
    struct ColorAnswer {
        bool accept = false;
        QColor colour;
        // What the user left in the custom colour slots; nullopt leaves them as preset.
        std::optional<QStringList> customColorTexts;
    };
    struct FontAnswer {
        bool accept = false;
        QFont font;
        QColor colour;
    };
    struct SaveCall {
        QString caption;
        QString preset;
        QString filter;
    };
    // The file names the save dialog answers with, front first; an empty queue is Cancel.
    std::deque<QString> saveAnswers;
    std::vector<SaveCall> saveCalls;
    // The same for the open dialog (the calls record caption, preset and filter alike).
    std::deque<QString> openAnswers;
    std::vector<SaveCall> openCalls;

    // Answers, consumed front first.
    std::deque<std::optional<QString>> inputAnswers;  // nullopt = Cancel
    std::deque<ColorAnswer> colorAnswers;
    std::deque<FontAnswer> fontAnswers;
    std::deque<bool> printAnswers;

    // What was asked.
    std::vector<Message> messages;
    std::vector<InputCall> inputCalls;
    std::vector<QColor> colorPresets;
    std::vector<QStringList> customColorPresets;
    std::vector<QFont> fontPresets;
    int printDialogCalls = 0;

    // Runs when a message box would be on screen (to look at focus and visibility then).
    std::function<void(const Message&)> onMessage;

    void MessageBox(const QString& text, const QString& caption) override;
    QString InputBox(const QString& caption, const QString& prompt, const QString& preset) override;
    QString SaveFileName(const QString& caption, const QString& preset,
                         const QString& filter) override;
    QString OpenFileName(const QString& caption, const QString& preset,
                         const QString& filter) override;
    bool ColorDialog(QColor& colour, QStringList& customColorTexts) override;
    bool FontDialog(QFont& font, QColor& colour) override;
    bool PrintDialog(Printer& printer) override;

    // Questions asked, answered from questionAnswers front first; an unscripted question is
    // answered No, the answer that changes nothing.
    std::deque<bool> questionAnswers;
    std::vector<Message> questions;
    bool Question(const QString& text, const QString& caption) override;

    // The last message, or an empty one when none was shown.
    Message LastMessage() const { return messages.empty() ? Message{} : messages.back(); }
    void Clear();
};

}  // namespace pw
