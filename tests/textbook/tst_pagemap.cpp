// The page map without a window: the tree's nodes, chapters, access, Next/Back, file names.
#include <QTest>

#include "textbook/PageMap.h"

using PageMap::Due;
using PageMap::Kind;
Q_DECLARE_METATYPE(PageMap::Kind)
Q_DECLARE_METATYPE(PageMap::Due)

class TestPageMap : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyNode_data();
    void everyNode();
    void treeShape();
    void chapterAndAccess_data();
    void chapterAndAccess();
    void nextBack_data();
    void nextBack();
    void nextBackStayInChapter();
    void files_data();
    void files();
    void dueCheck_data();
    void dueCheck();
};

// Written out again here from the course plan, so a typo in either copy shows.
void TestPageMap::everyNode_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Kind>("kind");
    const struct {
        int level, page;
        const char* text;
    } rows[] = {
        {0, 0, "Введение"},
        {0, 10, "Глава 1. Основные понятия об ОС Linux"},
        {1, 11, "Что такое Linux?"},
        {1, 12, "История создания"},
        {1, 13, "Проект GNU"},
        {1, 14, "Создатель ядра Linux"},
        {1, 15, "Почему пингвин?"},
        {1, 16, "Linux сегодня"},
        {1, 17, "Обзор дистрибутивов"},
        {1, 18, "Тест по главе 1"},
        {0, 20, "Глава 2. Debian Linux"},
        {1, 21, "Информация о дистрибутиве"},
        {1, 22, "Где взять Debian?"},
        {1, 23, "Требования к компьютеру"},
        {1, 24, "Подготовка к установке"},
        {1, 25, "Режимы установки"},
        {1, 26, "Запуск установки"},
        {1, 27, "Тест по главе 2"},
        {0, 30, "Глава 3. Установка Debian Linux"},
        {1, 31, "Установка Debian в картинках"},
        {1, 32, "Видеоурок \x22Установка Debian\x22"},
        {1, 33, "Установка в обычном режиме"},
        {1, 34, "Создание разделов в Windows"},
        {1, 35, "Тест по главе 3"},
        {0, 40, "Глава 4. Первый запуск Linux!"},
        {1, 41, "Рабочая среда GNOME"},
        {1, 42, "Файловый менеджер Nautilus"},
        {1, 43, "Терминал Gnome"},
        {1, 44, "Запись дисков с GnomeBaker"},
        {1, 45, "Запуск программ Windows"},
        {1, 46, "Настройка Wine"},
        {1, 47, "Тест по главе 4"},
        {0, 50, "Глава 5. Графическая среда KDE"},
        {1, 51, "Первый вход в KDE"},
        {1, 52, "Элементы рабочего стола KDE"},
        {1, 53, "Файловый менеджер Konqueror"},
        {1, 54, "Панель задач"},
        {1, 55, "Устройство линукса и пользователи"},
        {1, 56, "\x22Черный квадрат\x22"},
        {1, 57, "Права администратора Root"},
        {1, 58, "Тест по главе 5"},
        {0, 60, "Глава 6. Команды Linux"},
        {1, 61, "Системные команды"},
        {1, 62, "Расширенные команды Linux"},
        {1, 63, "Стандартные команды"},
        {1, 64, "Команды по разделам"},
        {1, 65, "Тест по главе 6"},
        {0, 70, "Глава 7. Настройка сервера"},
        {1, 71, "Создание файлового сервера"},
        {1, 72, "Почтовый сервер Postfix"},
        {1, 73, "Установка Apache, PHP"},
        {1, 74, "Тест по главе 7"},
        {0, 80, "Глава 8. Практическое применение"},
        {1, 81, "Бытовые компьютеры"},
        {1, 82, "Ноутбуки и устройства связи"},
        {1, 83, "Серверы данных"},
        {1, 84, "Кто уже использует Linux?"},
        {1, 85, "Тест по главе 8"},
        {0, 90, "Экзамен по пройденым главам"},
        {0, 100, "Заключение"},
    };
    int i = 0;
    for (const auto& r : rows) {
        const bool test = QString(r.text).startsWith("Тест по главе");
        const Kind k = r.page == 90 ? Kind::Exam : test ? Kind::Test : Kind::Content;
        QTest::addRow("%d: page %d", i + 1, r.page)
            << i << r.level << r.page << QString::fromUtf8(r.text) << k;
        ++i;
    }
    QCOMPARE(i, 60);
}

