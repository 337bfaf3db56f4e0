// Writer processes for the robustness tests: the test executable started again as a child
// that runs the program's own windows and repeats one of their handlers (registration,
// an answer click, grading), reporting each finished write on its standard output
// ("ready", then 1, 2, 3 …; "posting" just before a registration is written, "grading"
// just before a test is graded).
#pragma once

#include <QByteArray>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QProcess>
#include <QStringList>
#include <QThread>
#include <cstdio>

#include "accounts/Unit3.h"
#include "app/Startup.h"
#include "data/Errors.h"
#include "data/Settings.h"
#include "data/Unit6.h"
#include "textbook/Unit7.h"
#include "textbook/WebViewer.h"
#include "ui/Application.h"
#include "ui/Messages.h"
#include "ui/Session.h"

namespace Writer {

inline const char* const kFlag = "--writer";

// The answer letters the answer loop cycles through; round r starts r steps on, so that
// every round changes what the round before left. Write k answers question k mod 10, each
// time with another letter than its last one (an unchanged field writes nothing).
inline QString letter(int round, int k) {
    return QString(QChar(u"ABCDE"[(round + k + k / 10) % 5]));
}

// What registration `i` of round `round` types: name, surname, group, login, password.
inline QStringList accountFields(int round, int i) {
    const QString n = QString("%1.%2").arg(round).arg(i);
    return {"Имя " + n, "Фамилия " + n, "Г-" + n, "login-" + n, "пароль " + n};
}

inline void report(const QByteArray& line) {
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Registration: the registration window filled in and its handler run, without the intro.
// In step with another copy, each one waits for a line on standard input first.
inline void registrations(int round, int count, bool inStep = false) {
    DM->accounts->BeforePost = [check = DM->accounts->BeforePost](Dataset& ds) {
        if (check) check(ds);
        report("posting");
    };
    for (int i = 1; count == 0 || i <= count; ++i) {
        const QStringList v = accountFields(round, i);
        QLineEdit* edits[] = {Registration->sEdit1, Registration->sEdit2, Registration->sEdit3,
                              Registration->sEdit4, Registration->sEdit5};
        for (int c = 0; c < 5; ++c) edits[c]->setText(v[c]);
        Registration->sCheckBox1->setChecked(false);
        char line[16];
        if (inStep && !std::fgets(line, sizeof line, stdin))
            throw AppError("no go on standard input");
        Registration->sButton1Click();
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

// An answer click: the test panel's handler for a letter, question after question.
inline void answers(int round, int count) {
    Table* t = DM->ADOTtemp_test;
    t->Open();
    if (t->RecordCount() == 0) throw AppError("temp_test is empty");
    for (int k = 0; count == 0 || k < count; ++k) {
        t->MoveTo(k % t->RecordCount());
        Book->answer(letter(round, k));
        report(QByteArray::number(k + 1));
    }
}

// Grading of account 1, signed in: the test of its open chapter drawn by the program, every
// answer right, then "Завершить тестирование"; the mark and the opened chapter are one
// write. After chapter 8 the account starts over (one write of its own).
inline void grades(int /*round*/, int count) {
    CurrentUser& user = Session::current().user;
    user.user_id = 1;
    Query* q = DM->ADOQuery1;
    for (int n = 1; count == 0 || n <= count; ++n) {
        q->SetSQL("SELECT progress FROM accounts WHERE ID = 1");
        q->Open();
        user.progress = int(q->FieldByName("progress").AsInteger());
        if (user.progress > 8) {
            q->SetSQL(
                "UPDATE accounts SET progress = 1, g1 = NULL, g2 = NULL, g3 = NULL, g4 = NULL, "
                "g5 = NULL, g6 = NULL, g7 = NULL, g8 = NULL WHERE ID = 1");
            q->ExecSQL();
            user.progress = 1;
        }
        user.glava = user.progress;
        exam_mode = false;
        Book->sButton2Click();  // the draw
        Table* t = DM->ADOTtemp_test;
        for (int i = 0; i < t->RecordCount(); ++i) {
            t->MoveTo(i);
            Book->answer(t->FieldByName("pravilno").AsString());
        }
        report("grading");
        Book->sButton1Click();
        report(QByteArray::number(n));
    }
}
// A chapter 1 test taken by account `id`: drawn into this copy's own test in progress,
// "drawn" reported, then, once a line arrives on standard input, `right` answers right and
// the others wrong, a moment apart so that two copies answer in turn, and graded.
inline void takeTest(int id, int right) {
    CurrentUser& user = Session::current().user;
    user.user_id = id;
    user.progress = 1;
    user.glava = 1;
    exam_mode = false;
    Book->sButton2Click();
    Table* t = DM->ADOTtemp_test;
    if (t->RecordCount() != 10)
        throw AppError("the draw gave " + QString::number(t->RecordCount()));
    report("drawn");
    char line[16];
    if (!std::fgets(line, sizeof line, stdin)) throw AppError("no go on standard input");
    for (int i = 0; i < t->RecordCount(); ++i) {
        t->MoveTo(i);
        const QString ok = t->FieldByName("pravilno").AsString();
        Book->answer(i < right ? ok : (ok == "A" ? QString("B") : QString("A")));
        report(QByteArray::number(i + 1));
        QThread::msleep(20);
    }
    report("grading");
    Book->sButton1Click();
}

// <exe> --writer <register|register-in-step|answer|grade|test> <folder of base.MDB> <round> [count,
// 0: endless] (for "test": the account's id and how many answers are right)
inline bool isWriter(int argc, char** argv) {
    return argc >= 5 && QByteArray(argv[1]) == kFlag;
}

inline int run(int argc, char** argv) {
    TApplication app(argc, argv);
    const QByteArray mode = argv[2];
    const QString folder = QString::fromLocal8Bit(argv[3]);
    const int round = QByteArray(argv[4]).toInt();
    const int count = argc > 5 ? QByteArray(argv[5]).toInt() : 0;
    TDM::setDatabaseFolderForTests(folder);
    Settings::setFileForTests(folder + "/writer-settings.ini");  // none: the default password
    TWebViewer::setRecordOnly(true);
    Msg::setResponder([](const Msg::Box& b) {
        // A box the handlers show on success is answered; an error box is a failed write.
        if (b.kind == Msg::Kind::Error) {
            std::fprintf(stderr, "error: %s\n", b.text.toUtf8().constData());
            std::exit(1);
        }
        return 0;
    });
    try {
        Startup::createAll();
        path = QStringLiteral(TRIVESTA_SOURCE_DIR);
        if (mode == "answer") drawTen();
        report("ready");
        if (mode == "register")
            registrations(round, count);
        else if (mode == "register-in-step")
            registrations(round, count, true);
        else if (mode == "answer")
            answers(round, count);
        else if (mode == "grade")
            grades(round, count);
        else if (mode == "test")
            takeTest(round, count);
        else
            throw AppError("unknown mode " + QString::fromLatin1(mode));
    } catch (const AppError& e) {
        std::fprintf(stderr, "error: %s\n", e.text().toUtf8().constData());
        return 1;
    }
    Startup::destroyAll();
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
