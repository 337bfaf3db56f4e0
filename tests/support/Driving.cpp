// Driving the program's windows as a user does: the sign-in set-up.
#include "support/Driving.h"

#include "accounts/Unit2.h"
#include "app/Unit1.h"
#include "data/Unit6.h"
#include "textbook/Unit7.h"

// Sets up learner states for tests, partly through the program's windows and partly by SQL.
// takeTest reads each correct letter from the drawn test's table and answers through the textbook.
// signInAs stores the account before start-up, then fills in the sign-in window, while
// failedAttempt writes its records without any window.
void takeTest(int right) {
    Book->showPanel(TBook::Panel::Start);
    click(Book->sButton5);
    Table* t = DM->ADOTtemp_test;
    for (int r = 0; r < t->RecordCount(); ++r) {
        t->MoveTo(r);
        const QString ok = t->FieldByName("pravilno").AsString();
        // With right = 2, rows 0 and 1 get their stored letter; later rows get B where the answer
        // is A, and A otherwise.
        Book->answer(r < right ? ok : (ok == "A" ? "B" : "A"));
    }
    click(Book->sButton1);
}

int signInAs(TestEnv& env, const QString& login, const QString& password, int progress) {
    const int id = env.addAccount(login, password, progress);
    env.start();
    Main->Show();
    click(Main->sButton1);
    Authorization->sEdit1->setText(login);
    Authorization->sEdit2->setText(password);
    click(Authorization->sButton1);
    return id;
}

qint64 failedAttempt(TestEnv& env, int accountId, const QVector<qint64>& questions) {
    const qint64 id = env.scalar("SELECT coalesce(max(id), 0) + 1 FROM attempts").toLongLong();
    env.sql(
        "INSERT INTO attempts (id, account_id, test, started_at, finished_at, right_count, "
        "total) VALUES (:id, :account, 1, '2026-12-01T10:00:00Z', '2026-12-01T10:05:00Z', 0, "
        ":total)",
        {{"id", id}, {"account", accountId}, {"total", int(questions.size())}});
    // Positions count from 1. An id absent from the bank adds no answer row, though total still
    // counts it.
    for (int i = 0; i < questions.size(); ++i)
        env.sql(
            "INSERT INTO attempt_answers (attempt_id, position, question_id, vopros_test, a, b, "
            "c, d, e, chosen, correct) SELECT :attempt, :pos, id_test, vopros_test, a, b, c, d, "
            "e, CASE WHEN pravilno = 'A' THEN 'B' ELSE 'A' END, pravilno FROM test "
            "WHERE id_test = :q",
            {{"attempt", id}, {"pos", i + 1}, {"q", questions[i]}});
    return id;
}
