// The trainer's tasks: the ids of the table, the draw between them, a task's answers.
#include "testing/TrainerTasks.h"

#include "data/Database.h"
#include "testing/Draw.h"

namespace TrainerTasks {

QVector<int> ids(Database& db) {
    QVector<int> out;
    for (const auto& r : db.select("SELECT id FROM commands ORDER BY id").rows)
        out << r.value(0).toInt();
    return out;
}

int next(const QVector<int>& ids, int previous, Testing::RandomSource& rnd) {
    if (ids.isEmpty()) return 0;
    const int at = int(ids.indexOf(previous));
    if (at < 0 || ids.size() == 1) return ids[rnd.bounded(int(ids.size()))];
    // One of the others, each as likely: skip over the previous one's place.
    int i = rnd.bounded(int(ids.size()) - 1);
    if (i >= at) ++i;
    return ids[i];
}

QVector<Answer> answers(Database& db, int id) {
    QVector<Answer> out;
    const ResultSet rs =
        db.select("SELECT command, accept FROM commands WHERE id = :id", {{"id", id}});
    for (const auto& r : rs.rows) out << Answer{r.value(0).toString(), r.value(1).toString()};
    return out;
}

}  // namespace TrainerTasks
