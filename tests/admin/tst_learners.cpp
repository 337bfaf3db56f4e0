// The learners and the bank as a teacher finds them: filters, sorting, the group column, the
// password and progress resets, and the administrator's own password.
#include <QAbstractItemModel>
#include <QApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTimer>

#include "AdminTest.h"
#include "accounts/OwnPassword.h"
#include "accounts/Unit2.h"
#include "admin/NewPassword.h"
#include "data/Accounts.h"
#include "data/AdminPassword.h"
#include "data/Errors.h"
#include "data/Settings.h"
#include "data/Unit6.h"
#include "support/PgServer.h"
#include "testing/Grading.h"

namespace {

// Learners whose names hold the characters a careless filter would treat as patterns.
void addLearners(TestEnv& env) {
    env.addAccount("ivanov", "pw-1", 3, "Иван", "Иванов", "ИТ-11");
    env.addAccount("Petrova", "pw-2", 9, "Анна", "Петрова", "ИТ-12");
    env.addAccount("obrien", "pw-3", 2, "Шон", "О'Брайен", "50%_A");
    env.addAccount("slash", "pw-4", 1, "Back\\slash", "Яковлев", "5000A");
    env.sql(
        "UPDATE accounts SET g1 = 80, g2 = 90, exam = 37, commands_record = 25 "
        "WHERE Login = 'ivanov'");
}

QStringList column(TDBGrid* grid, int col) {
    QAbstractItemModel* m = grid->model();
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r) out << m->index(r, col).data().toString();
    return out;
}

QStringList surnames() {
    return column(testredaktor->sDBGrid1, 1);
}

void selectSurname(const QString& surname) {
    const int row = int(surnames().indexOf(surname));
    QVERIFY2(row >= 0, qPrintable(surname));
    testredaktor->sDBGrid1->setCurrentIndex(testredaktor->sDBGrid1->model()->index(row, 0));
    QCOMPARE(testredaktor->sDBEdit2->text(), surname);
}

// Answers the next new-password dialog: each entry of `rounds` fills the edits (old first
// when asked) and presses OK; `cancel` presses Отмена after the last round.
// The dialog's caption and the line that names whose password it is, as last seen.
QString lastDialogCaption, lastDialogWho;

void answerDialog(const QList<QStringList>& rounds, bool cancel = false) {
    QTimer::singleShot(0, [rounds, cancel] {
        auto* d = qobject_cast<TNewPassword*>(QApplication::activeModalWidget());
        if (!d) return;
        lastDialogCaption = d->windowTitle();
        lastDialogWho = d->lblWho ? d->lblWho->text() : QString();
        for (const QStringList& texts : rounds) {
            int i = 0;
            if (d->edOld) d->edOld->setText(texts.value(i++));
            d->edNew->setText(texts.value(i++));
            d->edRepeat->setText(texts.value(i++));
            if (!d->isVisible()) return;
            click(d->btnOk);
        }
        if (cancel && d->isVisible()) click(d->btnCancel);
    });
}

QVariantMap account(TestEnv& env, const QString& login) {
    return env.rows("SELECT * FROM accounts WHERE Login = :l", {{"l", login}}).value(0);
}

}  // namespace

class TestLearners : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void newControlsInFreeSpace();
    void filterIsLiteral_data();
    void filterIsLiteral();
    void filterKeepsTheDetailInStep();
    void sortByTitleClick();
    void rowPostedUnderFilterStaysInView();
    void bankFilterAndChapter();
    void resetPassword();
    void resetPasswordRefused();
    void resetProgress_data();
    void resetProgress();
    void resetOfDeletedAccount();
    void adminPassword();
    void adminPasswordWriteRefused();
    void examPassMark();
};

