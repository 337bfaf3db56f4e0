// The page viewer on the real web engine: started ahead of the first page, it shows the page
// asked for while it was still starting, and reports that page once, as loaded.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "textbook/WebViewer.h"

class TestWebViewer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pageAskedWhileStartingIsShown() {
        QTemporaryDir dir;
        const QString page = dir.filePath("page.html");
        QFile f(page);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(
            "<!DOCTYPE html><html><head><title>Страница</title></head><body>Текст</body>"
            "</html>");
        f.close();

        QWidget window;
        window.resize(400, 300);
        auto* viewer = new TWebViewer("browser", &window);
        viewer->resize(400, 300);
        QSignalSpy loaded(viewer, &TWebViewer::loaded);
        viewer->prepare();
        QVERIFY(viewer->view());
        // At once, before the blank page can have loaded.
        viewer->Navigate(page);
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, 30000);
        QCOMPARE(loaded.at(0).at(0).toBool(), true);
        QCOMPARE(viewer->view()->property("url").toUrl(), QUrl::fromLocalFile(page));
        QTRY_COMPARE_WITH_TIMEOUT(viewer->view()->property("title").toString(),
                                  QStringLiteral("Страница"), 10000);
        QTest::qWait(300);
        QCOMPARE(loaded.size(), 1);  // nothing reported for the blank page

        // Prepared again when it runs: nothing happens.
        viewer->prepare();
        QTest::qWait(300);
        QCOMPARE(loaded.size(), 1);
    }

    // A link to a numbered page, followed from the keyboard in the real engine, is handed to
    // the program and not loaded; a link to any other page loads as usual.
    void bookLinksAreTaken() {
        QTemporaryDir dir;
        auto write = [&](const QString& name, const QByteArray& body) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + name.toUtf8() +
                    "</title></head><body>" + body + "</body></html>");
        };
        write("17.html", "<a href=\"18.html\">К тесту</a>");
        write("18.html", "Тест");
        write("glossary.html", "<a href=\"other.html\">Дальше</a>");
        write("other.html", "Другая");

        QWidget window;
        window.resize(400, 300);
        auto* viewer = new TWebViewer("browser", &window);
        viewer->resize(400, 300);
        window.show();
        QSignalSpy loaded(viewer, &TWebViewer::loaded);
        QSignalSpy linked(viewer, &TWebViewer::pageLinked);
        viewer->Navigate(dir.filePath("17.html"));
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, 30000);
        auto followFirstLink = [&] {
            QWidget* keys =
                viewer->view()->focusProxy() ? viewer->view()->focusProxy() : viewer->view();
            keys->setFocus();
            QTest::keyClick(keys, Qt::Key_Tab);
            QTest::keyClick(keys, Qt::Key_Return);
        };
        followFirstLink();
        QTRY_COMPARE_WITH_TIMEOUT(linked.size(), 1, 10000);
        QCOMPARE(linked.at(0).at(0).toInt(), 18);
        QTest::qWait(300);
        QCOMPARE(viewer->view()->property("url").toUrl(),
                 QUrl::fromLocalFile(dir.filePath("17.html")));
        QCOMPARE(loaded.size(), 1);

        viewer->Navigate(dir.filePath("glossary.html"));
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 2, 10000);
        followFirstLink();
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 3, 10000);
        QCOMPARE(viewer->view()->property("url").toUrl(),
                 QUrl::fromLocalFile(dir.filePath("other.html")));
        QCOMPARE(linked.size(), 1);
    }
};

QTEST_MAIN(TestWebViewer)
#include "tst_webviewer.moc"
