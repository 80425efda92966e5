#include "ui/common/Widgets.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <string>

#include "ui/common/AppServices.h"
#include "ui/common/EditEntry.h"

namespace pw::ui {

QFont FormFont() {
    QFont f("MS Sans Serif");
    f.setPixelSize(11);
    return f;
}

QFont ArialBold(int pixelSize) {
    QFont f("Arial");
    f.setPixelSize(pixelSize);
    f.setBold(true);
    return f;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, const QFont& font) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setFont(font);
    return l;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setFont(FormFont());
    LimitEditToSlot(e);
    return e;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setFont(ArialBold(13));
    b->setAutoDefault(false);
    return b;
}

QRadioButton* MakeRadio(QWidget* parent, const char* name, const QString& text) {
    auto* r = new QRadioButton(text, parent);
    r->setObjectName(name);
    r->setFont(ArialBold(13));
    return r;
}

QGroupBox* MakeGroup(QWidget* parent, const char* name) {
    auto* g = new QGroupBox(parent);
    g->setObjectName(name);
    return g;
}

QFrame* MakePanel(QWidget* parent, const char* name) {
    auto* p = new QFrame(parent);
    p->setObjectName(name);
    p->setFrameShape(QFrame::Panel);
    p->setFrameShadow(QFrame::Raised);
    p->setLineWidth(1);
    return p;
}

QPlainTextEdit* MakeMemo(QWidget* parent, const char* name) {
    auto* m = new QPlainTextEdit(parent);
    m->setObjectName(name);
    m->setReadOnly(true);
    m->setFont(FormFont());
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    // A read-only memo has no use for a tab character: Tab moves on to the next control.
    m->setTabChangesFocus(true);
    QPalette pal = m->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Button));
    m->setPalette(pal);
    return m;
}

void SetMemoText(QPlainTextEdit* memo, const std::string& text) {
    QString t = QString::fromStdString(text);
    t.replace("\r\n", "\n");
    // A text that ends in a line break leaves no empty line behind it in the memo.
    if (t.endsWith('\n'))
        t.chop(1);
    memo->setPlainText(t);
}

void Place(QWidget* w, double left, double top, double width, double height) {
    const QWidget* p = w->parentWidget();
    PlaceFrac(w, p->width(), p->height(), left, top, width, height);
}

}  // namespace pw::ui