void TestLearners::newControlsInFreeSpace() {
    TestEnv env;
    env.start();
    openAdministration();
    Ttestredaktor* w = testredaktor;
    // The groups keep their places and sizes; the window grows by the strip below them.
    QCOMPARE(w->size(), QSize(940, 663));
    QCOMPARE(w->sGroupBox1->geometry(), QRect(8, 8, 505, 609));
    QCOMPARE(w->sGroupBox2->geometry(), QRect(528, 8, 401, 609));
    const QList<QWidget*> added = {w->sEdit1,     w->sEdit2,   w->sComboBox1, w->sButton6,
                                   w->sButton7,   w->sButton8, w->sButton9,   w->sLabel11,
                                   w->sSpinEdit1, w->sLabel12, w->sButton10,  w->sButton11};
    for (QWidget* n : added) {
        QWidget* box = n->parentWidget();
        QVERIFY(n->isVisible());
        QVERIFY2(box->rect().contains(n->geometry()), qPrintable(n->objectName()));
        for (QWidget* o : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (o != n && o->isVisible() && !o->isWindow())
                QVERIFY2(!o->geometry().intersects(n->geometry()),
                         qPrintable(n->objectName() + " / " + o->objectName()));
        if (auto* g = qobject_cast<QGroupBox*>(box)) {
            // On the title line, right of the title.
            const int titleEnd = 8 + g->fontMetrics().horizontalAdvance(g->title()) + 8;
            QVERIFY2(n->x() > titleEnd, qPrintable(n->objectName()));
        }
        if (auto* b = qobject_cast<QPushButton*>(n))
            QVERIFY2(b->sizeHint().width() <= b->width(), qPrintable(b->text()));
        if (auto* l = qobject_cast<QLabel*>(n))
            QVERIFY2(l->sizeHint().width() <= l->width(), qPrintable(l->text()));
    }
    QCOMPARE(w->sButton6->text(), QString("Статистика"));
    QCOMPARE(w->sButton7->text(), QString("Сбросить пароль"));
    QCOMPARE(w->sButton8->text(), QString("Сбросить прогресс"));
    QCOMPARE(w->sButton9->text(), QString("Сменить пароль администратора"));
    QCOMPARE(w->sButton6->shortcut(), QKeySequence("Ctrl+T"));
    // The filters lie above their grids.
    QVERIFY(w->sEdit1->geometry().bottom() < w->sDBGrid1->y());
    QVERIFY(w->sEdit2->geometry().bottom() < w->DBGrid1->y());
}

void TestLearners::filterIsLiteral_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("shown");
    const QStringList all = {"Иванов", "Петрова", "О'Брайен", "Яковлев"};
    QTest::newRow("empty") << "" << all;
    QTest::newRow("Cyrillic, other case") << "иВАН" << QStringList{"Иванов"};
    QTest::newRow("Latin login, other case") << "PETROVA" << QStringList{"Петрова"};
    QTest::newRow("group") << "ит-1" << QStringList{"Иванов", "Петрова"};
    QTest::newRow("quote") << "'" << QStringList{"О'Брайен"};
    QTest::newRow("percent") << "%" << QStringList{"О'Брайен"};
    QTest::newRow("underscore") << "0_" << QStringList{};
    QTest::newRow("percent underscore") << "%_" << QStringList{"О'Брайен"};
    QTest::newRow("backslash") << "\\" << QStringList{"Яковлев"};
    QTest::newRow("nothing") << "zzz" << QStringList{};
}

void TestLearners::filterIsLiteral() {
    QFETCH(QString, text);
    QFETCH(QStringList, shown);
    TestEnv env;
    addLearners(env);
    env.start();
    openAdministration();
    typeText(testredaktor->sEdit1, text);
    QCOMPARE(surnames(), shown);
    QCOMPARE(DM->accounts->RecordCount(), int(shown.size()));
    // The edits follow the first row shown, or show nothing.
    QCOMPARE(testredaktor->sDBEdit2->text(), shown.value(0));
    testredaktor->sEdit1->clear();
    QCOMPARE(surnames().size(), 4);
    QVERIFY(env.boxes.isEmpty());
}

void TestLearners::filterKeepsTheDetailInStep() {
    TestEnv env;
    addLearners(env);
    env.start();
    openAdministration();
    selectSurname("Петрова");
    // The current learner stays selected while still shown...
    typeText(testredaktor->sEdit1, "ва");
    QCOMPARE(surnames(), (QStringList{"Иванов", "Петрова"}));
    QCOMPARE(testredaktor->sDBEdit2->text(), QString("Петрова"));
    // ...and gives way to the first one shown; the marks grid follows.
    typeText(testredaktor->sEdit1, "н");
    QCOMPARE(surnames(), QStringList{"Иванов"});
    QCOMPARE(testredaktor->sDBEdit2->text(), QString("Иванов"));
    QCOMPARE(testredaktor->sDBEdit4->text(), QString("37"));
    QCOMPARE(column(testredaktor->sDBGrid2, 0), QStringList{"80"});
    QCOMPARE(column(testredaktor->sDBGrid2, 1), QStringList{"90"});
    // A name edited in the filtered grid is saved on the next move, as ever.
    testredaktor->sEdit1->clear();
    QAbstractItemModel* m = testredaktor->sDBGrid1->model();
    QVERIFY(m->setData(m->index(0, 0), "Иоанн"));
    typeText(testredaktor->sEdit1, "яков");
    QCOMPARE(account(env, "ivanov")["Name"].toString(), QString("Иоанн"));
}

