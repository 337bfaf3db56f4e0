// Grading a finished test: the right count, and what follows from it (messages, the mark,
// the progress step, the page shown next).
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class Database;
class Dataset;
class Query;
class Database;

namespace Testing {

inline const QString kFailureMessage =
    QStringLiteral("Вы не набрали нужное количество баллов. Повторите материал.");

// A test passes from this many right answers on: a chapter test always, the exam unless
// the teacher has raised its mark (kept in meta under kExamPassKey, 6 to 40), since
// guessing alone reaches 6 of 40 most of the time.
inline constexpr int kPassRight = 6;
// The right answers from which a mark reads «Хорошо» and «Отлично»: of 10 in a chapter
// test, of 40 in the exam.
inline constexpr int kGoodRight = 7, kBestRight = 9;
inline constexpr int kExamGoodRight = 30, kExamBestRight = 35;
inline constexpr int kExamQuestions = 40;
inline constexpr const char* kExamPassKey = "exam_pass_mark";

// The exam's pass mark kept in the database; 6 when none is kept or the value is not a
// whole number from 6 to 40.
int examPassMark(Database& db);
// Keeps `right` (6 to 40) as the exam's pass mark; anything else is refused with a message.
void setExamPassMark(Database& db, int right);

// Rows whose pravilno equals vashotvet exactly, letter case counting.
int rightCount(Dataset& temp);
// The right count of the test being finished: on a learner's own server login the server
// grades what it stored and writes the mark, the progress and the attempt itself; else
// rightCount of the copy here.
int finishRight(Database& db, Dataset& temp);

// What a failed test adds: how many were right and how many it needs.
QString countLine(int right, int total, int needed);

// "Удовлетворительно", "Хорошо" or "Отлично" for a passing count.
QString gradeWord(bool exam, int right);
QString resultMessage(int points, const QString& grade);

struct Outcome {
    // Shown before the mark is stored (empty: none).
    QString resultMessage;
    // Run after the result message (empty: nothing stored).
    QString markStatement;
    // The same write as a column of accounts and its value, for a statement kept prepared.
    QString markColumn;
    int markValue = 0;
    // The progress goes up by one and is read back.
    bool advance = false;
    // Shown after the progress step (empty: none).
    QString failureMessage;
    // The page shown last: the conclusion, or the page of progress × 10.
    bool conclusion = false;
};

// What finishing a test with `right` correct answers does, for the account `userId`, the
// exam passing from `examPass` right on (examPassMark). A failed exam reports only the
// failure, though its count is still stored.
Outcome outcome(bool exam, int glava, int right, int userId, int examPass);

QString progressStatement(int userId);
// The mark and the progress step with the account bound as :id (and the mark as :mark): one
// text for every grading, so that each is prepared once and kept.
QString boundMarkStatement(const Outcome& o);
inline const QString kBoundProgressStatement =
    QStringLiteral("Update accounts set progress = progress + 1 where id = :id");
QString accountStatement(int userId);
// The account's marks g1 … g8 and exam, in that order; a null for a test not passed.
QVector<QVariant> marks(Database& db, int userId);
// Opens the account `userId` into `q` (the profile shows that row); false when it is gone.
bool openAccount(Query& q, int userId);
// The page file after a test: path + "/content/" + progress × 10 + ".html", or 100.html.
QString pageFile(const QString& root, const Outcome& o, int progress);

}  // namespace Testing
