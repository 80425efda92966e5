#include "platform/Help.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include "paint/DataFiles.h"
#include "platform/Dialogs.h"
#include "platform/OwnedWindow.h"

namespace pw {

namespace {

constexpr const char* kHelpCaption = "Help";

// "[[Name]]" or "[[Name|shown text]]".
const QRegularExpression& LinkPattern() {
    static const QRegularExpression re(QStringLiteral(R"(\[\[([^\]|]+)(?:\|([^\]]*))?\]\])"));
    return re;
}

QString InlineToHtml(const QString& text, const HelpDocument& doc) {
    QString html;
    qsizetype pos = 0;
    auto it = LinkPattern().globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        html += text.mid(pos, m.capturedStart() - pos).toHtmlEscaped();
        const QString name = m.captured(1).trimmed();
        QString shown = m.captured(2).trimmed();
        if (shown.isEmpty()) {
            const HelpPage* target = doc.Find(name);
            shown = target ? target->title : name;
        }
        html += QStringLiteral("<a href=\"topic:%1\">%2</a>")
                    .arg(QString::fromLatin1(QUrl::toPercentEncoding(name)), shown.toHtmlEscaped());
        pos = m.capturedEnd();
    }
    html += text.mid(pos).toHtmlEscaped();
    return html;
}

}  // namespace

const HelpPage* HelpDocument::Find(const QString& name) const {
    if (name.isEmpty())
        return &contents;
    for (const HelpPage& t : topics)
        if (t.name == name)
            return &t;
    return nullptr;
}

std::optional<HelpDocument> HelpDocument::Parse(const QString& text, QString* error) {
    HelpDocument doc;
    HelpPage* current = nullptr;
    bool haveContents = false;
    const QStringList lines = text.split(QLatin1Char('\n'));
    auto fail = [&](int line, const QString& what) -> std::optional<HelpDocument> {
        if (error)
            *error = QStringLiteral("line %1: %2").arg(line).arg(what);
        return std::nullopt;
    };
    // Pointers into topics must survive later push_backs.
    doc.topics.reserve(static_cast<size_t>(lines.size()));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QStringLiteral("@contents"))) {
            if (haveContents)
                return fail(i + 1, "a second @contents");
            haveContents = true;
            doc.contents.title = line.mid(9).trimmed();
            current = &doc.contents;
            continue;
        }
        if (line.startsWith(QStringLiteral("@topic"))) {
            const QString rest = line.mid(6).trimmed();
            if (rest.isEmpty())
                return fail(i + 1, "@topic without a name");
            const qsizetype blank = rest.indexOf(QLatin1Char(' '));
            HelpPage page;
            page.name = blank < 0 ? rest : rest.left(blank);
            page.title = blank < 0 ? page.name : rest.mid(blank + 1).trimmed();
            if (doc.Find(page.name) && !page.name.isEmpty())
                return fail(i + 1, QStringLiteral("topic %1 given twice").arg(page.name));
            doc.topics.push_back(page);
            current = &doc.topics.back();
            continue;
        }
        if (current)
            current->body << line;
    }
    if (!haveContents && doc.topics.empty())
        return fail(1, "no @contents and no @topic");
    if (!haveContents)
        doc.contents.title = QStringLiteral("Contents");
    return doc;
}

QString HelpPageToHtml(const HelpPage& page, const HelpDocument& doc) {
    QString html = QStringLiteral("<h2>%1</h2>\n").arg(page.title.toHtmlEscaped());
    QString paragraph;
    bool inList = false;
    QString bullet;
    bool hasLink = false;
    auto flushParagraph = [&] {
        if (!paragraph.isEmpty())
            html += QStringLiteral("<p>%1</p>\n").arg(paragraph);
        paragraph.clear();
    };
    auto flushBullet = [&] {
        if (!bullet.isEmpty())
            html += QStringLiteral("<li>%1</li>\n").arg(bullet);
        bullet.clear();
    };
    auto closeList = [&] {
        flushBullet();
        if (inList)
            html += QStringLiteral("</ul>\n");
        inList = false;
    };
    for (const QString& raw : page.body) {
        const QString line = raw.trimmed();
        if (LinkPattern().match(line).hasMatch())
            hasLink = true;
        if (line.isEmpty()) {
            flushParagraph();
            closeList();
        } else if (raw.startsWith(QStringLiteral("== "))) {
            flushParagraph();
            closeList();
            html += QStringLiteral("<h3>%1</h3>\n").arg(InlineToHtml(line.mid(3).trimmed(), doc));
        } else if (raw.startsWith(QStringLiteral("* "))) {
            flushParagraph();
            flushBullet();
            if (!inList)
                html += QStringLiteral("<ul>\n");
            inList = true;
            bullet = InlineToHtml(line.mid(2).trimmed(), doc);
        } else if (inList) {
            // A continuation line of the bullet above.
            bullet += QLatin1Char(' ') + InlineToHtml(line, doc);
        } else {
            if (!paragraph.isEmpty())
                paragraph += QLatin1Char(' ');
            paragraph += InlineToHtml(line, doc);
        }
    }
    flushParagraph();
    closeList();
    // A contents page without links of its own still leads to every topic.
    if (page.name.isEmpty() && !hasLink && !doc.topics.empty()) {
        html += QStringLiteral("<ul>\n");
        for (const HelpPage& t : doc.topics)
            html += QStringLiteral("<li><a href=\"topic:%1\">%2</a></li>\n")
                        .arg(QString::fromLatin1(QUrl::toPercentEncoding(t.name)),
                             t.title.toHtmlEscaped());
        html += QStringLiteral("</ul>\n");
    }
    return html;
}