void TestLearners::sortByTitleClick() {
    TestEnv env;
    addLearners(env);
    env.start();
    openAdministration();
    QHeaderView* h = testredaktor->sDBGrid1->horizontalHeader();
    QCOMPARE(testredaktor->sDBGrid1->model()->headerData(2, Qt::Horizontal).toString(),
             QString("Группа"));
    QCOMPARE(column(testredaktor->sDBGrid1, 2), (QStringList{"ИТ-11", "ИТ-12", "50%_A", "5000A"}));
    const auto clickTitle = [h](int section) {
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(section) + 5, h->height() / 2));
    };
    clickTitle(1);
    QCOMPARE(surnames(), (QStringList{"Иванов", "О'Брайен", "Петрова", "Яковлев"}));
    clickTitle(1);
    QCOMPARE(surnames(), (QStringList{"Яковлев", "Петрова", "О'Брайен", "Иванов"}));
    // Texts compare without regard to case; the selection stays on its learner.
    selectSurname("Петрова");
    clickTitle(2);
    QCOMPARE(column(testredaktor->sDBGrid1, 2), (QStringList{"50%_A", "5000A", "ИТ-11", "ИТ-12"}));
    QCOMPARE(testredaktor->sDBEdit2->text(), QString("Петрова"));
    QCOMPARE(testredaktor->sDBGrid1->currentIndex().row(), 3);
    // Sorted and filtered together.
    typeText(testredaktor->sEdit1, "ИТ");
    QCOMPARE(surnames(), (QStringList{"Иванов", "Петрова"}));
}

// Registration appends through the same dataset while the administrator's filter may
// hide the new row: whoever posted it still stands on it.
void TestLearners::rowPostedUnderFilterStaysInView() {
    TestEnv env;
    addLearners(env);
    env.start();
    openAdministration();
    typeText(testredaktor->sEdit1, "ИТ-12");
    QCOMPARE(surnames(), QStringList{"Петрова"});
    Table* t = DM->accounts;
    t->Append();
    t->FieldByName("Surname").SetAsString("Новиков");
    t->FieldByName("Login").SetAsString("novikov");
    t->Post();
    QCOMPARE(t->FieldByName("Surname").AsString(), QString("Новиков"));
    QCOMPARE(surnames(), (QStringList{"Петрова", "Новиков"}));
    // The next change of the filter applies it to the new row as to any other.
    typeText(testredaktor->sEdit1, " ");
    testredaktor->sEdit1->setText("ИТ-12");
    QCOMPARE(surnames(), QStringList{"Петрова"});
}

void TestLearners::bankFilterAndChapter() {
    TestEnv env;
    env.start();
    openAdministration();
    const int all = DM->ADOtest->RecordCount();
    const int ch3 = env.scalar("SELECT count(*) FROM test WHERE glava = 3").toInt();
    QVERIFY(ch3 > 0 && ch3 < all);
    testredaktor->sComboBox1->setCurrentIndex(3);
    QCOMPARE(DM->ADOtest->RecordCount(), ch3);
    QCOMPARE(column(testredaktor->DBGrid1, 1), QStringList(ch3, "3"));
    // A word of one question of the chapter, typed in capitals.
    const QString text =
        env.scalar("SELECT vopros_test FROM test WHERE glava = 3 ORDER BY id_test").toString();
    const QString word = text.section(' ', 0, 0).toUpper();
    typeText(testredaktor->sEdit2, word);
    const int matching =
        env.rows("SELECT vopros_test FROM test WHERE glava = 3").size();  // upper bound
    QVERIFY(DM->ADOtest->RecordCount() >= 1 && DM->ADOtest->RecordCount() <= matching);
    for (const QString& t : column(testredaktor->DBGrid1, 0))
        QVERIFY2(t.toCaseFolded().contains(word.toCaseFolded()), qPrintable(t));
    QCOMPARE(testredaktor->sDBMemo1->toPlainText(), column(testredaktor->DBGrid1, 0).value(0));
    // A pattern character finds only itself.
    testredaktor->sEdit2->setText("%");
    QCOMPARE(DM->ADOtest->RecordCount(), 0);
    testredaktor->sEdit2->clear();
    testredaktor->sComboBox1->setCurrentIndex(0);
    QCOMPARE(DM->ADOtest->RecordCount(), all);

    // A title click sorts the bank by chapter, the other way on a second click.
    QHeaderView* h = testredaktor->DBGrid1->horizontalHeader();
    const QPoint chapterTitle(h->sectionViewportPosition(1) + 5, h->height() / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, chapterTitle);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, chapterTitle);
    const QStringList chapters = column(testredaktor->DBGrid1, 1);
    QCOMPARE(chapters.first(), QString("9"));
    QCOMPARE(chapters.last(), QString("1"));
    // The draw of a test reads the bank itself, not this view.
    QCOMPARE(env.scalar("SELECT count(*) FROM test").toInt(), all);
}

