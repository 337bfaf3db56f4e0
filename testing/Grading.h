// Grading a finished test: the right count, and what follows from it (messages, the mark,
// the progress step, the page shown next).
#pragma once

#include <QString>
#include <QStringList>

class Database;
class Dataset;

namespace Testing {

inline const QString kFailureMessage =
    QStringLiteral("Вы не набрали нужное количество баллов. Повторите материал.");

// Rows whose pravilno equals vashotvet exactly, letter case counting.
int rightCount(Dataset& temp);
// The right count of the test being finished: on a learner's own server login the server
// grades what it stored and writes the mark, the progress and the attempt itself; else
// rightCount of the copy here.
int finishRight(Database& db, Dataset& temp);

// "Удовлетворительно", "Хорошо" or "Отлично" for a passing count.
QString gradeWord(bool exam, int right);
QString resultMessage(int points, const QString& grade);

struct Outcome {
    // Shown before the mark is stored (empty: none).
    QString resultMessage;
    // Run after the result message (empty: nothing stored).
    QString markStatement;
    // The progress goes up by one and is read back.
    bool advance = false;
    // Shown after the progress step (empty: none).
    QString failureMessage;
    // The page shown last: the conclusion, or the page of progress × 10.
    bool conclusion = false;
};

// What finishing a test with `right` correct answers does, for the account `userId`.
// A failed exam reports only the failure, though its count is still stored.
Outcome outcome(bool exam, int glava, int right, int userId);

QString progressStatement(int userId);
QString accountStatement(int userId);
// The page file after a test: path + "/content/" + progress × 10 + ".html", or 100.html.
QString pageFile(const QString& root, const Outcome& o, int progress);

}  // namespace Testing