Help::Help(Dialogs& dialogs) : dialogs_(dialogs) {}
Help::~Help() {
    delete window_.data();
}

void Help::SetHelpFile(const QString& fileName) {
    fileName_ = fileName;
    doc_.reset();
    loadedPath_.clear();
}

bool Help::Load() {
    if (doc_)
        return true;
    const QString path = FindDataFile(fileName_);
    if (path.isEmpty()) {
        dialogs_.MessageBox(
            QStringLiteral("The help file %1 was not found. It is looked for in:\n%2")
                .arg(fileName_, DataSearchDirs().join(QLatin1Char('\n'))),
            kHelpCaption);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        dialogs_.MessageBox(
            QStringLiteral("The help file %1 could not be read: %2").arg(path, file.errorString()),
            kHelpCaption);
        return false;
    }
    QString error;
    auto doc = HelpDocument::Parse(QString::fromUtf8(file.readAll()), &error);
    if (!doc) {
        dialogs_.MessageBox(
            QStringLiteral("The help file %1 is not a help file (%2).").arg(path, error),
            kHelpCaption);
        return false;
    }
    doc_ = std::move(doc);
    loadedPath_ = path;
    return true;
}

void Help::EnsureWindow() {
    if (window_)
        return;
    window_ = new QWidget(nullptr, kOwnedWindowFlags);
    window_->setObjectName("HelpWindow");
    window_->setWindowTitle(QStringLiteral("Phasewright Help"));
    KeepAboveOwner(*window_);
    auto* layout = new QVBoxLayout(window_.data());
    auto* buttons = new QHBoxLayout;
    auto* contents = new QPushButton(QStringLiteral("Contents"), window_.data());
    contents->setObjectName("HelpContentsButton");
    backButton_ = new QPushButton(QStringLiteral("Back"), window_.data());
    backButton_->setObjectName("HelpBackButton");
    buttons->addWidget(contents);
    buttons->addWidget(backButton_);
    buttons->addStretch();
    layout->addLayout(buttons);
    browser_ = new QTextBrowser(window_.data());
    browser_->setObjectName("HelpBrowser");
    browser_->setOpenLinks(false);
    layout->addWidget(browser_);
    window_->resize(620, 560);
    QObject::connect(contents, &QPushButton::clicked, window_.data(), [this] { ShowContents(); });
    QObject::connect(backButton_, &QPushButton::clicked, window_.data(), [this] { Back(); });
    // Escape closes the viewer, as it closes a dialog.
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), window_.data());
    close->setObjectName("HelpEscapeShortcut");
    QObject::connect(close, &QShortcut::activated, window_.data(), [this] { window_->close(); });
    QObject::connect(browser_, &QTextBrowser::anchorClicked, window_.data(),
                     [this](const QUrl& url) {
                         if (url.scheme() == QLatin1String("topic"))
                             ShowTopic(url.path());
                     });
}

void Help::Show(const QString& name, bool remember) {
    EnsureWindow();
    // A modal dialog blocks every window that is not its own; help asked for from inside one
    // must still scroll and follow links, so the viewer goes under that dialog while it is up.
    // Otherwise it belongs to the owner. Either way the window system keeps it above the window
    // it belongs to, so that a click there does not bury it.
    const bool wasOpen = window_->isVisible();
    QWidget* modal = QApplication::activeModalWidget();
    QWidget* belongsTo = modal && modal != window_ ? modal : owner_.data();
    if (window_->parentWidget() != belongsTo) {
        const QRect geometry = window_->geometry();
        window_->setParent(belongsTo, kOwnedWindowFlags);
        window_->setGeometry(geometry);
    }
    // A closed viewer starts afresh; an open one remembers where the user came from.
    if (!wasOpen)
        history_.clear();
    else if (remember && current_ != name)
        history_.push_back(current_);
    current_ = name;
    const HelpPage* page = doc_->Find(name);
    browser_->setHtml(HelpPageToHtml(*page, *doc_));
    backButton_->setEnabled(!history_.empty());
    window_->setWindowTitle(QStringLiteral("Phasewright Help - %1").arg(page->title));
    window_->show();
    window_->raise();
    window_->activateWindow();
}

bool Help::ShowContents() {
    if (!Load())
        return false;
    Show(QString(), true);
    return true;
}

bool Help::ShowTopic(const QString& name) {
    if (!Load())
        return false;
    if (name.isEmpty() || !doc_->Find(name)) {
        dialogs_.MessageBox(
            QStringLiteral("The help topic \"%1\" is not in %2.").arg(name, fileName_),
            kHelpCaption);
        return false;
    }
    Show(name, true);
    return true;
}

bool Help::Back() {
    if (history_.empty() || !doc_)
        return false;
    const QString previous = history_.back();
    history_.pop_back();
    Show(previous, false);
    return true;
}

QString Help::CurrentTopic() const {
    return current_;
}
QWidget* Help::Window() const {
    return window_.data();
}
QTextBrowser* Help::Browser() const {
    return window_ ? browser_ : nullptr;
}

}  // namespace pw