void TestPageMap::everyNode() {
    QFETCH(int, index);
    QFETCH(int, level);
    QFETCH(int, page);
    QFETCH(QString, text);
    QFETCH(Kind, kind);
    QCOMPARE(PageMap::nodes().size(), 60);
    const PageMap::Node& n = PageMap::nodes().at(index);
    QCOMPARE(n.level, level);
    QCOMPARE(n.page, page);
    QCOMPARE(n.text, text);
    QCOMPARE(PageMap::kindOf(page), kind);
}

void TestPageMap::treeShape() {
    int top = 0, childrenOfHeadings = 0;
    const auto& all = PageMap::nodes();
    for (int i = 0; i < all.size(); ++i) {
        if (all[i].level == 0) {
            ++top;
            const bool hasChildren = i + 1 < all.size() && all[i + 1].level == 1;
            // Only the eight chapter headings have children.
            QCOMPARE(hasChildren, all[i].page >= 10 && all[i].page <= 80);
        } else {
            ++childrenOfHeadings;
            QVERIFY(PageMap::chapterOf(all[i].page) * 10 != all[i].page);
        }
    }
    QCOMPARE(top, 11);
    QCOMPARE(childrenOfHeadings, 49);
    // Each chapter's last child is its test.
    for (int i = 0; i + 1 < all.size(); ++i)
        if (all[i].level == 1 && all[i + 1].level == 0)
            QCOMPARE(PageMap::kindOf(all[i].page), Kind::Test);
}

void TestPageMap::chapterAndAccess_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("chapter");
    QTest::addColumn<int>("lowestProgressToOpen");
    const int rows[][2] = {{0, 0},  {9, 0},  {10, 1}, {17, 1}, {18, 1}, {19, 1}, {20, 2},  {35, 3},
                           {47, 4}, {80, 8}, {85, 8}, {89, 8}, {90, 9}, {99, 9}, {100, 10}};
    for (const auto& r : rows) QTest::addRow("page %d", r[0]) << r[0] << r[1] << r[1];
}

void TestPageMap::chapterAndAccess() {
    QFETCH(int, page);
    QFETCH(int, chapter);
    QFETCH(int, lowestProgressToOpen);
    QCOMPARE(PageMap::chapterOf(page), chapter);
    for (int progress = 0; progress <= 10; ++progress)
        QCOMPARE(PageMap::isOpen(page, progress), progress >= lowestProgressToOpen);
}

void TestPageMap::nextBack_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("next");
    QTest::addColumn<int>("back");
    const int rows[][3] = {{0, 0, 0},    {10, 11, 10},   {11, 12, 10}, {16, 17, 15}, {17, 17, 16},
                           {18, 18, 18}, {20, 21, 20},   {25, 26, 24}, {26, 26, 25}, {27, 27, 27},
                           {30, 31, 30}, {34, 34, 33},   {35, 35, 35}, {40, 41, 40}, {46, 46, 45},
                           {47, 47, 47}, {50, 51, 50},   {56, 57, 55}, {57, 57, 56}, {58, 58, 58},
                           {60, 61, 60}, {64, 64, 63},   {65, 65, 65}, {70, 71, 70}, {73, 73, 72},
                           {74, 74, 74}, {80, 81, 80},   {83, 84, 82}, {84, 84, 83}, {85, 85, 85},
                           {90, 90, 90}, {100, 100, 100}};
    for (const auto& r : rows) QTest::addRow("page %d", r[0]) << r[0] << r[1] << r[2];
}

