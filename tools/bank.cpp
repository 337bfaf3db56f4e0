// trivesta-bank: imports a question file (Aiken, GIFT, Moodle XML) into base.MDB or exports
// the bank, or one chapter of it, to such a file. Exit status 0 only when all was done.
#include <QCoreApplication>
#include <QFileInfo>
#include <QSaveFile>
#include <cstdio>

#include "data/Database.h"
#include "data/Settings.h"
#include "exchange/Exchange.h"
#include "exchange/Store.h"

namespace {

// The usage text: asked for (--help) on stdout with success, after a mistake on stderr.
int usage(FILE* to = stderr) {
    std::fprintf(
        to,
        "Использование:\n"
        "  trivesta-bank import --format aiken|gift|moodlexml --db base.MDB [--chapter N]\n"
        "                [--encoding utf8|cp1251] [--with-duplicates] [--dry-run] ФАЙЛ\n"
        "  trivesta-bank export --format aiken|gift|moodlexml --db base.MDB [--chapter N] "
        "ФАЙЛ\n"
        "  --chapter N: при импорте все вопросы файла идут в главу N (9 — экзамен), иначе\n"
        "  главы берутся из категорий файла; при экспорте выводится только глава N.\n"
        "  --settings ФАЙЛ: файл настроек с паролем базы данных.\n");
    return to == stdout ? 0 : 2;
}

void say(const QString& text) {
    std::printf("%s\n", qPrintable(text));
}
void complain(const QString& text) {
    std::fprintf(stderr, "trivesta-bank: %s\n", qPrintable(text));
}

int importFile(Database& db, const QString& file, const Exchange::ReadOptions& options,
               bool withDuplicates, bool dryRun) {
    const Exchange::ReadResult r = Exchange::readFile(file, options);
    if (!r.error.isEmpty()) {
        complain(r.error + " Ничего не добавлено.");
        return 1;
    }
    const QString name = QFileInfo(file).fileName();
    for (const Exchange::Problem& p : r.problems)
        complain(QString("%1:%2: %3 — вопрос пропущен").arg(name).arg(p.line).arg(p.text));
    const QStringList dup = Exchange::findDuplicates(db, r.questions);
    QVector<Exchange::Question> take;
    int duplicates = 0;
    for (int i = 0; i < r.questions.size(); ++i) {
        if (!dup[i].isEmpty()) {
            ++duplicates;
            say(QString("%1:%2: повтор: %3%4")
                    .arg(name)
                    .arg(r.questions[i].line)
                    .arg(dup[i])
                    .arg(withDuplicates ? " — добавлен по --with-duplicates" : " — пропущен"));
            if (!withDuplicates) continue;
        }
        take << r.questions[i];
    }
    say(QString("%1 (%2, %3): вопросов %4, с ошибками %5, повторов %6.")
            .arg(name, Exchange::formatTitle(options.format), r.encoding)
            .arg(r.questions.size() + r.problems.size())
            .arg(r.problems.size())
            .arg(duplicates));
    if (dryRun) {
        say(QString("Пробный запуск: в банк было бы добавлено вопросов: %1. База не изменена.")
                .arg(take.size()));
    } else {
        Exchange::store(db, take);
        say(QString("Добавлено в банк вопросов: %1.").arg(take.size()));
    }
    return r.problems.isEmpty() ? 0 : 1;
}

int exportFile(Database& db, const QString& file, Exchange::Format format, int chapter) {
    const QVector<Exchange::Question> bank = Exchange::loadBank(db, chapter);
    if (bank.isEmpty()) {
        complain(chapter ? QString("в главе %1 нет вопросов, файл не записан").arg(chapter)
                         : QString("банк вопросов пуст, файл не записан"));
        return 1;
    }
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(Exchange::write(bank, format)) < 0 ||
        !out.commit()) {
        complain(QString("не удалось записать файл «%1»").arg(file));
        return 1;
    }
    say(QString("Записано вопросов: %1 в %2 (%3).")
            .arg(bank.size())
            .arg(file, Exchange::formatTitle(format)));
    if (format == Exchange::Format::Aiken)
        say("Aiken не хранит главы и страницы учебника: при импорте укажите --chapter.");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) return usage();
    if (args.contains("--help") || args.contains("-h")) return usage(stdout);
    const QString action = args.takeFirst();
    if (action != "import" && action != "export") return usage();
    QString dbFile, file, formatName;
    Exchange::ReadOptions options;
    bool dryRun = false, withDuplicates = false, haveChapter = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--dry-run") {
            dryRun = true;
        } else if (a == "--with-duplicates") {
            withDuplicates = true;
        } else if (a == "--format" && hasValue) {
            formatName = args[++i];
        } else if (a == "--db" && hasValue) {
            dbFile = args[++i];
        } else if (a == "--settings" && hasValue) {
            Settings::setFileForTests(args[++i]);
        } else if (a == "--chapter" && hasValue) {
            bool ok = false;
            options.chapter = args[++i].toInt(&ok);
            if (!ok || options.chapter < 1 || options.chapter > Exchange::kExamChapter) {
                complain("глава должна быть числом от 1 до 9, а не «" + args[i] + "»");
                return 2;
            }
            haveChapter = true;
        } else if (a == "--encoding" && hasValue) {
            const QString e = args[++i].toLower();
            if (e == "utf8" || e == "utf-8")
                options.encoding = Exchange::Encoding::Utf8;
            else if (e == "cp1251" || e == "windows-1251")
                options.encoding = Exchange::Encoding::Cp1251;
            else
                return usage();
        } else if (!a.startsWith("--") && file.isEmpty()) {
            file = a;
        } else {
            return usage();
        }
    }
    if (file.isEmpty() || formatName.isEmpty()) return usage();
    if (!Exchange::formatFromName(formatName, &options.format)) {
        complain("неизвестный формат «" + formatName + "»: aiken, gift или moodlexml");
        return 2;
    }
    if (action == "export" && (dryRun || withDuplicates)) return usage();
    if (dbFile.isEmpty()) dbFile = QCoreApplication::applicationDirPath() + "/base.MDB";
    try {
        Database db;
        db.open(dbFile, Settings::databasePassword());
        if (action == "import") return importFile(db, file, options, withDuplicates, dryRun);
        return exportFile(db, file, options.format, haveChapter ? options.chapter : 0);
    } catch (const std::exception& e) {
        complain(QString::fromUtf8(e.what()) +
                 (action == "import" ? ". Ничего не добавлено." : ""));
        return 1;
    }
}
