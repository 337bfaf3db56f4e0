// Every modal box of the program goes through here, so a test can answer it in advance.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace Msg {

enum class Kind { Information, Confirmation, Plain, Error, DeleteRecord };
enum class Icon { None, Information, Question, Critical };

struct Box {
    Kind kind;
    QString caption;
    QString text;
    QStringList buttons;  // as shown, e.g. {"&Да", "&Нет"}
    Icon icon = Icon::None;
    QString detail = {};  // a second line under the text, or empty
    int escape = -1;      // the button that Escape or the close box means; -1: the last
    // Keys do nothing for this long after the box appears: typing meant for the window
    // before it does not press a button unseen.
    int keysIgnoredMs = 0;
};

// The box a call shows, before it is shown (what a responder receives).
Box boxFor(Kind kind, const QString& text);
// The text as the box displays it: a carriage return becomes a line break.
QString displayText(const QString& text);

// Answers are the index of the button pressed in Box::buttons.
using Responder = std::function<int(const Box&)>;
void setResponder(Responder r);  // tests; an empty responder restores real boxes

void info(const QString& text);  // "Информация", OK
// The same with a second line under the text.
void info(const QString& text, const QString& detail);
bool confirm(const QString& text);  // "Подтверждение", &Да / &Нет; true for Да
// An information box with a second button beside OK; true when that one was pressed.
bool infoOr(const QString& text, const QString& other);
void plain(const QString& text, int keysIgnoredMs = 0);  // captioned "Тривеста", OK
void error(const QString& text);  // critical, captioned "Тривеста", OK
bool confirmDelete();  // "Удалить запись?", "Подтверждение", OK / Отмена

}  // namespace Msg
