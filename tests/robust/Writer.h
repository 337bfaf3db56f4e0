// Writer processes for the robustness tests: the test executable started again as a child
// that repeats one kind of write through the data module, as the windows make it, and
// reports each finished write on its standard output ("ready", then 1, 2, 3 …).
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QStringList>
#include <cstdio>

#include "data/Errors.h"
#include "data/Settings.h"
#include "data/Unit6.h"
#include "testing/Grading.h"

namespace Writer {

inline const char* const kFlag = "--writer";

// The answer letters and marks the loops cycle through; round r starts r steps on, so
// that every round changes what the round before left. Write k answers question k mod 10,
// each time with another letter than its last one (an unchanged field writes nothing).
inline QString letter(int round, int k) {
    return QString(QChar(u"ABCDE"[(round + k + k / 10) % 5]));
}
inline int rightAnswers(int round, int k) {
    return 6 + (round + k) % 5;  // 60 … 100 points
}

// What registration `i` of round `round` writes: its five fields, each naming the write.
// (The window stores a hash of the password; hashing has no part in what is tested here.)
inline QStringList accountFields(int round, int i) {
    const QString n = QString("%1.%2").arg(round).arg(i);
    return {"Имя " + n, "Фамилия " + n, "Г-" + n, "login-" + n, "пароль " + n};
}
inline const QStringList kAccountColumns{"Name", "Surname", "Group", "Login", "Password"};

inline void report(const QByteArray& line) {
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Registration: an account appended with its five fields and posted, as the window does.
inline void registrations(int round, int count) {
    Table* t = DM->accounts;
    for (int i = 1; count == 0 || i <= count; ++i) {
        t->Append();
        const QStringList v = accountFields(round, i);
        for (int c = 0; c < kAccountColumns.size(); ++c)
            t->FieldByName(kAccountColumns[c]).SetAsString(v[c]);
        t->Post();
        report(QByteArray::number(i));
    }
}

// The ten questions of a test in progress, drawn into this connection's own temp_test.
inline void drawTen() {
    for (int i = 1; i <= 10; ++i)
        DM->ADOConnection_base.exec(
            "INSERT INTO temp_test (nomervopros, vopros_test, a, b, c, d, e, pravilno) "
            "VALUES (:n, :q, 'a', 'b', 'c', 'd', 'e', 'C')",
            {{"n", i}, {"q", QString("Вопрос %1").arg(i)}});
}

// An answer click: the current temp_test row edited and posted, question after question.
inline void answers(int round, int count) {
    Table* t = DM->ADOTtemp_test;
    t->Open();
    if (t->RecordCount() == 0) throw AppError("temp_test is empty");
    for (int k = 0; count == 0 || k < count; ++k) {
        t->MoveTo(k % t->RecordCount());
        t->Edit();
        t->FieldByName("vashotvet").SetAsString(letter(round, k));
        t->Post();
        report(QByteArray::number(k + 1));
    }
}

// A mark update: the grading's statements for a passed chapter 1 test of account 1, the
// mark and then the progress step, each reported when done.
inline void grades(int round, int count) {
    Query* q = DM->ADOQuery1;
    auto run = [q](const QString& sql) {
        q->SetSQL(sql);
        q->ExecSQL();
    };
    int n = 0;
    for (int k = 0; count == 0 || k < count; ++k) {
        run(Testing::outcome(false, 1, rightAnswers(round, k), 1).markStatement);
        report(QByteArray::number(++n));
        run(Testing::progressStatement(1));
        report(QByteArray::number(++n));
    }
}

// <exe> --writer <register|answer|grade> <folder of base.MDB> <round> [count, 0: endless]
inline bool isWriter(int argc, char** argv) {
    return argc >= 5 && QByteArray(argv[1]) == kFlag;
}

inline int run(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QByteArray mode = argv[2];
    const QString folder = QString::fromLocal8Bit(argv[3]);
    const int round = QByteArray(argv[4]).toInt();
    const int count = argc > 5 ? QByteArray(argv[5]).toInt() : 0;
    TDM::setDatabaseFolderForTests(folder);
    Settings::setFileForTests(folder + "/writer-settings.ini");  // none: the default password
    try {
        TDM dm;
        dm.DataModuleCreate();
        if (mode == "answer") drawTen();
        report("ready");
        if (mode == "register")
            registrations(round, count);
        else if (mode == "answer")
            answers(round, count);
        else if (mode == "grade")
            grades(round, count);
        else
            throw AppError("unknown mode " + QString::fromLatin1(mode));
    } catch (const AppError& e) {
        std::fprintf(stderr, "error: %s\n", e.text().toUtf8().constData());
        return 1;
    }
    return 0;
}

inline QStringList arguments(const QString& mode, const QString& folder, int round, int count = 0) {
    return {kFlag, mode, folder, QString::number(round), QString::number(count)};
}

// The number of writes a writer reported done (its last whole line).
inline int reported(const QByteArray& out) {
    int n = 0;
    for (const QByteArray& line : out.split('\n')) {
        bool ok = false;
        const int v = line.trimmed().toInt(&ok);
        if (ok) n = v;
    }
    return n;
}

}  // namespace Writer

// The test's own main: a writer when asked, otherwise the tests under the program's
// application object.
#define TRIVESTA_ROBUST_MAIN(TestObject)                                  \
    int main(int argc, char** argv) {                                     \
        if (Writer::isWriter(argc, argv)) return Writer::run(argc, argv); \
        TApplication app(argc, argv);                                     \
        app.setAttribute(Qt::AA_Use96Dpi, true);                          \
        TestObject tc;                                                    \
        QTEST_SET_MAIN_SOURCE_PATH return QTest::qExec(&tc, argc, argv);  \
    }