void TestLearners::resetPassword() {
    TestEnv env;
    addLearners(env);
    env.start();
    openAdministration();
    selectSurname("Петрова");
    const QVariantMap before = account(env, "Petrova");
    const QVariantMap other = account(env, "ivanov");
    // The two copies differ first; then they agree and the confirmation is answered Yes.
    answerDialog({{"новый-1", "новый-2"}, {"новый пароль", "новый пароль"}});
    env.answers.enqueue(0);
    click(testredaktor->sButton7);
    QCOMPARE(env.boxes.size(), 3);
    QCOMPARE(env.boxes[0].text, QString("Новый пароль и его повтор не совпадают"));
    QCOMPARE(env.boxes[1].kind, Msg::Kind::Confirmation);
    QVERIFY(env.boxes[1].text.contains("Петрова Анна"));
    QCOMPARE(env.boxes[2].text, QString("Пароль ученика «Петрова Анна» изменён"));
    // The dialog names the learner it is for.
    QCOMPARE(lastDialogCaption, QString("Сбросить пароль: Петрова Анна"));
    QCOMPARE(lastDialogWho, QString("Ученик: <b>Петрова Анна</b>"));

    QVariantMap after = account(env, "Petrova");
    QVERIFY(PasswordHash::looksLikeHash(after["Password"].toString()));
    QVERIFY(PasswordHash::verify(after["Password"].toString(), "новый пароль"));
    QVERIFY(!PasswordHash::verify(after["Password"].toString(), "pw-2"));
    // Nothing else of hers, and nothing of anybody else's, changed.
    after.remove("Password");
    QVariantMap kept = before;
    kept.remove("Password");
    QCOMPARE(after, kept);
    QCOMPARE(account(env, "ivanov"), other);
    QCOMPARE(testredaktor->sDBEdit2->text(), QString("Петрова"));
    // On the classroom server her own login takes the new password from a learners' computer.
    if (env.onServer()) {
        Database learner;
        learner.openServer(PgServer::instance().learnerConninfo(env.serverDb()),
                           PgServer::instance().learnerPassword());
        const QString role = Accounts::roleName(learner, "PETROVA");
        QVERIFY(!learner.signInAs(role, "pw-2"));
        QVERIFY(learner.signInAs(role, "новый пароль"));
        QCOMPARE(learner.select("SELECT Surname FROM accounts").rows,
                 (QVector<QVector<QVariant>>{{QString("Петрова")}}));
        // A temporary one: she sets her own at this sign-in.
        QVERIFY(Accounts::mustChangePassword(learner));
    }
    QVERIFY(env.boxes[1].text.contains("временный"));
    // At her next sign-in she sets her own; the teacher's password then opens nothing.
    std::function<void()> answer = [&] {
        auto* d = qobject_cast<TOwnPassword*>(QApplication::activeModalWidget());
        if (!d) return QTimer::singleShot(10, answer);
        d->edNew->setText("её собственный");
        d->edRepeat->setText("её собственный");
        d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    };
    auto signIn = [&](const QString& password) {
        Authorization->current_user.user_id = 0;
        Authorization->Show();
        Authorization->sEdit1->setText("petrova");
        Authorization->sEdit2->setText(password);
        click(Authorization->sButton1);
        return Authorization->current_user.user_id;
    };
    env.boxes.clear();
    QTimer::singleShot(0, answer);
    const int id = account(env, "Petrova")["ID"].toInt();
    QCOMPARE(signIn("новый пароль"), id);
    QCOMPARE(env.boxes.size(), 1);
    QCOMPARE(env.boxes[0].text, QString("Пароль изменён"));
    QVERIFY(!Accounts::mustChangePassword(DM->ADOConnection_base, id));
    QCOMPARE(signIn("новый пароль"), 0);
    QCOMPARE(signIn("её собственный"), id);
    QCOMPARE(env.boxes.size(), 1);
}

