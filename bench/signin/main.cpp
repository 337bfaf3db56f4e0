// Times a sign-in as a learner meets it: from the click on "Войти" until the textbook
// window is exposed on screen, the password hash verified on the way. Also times the
// hash alone and the first sign-in of an account still holding a plain password (which is
// rehashed on the way). Prints one benchmark table row per measure, against 100 ms, about
// where a person starts to notice a delay.
#include <QAbstractButton>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <cstdio>

#include "accounts/Unit2.h"
#include "app/Startup.h"
#include "app/Unit1.h"
#include "data/Settings.h"
#include "data/Unit6.h"
#include "textbook/Unit7.h"
#include "ui/Application.h"
#include "ui/Session.h"
#include "widgets/Skin.h"

namespace {
constexpr int kRounds = 15;

constexpr double kNoticeable = 100.0;

void report(const char* name, QVector<double> ms) {
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2];
    std::printf(
        "| %s (median of %d, worst %.0f ms) | %.0f ms | %.0f ms (a noticeable delay) | %.2f |\n",
        name, int(ms.size()), ms.back(), median, kNoticeable, median / kNoticeable);
}

double signInOnce(const QString& login, const QString& password) {
    Main->Show();
    Authorization->Show();
    QCoreApplication::processEvents();
    Authorization->sEdit1->setText(login);
    Authorization->sEdit2->setText(password);
    QElapsedTimer t;
    t.start();
    QTest::mouseClick(Authorization->sButton1, Qt::LeftButton);
    while (!(Book->isVisible() && Book->windowHandle() && Book->windowHandle()->isExposed())) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (t.elapsed() > 10000) qFatal("the textbook window did not appear");
    }
    const double ms = t.nsecsElapsed() / 1e6;
    Book->hide();
    return ms;
}
}  // namespace

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    Skin::apply(app);
    QTemporaryDir dir;
    const QString db = dir.filePath("base.MDB");
    if (!QFile::copy(BENCH_DB, db)) qFatal("cannot copy %s", BENCH_DB);
    QFile(db).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    TDM::setDatabaseFolderForTests(dir.path());
    Settings::setFileForTests(dir.filePath("trivesta.ini"));

    QVector<double> hashOnly;
    const QString hash = PasswordHash::make("Пароль-1");
    for (int i = 0; i < kRounds; ++i) {
        QElapsedTimer t;
        t.start();
        if (!PasswordHash::verify(hash, "Пароль-1")) qFatal("verify failed");
        hashOnly << t.nsecsElapsed() / 1e6;
    }

    {
        Database raw;
        raw.open(db, Settings::databasePassword());
        raw.exec(
            "INSERT INTO accounts (Name, Surname, \"Group\", Login, Password, progress) "
            "VALUES ('Иван', 'Петров', 'ИТ-11', 'ivanov', :h, 3)",
            {{"h", hash}});
        for (int i = 0; i < kRounds; ++i)
            raw.exec(
                "INSERT INTO accounts (Name, Surname, \"Group\", Login, Password, progress) "
                "VALUES ('Старый', 'Ученик', 'ИТ-11', :l, 'plain-pw', 2)",
                {{"l", "old" + QString::number(i)}});
    }
    Startup::createAll();
    path = QStringLiteral(BENCH_SOURCE_DIR);

    QVector<double> signIn, legacy;
    for (int i = 0; i < kRounds; ++i) signIn << signInOnce("IVANOV", "Пароль-1");
    for (int i = 0; i < kRounds; ++i) legacy << signInOnce("old" + QString::number(i), "plain-pw");

    Startup::destroyAll();
    // As the program starts: only the start window made, the textbook made by the sign-in.
    QVector<double> made;
    for (int i = 0; i < kRounds; ++i) {
        Startup::createStart();
        path = QStringLiteral(BENCH_SOURCE_DIR);
        made << signInOnce("IVANOV", "Пароль-1");
        Startup::destroyAll();
    }

    report("password hash check alone", hashOnly);
    report("sign-in click to textbook window shown", signIn);
    report("first sign-in of an account with a plain password (rehashed)", legacy);
    report("first sign-in after start, the textbook window made by it", made);
    return 0;
}
