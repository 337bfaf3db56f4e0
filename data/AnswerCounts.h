// The teacher's answer counts: how often each question got each letter, with the sums of
// the attempts' right counts that its discrimination needs. Grading only adds answers; they
// are folded into the counts later, in small batches by the teacher's program, and the
// answers not folded yet are added when the counts are read, so the figures are exact at
// every moment. In a file a watermark tells what is folded; on a classroom server, where
// ids may commit out of order, each attempt waits in answers_to_count until it is.
#pragma once

#include <QObject>
#include <QTimer>
#include <QVector>

#include "data/Database.h"

namespace AnswerCounts {

// The meta key of the newest attempt whose answers are in answer_counts (a file only).
inline constexpr const char* kCountedThrough = "answers_counted_through";

// Folds every answer not folded yet, in one transaction. Returns false when the database
// cannot take the write now (read-only, busy, a learner's connection): read() counts those
// answers all the same.
bool fold(Database& db);

// About this many answers are folded at a time: a few milliseconds of work.
inline constexpr int kBatch = 10000;

enum class Step { Done, More, Failed };
// Folds the next attempts not folded yet, with about `answers` answers in all (an attempt
// is never split), in one transaction. More: answers are left to fold; Failed: the
// database cannot take the write now. A learner's connection to a server never folds.
Step foldSome(Database& db, int answers = kBatch);

// Folds batch by batch while the program waits for its user, one batch per turn of the
// event loop, so that the statistics find the counts done and no click waits for them.
class IdleFold : public QObject {
public:
    IdleFold(Database& db, QObject* parent);
    // After a grading and when the administration opens; nothing to do on a learner's
    // connection to a server.
    void start();
    bool active() const { return timer_.isActive(); }

private:
    void step();
    Database& db_;
    QTimer timer_;
};

// Every count, with the answers not folded yet: question id, letter ('' when none), 1 when
// the letter was the right one, number of answers, the sum of their attempts' right counts,
// the sum of those counts' squares.
ResultSet read(Database& db);

// Before the answers or the right counts of these attempts change (a regrading), inside
// the caller's transaction: on a server their part leaves the counts and they wait to be
// folded again. A file's triggers follow such changes themselves.
void unfold(Database& db, const QVector<qint64>& attempts);

// Counts every answer again from nothing (an upgrade).
void recount(Database& db);

}  // namespace AnswerCounts