void TestLearners::resetPasswordRefused() {
    TestEnv env;
    addLearners(env);
    env.start();
    openAdministration();
    const QString hash = account(env, "ivanov")["Password"].toString();
    // Cancelled in the dialog: no question, no change.
    answerDialog({}, true);
    click(testredaktor->sButton7);
    QVERIFY(env.boxes.isEmpty());
    // An empty password is refused; then No to the confirmation.
    answerDialog({{"", ""}, {"abc", "abc"}});
    env.answers.enqueue(0);
    env.answers.enqueue(1);
    click(testredaktor->sButton7);
    QCOMPARE(env.boxes.size(), 2);
    QCOMPARE(env.boxes[0].text, QString("Введите новый пароль"));
    QCOMPARE(env.boxes[1].kind, Msg::Kind::Confirmation);
    QCOMPARE(account(env, "ivanov")["Password"].toString(), hash);
}

void TestLearners::resetProgress_data() {
    QTest::addColumn<int>("answer");
    QTest::newRow("Yes") << 0;
    QTest::newRow("No") << 1;
}

void TestLearners::resetProgress() {
    QFETCH(int, answer);
    TestEnv env;
    addLearners(env);
    const int id = account(env, "ivanov")["ID"].toInt();
    env.sql(
        "INSERT INTO attempts (account_id, test, right_count, total, mark) VALUES "
        "(:id, 1, 8, 10, 80), (:id, 2, 9, 10, 90)",
        {{"id", id}});
    env.start();
    openAdministration();
    selectSurname("Иванов");
    const QVariantMap before = account(env, "ivanov");
    env.answers.enqueue(answer);
    click(testredaktor->sButton8);
    QCOMPARE(env.boxes.value(0).kind, Msg::Kind::Confirmation);
    QVERIFY(env.boxes[0].text.contains("Иванов Иван"));
    const QVariantMap after = account(env, "ivanov");
    if (answer == 1) {
        QCOMPARE(env.boxes.size(), 1);
        QCOMPARE(after, before);
        return;
    }
    QCOMPARE(after["progress"].toInt(), 0);
    for (const char* mark : {"g1", "g2", "g3", "g8", "exam"}) QVERIFY2(after[mark].isNull(), mark);
    // The trainer's score, the names, the password and the record stay.
    for (const char* kept : {"commands_record", "Name", "Surname", "Group", "Login", "Password"})
        QCOMPARE(after[kept], before[kept]);
    QCOMPARE(env.scalar("SELECT count(*) FROM attempts WHERE account_id = :id", {{"id", id}}),
             QVariant(2));
    // The window shows it at once.
    QCOMPARE(testredaktor->sDBEdit4->text(), QString());
    QCOMPARE(column(testredaktor->sDBGrid2, 0), QStringList{""});
    QCOMPARE(account(env, "Petrova")["progress"].toInt(), 9);
}

void TestLearners::resetOfDeletedAccount() {
    TestEnv env;
    addLearners(env);
    env.start();
    openAdministration();
    selectSurname("Яковлев");
    // Deleted by another copy of the program after this one read the list.
    env.sql("DELETE FROM accounts WHERE Login = 'slash'");
    env.answers.enqueue(0);
    click(testredaktor->sButton8);
    QCOMPARE(env.boxes.size(), 2);
    QCOMPARE(env.boxes[1].kind, Msg::Kind::Error);
    QVERIFY2(env.boxes[1].text.contains("не найдена"), qPrintable(env.boxes[1].text));
    QCOMPARE(env.scalar("SELECT count(*) FROM accounts WHERE progress = 0").toInt(), 0);
}

