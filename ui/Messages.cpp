// Message boxes: the fixed captions, icons and buttons of each kind, shown through
// QMessageBox or answered by a test's responder.
#include "ui/Messages.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "ui/Application.h"

namespace Msg {

namespace {
Responder responder;

QMessageBox::Icon toQt(Icon i) {
    switch (i) {
        case Icon::Information:
            return QMessageBox::Information;
        case Icon::Question:
            return QMessageBox::Question;
        case Icon::Critical:
            return QMessageBox::Critical;
        case Icon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

// Index of the button pressed; a box closed without a button counts as its last button
// (No, Cancel, or the only OK).
int ask(const Box& b) {
    if (responder) return responder(b);
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(b.caption);
    box.setTextFormat(Qt::PlainText);
    box.setText(displayText(b.text));
    box.setIcon(toQt(b.icon));
    if (!b.detail.isEmpty()) box.setInformativeText(b.detail);
    QList<QPushButton*> buttons;
    for (int i = 0; i < b.buttons.size(); ++i) {
        const bool last = i == b.buttons.size() - 1;
        // One role for all keeps them in the given order whatever the desktop's layout.
        QPushButton* p = box.addButton(b.buttons[i], QMessageBox::ActionRole);
        buttons << p;
        if (last) box.setEscapeButton(p);
    }
    if (!buttons.isEmpty()) box.setDefaultButton(buttons.first());
    box.exec();
    const int i = buttons.indexOf(qobject_cast<QPushButton*>(box.clickedButton()));
    return i < 0 ? int(buttons.size()) - 1 : i;
}
}  // namespace

Box boxFor(Kind kind, const QString& text) {
    switch (kind) {
        case Kind::Information:
            return {kind, "Information", text, {"OK"}, Icon::Information, {}};
        case Kind::Confirmation:
            return {kind, "Confirm", text, {"&Yes", "&No"}, Icon::Question, {}};
        case Kind::Plain:
            return {kind, kAppTitle, text, {"OK"}, Icon::None, {}};
        case Kind::Error:
            return {kind, kAppTitle, text, {"OK"}, Icon::Critical, {}};
        case Kind::DeleteRecord:
            return {kind, "Confirm", "Delete record?", {"OK", "Cancel"}, Icon::Question, {}};
    }
    return {kind, kAppTitle, text, {"OK"}, Icon::None, {}};
}

QString displayText(const QString& text) {
    QString t = text;
    t.replace("\r\n", "\n");
    t.replace('\r', '\n');
    return t;
}

void setResponder(Responder r) {
    responder = std::move(r);
}

void info(const QString& text) {
    ask(boxFor(Kind::Information, text));
}
void info(const QString& text, const QString& detail) {
    Box b = boxFor(Kind::Information, text);
    b.detail = detail;
    ask(b);
}
bool confirm(const QString& text) {
    return ask(boxFor(Kind::Confirmation, text)) == 0;
}
void plain(const QString& text) {
    ask(boxFor(Kind::Plain, text));
}
void plain(const QString& text, const QString& detail) {
    Box b = boxFor(Kind::Plain, text);
    b.detail = detail;
    ask(b);
}
void error(const QString& text) {
    ask(boxFor(Kind::Error, text));
}
bool confirmDelete() {
    return ask(boxFor(Kind::DeleteRecord, QString())) == 0;
}

}  // namespace Msg
