// Grading a finished test: the right count, and what follows from it (messages, the mark,
// the progress step, the page shown next).
#include "testing/Grading.h"

#include "data/Database.h"
#include "data/Dataset.h"
#include "data/Errors.h"

namespace Testing {

// With server grading the number comes back as the server states it, without the range check
// applied to the value read from meta. Regrade calls this too, so new and regraded exams are
// judged by the same mark.
int examPassMark(Database& db) {
    // A learner's server login reads no `meta`: the server says the mark it grades by.
    if (db.serverGrades())
        return int(db.select(QStringLiteral("SELECT trivesta_exam_pass_mark()"))
                       .rows.value(0)
                       .value(0)
                       .toLongLong());
    const ResultSet rs =
        db.select("SELECT value FROM meta WHERE key = :k", {{"k", QString(kExamPassKey)}});
    if (rs.rows.isEmpty()) return kPassRight;
    bool ok = false;
    const int n = rs.rows.first().value(0).toString().trimmed().toInt(&ok);
    // toInt leaves ok false for text that is not a whole number, so "12" gives 12, while "abc",
    // "5" and "41" all fall back to 6.
    return ok && n >= kPassRight && n <= kExamQuestions ? n : kPassRight;
}

void setExamPassMark(Database& db, int right) {
    // The range is checked before the transaction opens, so a refused value leaves the stored mark
    // untouched.
    if (right < kPassRight || right > kExamQuestions)
        throw AppError(QStringLiteral("Зачёт экзамена можно поставить от %1 до %2 верных, не %3")
                           .arg(kPassRight)
                           .arg(kExamQuestions)
                           .arg(right));
    // Delete and insert together replace the key whether or not it was there. In one transaction,
    // a failed insert cannot leave the mark deleted.
    Transaction tr(db);
    db.exec("DELETE FROM meta WHERE key = :k", {{"k", QString(kExamPassKey)}});
    db.exec("INSERT INTO meta (key, value) VALUES (:k, :v)",
            {{"k", QString(kExamPassKey)}, {"v", QString::number(right)}});
    tr.commit();
}

int rightCount(Dataset& temp) {
    // Read from the rows as held, without moving the cursor: the bound panel would
    // otherwise redraw every question on the way.
    if (!temp.Active()) throw DbError(QStringLiteral("Набор данных %1 закрыт").arg(temp.Name()));
    const int ok = temp.FieldIndex("pravilno");
    const int answer = temp.FieldIndex("vashotvet");
    if (ok < 0 || answer < 0)
        throw DbError(QStringLiteral("В таблице temp_test нет столбцов ответов"));
    int right = 0;
    // The comparison is on cell text as held, so an unanswered row with an empty vashotvet counts
    // as right only if pravilno is empty too.
    for (int r = 0; r < temp.RecordCount(); ++r)
        if (temp.CellText(r, ok) == temp.CellText(r, answer)) ++right;
    return right;
}

QString countLine(int right, int total, int needed) {
    return QStringLiteral("Верно %1 из %2, для зачёта нужно %3.").arg(right).arg(total).arg(needed);
}

// With server grading, this call has to come before storeGrading, which then only reads back the
// attempt the server stored.
int finishRight(Database& db, Dataset& temp) {
    if (!db.serverGrades()) return rightCount(temp);
    const ResultSet rs = db.select(QStringLiteral("SELECT right_count FROM trivesta_finish()"));
    return int(rs.rows.value(0).value(0).toLongLong());
}

// The higher threshold is tested first, since a count that reaches it also reaches the lower one:
// 36 in the exam is «Отлично», 30 is «Хорошо». Passing is not checked here, so a count of 3 would
// still get the lowest word; outcome asks only after a pass.
QString gradeWord(bool exam, int right) {
    const int good = exam ? kExamGoodRight : kGoodRight;
    const int best = exam ? kExamBestRight : kBestRight;
    if (right >= best) return QStringLiteral("Отлично");
    if (right >= good) return QStringLiteral("Хорошо");
    return QStringLiteral("Удовлетворительно");
}

QString resultMessage(int points, const QString& grade) {
    return QStringLiteral("Поздравляем! Вы прошли тестирование. ") + QChar(13) +
           QStringLiteral(" Вы набрали ") + QString::number(points) + QStringLiteral(" баллов ") +
           QChar(13) + QStringLiteral(" Оценка:  ") + grade;
}

// Only describes the writes and messages; nothing is executed here. With examPass 12, an exam with
// 8 right gets a mark statement storing 8, no result message, no advance and the failure message.
// A chapter test with 5 right stores no mark at all.
Outcome outcome(bool exam, int glava, int right, int userId, int examPass) {
    Outcome o;
    const QString id = QString::number(userId);
    const bool passed = right >= (exam ? examPass : kPassRight);
    if (exam && right > 1) {
        // The exam's count is kept from 2 right answers on, passed or not.
        o.markStatement = QStringLiteral("Update accounts set exam=") + QString::number(right) +
                          QStringLiteral(" where id=") + id;
        o.markColumn = QStringLiteral("exam");
        o.markValue = right;
        if (passed) o.resultMessage = resultMessage(right, gradeWord(true, right));
    } else if (!exam && passed) {
        // Chapter marks are in points, so 7 right in chapter 3 stores 70 in g3, while the exam
        // stores the plain count.
        const int points = right * 10;
        o.markStatement = QStringLiteral("Update accounts set g") + QString::number(glava) +
                          QStringLiteral(" = ") + QString::number(points) +
                          QStringLiteral(" where id=") + id;
        // Column and value must describe the same write as markStatement: storeGrading tests that
        // text for emptiness but executes the one built from these two.
        o.markColumn = QStringLiteral("g") + QString::number(glava);
        o.markValue = points;
        o.resultMessage = resultMessage(points, gradeWord(false, right));
    }
    o.advance = passed;
    if (!passed) o.failureMessage = kFailureMessage;
    o.conclusion = exam && passed;
    return o;
}

// The text ends in its WHERE clause, which lets Regrade append a further AND condition; keep that
// clause last.
QString progressStatement(int userId) {
    return QStringLiteral("Update accounts set progress = progress + 1 where id=") +
           QString::number(userId);
}

// A column name cannot be a bound value, so it is joined into the text. The outcome must carry a
// mark, otherwise markColumn is empty and the SQL is invalid.
QString boundMarkStatement(const Outcome& o) {
    // The column is one of ours (exam, g1 … g8), never typed text.
    return QStringLiteral("Update accounts set ") + o.markColumn +
           QStringLiteral(" = :mark where id = :id");
}

QString accountStatement(int userId) {
    return QStringLiteral("SELECT * FROM accounts WHERE id=") + QString::number(userId);
}

QVector<QVariant> marks(Database& db, int userId) {
    const ResultSet rs =
        db.select("SELECT g1, g2, g3, g4, g5, g6, g7, g8, exam FROM accounts WHERE ID = :id",
                  {{"id", userId}});
    // Sized up front, so a missing account yields nine nulls and callers can index 0 to 8
    // regardless.
    QVector<QVariant> out(9);
    if (!rs.rows.isEmpty())
        for (int i = 0; i < 9; ++i) out[i] = rs.rows[0].value(i);
    return out;
}

bool openAccount(Query& q, int userId) {
    q.SetSQL(accountStatement(userId));
    q.Open();
    return q.RecordCount() > 0;
}

// A progress of 4 gives /content/40.html. A passed exam ignores progress.
QString pageFile(const QString& root, const Outcome& o, int progress) {
    if (o.conclusion) return root + QStringLiteral("/content/100.html");
    return root + QStringLiteral("/content/") + QString::number(progress * 10) +
           QStringLiteral(".html");
}

}  // namespace Testing
