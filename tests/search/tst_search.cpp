// The textbook search without windows: visible text, stems, reading queries, lookups on a
// small fixture of pages, missing and damaged index files, and the shipped content's index.
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "search/Index.h"
#include "search/Text.h"

using namespace Search;

namespace {

// The fixture: a handful of pages written as HTML, as the shipped ones are.
QVector<Page> fixturePages() {
    const struct {
        int page;
        const char* html;
    } pages[] = {
        {15,
         "<html><head><title>Почему пингвин?</title><style>p{color:red}</style></head>"
         "<body><h1>Почему пингвин?</h1><p>Линус любил пингвинов. Символ Linux — Tux.</p>"
         "</body></html>"},
        {16,
         "<html><head><title>Linux сегодня</title></head><body><h1>Linux сегодня</h1>"
         "<p>На сервере работает Linux. Фотография пингвина на заставке.</p>"
         "<script>var пингвин = 1;</script></body></html>"},
        {61,
         "<html><head><title>Системные команды</title></head><body><h1>Системные команды</h1>"
         "<p>Командами <code>uname</code> и <code>df</code> узнают о системе.</p>"
         "<pre><code>$ ls -l /etc/fstab\n-rw-r--r-- 1 root root /etc/fstab</code></pre>"
         "<p>Права меняет <b>chmod</b>: <kbd>chmod 644 файл</kbd>.</p></body></html>"},
        {62,
         "<html><head><title>Расширенные команды</title></head><body>"
         "<h1>Расширенные команды</h1><p>Ещё одна команда: <code>ls</code> без ключей "
         "показывает файлы; ключ -a показывает скрытые. Ёлка и елка. NEAR и AND — просто "
         "слова.</p><!-- chmod в комментарии не виден --></body></html>"},
        {71,
         "<html><body><h1>Файловый сервер</h1><p>Samba раздаёт файлы; путь к ресурсу "
         "пишут как share/docs.</p></body></html>"},
    };
    QVector<Page> out;
    for (const auto& p : pages) {
        const PageText t = visibleText(QString::fromUtf8(p.html));
        out.append(
            {p.page, t.title.isEmpty() ? QStringLiteral("Файловый сервер") : t.title, t.body});
    }
    return out;
}

QList<int> pagesOf(const Answer& a) {
    QList<int> out;
    for (const Hit& h : a.hits) out << h.page;
    return out;
}

}  // namespace

