// The textbook's page map: the tree's nodes, chapters, access, Next/Back and file names.
#include "textbook/PageMap.h"

#include <array>
#include <utility>

namespace PageMap {

const QVector<Node>& nodes() {
    static const QVector<Node> all = {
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
        {1, 32, "Видеоурок \"Установка Debian\""},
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
        {1, 56, "\"Черный квадрат\""},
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
    return all;
}

int chapterOf(int page) {
    return page / 10;
}

Kind kindOf(int page) {
    static constexpr std::array tests = {18, 27, 35, 47, 58, 65, 74, 85};
    if (page == 90) return Kind::Exam;
    for (int t : tests)
        if (t == page) return Kind::Test;
    return Kind::Content;
}

bool isOpen(int page, int progress) {
    return chapterOf(page) <= progress;
}

// Each chapter's reading range: its heading up to the page before its test.
static constexpr std::array<std::pair<int, int>, 8> kRanges = {
    {{10, 17}, {20, 26}, {30, 34}, {40, 46}, {50, 57}, {60, 64}, {70, 73}, {80, 84}}};

int nextPage(int page) {
    for (auto [first, last] : kRanges)
        if (page >= first && page < last) return page + 1;
    return page;
}

int backPage(int page) {
    for (auto [first, last] : kRanges)
        if (page > first && page <= last) return page - 1;
    return page;
}

QString pageFile(const QString& root, int page) {
    return root + "/content/" + QString::number(page) + ".html";
}

QString namedFile(const QString& root, const QString& name) {
    return root + "/content/" + name;
}

QString guardedFile(const QString& root, int page, int progress) {
    return isOpen(page, progress) ? pageFile(root, page) : namedFile(root, "accessx.html");
}

Due dueCheck(int glava, int storedProgress) {
    if (storedProgress >= glava + 1) return Due::AlreadyPassed;
    if (storedProgress == glava) return Due::Due;
    return Due::NotYetOpen;
}

}  // namespace PageMap
