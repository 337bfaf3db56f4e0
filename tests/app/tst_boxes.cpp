// Message boxes as shown, the scripted responder, and the error box of the event loop.
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

#include "accounts/Unit3.h"
#include "app/Unit1.h"
#include "data/Errors.h"
#include "support/TestEnv.h"
#include "ui/Guard.h"

// Lets the data table carry Msg::Kind in a QVariant, which addColumn and QFETCH need. The macro
// has to stand outside the unnamed namespace and before the first use.
Q_DECLARE_METATYPE(Msg::Kind)

namespace {
struct Seen {
    QString caption, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;  // left to right
    bool shown = false;
};

// Shows a real box of `kind`, reads it as a user would see it, presses button `press`.
Seen showAndPress(Msg::Kind kind, const QString& text, int press, int* result) {
    // The calls to Msg return only when the box closes, so the reading is queued first and runs
    // inside the box's own event loop. The lambda's references stay valid for the same reason. A
    // real box needs an empty responder, so callers run setResponder({}) beforehand.
    Seen seen;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        seen.shown = true;
        seen.caption = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        QList<QPushButton*> bs = box->findChild<QDialogButtonBox*>()->findChildren<QPushButton*>();
        // findChildren promises no left-to-right order, so the buttons are sorted by position.
        // `press` then counts from 0 at the left, and -1 goes to reject().
        std::sort(bs.begin(), bs.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
        for (auto* b : bs) seen.buttons << b->text();
        if (press >= 0 && press < bs.size())
            bs[press]->click();
        else
            box->reject();  // closed without a button (Escape)
    });
    *result = -1;
    // Just the two questions overwrite the -1 set above: true becomes 1, false becomes 0. `text`
    // is not used for DeleteRecord, as confirmDelete() takes none.
    switch (kind) {
        case Msg::Kind::Information:
            Msg::info(text);
            break;
        case Msg::Kind::Confirmation:
            *result = Msg::confirm(text);
            break;
        case Msg::Kind::Plain:
            Msg::plain(text);
            break;
        case Msg::Kind::Error:
            Msg::error(text);
            break;
        case Msg::Kind::DeleteRecord:
            *result = Msg::confirmDelete();
            break;
    }
    return seen;
}
}  // namespace

class TestBoxes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void realBoxes_data();
    void realBoxes();
    void qtDialogsSpeakRussian();
    void keysIgnoredAtFirst();
    void carriageReturnShowsAsLineBreak_data();
    void carriageReturnShowsAsLineBreak();
    void textIsNotMarkup();
    void responderRecordsAndAnswers();
    void errorsEscapingHandlers_data();
    void errorsEscapingHandlers();
    void windowHandlerDatabaseError();
};

// The application object loads Qt's own Russian texts: its dialogs' buttons, not only ours.
void TestBoxes::qtDialogsSpeakRussian() {
    // Without a Russian translation loaded, translate() returns the source text, "Cancel", and the
    // comparison fails.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("Отмена"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&No"), QString("&Нет"));
}

// An Enter that lands right after the box appears presses nothing; one after the delay does.
void TestBoxes::keysIgnoredAtFirst() {
    Msg::setResponder({});
    QElapsedTimer shown;
    bool openAfterEarlyKey = false;
    qint64 closedAfter = -1;
    QTimer::singleShot(0, [&] {
        shown.start();
        QWidget* box = QApplication::activeModalWidget();
        QVERIFY(box);
        // The focused widget gets the key, as it would from a user; without one the box itself
        // does. Escape is tried too, since it closes a box by another route than Enter.
        QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Return);
        QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Escape);
        openAfterEarlyKey = QApplication::activeModalWidget() == box;
        // 600 ms lies beyond the 500 ms passed to Msg::plain below, so this Enter has to work. If
        // the early keys did close the box, there is nothing left to press.
        QTimer::singleShot(600, [&] {
            QWidget* still = QApplication::activeModalWidget();
            if (!still) return;
            QTest::keyClick(still->focusWidget() ? still->focusWidget() : still, Qt::Key_Return);
        });
    });
    // Keeps the run from hanging: if the box ignores the late Enter too, it is closed after 3000
    // ms. Msg::plain then returns too late for the 2000 ms limit, and the test fails.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [] {
        if (QWidget* w = QApplication::activeModalWidget()) w->close();
    });
    giveUp.start(3000);
    Msg::plain("Ваши очки равны: 10", 500);
    closedAfter = shown.elapsed();
    giveUp.stop();
    QVERIFY(openAfterEarlyKey);
    // About 600 is expected. Less than 500 means the box closed before its delay was over; 2000 or
    // more means the late Enter did not close it.
    QVERIFY2(closedAfter >= 500 && closedAfter < 2000, qPrintable(QString::number(closedAfter)));
}

