// The sums the discrimination needs, per question, from the answers themselves and as the
// teacher's counts keep them (folded or still waiting): n, Σr, Σrc, Σrc², Σr·rc, with r an
// answer's score and rc its attempt's right count.
#pragma once

#include <QMap>
#include <QVector>

#include "data/AnswerCounts.h"
#include "data/Database.h"

using CountSums = QMap<qint64, QVector<qint64>>;

inline CountSums sumsFromAnswers(Database& db) {
    CountSums out;
    for (const auto& r :
         db.select("SELECT x.question_id, count(*), sum(x.r), sum(t.right_count), "
                   "sum(t.right_count * t.right_count), sum(x.r * t.right_count) FROM (SELECT "
                   "question_id, attempt_id, CASE WHEN chosen = correct THEN 1 ELSE 0 END AS r "
                   "FROM attempt_answers WHERE question_id IS NOT NULL) x JOIN attempts t ON "
                   "t.id = x.attempt_id GROUP BY 1")
             .rows)
        out[r[0].toLongLong()] = {r[1].toLongLong(), r[2].toLongLong(), r[3].toLongLong(),
                                  r[4].toLongLong(), r[5].toLongLong()};
    return out;
}

inline CountSums keptSums(Database& db) {
    CountSums out;
    for (const auto& r : AnswerCounts::read(db).rows) {
        QVector<qint64>& s = out[r[0].toLongLong()];
        s.resize(5);
        const bool right = !r[1].toString().isEmpty() && r[2].toInt() == 1;
        const qint64 n = r[3].toLongLong(), rc = r[4].toLongLong();
        s[0] += n;
        s[1] += right ? n : 0;
        s[2] += rc;
        s[3] += r[5].toLongLong();
        s[4] += right ? rc : 0;
    }
    return out;
}
