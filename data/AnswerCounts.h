// The teacher's answer counts: how often each question got each letter. In a file, grading
// only adds answers; they are counted in one grouped statement when the statistics are
// read. On a classroom server a trigger counts each answer as it is written.
#pragma once

#include <QObject>
#include <QTimer>

#include "data/Database.h"

namespace AnswerCounts {

// The meta key of the newest attempt whose answers are in answer_counts (a file only).
inline constexpr const char* kCountedThrough = "answers_counted_through";

// Counts the answers of the attempts added since the last fold, in one transaction.
// Returns false when the file cannot take the write now (read-only, busy): read() counts
// those answers all the same. Nothing to do on a server.
bool fold(Database& db);

// About this many answers are folded at a time: a few milliseconds of work.
inline constexpr int kBatch = 10000;

enum class Step { Done, More, Failed };
// Folds the next attempts after the last fold, with about `answers` answers in all (an
// attempt is never split), in one transaction. More: answers are left to fold; Failed: the
// file cannot take the write now.
Step foldSome(Database& db, int answers = kBatch);

// Folds batch by batch while the program waits for its user, one batch per turn of the
// event loop, so that the statistics find the counts done and no click waits for them.
class IdleFold : public QObject {
public:
    IdleFold(Database& db, QObject* parent);
    // After a grading and when the administration opens; nothing to do on a server.
    void start();
    bool active() const { return timer_.isActive(); }

private:
    void step();
    Database& db_;
    QTimer timer_;
};

// Every count, with the answers not folded yet: question id, letter ('' when none), 1 when
// the letter was the right one, number of answers.
ResultSet read(Database& db);

// Counts every answer of the file again from nothing (the upgrade of an older file).
void recount(Database& db);

}  // namespace AnswerCounts
