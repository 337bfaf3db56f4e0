// The search window of the textbook driven by control name: Ctrl+F and the search field,
// results best first, closed chapters marked and leading to the access page, the page opened
// with its words marked, bad queries and a missing index shown as messages.
#include <QShortcut>

#include "support/TestEnv.h"
#include "textbook/BookSearch.h"
#include "textbook/Unit7.h"
#include "ui/Session.h"
#include "widgets/Skin.h"

namespace {

// A learner with chapters up to `progress` open, the textbook shown over the build's content
// (which holds the index the build made).
bool start(TestEnv& env, int progress) {
    const int id = env.addAccount("learner", "secret", progress);
    env.start();
    Session::current().user = {id, 0, progress};
    path = QStringLiteral(TRIVESTA_BINARY_DIR);
    Book->Show();
    return QTest::qWaitForWindowActive(Book);
}

TBookSearch* typeQuery(const QString& text) {
    TBookSearch* s = Book->searchWindow();
    if (!s->isVisible()) QTest::keyClick(Book, Qt::Key_F, Qt::ControlModifier);
    // Typed text is set directly: QTest types ASCII keys only.
    s->query->setText(text);
    QTest::keyClick(s->query, Qt::Key_Return);
    return s;
}

QList<int> pages(TBookSearch* s) {
    QList<int> out;
    for (int i = 0; i < s->results->count(); ++i)
        out << s->results->item(i)->data(TBookSearch::PageRole).toInt();
    return out;
}

QString lastLoad() {
    return Book->browser->navigations.value(Book->browser->navigations.size() - 1);
}

}  // namespace