void TestBoxes::realBoxes_data() {
    QTest::addColumn<Msg::Kind>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<int>("press");
    QTest::addColumn<int>("result");  // -1 for boxes without a result

    const QString t = "Проверка текста";
    const int info = QMessageBox::Information, q = QMessageBox::Question,
              crit = QMessageBox::Critical, none = QMessageBox::NoIcon;
    QTest::newRow("info") << Msg::Kind::Information << "Информация" << t << info
                          << QStringList{"OK"} << 0 << -1;
    QTest::newRow("confirm yes") << Msg::Kind::Confirmation << "Подтверждение" << t << q
                                 << QStringList{"&Да", "&Нет"} << 0 << 1;
    QTest::newRow("confirm no") << Msg::Kind::Confirmation << "Подтверждение" << t << q
                                << QStringList{"&Да", "&Нет"} << 1 << 0;
    // Closing a question without a button counts as a refusal: press -1 gives result 0, the same
    // as No.
    QTest::newRow("confirm escape") << Msg::Kind::Confirmation << "Подтверждение" << t << q
                                    << QStringList{"&Да", "&Нет"} << -1 << 0;
    QTest::newRow("plain") << Msg::Kind::Plain << "Тривеста" << t << none << QStringList{"OK"} << 0
                           << -1;
    QTest::newRow("error") << Msg::Kind::Error << "Тривеста" << t << crit << QStringList{"OK"} << 0
                           << -1;
    // confirmDelete() takes no text, so the text column holds the wording that the box is expected
    // to bring itself.
    QTest::newRow("delete ok") << Msg::Kind::DeleteRecord << "Подтверждение"
                               << "Удалить запись?" << q << QStringList{"OK", "Отмена"} << 0 << 1;
    QTest::newRow("delete cancel")
        << Msg::Kind::DeleteRecord << "Подтверждение"
        << "Удалить запись?" << q << QStringList{"OK", "Отмена"} << 1 << 0;
    QTest::newRow("delete escape")
        << Msg::Kind::DeleteRecord << "Подтверждение"
        << "Удалить запись?" << q << QStringList{"OK", "Отмена"} << -1 << 0;
}

void TestBoxes::realBoxes() {
    QFETCH(Msg::Kind, kind);
    QFETCH(QString, caption);
    QFETCH(QString, text);
    QFETCH(int, icon);
    QFETCH(QStringList, buttons);
    QFETCH(int, press);
    QFETCH(int, result);
    Msg::setResponder({});
    // showAndPress sets -1 before the box opens, so a -2 left here would show that it was never
    // written.
    int got = -2;
    const Seen s = showAndPress(kind, text, press, &got);
    QVERIFY(s.shown);
    QCOMPARE(s.caption, caption);
    QCOMPARE(s.text, text);
    QCOMPARE(int(s.icon), icon);
    QCOMPARE(s.buttons, buttons);
    QCOMPARE(got, result);
}

void TestBoxes::carriageReturnShowsAsLineBreak_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("lone CR") << "Вы набрали 70 баллов\rОценка: Хорошо"
                             << "Вы набрали 70 баллов\nОценка: Хорошо";
    // Replacing each character on its own would give two breaks here, "a\n\nb"; the pair has to
    // count as one.
    QTest::newRow("CR LF is one break") << "a\r\nb"
                                        << "a\nb";
    QTest::newRow("two CRs") << "a\r\rb"
                             << "a\n\nb";
    QTest::newRow("LF kept") << "a\nb"
                             << "a\nb";
}

void TestBoxes::carriageReturnShowsAsLineBreak() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    Msg::setResponder({});
    int got;
    QCOMPARE(showAndPress(Msg::Kind::Plain, text, 0, &got).text, shown);

    // A test's responder sees the text as the program gave it.
    QString recorded;
    // Only the box on screen has its CR turned into a line break. The responder gets the raw text,
    // so a test that compares recorded boxes has to expect \r where the program wrote it.
    Msg::setResponder([&](const Msg::Box& b) {
        recorded = b.text;
        return 0;
    });
    Msg::plain(text);
    // The lambda refers to the local `recorded`, so it has to be gone before this function
    // returns.
    Msg::setResponder({});
    QCOMPARE(recorded, text);
}

void TestBoxes::textIsNotMarkup() {
    Msg::setResponder({});
    int got;
    const QString text = "<b>жирный</b> & <i>не</i>";
    bool plainFormat = false;
    // Queued ahead of the timer in showAndPress, so it reads the format while the box is still
    // open. text() returns the string unchanged even when the tags are rendered as markup, so the
    // format has to be checked as well.
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            plainFormat = box->textFormat() == Qt::PlainText;
    });
    QCOMPARE(showAndPress(Msg::Kind::Information, text, 0, &got).text, text);
    QVERIFY(plainFormat);
}

