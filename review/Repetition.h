// The spaced review «Повторение»: the questions and trainer tasks a learner got wrong, each
// with its memory state, when it is due, and every rating given; kept in review_items and
// review_log. Nothing here touches a mark or the progress.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVector>
#include <array>

#include "review/Fsrs.h"

class Database;

namespace Repetition {

enum class Kind { Question, Task };
// What gave a rating: a wrong answer in a test, a wrong command in a game, a repetition.
enum class Origin { Test = 1, Trainer = 2, Repetition = 3 };

struct Item {
    qint64 id = 0;
    Kind kind = Kind::Question;
    qint64 ref = 0;  // the bank question's id_test, or the task's commands.id
    Fsrs::State state;
    QString lastReview, dueAt;  // UTC, ISO 8601
    int reps = 0;
    // What is asked: a question with its answers A–E and the right letter, or a task's
    // description with its command and accepted forms.
    QString text;
    std::array<QString, 5> options;
    QString answer;
    QString accept;
    QVariant page;    // the page that teaches a question (null: none)
    int chapter = 0;  // a question's chapter (9: the exam)
};

// Whole days from one UTC time to another, rounded down, never below 0.
int elapsedDays(const QString& from, const QDateTime& to);
// The end of the learner's calendar day of `now` (local midnight), in UTC ISO 8601.
QString endOfDay(const QDateTime& now);

// Each of these counts as a lapse of its item: a new item starts from FSRS's first rating
// Again; one already kept lapses again. Either is due at once. In one transaction.
void addMistakes(Database& db, int accountId, Kind kind, const QVector<qint64>& refs, Origin origin,
                 const QDateTime& now);
// The questions answered wrong (or left unanswered) in a graded attempt.
void addAttemptMistakes(Database& db, int accountId, qint64 attemptId, const QDateTime& now);

// Items due by the end of today: questions of chapters up to `progress` that are still in the
// bank, and tasks still in the trainer; oldest due first.
int dueCount(Database& db, int accountId, int progress, const QDateTime& now);
QVector<Item> dueItems(Database& db, int accountId, int progress, const QDateTime& now);

// The learner's rating of an item: its new state, the next date (FSRS's interval at the
// retention 0.9, at least a day) and the log row, together. Returns the item as stored.
Item rate(Database& db, int accountId, const Item& item, Fsrs::Rating g, const QDateTime& now);

// The repetitions done per local calendar day, oldest first.
QVector<QPair<QDate, int>> perDay(Database& db, int accountId);

}  // namespace Repetition
