// The textbook window with the real viewer, driven from inside.
//   textbook_probe render <shot.png> [content-root] [video.webm]  selects "Введение", waits for
//       the page, checks it rendered (title, pixels), that a picture beside a page shows, that a
//       missing file breaks nothing, that the intro plays a video by itself and ends on Esc;
//       saves a picture of the window; exit 0 if all held.
//   textbook_probe shots <folder> [content-root]  pictures of the start panel, the intro, a page
//       with exercises and the glossary.
//   textbook_probe bench [content-root]  prints benchmark rows: tree selection -> page loaded
//       (first, with the engine starting, and later ones), resident memory with a page shown.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <algorithm>
#include <cstdio>

#include "accounts/Unit2.h"
#include "app/Startup.h"
#include "data/Settings.h"
#include "data/Unit6.h"
#include "textbook/Unit4.h"
#include "textbook/Unit7.h"
#include "ui/Application.h"
#include "ui/Session.h"
#include "widgets/Skin.h"

namespace {

int learnerId = 0;

QTreeWidgetItem* nodeOf(int page) {
    for (QTreeWidgetItemIterator it(Book->tree); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toInt() == page) return *it;
    qFatal("no node for page %d", page);
}

// Selects the node as a click would and waits for the viewer to finish; returns ms, or -1.
double selectAndWait(int page, bool* ok = nullptr) {
    bool done = false, good = false;
    auto c = QObject::connect(Book->browser, &TWebViewer::loaded, [&](bool r) {
        done = true;
        good = r;
    });
    QElapsedTimer t;
    t.start();
    Book->tree->setCurrentItem(nodeOf(page));
    while (!done && t.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double ms = t.nsecsElapsed() / 1e6;
    QObject::disconnect(c);
    if (ok) *ok = good;
    return done ? ms : -1;
}

qint64 pssKb(qint64 pid) {
    QFile f("/proc/" + QString::number(pid) + "/smaps_rollup");
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("Pss:")) return line.mid(4).trimmed().split(' ').first().toLongLong();
    return 0;
}

void waitMs(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Resident memory of this process and every process below it (the engine's helpers), in MB;
// with `proportional`, each page shared by several processes counted once in all (PSS): the
// engine's helpers map the same large libraries, which the plain sum counts in each. (Other
// programs running the engine at the time share those pages too, so the figure is only
// steady on a quiet machine.)
double treeRssMb(bool proportional = false) {
    QHash<qint64, qint64> parent;
    QHash<qint64, qint64> rssKb;
    for (const QString& d : QDir("/proc").entryList(QDir::Dirs)) {
        bool num = false;
        const qint64 pid = d.toLongLong(&num);
        if (!num) continue;
        QFile f("/proc/" + d + "/status");
        if (!f.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& line : f.readAll().split('\n')) {
            if (line.startsWith("PPid:")) parent[pid] = line.mid(5).trimmed().toLongLong();
            if (line.startsWith("VmRSS:"))
                rssKb[pid] = line.mid(6).trimmed().split(' ').first().toLongLong();
        }
    }
    const qint64 self = QCoreApplication::applicationPid();
    qint64 total = 0;
    for (auto it = rssKb.cbegin(); it != rssKb.cend(); ++it) {
        for (qint64 p = it.key(); p > 1; p = parent.value(p, 0))
            if (p == self) {
                total += proportional ? pssKb(it.key()) : it.value();
                break;
            }
    }
    return total / 1024.0;
}

double ownRssMb() {
    QFile f("/proc/self/status");
    f.open(QIODevice::ReadOnly);
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() / 1024.0;
    return 0;
}

bool rendered(const QImage& img, const QRect& area, QString* why) {
    QSet<QRgb> colours;
    int white = 0, total = 0;
    for (int y = area.top(); y <= area.bottom(); y += 2)
        for (int x = area.left(); x <= area.right(); x += 2) {
            const QRgb c = img.pixel(x, y);
            colours.insert(c);
            white += qGray(c) > 245;
            ++total;
        }
    *why =
        QString("%1 colours, %2% near white").arg(colours.size()).arg(100 * white / qMax(1, total));
    // Text and pictures: many shades, and not one flat colour over the whole panel.
    return colours.size() > 30 && white < total * 98 / 100;
}

// Waits until the viewer's page title becomes `title`; false after 15 s.
bool waitTitle(TWebViewer* v, const QString& title) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 15000) {
        if (v->view() && v->view()->property("title").toString() == title) return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return false;
}

// The intro window: a video starts by itself in its viewer, and Esc on the engine's own
// widget ends the introduction.
int intro(const QString& root, const QString& video) {
    Book->hide();
    Authorization->current_user = {learnerId, 0, 0};
    Movie->Show();
    const WId window = Movie->winId();
    if (!video.isEmpty()) {
        QFile::copy(video, root + "/content/clip.webm");
        QFile html(root + "/content/clip.html");
        html.open(QIODevice::WriteOnly);
        html.write(
            "<!DOCTYPE html><html><body style='margin:0;background:#000'>"
            "<video id=v autoplay src='clip.webm' width=440 height=313></video><script>"
            "document.title='waiting';"
            "v.addEventListener('timeupdate',()=>{if(v.currentTime>0.3)document.title='playing';});"
            "</script></body></html>");
        html.close();
    }
    Movie->webbrowser->Navigate(root + "/content/" +
                                (video.isEmpty() ? "picture.html" : "clip.html"));
    Movie->Timer1->start();
    if (!video.isEmpty()) {
        const bool playing = waitTitle(Movie->webbrowser, "playing");
        std::printf("intro video: %s\n", playing ? "playing by itself" : "did not play");
        if (!playing) return 1;
    } else {
        waitMs(1500);
    }
    if (Movie->winId() != window) {
        std::fprintf(stderr, "the intro window was made again for its page\n");
        return 1;
    }
    // The engine's own widget, where a learner's keys land once the video has the focus
    // (without a window manager here, nothing hands the window the focus by itself).
    QWidget* view = Movie->webbrowser->view();
    QWidget* focus = view ? (view->focusProxy() ? view->focusProxy() : view) : nullptr;
    if (!focus) {
        std::fprintf(stderr, "no web view in the intro window\n");
        return 1;
    }
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(focus, &press);
    QCoreApplication::sendEvent(focus, &release);
    waitMs(300);
    std::printf("Esc on %s: intro %s, textbook %s, progress %d\n", focus->metaObject()->className(),
                Movie->isVisible() ? "still shown" : "ended",
                Book->isVisible() ? "shown" : "hidden", Authorization->current_user.progress);
    return !Movie->isVisible() && Book->isVisible() && !Movie->Timer1->isActive() ? 0 : 1;
}

int render(const QString& shot, const QString& video) {
    bool ok = false;
    const WId window = Book->winId();
    const double ms = selectAndWait(0, &ok);
    if (ms < 0 || !ok) {
        std::fprintf(stderr, "the page did not load (%.0f ms, ok=%d)\n", ms, ok);
        return 1;
    }
    // The first page must not make the window be torn down and made again (it would blink).
    if (Book->winId() != window) {
        std::fprintf(stderr, "the textbook window was made again for the first page\n");
        return 1;
    }
    waitMs(1500);  // let the compositor put the frame on screen
    QImage img = QGuiApplication::primaryScreen()->grabWindow(Book->winId()).toImage();
    QString why;
    const QRect panel(Book->sbrowserpanel->geometry());
    const bool drawn = rendered(img, panel, &why);
    const QString title = Book->browser->view()->property("title").toString();
    std::printf("first page: title \"%s\", %s\n", qPrintable(title), qPrintable(why));
    if (title != "Введение" || !drawn) return 1;

    // A picture beside a page is shown: a page of our own with a block of one odd colour.
    QTemporaryDir pages;
    QDir().mkpath(pages.filePath("content"));
    QImage block(240, 120, QImage::Format_RGB32);
    block.fill(QColor(255, 0, 128));
    block.save(pages.filePath("content/block.png"));
    QFile html(pages.filePath("content/picture.html"));
    html.open(QIODevice::WriteOnly);
    html.write("<!DOCTYPE html><html><body style='margin:0'><img src='block.png'></body></html>");
    html.close();
    bool done = false, good = false;
    auto c = QObject::connect(Book->browser, &TWebViewer::loaded, [&](bool r) {
        done = true;
        good = r;
    });
    // Loaded while the start panel covers the viewer, as after a test; shown afterwards.
    Book->showPanel(TBook::Panel::Start);
    Book->browser->Navigate(pages.filePath("content/picture.html"));
    QElapsedTimer t;
    t.start();
    while (!done && t.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QObject::disconnect(c);
    Book->showPanel(TBook::Panel::Browser);
    waitMs(1000);
    img = QGuiApplication::primaryScreen()->grabWindow(Book->winId()).toImage();
    int hits = 0;
    for (int y = panel.top(); y < panel.top() + 120; ++y)
        for (int x = panel.left(); x < panel.left() + 240; ++x)
            hits += img.pixelColor(x, y) == QColor(255, 0, 128);
    std::printf(
        "picture page, loaded behind the start panel: loaded %d, %d of %d pixels of the picture's "
        "colour\n",
        good, hits, 240 * 120);
    if (!good || hits < 240 * 120 * 9 / 10) return 1;

    // A missing file: the viewer's own error page, and the next page still loads.
    Book->browser->Navigate(path + "/content/no-such-page.html");
    waitMs(2000);
    const QString missingTitle = Book->browser->view()->property("title").toString();
    std::printf("missing file: page \"%s\"\n", qPrintable(missingTitle));
    if (missingTitle != "Страница не найдена") {
        std::fprintf(stderr, "a missing file did not show the program's own page\n");
        return 1;
    }
    bool ok2 = false;
    if (selectAndWait(10, &ok2) < 0 || !ok2) {
        std::fprintf(stderr, "after a missing file the next page did not load\n");
        return 1;
    }
    std::printf("missing file: no crash, next page loaded\n");

    // The picture left behind: a reading page, its chapter open and its node underlined.
    if (selectAndWait(12, &ok2) < 0 || !ok2) return 1;
    waitMs(1500);
    QGuiApplication::primaryScreen()->grabWindow(Book->winId()).save(shot);
    return intro(pages.path(), video);
}

bool warmStart = false;

int bench() {
    QVector<double> later;
    const double rssBefore = treeRssMb();
    bool ok = false;
    const double first = selectAndWait(0, &ok);
    if (first < 0 || !ok) qFatal("the first page did not load");
    waitMs(1000);
    const double rssShown = treeRssMb();
    const double pssShown = treeRssMb(true);
    const double ownShown = ownRssMb();
    // Twenty pages read after the first, then the memory again: what they leave behind.
    const int pages[] = {10, 11, 12, 13, 14, 15, 16, 17, 0,  10,
                         11, 12, 13, 14, 15, 16, 17, 10, 11, 12};
    for (int p : pages) {
        const double ms = selectAndWait(p, &ok);
        if (ms < 0 || !ok) qFatal("page %d did not load", p);
        later << ms;
    }
    waitMs(1000);
    const double rssAfter = treeRssMb();
    std::sort(later.begin(), later.end());
    std::printf("| tree selection -> first page loaded (%s) | %.0f ms | | |\n",
                warmStart ? "engine started in the background" : "engine starting", first);
    std::printf("| tree selection -> page loaded, median of %d pages | %.0f ms | | |\n",
                int(later.size()), later[later.size() / 2]);
    std::printf("| tree selection -> page loaded, slowest of %d pages | %.0f ms | | |\n",
                int(later.size()), later.back());
    std::printf(
        "| resident memory, textbook shown before any page (all processes) | %.0f MB | | |\n",
        rssBefore);
    std::printf(
        "| resident memory, textbook with a page shown (all processes) | %.0f MB | %.0f MB before "
        "| %.2f |\n",
        rssShown, rssBefore, rssShown / rssBefore);
    std::printf(
        "| resident memory, textbook with a page shown (program process alone) | %.0f MB | | |\n",
        ownShown);
    std::printf(
        "| proportional memory (PSS), textbook with a page shown (all processes, shared pages "
        "counted once) | %.0f MB | | |\n",
        pssShown);
    std::printf(
        "| resident memory after 20 more pages (all processes; goal 10 %% above the first) | "
        "%.0f MB | %.0f MB with the first page | %.2f |\n",
        rssAfter, rssShown, rssAfter / rssShown);
    return 0;
}

// Pictures of the windows for a look: the start panel of a due test and the intro window.
int shots(const QString& folder) {
    QDir().mkpath(folder);
    auto grab = [&](QWidget* w, const char* name) {
        waitMs(1200);
        QGuiApplication::primaryScreen()->grabWindow(w->winId()).save(folder + "/" + name);
    };
    {
        Database raw;
        raw.open(DM->databaseFolder() + "/base.MDB", Settings::databasePassword());
        raw.exec("UPDATE accounts SET progress = 1 WHERE ID = " + QString::number(learnerId));
    }
    Authorization->current_user = {learnerId, 0, 1};
    selectAndWait(17);
    Book->tree->setCurrentItem(nodeOf(18));
    grab(Book, "book-start.png");
    Book->hide();
    Movie->Show();
    Movie->webbrowser->Navigate(path + "/content/0.html");
    grab(Movie, "intro.png");
    Movie->hide();
    // A page with exercises and the glossary, opened as a link from a page would open it.
    Book->show();
    selectAndWait(0);
    Book->browser->Navigate(path + "/content/43.html");
    grab(Book, "exercises.png");
    Book->browser->Navigate(path + "/content/glossary.html");
    grab(Book, "glossary.png");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    Skin::apply(app);
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    if (mode != "render" && mode != "bench" && mode != "shots") {
        std::fprintf(stderr,
                     "usage: textbook_probe render <shot.png> [content-root] [video] | shots "
                     "<folder> [content-root] | bench [content-root]\n");
        return 2;
    }
    const QString root =
        mode == "bench" ? args.value(2, PROBE_SOURCE_DIR) : args.value(3, PROBE_SOURCE_DIR);
    // "bench <root> warm": the engine started as the program starts it, in the background
    // while the learner signs in (two seconds here), before the textbook is shown.
    const bool warm = mode == "bench" && args.value(3) == "warm";
    warmStart = warm;

    QTemporaryDir dir;
    const QString db = dir.filePath("base.MDB");
    if (!QFile::copy(PROBE_DB, db)) qFatal("cannot copy %s", PROBE_DB);
    QFile(db).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    TDM::setDatabaseFolderForTests(dir.path());
    Settings::setFileForTests(dir.filePath("trivesta.ini"));

    {
        Database raw;
        raw.open(db, Settings::databasePassword());
        raw.exec(
            "INSERT INTO accounts (Name, Surname, \"Group\", Login, Password, progress) "
            "VALUES ('Иван', 'Петров', 'ИТ-11', 'probe', 'x', 0)");
        learnerId = int(raw.lastInsertId());
    }
    Startup::createAll();
    path = root;
    Authorization->current_user = {0, 0, 10};
    Book->Label2->setText("Здравствуйте, Иван Петров!");
    if (warm) {
        Book->browser->prepare();
        waitMs(2000);
    }
    Book->Show();
    QElapsedTimer t;
    t.start();
    while (!(Book->windowHandle() && Book->windowHandle()->isExposed()) && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    waitMs(300);

    const int rc = mode == "render"  ? render(args.value(2, "textbook.png"), args.value(4))
                   : mode == "shots" ? shots(args.value(2, "shots"))
                                     : bench();
    Startup::destroyAll();
    return rc;
}
