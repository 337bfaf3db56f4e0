// One HTML tokenizer for the content checks: the pages must close every element in order,
// and the checks ask about elements, their attributes, their text and what encloses them.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace HtmlScan {

struct Element {
    QString name;                  // lower case
    QHash<QString, QString> attr;  // attribute → value (entities decoded); bare ones map to ""
    QString text;                  // plain text of the element's content
    int parent = -1;               // index of the enclosing element, -1 at the top
    int line = 0;                  // line of the opening tag
    qsizetype from = -1, to = -1;  // the content in the page's text: [from, to)
    bool hasClass(const QString& c) const;
};

struct Page {
    QString error;            // empty when the page parses
    QList<Element> elements;  // every element in the order its opening tag comes
    QStringList links;        // every href and src value, in order
    bool charsetInHead = false;

    // Text of the first element of that name, a null string when there is none.
    QString first(const QString& name) const;
    // The first element of that name, or nullptr.
    const Element* firstOf(const QString& name) const;
    // Indices of the elements of that name (and class, when given) inside element `within`
    // (-1: the whole page).
    QList<int> find(const QString& name, const QString& cls = {}, int within = -1) const;
    bool inside(int element, int ancestor) const;
};

// Every non-void element must be closed in order; "/>" is allowed on void elements and
// inside inline SVG; a "<" that starts no tag is an error; script and style bodies are raw.
Page parse(const QString& html);

// The visible text of an HTML fragment: tags dropped, the usual entities decoded, blanks
// run together.
QString plainText(const QString& html);
QString decodeEntities(QString s);

}  // namespace HtmlScan
