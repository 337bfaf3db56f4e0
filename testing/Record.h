// The learning record: each finished test with the questions as they were shown, and each
// trainer game, written beside the mark; and what the review and history windows read back.
#pragma once

#include <QString>
#include <QVariant>
#include <QVector>
#include <array>
#include <functional>
#include <optional>

class Database;
class Query;

namespace Testing {
struct Outcome;
}

namespace Record {

// UTC now, ISO 8601 to the second ("2026-12-21T12:30:05Z").
QString nowUtc();

// 1–8 a chapter test, 9 the exam.
inline int testNumber(bool exam, int glava) {
    return exam ? 9 : glava;
}

struct Attempt {
    qint64 id = 0;
    int accountId = 0;
    int test = 0;
    QString startedAt, finishedAt;
    int right = 0;
    int total = 0;
    QVariant mark;  // the stored mark; null when the attempt failed
    bool passed() const { return mark.isValid() && !mark.isNull(); }
};

struct Answer {
    int position = 0;
    QVariant questionId;
    QString question;
    std::array<QString, 5> options;
    QString chosen;      // letter, or empty
    QString correct;     // the letter that was right
    QVariant page;       // the page that teaches it, from the bank (null: none, or deleted)
    bool inBank = true;  // false once the question is deleted from the bank
    QString anchor;      // the passage on that page (an element's id), or empty
    bool right() const { return chosen == correct; }
};

struct Game {
    qint64 id = 0;
    QString playedAt;
    int right = 0, wrong = 0, score = 0;
};

// The attempt (its id set on return) and one answer per stored row of the test in
// progress, in the caller's transaction; `ids` holds the bank id of rows 1, 2, 3 … in order.
void writeAttempt(Database& db, Attempt& a, const QVector<qint64>& ids);
qint64 writeGame(Database& db, int accountId, int right, int wrong, int score);

// What finishing a test stores, in one transaction: the mark, the progress step and the
// attempt with its answers (its mark and finish time set here from the outcome).
// `expectWritten` gets the rows each account write changed (or 1 when the account is there
// and nothing was written); it throws to refuse, and nothing lands. `alongside`, when given,
// writes what follows from the stored attempt in the same transaction (one commit, one wait
// for the disk) under a savepoint of its own: what it throws undoes only its own writes, the
// grading is committed all the same, and the error is passed on after.
void storeGrading(Database& db, const Testing::Outcome& o, Attempt& a, const QVector<qint64>& ids,
                  const std::function<void(int)>& expectWritten,
                  const std::function<void(const Attempt&)>& alongside = {});
// The account's progress as stored (-1: no such account).
int progressOf(Database& db, int accountId);
// The trainer's score and its game row, in one transaction; returns the account rows the
// score changed, and writes nothing unless that is 1.
int storeGame(Database& db, Query& q, int accountId, int right, int wrong, int score);
// At the countdown's start: on a learner's own server login the server times the game.
void startGame(Database& db);

// A learner's attempts, newest first; one attempt's answers in order; games, oldest first.
QVector<Attempt> attempts(Database& db, int accountId);
QVector<Answer> answers(Database& db, qint64 attemptId);
QVector<Game> games(Database& db, int accountId);
// The learner's best trainer score, or none before their first game.
std::optional<int> bestScore(Database& db, int accountId);
// "Лучший результат: N".
QString bestText(int score);

// "Глава 3" or "Экзамен".
QString testName(int test);
// What a chart shows for an attempt: the points (right × 10) of a chapter test, the right
// count of the exam, failed attempts included.
int points(const Attempt& a);

}  // namespace Record
