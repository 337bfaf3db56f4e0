// The content checks' HTML tokenizer.
#include "support/HtmlScan.h"

#include <QRegularExpression>
#include <QSet>

namespace HtmlScan {

bool Element::hasClass(const QString& c) const {
    return attr.value("class").split(' ', Qt::SkipEmptyParts).contains(c);
}

QString decodeEntities(QString s) {
    s.replace("&nbsp;", " ").replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"");
    return s.replace("&amp;", "&");
}

QString plainText(const QString& html) {
    static const QRegularExpression tag("<[^>]*>");
    QString s = html;
    s.remove(tag);
    return decodeEntities(s).simplified();
}

QString Page::first(const QString& name) const {
    const Element* e = firstOf(name);
    return e ? e->text : QString();
}

const Element* Page::firstOf(const QString& name) const {
    for (const Element& e : elements)
        if (e.name == name) return &e;
    return nullptr;
}

bool Page::inside(int element, int ancestor) const {
    for (int p = elements[element].parent; p >= 0; p = elements[p].parent)
        if (p == ancestor) return true;
    return false;
}

QList<int> Page::find(const QString& name, const QString& cls, int within) const {
    QList<int> out;
    for (int i = 0; i < elements.size(); ++i) {
        const Element& e = elements[i];
        if (e.name != name || (!cls.isEmpty() && !e.hasClass(cls))) continue;
        if (within >= 0 && !inside(i, within)) continue;
        out << i;
    }
    return out;
}

Page parse(const QString& text) {
    static const QSet<QString> kVoid = {"area",  "base", "br",   "col",    "embed", "hr", "img",
                                        "input", "link", "meta", "source", "track", "wbr"};
    static const QRegularExpression nameRe("[A-Za-z][A-Za-z0-9-]*");
    static const QRegularExpression attrRe(
        R"re(([A-Za-z_:][-A-Za-z0-9_:.]*)(?:\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s"'>]+)))?)re");
    Page p;
    struct Open {
        int index;
        qsizetype body;  // where its content starts
    };
    QList<Open> stack;
    qsizetype i = 0;
    auto lineAt = [&](qsizetype pos) { return int(text.left(pos).count('\n')) + 1; };
    auto fail = [&](qsizetype pos, const QString& what) {
        p.error = QString("строка %1: %2").arg(lineAt(pos)).arg(what);
    };
    while (p.error.isEmpty()) {
        const qsizetype lt = text.indexOf('<', i);
        if (lt < 0) break;
        if (text.mid(lt, 4) == "<!--" || text.mid(lt, 2) == "<!") {
            const bool comment = text.mid(lt, 4) == "<!--";
            const qsizetype end = text.indexOf(comment ? "-->" : ">", lt + 2);
            if (end < 0) {
                fail(lt, comment ? "незакрытый комментарий" : "незакрытое объявление");
                break;
            }
            i = end + (comment ? 3 : 1);
            continue;
        }
        const bool closing = text.mid(lt, 2) == "</";
        const qsizetype nameFrom = lt + (closing ? 2 : 1);
        const auto m = nameRe.match(text, nameFrom, QRegularExpression::NormalMatch,
                                    QRegularExpression::AnchorAtOffsetMatchOption);
        if (!m.hasMatch()) {
            fail(lt, "знак «<» не начинает тег (нужно &lt;)");
            break;
        }
        const QString name = m.captured(0).toLower();
        // The tag ends at the first '>' outside quotes.
        qsizetype end = m.capturedEnd();
        QChar quote;
        for (; end < text.size(); ++end) {
            const QChar c = text[end];
            if (!quote.isNull()) {
                if (c == quote) quote = QChar();
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            }
        }
        if (end >= text.size()) {
            fail(lt, "тег <" + name + "> не закрыт знаком «>»");
            break;
        }
        const QString inner = text.mid(m.capturedEnd(), end - m.capturedEnd());
        i = end + 1;
        if (closing) {
            if (stack.isEmpty() || p.elements[stack.last().index].name != name) {
                fail(lt, QString("закрывающий </%1>, а открыт <%2>")
                             .arg(name, stack.isEmpty() ? QString("ничего")
                                                        : p.elements[stack.last().index].name));
                break;
            }
            const Open o = stack.takeLast();
            Element& e = p.elements[o.index];
            e.text = plainText(text.mid(o.body, lt - o.body));
            e.from = o.body;
            e.to = lt;
            continue;
        }
        Element e;
        e.name = name;
        e.line = lineAt(lt);
        e.parent = stack.isEmpty() ? -1 : stack.last().index;
        for (auto it = attrRe.globalMatch(inner); it.hasNext();) {
            const auto a = it.next();
            const QString key = a.captured(1).toLower();
            const QString value = decodeEntities(a.captured(2) + a.captured(3) + a.captured(4));
            e.attr.insert(key, value);
            if (key == "href" || key == "src") p.links << value;
        }
        if (name == "meta" && e.attr.value("charset").compare("utf-8", Qt::CaseInsensitive) == 0)
            for (const Open& o : std::as_const(stack))
                if (p.elements[o.index].name == "head") p.charsetInHead = true;
        const int index = int(p.elements.size());
        p.elements << e;
        if (kVoid.contains(name)) continue;
        if (inner.trimmed().endsWith('/')) {
            bool inSvg = false;
            for (const Open& o : std::as_const(stack))
                inSvg = inSvg || p.elements[o.index].name == "svg";
            if (!inSvg) {
                fail(lt, "«/>» у элемента <" + name + ">, который так не закрывается");
                break;
            }
            continue;
        }
        stack << Open{index, i};
        if (name == "script" || name == "style") {
            const qsizetype close = text.indexOf("</" + name, i, Qt::CaseInsensitive);
            if (close < 0) {
                fail(lt, "не закрыт <" + name + ">");
                break;
            }
            i = close;
        }
    }
    if (p.error.isEmpty() && !stack.isEmpty()) {
        QStringList open;
        for (const Open& o : std::as_const(stack)) open << p.elements[o.index].name;
        p.error = "не закрыты: <" + open.join("> <") + ">";
    }
    return p;
}

}  // namespace HtmlScan