class TestBookSearch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { Skin::apply(*qApp); }

    void ctrlFOpensTheWindow() {
        TestEnv env;
        QVERIFY(start(env, 8));
        QTest::keyClick(Book, Qt::Key_F, Qt::ControlModifier);
        TBookSearch* s = Book->findChild<TBookSearch*>("BookSearch");
        QVERIFY(s);
        QVERIFY(s->isVisible());
        QCOMPARE(s->windowTitle(), QStringLiteral("Поиск по учебнику"));
        QVERIFY(s->isWindow());
        QVERIFY(s->findChild<QLineEdit*>("query"));
        QVERIFY(s->findChild<QListWidget*>("results"));
        QVERIFY(s->findChild<QPushButton*>("findButton"));
        QCOMPARE(s->results->count(), 0);
        // Escape closes it; the textbook stays.
        QApplication::setActiveWindow(s);  // the offscreen platform leaves the textbook active
        QVERIFY(QTest::qWaitForWindowActive(s));
        QCOMPARE(QApplication::focusWidget(), s->query);
        QTest::keyClick(s->query, Qt::Key_Escape);
        QVERIFY(!s->isVisible());
        QVERIFY(Book->isVisible());
    }

    // The field stands in free space and moves nothing of the window.
    void searchFieldInFreeSpace() {
        TestEnv env;
        QVERIFY(start(env, 8));
        QCOMPARE(Book->searchEdit->geometry(), QRect(400, 592, 121, 25));
        for (QWidget* w : Book->findChildren<QWidget*>()) {
            if (w == Book->searchEdit || w->parentWidget() != Book || w->isHidden()) continue;
            if (w->parentWidget() == Book->searchEdit) continue;
            QVERIFY2(!w->geometry().intersects(Book->searchEdit->geometry()),
                     qPrintable(w->objectName()));
        }
        QTest::keyClicks(Book->searchEdit, "/etc/fstab");
        QTest::keyClick(Book->searchEdit, Qt::Key_Return);
        TBookSearch* s = Book->searchWindow();
        QVERIFY(s->isVisible());
        QCOMPARE(s->query->text(), QStringLiteral("/etc/fstab"));
        // The page on fstab first, then the chapter's summary, then recovery from a broken fstab.
        QCOMPARE(pages(s), (QList<int>{55, 58, 61}));
        QCOMPARE(s->status->text(), QStringLiteral("Найдено страниц: 3"));
    }

    void resultsBestFirst() {
        TestEnv env;
        QVERIFY(start(env, 8));
        TBookSearch* s = typeQuery("пингвина");
        QVERIFY(s->results->count() >= 2);
        QCOMPARE(s->results->item(0)->text(), QStringLiteral("Почему пингвин?"));
        QCOMPARE(s->results->currentRow(), 0);
        for (int i = 0; i < s->results->count(); ++i) {
            QListWidgetItem* item = s->results->item(i);
            QVERIFY(!item->data(TBookSearch::ClosedRole).toBool());
            QVERIFY(!item->data(TBookSearch::SnippetRole).toString().isEmpty());
        }
    }

    // Enter again, or a double-click, opens the page as the tree would, its words marked.
    void openingAPage() {
        TestEnv env;
        QVERIFY(start(env, 8));
        TBookSearch* s = typeQuery("пингвина");
        QTest::keyClick(s->query, Qt::Key_Return);
        QVERIFY(!s->isVisible());
        QCOMPARE(lastLoad(), path + "/content/15.html");
        QCOMPARE(page, 15);
        QCOMPARE(Book->tree->selectedItems().value(0)->text(0), QStringLiteral("Почему пингвин?"));
        QVERIFY(Book->browser->highlighted.contains("пингвин"));
        // Every form of the word on the page, each once whatever its case.
        const QStringList marked = Book->browser->highlighted;
        QVERIFY2(marked.size() > 1, qPrintable(marked.join(',')));
        for (const QString& w : marked)
            QCOMPARE(Search::stem(w.toLower()), QStringLiteral("пингвин"));

        // The same page again (its node already selected) shows it again, with new marks.
        s = typeQuery("Tux");
        QCOMPARE(s->results->item(0)->data(TBookSearch::PageRole).toInt(), 15);
        const int loads = Book->browser->navigations.size();
        QVERIFY(QTest::qWaitForWindowExposed(s));
        const QRect r = s->results->visualItemRect(s->results->item(0));

        QTest::mouseClick(s->results->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(s->results->viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(Book->browser->navigations.size(), loads + 1);
        QCOMPARE(lastLoad(), path + "/content/15.html");
        QCOMPARE(Book->browser->highlighted, QStringList{"Tux"});

        // A later page from the tree carries no marks.
        Book->tree->setCurrentItem(Book->tree->topLevelItem(1)->child(0));
        QCOMPARE(lastLoad(), path + "/content/11.html");
        QVERIFY(Book->browser->highlighted.isEmpty());
    }

    // Chapters not yet open: marked, no snippet, and the access page instead of the page.
    void closedChapters() {
        TestEnv env;
        QVERIFY(start(env, 2));
        TBookSearch* s = typeQuery("chmod");
        QCOMPARE(pages(s).value(0), 57);
        for (int i = 0; i < s->results->count(); ++i) {
            QListWidgetItem* item = s->results->item(i);
            QVERIFY(item->data(TBookSearch::ClosedRole).toBool());
            QVERIFY(item->data(TBookSearch::SnippetRole).toString().isEmpty());
            QVERIFY(item->toolTip().endsWith(QStringLiteral("глава ещё закрыта")));
        }
        QTest::keyClick(s->results, Qt::Key_Return);
        QCOMPARE(lastLoad(), path + "/content/accessx.html");
        QVERIFY(Book->browser->highlighted.isEmpty());
        QCOMPARE(env.boxes.size(), 0);

        // Open and closed chapters side by side.
        s = typeQuery("пингвин");
        QList<bool> closed;
        for (int i = 0; i < s->results->count(); ++i) {
            const int p = s->results->item(i)->data(TBookSearch::PageRole).toInt();
            QCOMPARE(s->results->item(i)->data(TBookSearch::ClosedRole).toBool(), p / 10 > 2);
            closed << (p / 10 > 2);
        }
        QVERIFY(closed.contains(true) && closed.contains(false));

        // Once the chapters are open (a test passed), the same results shown again say so.
        s->close();
        Session::current().user.progress = 9;
        QTest::keyClick(Book, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(s->isVisible());
        QCOMPARE(s->query->text(), QStringLiteral("пингвин"));
        for (int i = 0; i < s->results->count(); ++i)
            QVERIFY(!s->results->item(i)->data(TBookSearch::ClosedRole).toBool());
    }

    void badQueriesAndMissingIndex_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("noIndex");
        QTest::addColumn<QString>("status");
        QTest::newRow("lone quote") << "\"" << false << "Введите слово или фразу для поиска";
        QTest::newRow("blanks") << "   " << false << "Введите слово или фразу для поиска";
        QTest::newRow("operators") << "NEAR(* -:^)" << false << "Ничего не найдено";
        QTest::newRow("no index") << "пингвин" << true << "Поиск недоступен: нет файла индекса ";
    }
    void badQueriesAndMissingIndex() {
        QFETCH(QString, typed);
        QFETCH(bool, noIndex);
        QFETCH(QString, status);
        TestEnv env;
        QVERIFY(start(env, 8));
        if (noIndex) path = env.folder();
        TBookSearch* s = typeQuery(typed);
        QVERIFY2(s->status->text().startsWith(status), qPrintable(s->status->text()));
        QCOMPARE(s->results->count(), 0);
        QCOMPARE(env.boxes.size(), 0);
        // Enter with nothing found opens nothing.
        const int loads = Book->browser->navigations.size();
        QTest::keyClick(s->query, Qt::Key_Return);
        QCOMPARE(Book->browser->navigations.size(), loads);
    }

    void queryLimitedTo1000() {
        TestEnv env;
        QVERIFY(start(env, 8));
        TBookSearch* s = Book->searchWindow();
        s->showFor({});
        s->query->setText(QString(1200, QChar(0x0431)));
        QCOMPARE(s->query->text().size(), 1000);
        QTest::keyClick(s->query, Qt::Key_Return);
        QCOMPARE(s->status->text(), QStringLiteral("Ничего не найдено"));
    }
};

TRIVESTA_TEST_MAIN(TestBookSearch)
#include "tst_booksearch.moc"