void TestPageMap::nextBack() {
    QFETCH(int, page);
    QFETCH(int, next);
    QFETCH(int, back);
    QCOMPARE(PageMap::nextPage(page), next);
    QCOMPARE(PageMap::backPage(page), back);
}

// From any page of the map, Next and Back move by one at most, stay in the chapter, never
// land on a test, and undo each other.
void TestPageMap::nextBackStayInChapter() {
    for (const PageMap::Node& n : PageMap::nodes()) {
        const int p = n.page;
        for (int q : {PageMap::nextPage(p), PageMap::backPage(p)}) {
            QVERIFY2(qAbs(q - p) <= 1, qPrintable(QString::number(p)));
            QCOMPARE(PageMap::chapterOf(q), PageMap::chapterOf(p));
            if (q != p) QCOMPARE(PageMap::kindOf(q), Kind::Content);
        }
        if (PageMap::nextPage(p) != p) QCOMPARE(PageMap::backPage(PageMap::nextPage(p)), p);
        if (PageMap::backPage(p) != p) QCOMPARE(PageMap::nextPage(PageMap::backPage(p)), p);
    }
}

void TestPageMap::files_data() {
    QTest::addColumn<QString>("root");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("progress");
    QTest::addColumn<QString>("file");
    QTest::newRow("intro page, no leading zero") << "/srv/t" << 0 << 0 << "/srv/t/content/0.html";
    QTest::newRow("heading is a page") << "/srv/t" << 20 << 2 << "/srv/t/content/20.html";
    QTest::newRow("reading page") << "/srv/t" << 17 << 1 << "/srv/t/content/17.html";
    QTest::newRow("closed chapter") << "/srv/t" << 17 << 0 << "/srv/t/content/accessx.html";
    QTest::newRow("conclusion closed at 9")
        << "/srv/t" << 100 << 9 << "/srv/t/content/accessx.html";
    QTest::newRow("conclusion open at 10") << "/srv/t" << 100 << 10 << "/srv/t/content/100.html";
    QTest::newRow("Cyrillic folder")
        << "/home/учитель/Тривеста" << 41 << 4 << "/home/учитель/Тривеста/content/41.html";
}

void TestPageMap::files() {
    QFETCH(QString, root);
    QFETCH(int, page);
    QFETCH(int, progress);
    QFETCH(QString, file);
    QCOMPARE(PageMap::guardedFile(root, page, progress), file);
    QCOMPARE(PageMap::namedFile(root, "black.html"), root + "/content/black.html");
}

void TestPageMap::dueCheck_data() {
    QTest::addColumn<int>("glava");
    QTest::addColumn<int>("stored");
    QTest::addColumn<Due>("due");
    QTest::newRow("chapter 3 at 3") << 3 << 3 << Due::Due;
    QTest::newRow("chapter 2 at 3") << 2 << 3 << Due::AlreadyPassed;
    QTest::newRow("chapter 4 at 3") << 4 << 3 << Due::NotYetOpen;
    QTest::newRow("exam at 3") << 9 << 3 << Due::NotYetOpen;
    QTest::newRow("exam at 9") << 9 << 9 << Due::Due;
    QTest::newRow("exam at 10") << 9 << 10 << Due::AlreadyPassed;
    QTest::newRow("chapter 1 before the intro") << 1 << 0 << Due::NotYetOpen;
    QTest::newRow("chapter 1 long passed") << 1 << 8 << Due::AlreadyPassed;
}

void TestPageMap::dueCheck() {
    QFETCH(int, glava);
    QFETCH(int, stored);
    QFETCH(Due, due);
    QCOMPARE(PageMap::dueCheck(glava, stored), due);
}

QTEST_APPLESS_MAIN(TestPageMap)
#include "tst_pagemap.moc"