void TestBoxes::responderRecordsAndAnswers() {
    TestEnv env;
    bool modalSeen = false;
    env.onBox = [&](const Msg::Box&) { modalSeen = QApplication::activeModalWidget() != nullptr; };
    // Answers are taken in the order queued: 1 makes confirm false, 0 makes confirmDelete true, 1
    // makes the next one false. The fourth question finds the queue empty, gets button 0 and
    // returns true.
    env.answers << 1 << 0 << 1;
    QVERIFY(!Msg::confirm("Выйти?"));
    QVERIFY(Msg::confirmDelete());
    QVERIFY(!Msg::confirmDelete());
    QVERIFY(Msg::confirm("Ещё раз?"));  // nothing queued: the first button
    Msg::error("Ошибка");
    // The responder answers in place of the box, so no modal window was up when onBox ran.
    QVERIFY(!modalSeen);
    QCOMPARE(env.boxes.size(), 5);
    QCOMPARE(env.boxes[0].kind, Msg::Kind::Confirmation);
    QCOMPARE(env.boxes[0].caption, QString("Подтверждение"));
    QCOMPARE(env.boxes[0].text, QString("Выйти?"));
    QCOMPARE(env.boxes[0].buttons, (QStringList{"&Да", "&Нет"}));
    QCOMPARE(env.boxes[0].icon, Msg::Icon::Question);
    QCOMPARE(env.boxes[1].text, QString("Удалить запись?"));
    QCOMPARE(env.boxes[4].kind, Msg::Kind::Error);
    QCOMPARE(env.boxes[4].icon, Msg::Icon::Critical);
    QCOMPARE(env.boxes[4].caption, QString("Тривеста"));
}

void TestBoxes::errorsEscapingHandlers_data() {
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("shown");  // empty: no box
    QTest::newRow("AppError") << 0 << "Нет такой записи";
    QTest::newRow("DbError") << 1 << "База данных отклонила запрос";
    QTest::newRow("std::exception") << 2 << "сбой: ёж";
    // Abort ends a handler silently, so the empty text stands for no box.
    QTest::newRow("Abort") << 3 << "";
}

void TestBoxes::errorsEscapingHandlers() {
    QFETCH(int, which);
    QFETCH(QString, shown);
    TestEnv env;
    QPushButton b("Кнопка");
    b.resize(100, 30);
    b.show();
    bool before = false, after = false, nextEvent = false;
    // An exception must not pass out of a slot into Qt's event delivery. guard() wraps the
    // handler, so what is thrown inside ends as an error box or, for Abort, as nothing.
    QObject::connect(&b, &QPushButton::clicked, guard([&] {
        before = true;
        switch (which) {
            case 0:
                throw AppError("Нет такой записи");
            case 1:
                throw DbError("База данных отклонила запрос");
            case 2:
                throw std::runtime_error("сбой: ёж");
            default:
                throw Abort();
        }
        after = true;
    }));
    click(&b);
    QVERIFY(before);
    QVERIFY(!after);
    if (shown.isEmpty()) {
        QVERIFY(env.boxes.isEmpty());
    } else {
        QCOMPARE(env.boxes.size(), 1);
        QCOMPARE(env.boxes[0].kind, Msg::Kind::Error);
        QCOMPARE(env.boxes[0].caption, QString("Тривеста"));
        QCOMPARE(env.boxes[0].text, shown);
        QCOMPARE(env.boxes[0].buttons, QStringList{"OK"});
    }
    // The loop goes on: the next event is handled, and the button still clicks.
    QTimer::singleShot(0, [&] { nextEvent = true; });
    QTRY_VERIFY(nextEvent);
    // Cleared so that the check below proves the second click ran the handler again.
    before = false;
    click(&b);
    QVERIFY(before);
}

// A real window's handler meeting a database error: the error box shows the database's
// own words, the window stays usable, and nothing reaches the application object.
void TestBoxes::windowHandlerDatabaseError() {
    TestEnv env;
    env.start();
    // Renaming the table makes the window's query fail but keeps the table, so the same click can
    // succeed once the name is back.
    env.sql("ALTER TABLE accounts RENAME TO accounts_gone");
    Main->Show();
    Registration->Show();
    // The first four fields keep the same word, so the Login looked up at the end is known without
    // telling the fields apart.
    for (QLineEdit* e : {Registration->sEdit1, Registration->sEdit2, Registration->sEdit3,
                         Registration->sEdit4, Registration->sEdit5})
        e->setText("текст");
    Registration->sEdit5->setText("пароль-текст");
    click(Registration->sButton1);
    QCOMPARE(env.boxes.size(), 1);
    QCOMPARE(env.boxes[0].kind, Msg::Kind::Error);
    // Looks just for the table's name, as the rest of the wording belongs to the database.
    QVERIFY2(env.boxes[0].text.contains("accounts"), qPrintable(env.boxes[0].text));
    QVERIFY(Registration->isVisible());
    env.sql("ALTER TABLE accounts_gone RENAME TO accounts");
    click(Registration->sButton1);  // the same click now registers
    QCOMPARE(env.scalar("SELECT count(*) FROM accounts WHERE Login = 'текст'").toInt(), 1);
}

TRIVESTA_TEST_MAIN(TestBoxes)
#include "tst_boxes.moc"