void TestLearners::adminPassword() {
    TestEnv env;
    env.start();
    openAdministration();
    Database& db = DM->ADOConnection_base;
    // A wrong old password changes nothing.
    answerDialog({{"tomatored", "новый", "новый"}});
    click(testredaktor->sButton9);
    QCOMPARE(env.boxes.size(), 1);
    QVERIFY(env.boxes[0].text.startsWith("Старый пароль введён неверно"));
    QVERIFY(AdminPassword::check(db, Settings::kDefaultPassword));
    // The right one: the new password opens the administration, the old one no longer.
    answerDialog({{"tomatogreen", "Новый Пароль", "Новый Пароль"}});
    click(testredaktor->sButton9);
    QCOMPARE(env.boxes.size(), 2);
    QCOMPARE(env.boxes[1].text, QString("Пароль администратора изменён"));
    const QString stored =
        env.scalar("SELECT value FROM meta WHERE key = 'admin_password_hash'").toString();
    QVERIFY(PasswordHash::looksLikeHash(stored));
    QVERIFY(!stored.contains("Новый"));
    click(testredaktor->sButton3);
    click(Main->sButton4);
    Password->sEdit1->setText("tomatogreen");
    click(Password->sButton1);
    QCOMPARE(env.boxes.size(), 3);
    QCOMPARE(env.boxes[2].text, QString("Вы ввели неверный пароль"));
    Password->sEdit1->setText("Новый Пароль");
    click(Password->sButton1);
    QVERIFY(testredaktor->isVisible());
}

void TestLearners::adminPasswordWriteRefused() {
    TestEnv env;
    // Stands for a database this user may not write: the store of the new hash is refused.
    env.refuse("no_write", "BEFORE INSERT ON meta", "attempt to write a readonly database");
    env.start();
    openAdministration();
    answerDialog({{"tomatogreen", "другой", "другой"}});
    click(testredaktor->sButton9);
    QCOMPARE(env.boxes.size(), 1);
    QCOMPARE(env.boxes[0].kind, Msg::Kind::Error);
    QVERIFY2(env.boxes[0].text.startsWith("Пароль администратора не изменён:"),
             qPrintable(env.boxes[0].text));
    QVERIFY2(env.boxes[0].text.contains("readonly"), qPrintable(env.boxes[0].text));
    // The old hash was not deleted halfway.
    QVERIFY(AdminPassword::check(DM->ADOConnection_base, "tomatogreen"));
}

// "Зачёт экзамена от … верных": kept in the database, read again each time the window shows.
void TestLearners::examPassMark() {
    TestEnv env;
    env.sql("INSERT INTO meta (key, value) VALUES ('exam_pass_mark', 'сорок')");
    env.start();
    openAdministration();
    QSpinBox* spin = testredaktor->sSpinEdit1;
    QCOMPARE(spin->value(), 6);  // a garbled value reads as the default
    QCOMPARE(spin->minimum(), 6);
    QCOMPARE(spin->maximum(), 40);
    const QString kept = "SELECT value FROM meta WHERE key = 'exam_pass_mark'";
    spin->setFocus();
    QTest::keyClick(spin, Qt::Key_Up);
    QCOMPARE(env.scalar(kept).toString(), QString("7"));
    // Typed digits are saved when the box is left, not one by one ("2" would be refused).
    spin->selectAll();
    QTest::keyClicks(spin, "24");
    QCOMPARE(env.scalar(kept).toString(), QString("7"));
    QTest::keyClick(spin, Qt::Key_Return);
    QCOMPARE(env.scalar(kept).toString(), QString("24"));
    QCOMPARE(env.scalar("SELECT count(*) FROM meta WHERE key = 'exam_pass_mark'").toInt(), 1);
    // Changed elsewhere meanwhile: the window shows the kept value when it opens again.
    env.sql("UPDATE meta SET value = '30' WHERE key = 'exam_pass_mark'");
    click(testredaktor->sButton3);
    openAdministration();
    QCOMPARE(testredaktor->sSpinEdit1->value(), 30);
    QCOMPARE(env.scalar(kept).toString(), QString("30"));  // showing it wrote nothing
    QVERIFY(env.boxes.isEmpty());
    // Out of range is refused with a message from the rule itself.
    try {
        Testing::setExamPassMark(DM->ADOConnection_base, 41);
        QFAIL("41 was kept");
    } catch (const AppError& e) {
        QVERIFY2(e.text().contains("от 6 до 40"), qPrintable(e.text()));
    }
    QCOMPARE(env.scalar(kept).toString(), QString("30"));
}
TRIVESTA_TEST_MAIN(TestLearners)
#include "tst_learners.moc"
