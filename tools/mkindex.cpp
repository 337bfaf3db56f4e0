// mkindex: builds the textbook's search index from the numbered pages of a content folder.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStringConverter>
#include <QTextStream>
#include <cstdio>

#include "data/Errors.h"
#include "search/Index.h"
#include "textbook/PageMap.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString content, out;
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--content") content = args[i + 1];
        if (args[i] == "--out") out = args[i + 1];
    }
    if (content.isEmpty() || out.isEmpty()) {
        std::fprintf(stderr, "usage: mkindex --content DIR --out FILE\n");
        return 2;
    }
    QElapsedTimer timer;
    timer.start();
    // The tree's titles name the pages; a page the tree does not list keeps its own title.
    QHash<int, QString> titles;
    for (const PageMap::Node& n : PageMap::nodes()) titles.insert(n.page, n.text);

    static const QRegularExpression numbered("^(\\d+)\\.html$");
    QVector<Search::Page> pages;
    const QStringList files = QDir(content).entryList({"*.html"}, QDir::Files, QDir::Name);
    for (const QString& name : files) {
        const QRegularExpressionMatch m = numbered.match(name);
        if (!m.hasMatch()) continue;
        QFile f(QDir(content).filePath(name));
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "mkindex: cannot read %s\n", qPrintable(f.fileName()));
            return 1;
        }
        const Search::PageText text = Search::visibleText(QString::fromUtf8(f.readAll()));
        const int page = m.captured(1).toInt();
        pages.append({page, titles.value(page, text.title), text.body});
    }
    if (pages.isEmpty()) {
        std::fprintf(stderr, "mkindex: no numbered pages in %s\n", qPrintable(content));
        return 1;
    }
    try {
        Search::build(out, pages);
    } catch (const AppError& e) {
        std::fprintf(stderr, "mkindex: %s\n", e.what());
        return 1;
    }
    std::printf("mkindex: %lld pages indexed in %lld ms\n", static_cast<long long>(pages.size()),
                static_cast<long long>(timer.elapsed()));
    return 0;
}
