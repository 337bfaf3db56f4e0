// Grading a finished test: the right count, and what follows from it (messages, the mark,
// the progress step, the page shown next).
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class Dataset;
class Query;
class Database;

namespace Testing {

inline const QString kFailureMessage =
    QStringLiteral("Вы не набрали нужное количество баллов. Повторите материал.");

// Rows whose pravilno equals vashotvet exactly, letter case counting.
int rightCount(Dataset& temp);

// The right answers a test needs to be passed.
int passingCount(bool exam);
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
// The account's marks g1 … g8 and exam, in that order; a null for a test not passed.
QVector<QVariant> marks(Database& db, int userId);
// Opens the account `userId` into `q` (the profile shows that row); false when it is gone.
bool openAccount(Query& q, int userId);
// The page file after a test: path + "/content/" + progress × 10 + ".html", or 100.html.
QString pageFile(const QString& root, const Outcome& o, int progress);

}  // namespace Testing
