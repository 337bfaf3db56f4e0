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
    QStringList buttons;  // as shown, e.g. {"&Yes", "&No"}
    Icon icon = Icon::None;
    QString detail;  // a second line under the text, or empty
};

// The box a call shows, before it is shown (what a responder receives).
Box boxFor(Kind kind, const QString& text);
// The text as the box displays it: a carriage return becomes a line break.
QString displayText(const QString& text);

// Answers are the index of the button pressed in Box::buttons.
using Responder = std::function<int(const Box&)>;
void setResponder(Responder r);  // tests; an empty responder restores real boxes

void info(const QString& text);  // "Information", OK
void info(const QString& text, const QString& detail);
bool confirm(const QString& text);  // "Confirm", &Yes / &No; true for Yes
void plain(const QString& text);    // captioned "Тривеста", OK
void plain(const QString& text, const QString& detail);
void error(const QString& text);  // critical, captioned "Тривеста", OK
bool confirmDelete();             // "Delete record?", "Confirm", OK / Cancel

}  // namespace Msg
