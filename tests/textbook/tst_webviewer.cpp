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
};

QTEST_MAIN(TestWebViewer)
#include "tst_webviewer.moc"
