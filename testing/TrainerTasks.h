// The trainer's tasks as the commands table holds them: which ids there are, which task comes
// next, and the command lines that answer one.
#pragma once

#include <QString>
#include <QVector>

class Database;

namespace Testing {
class RandomSource;
}

namespace TrainerTasks {

// Every task id of the table, in order; the draw takes them all, however many there are.
QVector<int> ids(Database& db);

// The next task: uniform over the ids, never `previous` again while there is another one.
// 0 when the table is empty.
int next(const QVector<int>& ids, int previous, Testing::RandomSource& rnd);

struct Answer {
    QString command;
    QString accept;
};
// The command and accepted forms of task `id`; none when there is no such task.
QVector<Answer> answers(Database& db, int id);

}  // namespace TrainerTasks