class TestSearch : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QString file_;
    Index index_;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        file_ = dir_.filePath("search.idx");
        build(file_, fixturePages());
        QVERIFY2(index_.open(file_), qPrintable(index_.error()));
        QCOMPARE(index_.pageCount(), 5);
    }

    void visibleTextOfPage() {
        const PageText t = visibleText(QStringLiteral(
            "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Права &amp; "
            "владельцы</title><style>h1 { color: red }</style><script>alert('x')</script>"
            "</head><body><h1>Заголовок</h1><!-- скрыто --><p>Команда <b>ls</b>&nbsp;-l "
            "и <code>/etc/fstab</code>.</p><svg><text>рисунок</text></svg>"
            "<pre>$ chmod&#32;644 &lt;файл&gt;</pre><ul><li>один</li><li>два</li></ul>"
            "<img alt=\"подпись\" src=\"a.png\"></body></html>"));
        QCOMPARE(t.title, QStringLiteral("Права & владельцы"));
        QCOMPARE(t.body, QStringLiteral("Заголовок\nКоманда ls -l и /etc/fstab.\n"
                                        "$ chmod 644 <файл>\nодин\nдва"));
    }

    void stems_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::newRow("пингвина/пингвин") << "пингвина"
                                          << "пингвин";
        QTest::newRow("командами/команда") << "командами"
                                           << "команда";
        QTest::newRow("case") << "ПИНГВИНОВ"
                              << "пингвин";
        QTest::newRow("ё is е") << "Ёлка"
                                << "елка";
        QTest::newRow("stress mark") << "за\u0301мок"
                                     << "замок";
        QTest::newRow("English") << "servers"
                                 << "server";
        QTest::newRow("English -ing") << "mounting"
                                      << "mount";
    }
    void stems() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        const QVector<Token> ta = tokens(a), tb = tokens(b);
        QCOMPARE(ta.size(), 1);
        QCOMPARE(tb.size(), 1);
        QCOMPARE(ta[0].stem, tb[0].stem);
    }

    void tokenPlaces() {
        const QString text = QStringLiteral("$ ls -l /etc/fstab, ext4");
        QStringList words, stems;
        for (const Token& t : tokens(text)) {
            words << text.mid(t.start, t.length);
            stems << t.stem;
        }
        QCOMPARE(words, QStringList({"ls", "l", "etc", "fstab", "ext4"}));
        QCOMPARE(stems, QStringList({"ls", "l", "etc", "fstab", "ext4"}));
    }

    // What reaches the engine is only quoted stems joined by AND, whatever was typed.
    void queries_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expression");  // "" when the query is refused
        QTest::addColumn<QString>("problem");
        const QString empty = "Введите слово или фразу для поиска";
        QTest::newRow("empty") << ""
                               << "" << empty;
        QTest::newRow("blanks") << "   \t "
                                << "" << empty;
        QTest::newRow("lone quote") << "\""
                                    << "" << empty;
        QTest::newRow("punctuation only") << "-*:^()"
                                          << "" << empty;
        QTest::newRow("two words") << "Пингвина Linux"
                                   << "\"пингвин\" AND \"linux\""
                                   << "";
        QTest::newRow("phrase") << "\"символ Linux\""
                                << "\"символ linux\""
                                << "";
        QTest::newRow("guillemets") << "«символ Linux»"
                                    << "\"символ linux\""
                                    << "";
        QTest::newRow("unclosed phrase") << "tux \"символ Linux"
                                         << "\"tux\" AND \"символ linux\""
                                         << "";
        QTest::newRow("command with option") << "ls -l"
                                             << "\"ls l\""
                                             << "";
        QTest::newRow("path") << "/etc/fstab"
                              << "\"etc fstab\""
                              << "";
        // A phrase is no command: the option after it is a term of its own.
        QTest::newRow("option after phrase") << "\"фраза\" -l"
                                             << "\"фраз\" AND \"l\""
                                             << "";
        QTest::newRow("option first") << "-l ls"
                                      << "\"l\" AND \"ls\""
                                      << "";
        QTest::newRow("NEAR") << "NEAR(линус пингвин, 2)"
                              << "\"near линус\" AND \"пингвин\" AND \"2\""
                              << "";
        QTest::newRow("prefix star") << "пингв*"
                                     << "\"пингв\""
                                     << "";
        QTest::newRow("minus") << "linux -пингвин"
                               << "\"linux пингвин\""
                               << "";
        QTest::newRow("column filter") << "title:пингвин"
                                       << "\"titl пингвин\""
                                       << "";
        QTest::newRow("caret") << "^линус"
                               << "\"линус\""
                               << "";
        QTest::newRow("boolean words") << "(tux OR linux) AND NOT windows"
                                       << "\"tux\" AND \"or\" AND \"linux\" AND \"and\" AND "
                                          "\"not\" AND \"window\""
                                       << "";
        QTest::newRow("repeated word") << "пингвин пингвина"
                                       << "\"пингвин\""
                                       << "";
        QTest::newRow("1000 characters")
            << QString(1000, QChar(0x0430)) << "\"" + stem(QString(1000, QChar(0x0430))) + "\""
            << "";
        QTest::newRow("1001 characters") << QString(1001, 'a') << ""
                                         << "Слишком длинный запрос: не больше 1000 знаков";
        QStringList many;
        for (int i = 0; i < 40; ++i) many << "w" + QString::number(i);
        QTest::newRow("40 words") << many.join(' ') << ""
                                  << "Слишком много слов в запросе: не больше 32";
    }
    void queries() {
        QFETCH(QString, typed);
        QFETCH(QString, expression);
        QFETCH(QString, problem);
        const Query q = parse(typed);
        QCOMPARE(q.problem, problem);
        QCOMPARE(problem.isEmpty() ? matchExpression(q.terms) : QString(), expression);
    }

    // Lookups on the fixture: the pages found, in any order (ranking is checked below).
    void lookups_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QList<int>>("pages");
        QTest::newRow("word form") << "пингвина" << QList<int>{15, 16};
        QTest::newRow("word form, title") << "командами" << QList<int>{61, 62};
        QTest::newRow("all words must occur") << "пингвин сервер" << QList<int>{16};
        QTest::newRow("no such word") << "дельфин" << QList<int>{};
        QTest::newRow("phrase in order") << "\"символ linux\"" << QList<int>{15};
        QTest::newRow("phrase out of order") << "\"linux символ\"" << QList<int>{};
        QTest::newRow("command with option") << "ls -l" << QList<int>{61};
        QTest::newRow("command alone") << "ls" << QList<int>{61, 62};
        QTest::newRow("path") << "/etc/fstab" << QList<int>{61};
        QTest::newRow("path with other punctuation") << "etc.fstab" << QList<int>{61};
        QTest::newRow("chmod, not in a comment") << "CHMOD" << QList<int>{61};
        QTest::newRow("not in a script") << "var" << QList<int>{};
        QTest::newRow("ё and е") << "ёлка" << QList<int>{62};
        QTest::newRow("operators are words") << "NEAR AND" << QList<int>{62};
        QTest::newRow("star is punctuation") << "пингвин*" << QList<int>{15, 16};
        QTest::newRow("column filter is a word") << "title:linux" << QList<int>{};
        QTest::newRow("slash path without tree title") << "share/docs" << QList<int>{71};
    }
    void lookups() {
        QFETCH(QString, typed);
        QFETCH(QList<int>, pages);
        const Answer a = index_.find(typed);
        QCOMPARE(a.message, QString());
        QList<int> found = pagesOf(a);
        std::sort(found.begin(), found.end());
        QCOMPARE(found, pages);
    }

    // A page with every term in its title comes before pages that have them in the body
    // only, even where the body has them more often.
    void titleHitsFirst() {
        QTemporaryDir d;
        const QString file = d.filePath("rank.idx");
        build(file, {{11, "Что такое Linux?", "пингвин пингвин пингвин пингвин сервер"},
                     {12, "Сервер и пингвин", "Текст без этих слов, но длинный, очень длинный."},
                     {13, "Сервер", "пингвин"}});
        Index idx;
        QVERIFY(idx.open(file));
        QCOMPARE(pagesOf(idx.find("пингвин сервер")), QList<int>({12, 13, 11}));
        QCOMPARE(pagesOf(idx.find("пингвины")).value(0), 12);
    }

    void badQueriesGiveMessages_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << ""
                               << "Введите слово или фразу для поиска";
        QTest::newRow("lone quote") << "\""
                                    << "Введите слово или фразу для поиска";
        QTest::newRow("too long") << QString(1001, QChar(0x0431))
                                  << "Слишком длинный запрос: не больше 1000 знаков";
    }
    void badQueriesGiveMessages() {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        const Answer a = index_.find(typed);
        QCOMPARE(a.message, message);
        QVERIFY(a.hits.isEmpty());
    }

    void hitDetails() {
        Answer a = index_.find("пингвина");
        QCOMPARE(a.hits.size(), 2);
        QCOMPARE(a.hits[0].title, QStringLiteral("Почему пингвин?"));
        QVERIFY(a.hits[0].inTitle);
        QVERIFY(!a.hits[1].inTitle);
        // The words as the page writes them, for the highlight.
        QCOMPARE(a.hits[0].words, QStringList({"пингвин", "пингвинов"}));
        // Not the heading that repeats the title, but the text below it.
        QCOMPARE(a.hits[0].snippet, QStringLiteral("Линус любил пингвинов. Символ Linux — Tux."));
        QCOMPARE(index_.find("почему").hits.value(0).snippet,
                 QStringLiteral("Линус любил пингвинов. Символ Linux — Tux."));
        QCOMPARE(a.hits[1].snippet,
                 QStringLiteral("На сервере работает Linux. Фотография пингвина на заставке."));

        a = index_.find("ls -l");
        QCOMPARE(a.hits.size(), 1);
        QCOMPARE(a.hits[0].snippet, QStringLiteral("$ ls -l /etc/fstab"));
        QCOMPARE(a.hits[0].words, QStringList({"ls -l"}));
        QCOMPARE(index_.find("ETC/FSTAB").hits.value(0).words, QStringList({"etc/fstab"}));
    }

    void longBodySnippetIsCut() {
        QTemporaryDir d;
        const QString file = d.filePath("long.idx");
        QString body;
        for (int i = 0; i < 60; ++i) body += "слово" + QString::number(i) + " ";
        body += "пингвин";
        for (int i = 0; i < 60; ++i) body += " текст" + QString::number(i);
        build(file, {{10, "Глава", body}});
        Index idx;
        QVERIFY(idx.open(file));
        const Answer a = idx.find("пингвином");
        QCOMPARE(a.hits.size(), 1);
        const QString s = a.hits[0].snippet;
        QVERIFY2(s.startsWith(QChar(0x2026)) && s.endsWith(QChar(0x2026)), qPrintable(s));
        QVERIFY2(s.contains(" пингвин "), qPrintable(s));
        QVERIFY2(s.size() < 230, qPrintable(s));
        // Cut at blanks, never inside a word.
        QVERIFY2(s.mid(1, 5) == "слово" && s.chopped(1).section(' ', -1).startsWith("текст"),
                 qPrintable(s));
    }

    void unavailableIndex_data() {
        QTest::addColumn<QByteArray>("contents");  // "-" for no file at all
        QTest::addColumn<QString>("why");
        QTest::newRow("missing") << QByteArray("-") << "нет файла индекса";
        QTest::newRow("empty file") << QByteArray() << "повреждён";
        QTest::newRow("not a database") << QByteArray(4096, 'x') << "повреждён";
        QTest::newRow("truncated") << QByteArray("half") << "повреждён";
        QTest::newRow("pages overwritten") << QByteArray("scribbled") << "повреждён";
    }
    void unavailableIndex() {
        QFETCH(QByteArray, contents);
        QFETCH(QString, why);
        QTemporaryDir d;
        const QString file = d.filePath("search.idx");
        if (contents == "half" || contents == "scribbled") {
            QFile f(file_);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QByteArray good = f.readAll();
            if (contents == "half") {
                good.truncate(good.size() / 2);
            } else {
                // Every page after the first two filled with noise, the header left whole.
                for (qsizetype i = 8192; i < good.size(); ++i) good[i] = char(i * 31 + 7);
            }
            contents = good;
        }
        if (contents != "-") {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(contents);
        }
        Index idx;
        QVERIFY(!idx.open(file));
        QVERIFY2(idx.error().startsWith("Поиск недоступен: ") && idx.error().contains(why),
                 qPrintable(idx.error()));
        const Answer a = idx.find("пингвин");
        QVERIFY(a.hits.isEmpty());
        QCOMPARE(a.message, idx.error());
    }

    void indexFileIsReadOnly() {
        QFile::Permissions p = QFile::permissions(file_);
        QVERIFY(p & QFile::ReadOwner);
        QVERIFY(!(p & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther)));
        // Rebuilding over a read-only index replaces it.
        build(file_, fixturePages().mid(0, 2));
        Index idx;
        QVERIFY(idx.open(file_));
        QCOMPARE(idx.pageCount(), 2);
        build(file_, fixturePages());
    }

    // The index the build made from the shipped pages, with the tree's titles.
    void shippedContent_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("first");         // the best page
        QTest::addColumn<QList<int>>("among");  // pages that must be found too
        QTest::newRow("пингвина") << "пингвина" << 15 << QList<int>{};
        QTest::newRow("chmod") << "chmod" << 57 << QList<int>{64};
        QTest::newRow("/etc/fstab") << "/etc/fstab" << 55 << QList<int>{};
        QTest::newRow("ls -l") << "ls -l" << -1 << QList<int>{43, 57, 62, 63};
        QTest::newRow("командами") << "командами" << 60 << QList<int>{61, 62, 63, 64};
        QTest::newRow("Postfix") << "почтового сервера postfix" << 72 << QList<int>{};
    }
    void shippedContent() {
        QFETCH(QString, typed);
        QFETCH(int, first);
        QFETCH(QList<int>, among);
        Index idx;
        QVERIFY2(idx.open(Index::fileIn(TRIVESTA_BINARY_DIR)), qPrintable(idx.error()));
        QCOMPARE(idx.pageCount(), 60);
        const Answer a = idx.find(typed);
        QCOMPARE(a.message, QString());
        QVERIFY(!a.hits.isEmpty());
        if (first >= 0) QCOMPARE(a.hits[0].page, first);
        for (int p : among) QVERIFY2(pagesOf(a).contains(p), qPrintable(QString::number(p)));
        for (const Hit& h : a.hits) QVERIFY(!h.snippet.isEmpty() && !h.words.isEmpty());
    }

    void builderOnShippedContent() {
        QTemporaryDir d;
        const QString out = d.filePath("search.idx");
        QElapsedTimer t;
        t.start();
        QProcess p;
        p.start(TRIVESTA_BINARY_DIR "/tools/mkindex",
                {"--content", TRIVESTA_SOURCE_DIR "/content", "--out", out});
        QVERIFY(p.waitForFinished(10000));
        const qint64 ms = t.elapsed();
        QCOMPARE(p.exitCode(), 0);
        QVERIFY2(ms < 2000, qPrintable(QString::number(ms)));
        qInfo("index of the shipped pages built in %lld ms", ms);
        Index idx;
        QVERIFY(idx.open(out));
        QCOMPARE(idx.pageCount(), 60);
        // The tree's title names the page.
        QCOMPARE(idx.find("Черный квадрат").hits.value(0).title,
                 QStringLiteral("\"Черный квадрат\""));
    }
};

QTEST_GUILESS_MAIN(TestSearch)
#include "tst_search.moc"
